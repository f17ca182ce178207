#include "convert/band_limited_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "convert/channel_pair.h"
#include "convert/sinc_design.h"

namespace zel5 {
namespace {

// The filter, relative to the lower of the two rates: the passband ends at
// 0.45 unless asked to end sooner, the stopband starts at 0.5, and the
// Kaiser window is designed for 115 dB, a margin over the 110 dB promised.
// Its length follows Kaiser's formula, (115 - 7.95) / (2.285 * 2 pi) over
// the transition's width: 149.2 taps at the lower rate for 0.45 to 0.5, 75
// on each side.
constexpr double kStopbandStart = 0.5;
constexpr double kKaiserBeta = 0.1102 * (115.0 - 8.7);
constexpr double kKaiserLength = (115.0 - 7.95) / (2.285 * 2.0 * 3.141592653589793);
// More coefficients than these (2 MiB) is a ratio no stream needs: a stream
// thousands of times faster than the mix.
constexpr std::uint64_t kLargestTable = std::uint64_t{1} << 18;
// Rows per input frame of the interpolated grid for a ratio that keeps the
// full band. Linear interpolation between rows errs by about
// (pi f / steps)^2 / 2 at frequency f in cycles per input frame: below
// -114 dB up to the passband's end. A narrower band needs proportionally
// fewer rows.
constexpr std::uint64_t kGridStepsAtFullBand = 512;
constexpr std::uint64_t kFewestGridSteps = 16;
// The vector loop's step, in taps.
constexpr std::uint32_t kTapStep = 8;

// The sums of coefficients[i] * samples[i] for i < count, a multiple of
// kTapStep, for each channel given (right may be null), in one fixed order:
// four running sums of tap pairs. Both channels share each load of the
// coefficients, and each channel's sum is the same as alone.
struct Sums {
  double left;
  double right;
};

Sums Dot(const double* coefficients, const double* left, const double* right, std::uint32_t count) {
  const ChannelPair zero = PairOf(0.0, 0.0);
  ChannelPair left0 = zero, left1 = zero, left2 = zero, left3 = zero;
  if (right == nullptr) {
    for (std::uint32_t i = 0; i < count; i += kTapStep) {
      left0 = left0 + LoadPair(coefficients + i) * LoadPair(left + i);
      left1 = left1 + LoadPair(coefficients + i + 2) * LoadPair(left + i + 2);
      left2 = left2 + LoadPair(coefficients + i + 4) * LoadPair(left + i + 4);
      left3 = left3 + LoadPair(coefficients + i + 6) * LoadPair(left + i + 6);
    }
    return {SumOfLanes((left0 + left1) + (left2 + left3)), 0.0};
  }
  ChannelPair right0 = zero, right1 = zero, right2 = zero, right3 = zero;
  for (std::uint32_t i = 0; i < count; i += kTapStep) {
    const ChannelPair c0 = LoadPair(coefficients + i);
    const ChannelPair c1 = LoadPair(coefficients + i + 2);
    const ChannelPair c2 = LoadPair(coefficients + i + 4);
    const ChannelPair c3 = LoadPair(coefficients + i + 6);
    left0 = left0 + c0 * LoadPair(left + i);
    right0 = right0 + c0 * LoadPair(right + i);
    left1 = left1 + c1 * LoadPair(left + i + 2);
    right1 = right1 + c1 * LoadPair(right + i + 2);
    left2 = left2 + c2 * LoadPair(left + i + 4);
    right2 = right2 + c2 * LoadPair(right + i + 4);
    left3 = left3 + c3 * LoadPair(left + i + 6);
    right3 = right3 + c3 * LoadPair(right + i + 6);
  }
  return {SumOfLanes((left0 + left1) + (left2 + left3)),
          SumOfLanes((right0 + right1) + (right2 + right3))};
}

}  // namespace

bool BandLimitedResampler::Prepare(std::uint64_t up, std::uint64_t down, std::uint32_t channels,
                                   double passbandEnd) {
  up_ = 0;
  if (up == 0 || down == 0 || (channels != 1 && channels != 2) ||
      !(passbandEnd >= kNarrowestPassband && passbandEnd <= kFullPassband)) {
    return false;
  }
  const std::uint64_t common = std::gcd(up, down);
  up /= common;
  down /= common;
  if (up > kLargestTerm || down > kLargestTerm) {
    return false;
  }
  // Going down, the band and so the filter's steepness scale with the
  // ratio: in input frames the filter is longer by down / up.
  const auto halfWidthAtLowerRate =
      static_cast<std::uint64_t>(std::ceil(kKaiserLength / (kStopbandStart - passbandEnd) / 2.0));
  const std::uint64_t halfWidth =
      down > up ? (halfWidthAtLowerRate * down + up - 1) / up : halfWidthAtLowerRate;
  const double band = down > up ? static_cast<double>(up) / static_cast<double>(down) : 1.0;
  const std::uint64_t fineSteps =
      std::max(kFewestGridSteps, (kGridStepsAtFullBand * std::min(up, down) + down - 1) / down);
  // One row per phase unless the grid would be smaller.
  const std::uint64_t gridSteps = up > fineSteps ? fineSteps : 0;
  const std::uint64_t rowCount = gridSteps != 0 ? gridSteps + 1 : up;
  const std::uint64_t rowLength = (2 * halfWidth + 1 + kTapStep - 1) / kTapStep * kTapStep;
  if (halfWidth > kLargestTable || rowCount * rowLength > kLargestTable) {
    return false;
  }

  halfWidth_ = static_cast<std::uint32_t>(halfWidth);
  rowLength_ = static_cast<std::uint32_t>(rowLength);
  gridSteps_ = gridSteps;
  rows_ = std::make_unique<double[]>(rowCount * rowLength_);

  // Tap j meets input frame i - 2W + j, i being the output's newest frame,
  // oldest first as Dot reads the history. The output stands for the instant
  // W frames before i + offset, so the tap's weight is the prototype at
  // offset + W - j.
  const SincPrototype prototype((passbandEnd + kStopbandStart) / 2.0 * band,
                                static_cast<double>(halfWidth_), kKaiserBeta);
  // The prototype is even, so the row of offset 1 - r/steps is row r
  // backwards, one tap along: only the first half is designed.
  const std::uint64_t steps = gridSteps_ != 0 ? gridSteps_ : up;
  for (std::uint64_t r = 0; r < rowCount; ++r) {
    double* row = rows_.get() + r * rowLength_;
    if (r > 0 && 2 * r > steps) {
      const double* mirror = rows_.get() + (steps - r) * rowLength_;
      for (std::uint32_t j = 0; j <= 2 * halfWidth_; ++j) {
        row[j] = mirror[2 * halfWidth_ + 1 - j];
      }
      continue;
    }
    const double offset = static_cast<double>(r) / static_cast<double>(steps);
    for (std::uint32_t j = 0; j <= 2 * halfWidth_; ++j) {
      row[j] = prototype(offset + (static_cast<double>(halfWidth_) - static_cast<double>(j)));
    }
  }

  up_ = up;
  down_ = down;
  channels_ = channels;
  wholeStep_ = down / up;
  fractionStep_ = down % up;
  for (std::vector<double>& history : history_) {
    history.clear();
  }
  Reserve(0);
  Reset();
  return true;
}

std::uint64_t BandLimitedResampler::OutputCount(std::uint32_t frames) const {
  // Outputs lie every down/up frames from the next one's place; those
  // before the block's end come out.
  const std::uint64_t end = std::uint64_t{frames} * up_;
  const std::uint64_t next = index_ * up_ + fraction_;
  return end > next ? (end - next + down_ - 1) / down_ : 0;
}

void BandLimitedResampler::Reserve(std::uint32_t frames) {
  // Room for the newest output's reads past the block's last frame.
  const std::size_t size = std::size_t{frames} + rowLength_ - 1;
  for (std::uint32_t c = 0; c < channels_; ++c) {
    if (history_[c].size() < size) {
      history_[c].resize(size);
    }
  }
}

void BandLimitedResampler::Reset() {
  for (std::vector<double>& history : history_) {
    std::fill(history.begin(), history.end(), 0.0);
  }
  index_ = 0;
  fraction_ = 0;
}

void BandLimitedResampler::OutputsAt(std::uint64_t at, double* left, double* right) const {
  const double* leftSamples = history_[0].data() + at;
  const double* rightSamples = channels_ == 2 ? history_[1].data() + at : nullptr;
  if (gridSteps_ == 0) {
    const Sums sums =
        Dot(rows_.get() + fraction_ * rowLength_, leftSamples, rightSamples, rowLength_);
    *left = sums.left;
    if (right != nullptr) {
      *right = sums.right;
    }
    return;
  }
  // The phase between two rows of the grid, in whole integers.
  const std::uint64_t scaled = fraction_ * gridSteps_;
  const std::uint64_t row = scaled / up_;
  const double between = static_cast<double>(scaled % up_) / static_cast<double>(up_);
  const Sums before = Dot(rows_.get() + row * rowLength_, leftSamples, rightSamples, rowLength_);
  const Sums after =
      Dot(rows_.get() + (row + 1) * rowLength_, leftSamples, rightSamples, rowLength_);
  *left = before.left + between * (after.left - before.left);
  if (right != nullptr) {
    *right = before.right + between * (after.right - before.right);
  }
}

std::uint32_t BandLimitedResampler::Process(SampleBlock block, double* outputLeft,
                                            double* outputRight, std::uint64_t room) {
  const std::uint32_t frames = block.count;
  if (frames == 0) {
    return 0;
  }
  Reserve(frames);
  const std::uint32_t kept = 2 * halfWidth_;
  const double* inputs[2] = {block.left, block.right};
  for (std::uint32_t c = 0; c < channels_; ++c) {
    double* history = history_[c].data();
    std::memcpy(history + kept, inputs[c], std::size_t{frames} * sizeof(double));
    std::fill(history + kept + frames, history + history_[c].size(), 0.0);
  }
  std::uint32_t count = 0;
  while (index_ < frames && count < room) {
    OutputsAt(index_, outputLeft + count, channels_ == 2 ? outputRight + count : nullptr);
    ++count;
    index_ += wholeStep_;
    fraction_ += fractionStep_;
    if (fraction_ >= up_) {
      fraction_ -= up_;
      ++index_;
    }
  }
  // Past the outputs left without room, in one step.
  const std::uint64_t skipped = OutputCount(frames);
  if (skipped != 0) {
    const std::uint64_t position = index_ * up_ + fraction_ + skipped * down_;
    index_ = position / up_;
    fraction_ = position % up_;
  }
  index_ -= frames;
  for (std::uint32_t c = 0; c < channels_; ++c) {
    double* history = history_[c].data();
    std::memmove(history, history + frames, std::size_t{kept} * sizeof(double));
  }
  return count;
}

}  // namespace zel5
