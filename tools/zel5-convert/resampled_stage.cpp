/*
 * Reproduces the converter's rate change on its own, turning blocks of doubles into interleaved
 * raw float64 bytes. The constructor builds and discards an initialised converter so the same
 * formats are refused. It then sets up the Resampler with the converter's ratio and format, and
 * for high quality a HighQualityRate if that accepts the rates. Process uses the high-quality path
 * when it is prepared. Otherwise it copies the block and resamples it in place when the rates
 * differ. Encode writes into member buffers that are reused across calls.
 */
#include "zel5-convert/resampled_stage.h"

#include <cstring>

#include "common/float64_samples.h"
#include "convert/owned_sample_block.h"
#include "zel5-convert/initialised_converter.h"

namespace zel5::tools {
namespace {

// Resample works on an OwnedSampleBlock, so the caller's samples are copied into newly owned
// arrays.
std::unique_ptr<double[]> CopyOf(const double* samples, std::uint32_t count) {
  auto copy = std::make_unique_for_overwrite<double[]>(count);
  std::memcpy(copy.get(), samples, count * sizeof(double));
  return copy;
}

}  // namespace

ResampledStage::ResampledStage(const WAVEFORMATEX& input, const WAVEFORMATEX& output,
                               ConversionQuality quality)
    : channels_(input.nChannels), ratesDiffer_(input.nSamplesPerSec != output.nSamplesPerSec) {
  // Built only to refuse what the converter refuses.
  std::uint32_t unusedBytes = 0;
  // The result is dropped; only the exception on refusal matters.
  MakeInitialisedConverter(input, output, unusedBytes);
  resampler_.FindRatio(static_cast<std::int32_t>(output.nSamplesPerSec),
                       static_cast<std::int32_t>(input.nSamplesPerSec));
  resampler_.SetFormat(&input);
  // With classic quality or equal rates nothing is prepared, and a rate pair that Prepare rejects
  // leaves highQuality_ null, so the factors path runs.
  if (ratesDiffer_ && quality == ConversionQuality::kHigh) {
    // As the converter: a ratio the high-quality path refuses keeps the
    // factors.
    auto highQuality = std::make_unique<HighQualityRate>();
    if (highQuality->Prepare(input.nSamplesPerSec, output.nSamplesPerSec, channels_)) {
      highQuality_ = std::move(highQuality);
    }
  }
}

std::span<const std::uint8_t> ResampledStage::Process(SampleBlock block) {
  if (highQuality_) {
    // Both buffers are sized to OutputCount, even for mono; only the `made` frames actually
    // produced are encoded.
    const std::uint64_t count = highQuality_->OutputCount(block.count);
    highQualityLeft_.resize(count);
    highQualityRight_.resize(count);
    // For mono the right pointer is passed as null.
    const std::uint32_t made = highQuality_->Process(
        SampleBlock{block.count, block.left, channels_ != 1 ? block.right : nullptr},
        highQualityLeft_.data(), highQualityRight_.data(), count);
    return Encode(made, highQualityLeft_.data(), highQualityRight_.data());
  }
  OwnedSampleBlock samples;
  samples.count = block.count;
  samples.left = CopyOf(block.left, block.count);
  if (channels_ != 1) {
    samples.right = CopyOf(block.right, block.count);
  }
  // With equal rates the copy passes through unchanged.
  if (ratesDiffer_) {
    resampler_.Resample(&samples);
  }
  // Uses the count that samples holds after Resample.
  return Encode(samples.count, samples.left.get(), samples.right.get());
}

// For 3 stereo frames the layout is L0 R0 L1 R1 L2 R2: 6 doubles, 48 bytes.
std::span<const std::uint8_t> ResampledStage::Encode(std::uint32_t count, const double* left,
                                                     const double* right) {
  interleaved_.resize(static_cast<std::size_t>(count) * channels_);
  for (std::uint32_t i = 0; i < count; ++i) {
    interleaved_[i * channels_] = left[i];
    if (channels_ == 2) {
      interleaved_[i * channels_ + 1] = right[i];
    }
  }
  bytes_.resize(interleaved_.size() * kFloat64Bytes);
  EncodeFloat64(interleaved_, bytes_.data());
  // The span points into bytes_ and is only valid until the next call.
  return bytes_;
}

}  // namespace zel5::tools
