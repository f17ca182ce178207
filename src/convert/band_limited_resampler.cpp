/*
 * Rational-ratio resampling with a padded table of polyphase coefficient rows. Prepare designs the
 * filter, lays its rows out in whole vector steps and sets up the phase clock and the per-channel
 * history. Process appends each block to the history and makes outputs while the clock's index
 * stays inside the block and room remains. OutputsAt makes each output as a dot product of one row
 * with the history window, or as a blend of two neighbouring grid rows. After the loop, the clock
 * moves past the block's end and the history keeps its tail for the next block.
 */
#include "convert/band_limited_resampler.h"

#include <algorithm>

#include "convert/channel_pair.h"
#include "convert/polyphase_design.h"

namespace zel5 {
namespace {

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

// count must be a multiple of kTapStep, and every array must hold count doubles. With right null,
// only the left sums are kept and the right result is 0.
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
    // The left sum uses the same grouping in both branches, so a mono stream gives the same bits
    // as the left channel of a stereo one.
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
  // Cleared first, so any failed Prepare leaves prepared() false, even after an earlier success.
  up_ = 0;
  PolyphaseDesign design;
  if ((channels != 1 && channels != 2) ||
      !(passbandEnd >= kNarrowestPassband && passbandEnd <= kFullPassband) ||
      !DesignPolyphase(up, down, PolyphaseBand{passbandEnd}, kLargestPolyphaseTable, &design)) {
    return false;
  }
  up = design.up;
  down = design.down;
  const std::uint64_t halfWidth = design.halfWidth;
  const std::uint64_t fineSteps = FineGridSteps(design);
  // One row per phase unless the grid would be smaller.
  const std::uint64_t gridSteps = up > fineSteps ? fineSteps : 0;
  // A grid needs gridSteps + 1 rows: fraction < up makes row = fraction * gridSteps / up at most
  // gridSteps - 1, and the code then reads row + 1.
  const std::uint64_t rowCount = gridSteps != 0 ? gridSteps + 1 : up;
  // 2 * halfWidth + 1 taps, rounded up to whole steps: halfWidth 20 gives 41 taps and a row of 48.
  const std::uint64_t rowLength = (2 * halfWidth + 1 + kTapStep - 1) / kTapStep * kTapStep;
  if (rowCount * rowLength > kLargestPolyphaseTable) {
    return false;
  }

  halfWidth_ = static_cast<std::uint32_t>(halfWidth);
  rowLength_ = static_cast<std::uint32_t>(rowLength);
  gridSteps_ = gridSteps;
  rows_ = std::make_unique<double[]>(rowCount * rowLength_);
  DesignRows(design, gridSteps_ != 0 ? gridSteps_ : up, rowCount, rowLength_, rows_.get());

  up_ = up;
  down_ = down;
  channels_ = channels;
  clock_.Start(up, down);
  // Each row reads rowLength_ frames from its start, so the history holds rowLength_ - 1 - 2 *
  // halfWidth_ zeros past the block (7 for a row of 48). The padding coefficients meet those
  // zeros.
  history_.Start(channels, 2 * halfWidth_, rowLength_ - 1 - 2 * halfWidth_);
  clock_.Reset();
  return true;
}

std::uint64_t BandLimitedResampler::OutputCount(std::uint32_t frames) const {
  return clock_.OutputCount(frames);
}

void BandLimitedResampler::Reset() {
  history_.Silence();
  clock_.Reset();
}

void BandLimitedResampler::OutputsAt(std::uint64_t at, double* left, double* right) const {
  const double* leftSamples = history_.Channel(0) + at;
  const double* rightSamples = channels_ == 2 ? history_.Channel(1) + at : nullptr;
  // The clock's fraction is itself the phase's row.
  if (gridSteps_ == 0) {
    const Sums sums =
        Dot(rows_.get() + clock_.fraction * rowLength_, leftSamples, rightSamples, rowLength_);
    *left = sums.left;
    if (right != nullptr) {
      *right = sums.right;
    }
    return;
  }
  // The phase between two rows of the grid, in whole integers.
  const std::uint64_t scaled = clock_.fraction * gridSteps_;
  const std::uint64_t row = scaled / up_;
  // Weight of the following row: with up 5440, gridSteps 64 and fraction 100, scaled is 6400, row
  // is 1 and between is 960/5440, about 0.18.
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
  history_.Take(block);
  std::uint32_t count = 0;
  // Outputs whose newest tap lies past this block wait for the next one.
  while (clock_.index < frames && count < room) {
    OutputsAt(clock_.index, outputLeft + count, channels_ == 2 ? outputRight + count : nullptr);
    ++count;
    clock_.Step();
  }
  // Past the outputs left without room, in one step.
  clock_.EndBlock(frames);
  // Keeps the last 2 * halfWidth_ frames as the next block's left context.
  history_.Advance(frames);
  return count;
}

}  // namespace zel5
