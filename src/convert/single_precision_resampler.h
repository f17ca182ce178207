// Sample-rate change by a rational ratio through the band-limited
// resamplers' filter (polyphase_design.h: flat within 0.01 dB up to its
// passband end, at least 110 dB down from its stopband start), computed in
// single precision for speed: coefficients and history in
// floats, four outputs at a time sharing each load of the input, four taps
// per instruction. Each output is summed in one fixed order, so every
// system gives the same bits; single precision leaves the rounding near
// -130 dB, far below the filter's own figures.
//
// Takes blocks of one or two channels of doubles; gives doubles. The phase
// is stepped in integers: n input frames since the last Reset give exactly
// ceil(n * up / down) output frames, however they are split. Output frame
// k stands for input time k * down / up - DelayFrames(), in input frames.
//
// Prepare allocates the coefficients (at most 1 MiB) and history; Process
// allocates only for a block longer than any before it. One caller at a
// time, on any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/polyphase_clock.h"
#include "convert/polyphase_design.h"
#include "convert/polyphase_history.h"
#include "zel5/sample_block.h"

namespace zel5 {

class SinglePrecisionResampler {
 public:
  // Prepares output/input = up/down (reduced) for 1 or 2 channels, from
  // silence, with the band in shares of the lower rate (0.45 to 0.5 for a
  // signal that fills its band). Returns false, and is then unprepared, for a zero term, a term
  // over 2^31 - 1 after reduction, a ratio whose coefficients would pass
  // 1 MiB (an input thousands of times faster than the output), or another
  // channel count. Throws std::bad_alloc.
  bool Prepare(std::uint64_t up, std::uint64_t down, std::uint32_t channels,
               const PolyphaseBand& band);

  // The output frames of the next block of this many input frames.
  std::uint64_t OutputCount(std::uint32_t frames) const { return clock_.OutputCount(frames); }
  // Takes every frame of the block (its right array only on two channels)
  // and writes the first `room` of its OutputCount(block.count) frames to
  // outputLeft, and outputRight on two channels; the rest are skipped
  // without being made. Returns the frames written.
  std::uint32_t Process(SampleBlock block, double* outputLeft, double* outputRight,
                        std::uint64_t room);
  // Back to silence at phase 0; the ratio and coefficients stay.
  void Reset();

  std::uint64_t up() const { return clock_.up; }
  std::uint64_t down() const { return clock_.down; }
  std::uint32_t DelayFrames() const { return halfWidth_; }

 private:
  // The outputs of the current block from the clock's position on, with
  // their newest tap before `frames`, at most `room`, four at a time (two
  // with the grid); right only on two channels. Returns how many.
  template <bool kStereo, bool kGrid>
  std::uint32_t Run(std::uint32_t frames, std::uint64_t room, double* left, double* right);

  PolyphaseClock clock_;
  std::uint32_t channels_ = 0;
  std::uint32_t halfWidth_ = 0;
  // Taps summed per output: the filter's, and room for the shifts within a
  // group of outputs, in whole steps of the vector loop.
  std::uint32_t dotLength_ = 0;
  // The largest shift within a group, and the zeros before each row that
  // let a shifted output read from its group's position.
  std::uint32_t lead_ = 0;
  std::uint32_t rowStride_ = 0;
  // Rows: one per phase, or those of a finer grid between which outputs
  // are interpolated.
  std::uint64_t gridSteps_ = 0;  // 0: one row per phase
  std::unique_ptr<float[]> rows_;

  // Per channel: the last 2 * halfWidth_ input frames, then the current
  // block, then zeros under the longest read.
  PolyphaseHistory<float> history_;
};

}  // namespace zel5
