#include "convert/single_precision_resampler.h"

#include <algorithm>
#include <vector>

#include "convert/float_quad.h"
#include "convert/polyphase_design.h"

namespace zel5 {
namespace {

// Up to this many phases keep a row each (640 for 11025 Hz into 48000 Hz);
// more interpolate between the rows of a grid, as the double-precision
// resampler does, with the same figures.
constexpr std::uint64_t kMostRows = 1024;
// Outputs summed together, sharing each load of the input.
constexpr std::uint32_t kGroup = 4;
// The vector loop's step, in taps.
constexpr std::uint32_t kTapStep = 4;

// A quad of a row, loaded once for both channels: without the empty
// statement that claims to change it, the compiler loads it again for the
// second product rather than copy a register.
inline FloatQuad LoadRow(const float* from) {
  FloatQuad quad = LoadQuad(from);
#if defined(__SSE__) && defined(__GNUC__)
  asm("" : "+x"(quad.lanes));
#endif
  return quad;
}

// For each of the four rows, the sum of row[i] * samples[i] for i < count
// (a multiple of kTapStep), for one or both channels, in one fixed order:
// four taps at a time into the lanes of one running sum, whose lanes are
// added last. Each quad of samples is loaded once for all four rows.
template <bool kStereo>
void Dot4(const float* const rows[kGroup], const float* left, const float* right,
          std::uint32_t count, float* sumsLeft, float* sumsRight) {
  FloatQuad l0 = ZeroQuad(), l1 = ZeroQuad(), l2 = ZeroQuad(), l3 = ZeroQuad();
  FloatQuad r0 = ZeroQuad(), r1 = ZeroQuad(), r2 = ZeroQuad(), r3 = ZeroQuad();
  for (std::uint32_t i = 0; i < count; i += kTapStep) {
    const FloatQuad x = LoadQuad(left + i);
    if constexpr (kStereo) {
      const FloatQuad y = LoadQuad(right + i);
      FloatQuad c = LoadRow(rows[0] + i);
      l0 = l0 + c * x;
      r0 = r0 + c * y;
      c = LoadRow(rows[1] + i);
      l1 = l1 + c * x;
      r1 = r1 + c * y;
      c = LoadRow(rows[2] + i);
      l2 = l2 + c * x;
      r2 = r2 + c * y;
      c = LoadRow(rows[3] + i);
      l3 = l3 + c * x;
      r3 = r3 + c * y;
    } else {
      l0 = l0 + LoadQuad(rows[0] + i) * x;
      l1 = l1 + LoadQuad(rows[1] + i) * x;
      l2 = l2 + LoadQuad(rows[2] + i) * x;
      l3 = l3 + LoadQuad(rows[3] + i) * x;
    }
  }
  SumsOfLanes(l0, l1, l2, l3, sumsLeft);
  if constexpr (kStereo) {
    SumsOfLanes(r0, r1, r2, r3, sumsRight);
  }
}

}  // namespace

bool SinglePrecisionResampler::Prepare(std::uint64_t up, std::uint64_t down, std::uint32_t channels,
                                       const PolyphaseBand& band) {
  clock_ = PolyphaseClock{};
  PolyphaseDesign design;
  if ((channels != 1 && channels != 2) ||
      !DesignPolyphase(up, down, band, kLargestPolyphaseTable, &design)) {
    return false;
  }
  up = design.up;
  down = design.down;
  const std::uint64_t fineSteps = FineGridSteps(design);
  const std::uint64_t gridSteps = up > std::max(fineSteps, kMostRows) ? fineSteps : 0;
  const std::uint64_t rowCount = gridSteps != 0 ? gridSteps + 1 : up;
  // The newest taps of four outputs in a row lie at most this far apart.
  const std::uint64_t lead = ((kGroup - 1) * down + up - 1) / up;
  const std::uint64_t dotLength = (design.taps() + lead + kTapStep - 1) / kTapStep * kTapStep;
  const std::uint64_t rowStride = lead + dotLength;
  if (rowCount * rowStride > kLargestPolyphaseTable) {
    return false;
  }

  halfWidth_ = design.halfWidth;
  lead_ = static_cast<std::uint32_t>(lead);
  dotLength_ = static_cast<std::uint32_t>(dotLength);
  rowStride_ = static_cast<std::uint32_t>(rowStride);
  gridSteps_ = gridSteps;
  // Designed in doubles as the double-precision resampler's rows are, then
  // rounded once each.
  const std::uint32_t designLength = design.taps() + 1;
  std::vector<double> designed(rowCount * designLength);
  DesignRows(design, gridSteps != 0 ? gridSteps : up, rowCount, designLength, designed.data());
  rows_ = std::make_unique<float[]>(rowCount * rowStride);
  for (std::uint64_t r = 0; r < rowCount; ++r) {
    for (std::uint32_t j = 0; j < design.taps(); ++j) {
      rows_[r * rowStride + lead + j] = static_cast<float>(designed[r * designLength + j]);
    }
  }

  channels_ = channels;
  clock_.Start(up, down);
  // Room for the last group's reads past the block's last frame.
  history_.Start(channels, 2 * halfWidth_, dotLength_ - 1 - 2 * halfWidth_);
  clock_.Reset();
  return true;
}

void SinglePrecisionResampler::Reset() {
  history_.Silence();
  clock_.Reset();
}

template <bool kStereo, bool kGrid>
std::uint32_t SinglePrecisionResampler::Run(std::uint32_t frames, std::uint64_t room, double* left,
                                            double* right) {
  // With the grid, each output takes two rows: two outputs to a group.
  constexpr std::uint32_t kOutputs = kGrid ? kGroup / 2 : kGroup;
  PolyphaseClock clock = clock_;
  const float* const rowsStart = rows_.get() + lead_;
  const float* const leftHistory = history_.Channel(0);
  const float* const rightHistory = kStereo ? history_.Channel(1) : nullptr;
  std::uint32_t count = 0;
  while (clock.index < frames && count < room) {
    const std::uint64_t start = clock.index;
    const float* rows[kGroup] = {};
    double between[kGroup / 2] = {};
    std::uint32_t made = 0;
    while (made < kOutputs && count + made < room && clock.index < frames) {
      // A later output reads its taps from the group's position, its row
      // shifted by as many frames as its newest tap lies further on.
      const std::uint64_t shift = clock.index - start;
      if constexpr (kGrid) {
        const std::uint64_t scaled = clock.fraction * gridSteps_;
        between[made] = static_cast<double>(scaled % clock.up) / static_cast<double>(clock.up);
        rows[2 * made] = rowsStart + scaled / clock.up * rowStride_ - shift;
        rows[2 * made + 1] = rows[2 * made] + rowStride_;
      } else {
        rows[made] = rowsStart + clock.fraction * rowStride_ - shift;
      }
      clock.Step();
      ++made;
    }
    // Slots left over repeat the first row; their sums are not used.
    for (std::uint32_t slot = kGrid ? 2 * made : made; slot < kGroup; ++slot) {
      rows[slot] = rows[0];
    }
    float sumsLeft[kGroup];
    float sumsRight[kGroup];
    Dot4<kStereo>(rows, leftHistory + start, kStereo ? rightHistory + start : nullptr, dotLength_,
                  sumsLeft, sumsRight);
    for (std::uint32_t k = 0; k < made; ++k) {
      if constexpr (kGrid) {
        const double before = sumsLeft[2 * k];
        left[count + k] = before + between[k] * (static_cast<double>(sumsLeft[2 * k + 1]) - before);
        if constexpr (kStereo) {
          const double rightBefore = sumsRight[2 * k];
          right[count + k] =
              rightBefore + between[k] * (static_cast<double>(sumsRight[2 * k + 1]) - rightBefore);
        }
      } else {
        left[count + k] = sumsLeft[k];
        if constexpr (kStereo) {
          right[count + k] = sumsRight[k];
        }
      }
    }
    count += made;
  }
  clock_ = clock;
  return count;
}

std::uint32_t SinglePrecisionResampler::Process(SampleBlock block, double* outputLeft,
                                                double* outputRight, std::uint64_t room) {
  const std::uint32_t frames = block.count;
  if (frames == 0) {
    return 0;
  }
  history_.Take(block);
  std::uint32_t count = 0;
  if (channels_ == 2) {
    count = gridSteps_ != 0 ? Run<true, true>(frames, room, outputLeft, outputRight)
                            : Run<true, false>(frames, room, outputLeft, outputRight);
  } else {
    count = gridSteps_ != 0 ? Run<false, true>(frames, room, outputLeft, nullptr)
                            : Run<false, false>(frames, room, outputLeft, nullptr);
  }
  // Past the outputs left without room, in one step.
  clock_.EndBlock(frames);
  history_.Advance(frames);
  return count;
}

}  // namespace zel5
