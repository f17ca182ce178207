// The rate change alone, as the converter does it inside ConvertSamples: the
// same Resampler set up the same way, fed copies of the same blocks, or for
// the high-quality path the same HighQualityRate fed the same blocks; its
// doubles written interleaved as raw float64 before any rate correction,
// channel mapping or PCM rounding.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "convert/format_converter.h"
#include "convert/high_quality_rate.h"
#include "convert/resampler.h"
#include "zel5-convert/block_stage.h"

namespace zel5::tools {

class ResampledStage final : public BlockStage {
 public:
  // Both formats are 16-bit PCM. Throws std::runtime_error for the formats
  // the converter refuses, so both stages take the same rate changes.
  ResampledStage(const WAVEFORMATEX& input, const WAVEFORMATEX& output,
                 ConversionQuality quality = ConversionQuality::kClassic);

  std::span<const std::uint8_t> Process(SampleBlock block) override;

 private:
  // Both channels' doubles interleaved as raw float64; right only on two.
  std::span<const std::uint8_t> Encode(std::uint32_t count, const double* left,
                                       const double* right);

  // The converter's factors and cascade, unless the high-quality path runs.
  Resampler resampler_;
  std::unique_ptr<HighQualityRate> highQuality_;
  std::vector<double> highQualityLeft_;
  std::vector<double> highQualityRight_;
  std::uint16_t channels_;
  bool ratesDiffer_;
  std::vector<double> interleaved_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zel5::tools
