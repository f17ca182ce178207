#include "convert/high_quality_rate.h"

namespace zel5 {

bool HighQualityRate::Prepare(std::uint32_t inputRate, std::uint32_t outputRate,
                              std::uint32_t channels) {
  return resampler_.Prepare(outputRate, inputRate, channels);
}

std::uint64_t HighQualityRate::OutputCount(std::uint32_t frames) const {
  return resampler_.OutputCount(frames);
}

std::uint32_t HighQualityRate::Process(SampleBlock block, double* outputLeft, double* outputRight,
                                       std::uint64_t room) {
  return resampler_.Process(block, outputLeft, outputRight, room);
}

void HighQualityRate::Reset() {
  resampler_.Reset();
}

}  // namespace zel5
