#include "stereo_blocks.h"

#include "test_signal.h"

namespace zel5::bench {
namespace {

constexpr std::uint32_t kBlocks = 100;

}  // namespace

StereoBlocks::StereoBlocks(std::uint32_t rate)
    : frames_(rate / 100),
      left_(TestSignal(frames_ * kBlocks, rate, 997.0, 1)),
      right_(TestSignal(frames_ * kBlocks, rate, 1499.0, 2)),
      interleaved_(2 * left_.size()) {
  for (std::size_t i = 0; i < left_.size(); ++i) {
    interleaved_[2 * i] = static_cast<float>(left_[i]);
    interleaved_[2 * i + 1] = static_cast<float>(right_[i]);
  }
}

SampleBlock StereoBlocks::NextSplit() {
  const std::uint32_t offset = NextOffset();
  return SampleBlock{frames_, left_.data() + offset, right_.data() + offset};
}

const float* StereoBlocks::NextInterleaved() {
  return interleaved_.data() + 2 * NextOffset();
}

std::uint32_t StereoBlocks::NextOffset() {
  const std::uint32_t offset = next_ * frames_;
  next_ = next_ + 1 == kBlocks ? 0 : next_ + 1;
  return offset;
}

}  // namespace zel5::bench
