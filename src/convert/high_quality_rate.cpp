#include "convert/high_quality_rate.h"

#include <numeric>

#include "convert/polyphase_design.h"
#include "convert/scratch_array.h"

namespace zel5 {
namespace {

constexpr PolyphaseBand kFullBand{0.45};
// After doubling, the signal holds its band up to a quarter of the doubled
// rate and nothing from there to three quarters, where its first image
// starts: the second step keeps the first and stops from the image on. The
// images lie near that stopband's start, where a window's attenuation is
// at its least: designed for 140 dB they stay as far down as the doubling
// leaves the rest, for two taps more.
constexpr PolyphaseBand kAfterDoubling{0.225, 0.75, 140.0};

}  // namespace

bool HighQualityRate::Prepare(std::uint32_t inputRate, std::uint32_t outputRate,
                              std::uint32_t channels) {
  up_ = 0;
  doubling_.reset();
  if (inputRate == 0 || outputRate == 0) {
    return false;
  }
  if (std::uint64_t{outputRate} >= 3 * std::uint64_t{inputRate}) {
    auto doubling = std::make_unique<SinglePrecisionResampler>();
    if (!doubling->Prepare(2, 1, channels, kFullBand) ||
        !resampler_.Prepare(outputRate, 2 * std::uint64_t{inputRate}, channels, kAfterDoubling)) {
      return false;
    }
    doubling_ = std::move(doubling);
  } else if (!resampler_.Prepare(outputRate, inputRate, channels, kFullBand)) {
    return false;
  }
  const std::uint64_t common = std::gcd(outputRate, inputRate);
  up_ = outputRate / common;
  down_ = inputRate / common;
  return true;
}

std::uint64_t HighQualityRate::OutputCount(std::uint32_t frames) const {
  // Doubling gives exactly twice the frames, so the second step's count is
  // ceil(2 n x output / (2 x input)).
  return resampler_.OutputCount(doubling_ ? 2 * frames : frames);
}

std::uint32_t HighQualityRate::Process(SampleBlock block, double* outputLeft, double* outputRight,
                                       std::uint64_t room) {
  if (doubling_) {
    const std::uint32_t doubled = 2 * block.count;
    double* left = ScratchOf(doubledLeft_, doubled);
    double* right = block.right != nullptr ? ScratchOf(doubledRight_, doubled) : nullptr;
    doubling_->Process(block, left, right, doubled);
    block = SampleBlock{doubled, left, right};
  }
  return resampler_.Process(block, outputLeft, outputRight, room);
}

void HighQualityRate::Reset() {
  if (doubling_) {
    doubling_->Reset();
  }
  resampler_.Reset();
}

double HighQualityRate::DelayFrames() const {
  if (doubling_) {
    return static_cast<double>(doubling_->DelayFrames()) +
           static_cast<double>(resampler_.DelayFrames()) / 2.0;
  }
  return static_cast<double>(resampler_.DelayFrames());
}

}  // namespace zel5
