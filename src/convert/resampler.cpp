#include "convert/resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zel5 {
namespace {

constexpr double kCutoffOverRate = 0.47619047619047616;  // 1 / 2.1
constexpr double kStageWidenLimit = 0.4329004329004329;  // 1 / 2.31
constexpr double kStageWidening = 1.1;
constexpr std::int32_t kLargestFactor = 49;
constexpr double kGoodEnough = 0.003;

}  // namespace

RateFactors FindRateFactors(std::int32_t a, std::int32_t b) {
  if (a < 20 && b < 20) {
    return {a, b};
  }
  RateFactors factors{1, 1};
  if (a == b) {
    return factors;
  }
  const double ratio = static_cast<double>(a) / static_cast<double>(b);
  double best = std::numeric_limits<double>::max();
  for (std::int32_t i = 1; i <= kLargestFactor; ++i) {
    for (std::int32_t j = 1; j <= kLargestFactor; ++j) {
      const double error = std::fabs(ratio - static_cast<double>(i) / static_cast<double>(j));
      if (error < best) {
        best = error;
        factors = {i, j};
      }
      if (error < kGoodEnough) {
        return factors;
      }
    }
  }
  return factors;
}

void Resampler::FindRatio(std::int32_t outputRate, std::int32_t inputRate) {
  const RateFactors factors = FindRateFactors(outputRate, inputRate);
  upFactor_ = factors.up;
  downFactor_ = factors.down;
}

void Resampler::SetFormat(const WAVEFORMATEX* format) {
  FilterNode::SetFormat(format);
  const double r = static_cast<double>(rate());
  const double ratio = static_cast<double>(upFactor_) / static_cast<double>(downFactor_);
  double cutoff = std::min(r * kCutoffOverRate, r * ratio * kCutoffOverRate);

  WAVEFORMATEX stuffed = *format;
  stuffed.nSamplesPerSec = static_cast<std::uint32_t>(upFactor_) * rate();
  const std::uint32_t count = upFactor_ <= 3 ? static_cast<std::uint32_t>(upFactor_) : 3;

  stages_.reset();
  stages_ = std::make_unique<LowPassStage[]>(count);
  stageCount_ = count;
  const double widenLimit = static_cast<double>(stuffed.nSamplesPerSec) * kStageWidenLimit;
  for (std::uint32_t s = 0; s < count; ++s) {
    stages_[s].SetCutoff(static_cast<std::int32_t>(cutoff));
    stages_[s].SetFormat(&stuffed);
    if (widenLimit > cutoff) {
      cutoff *= kStageWidening;
    }
  }
}

std::uint64_t Resampler::KeptCount(std::uint32_t frames) const {
  // Positions phase, phase + M, ... below the stuffed length. A block
  // shorter than the carried phase yields nothing and only moves the phase
  // closer, so later blocks stay in step.
  const std::uint64_t stuffedCount = std::uint64_t{frames} * static_cast<std::uint64_t>(upFactor_);
  const std::uint64_t down = static_cast<std::uint64_t>(downFactor_);
  return stuffedCount > phase_ ? (stuffedCount - phase_ + down - 1) / down : 0;
}

std::uint32_t Resampler::ResampleInto(SampleBlock block, double* keptLeft, double* keptRight) {
  const std::uint64_t stuffedCount =
      std::uint64_t{block.count} * static_cast<std::uint64_t>(upFactor_);
  const std::uint64_t outCount = KeptCount(block.count);
  const StuffedBlock stuffed{block.count,
                             block.left,
                             block.right,
                             static_cast<std::uint32_t>(upFactor_),
                             static_cast<std::uint32_t>(downFactor_),
                             phase_};
  StageStates states[kLargestCascade];
  const bool fused = upFactor_ > 0 && downFactor_ > 0 && stageCount_ <= kLargestCascade;
  for (std::uint32_t s = 0; fused && s < stageCount_; ++s) {
    states[s] = {&stages_[s].leftState(), &stages_[s].rightState()};
  }
  if (fused && CanFilterStuffed(stuffed, states, stageCount_)) {
    FilterStuffed(stuffed, states, stageCount_, keptLeft, keptRight);
  } else {
    FilterStagewise(stuffed, outCount, keptLeft, keptRight);
  }
  phase_ = static_cast<std::uint32_t>(phase_ + outCount * static_cast<std::uint64_t>(downFactor_) -
                                      stuffedCount);
  return static_cast<std::uint32_t>(outCount);
}

int Resampler::Resample(OwnedSampleBlock* block) {
  const std::uint64_t outCount = KeptCount(block->count);
  // With M >= L the k-th kept sample lies no earlier than the k-th frame's
  // stuffed place, so it can overwrite that frame, which is read by then.
  const bool inPlace = upFactor_ > 0 && downFactor_ >= upFactor_;
  auto keptArray = [&](std::unique_ptr<double[]>& samples) {
    return inPlace ? std::move(samples) : std::make_unique_for_overwrite<double[]>(outCount);
  };
  std::unique_ptr<double[]> left = keptArray(block->left);
  std::unique_ptr<double[]> right = block->right ? keptArray(block->right) : nullptr;
  // In place, the arrays now held here are the block's input as well.
  double* inputLeft = inPlace ? left.get() : block->left.get();
  double* inputRight = inPlace ? right.get() : block->right.get();
  block->count =
      ResampleInto(SampleBlock{block->count, inputLeft, inputRight}, left.get(), right.get());
  block->left = std::move(left);
  block->right = std::move(right);
  return 1;
}

// Stuffed arrays filtered stage after stage through nspdbIir, for what the
// fused pass does not take on: it keeps every refusal and report of the
// IIR library as it is.
void Resampler::FilterStagewise(const StuffedBlock& block, std::uint64_t keptCount,
                                double* keptLeft, double* keptRight) {
  const std::uint64_t up = static_cast<std::uint64_t>(upFactor_);
  const std::uint64_t down = static_cast<std::uint64_t>(downFactor_);
  const std::uint64_t stuffedCount = block.frames * up;
  const double scale = static_cast<double>(upFactor_);

  auto stuff = [&](const double* samples) {
    auto stuffedSamples = std::make_unique<double[]>(stuffedCount);
    for (std::uint64_t i = 0; i < block.frames; ++i) {
      stuffedSamples[i * up] = scale * samples[i];
    }
    return stuffedSamples;
  };
  std::unique_ptr<double[]> left = stuff(block.left);
  std::unique_ptr<double[]> right = block.right != nullptr ? stuff(block.right) : nullptr;

  const SampleBlock stuffedBlock{static_cast<std::uint32_t>(stuffedCount), left.get(), right.get()};
  for (std::uint32_t s = 0; s < stageCount_; ++s) {
    stages_[s].Filter(stuffedBlock);
  }

  const std::uint64_t phase = block.firstKept;
  for (std::uint64_t k = 0; k < keptCount; ++k) {
    keptLeft[k] = left[phase + k * down];
    if (right) {
      keptRight[k] = right[phase + k * down];
    }
  }
}

}  // namespace zel5
