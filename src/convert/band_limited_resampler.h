// Sample-rate change by any rational ratio through a Kaiser-windowed sinc
// (a polyphase FIR): flat within 0.01 dB up to 0.45 of the lower rate (or a
// lower passband end asked for), at least 110 dB down from 0.5 of it, so
// nothing aliases into the audio.
//
// The ratio is reduced by its gcd and the phase is stepped in integers, a
// whole part and a fraction of the ratio's up term, so it never drifts: n
// input frames since the last Reset give exactly ceil(n * up / down) output
// frames, however they are split into blocks. Output frame k stands for
// input time k * down / up - DelayFrames(), in input frames.
//
// Ratios with an up term of a few hundred keep one row of coefficients per
// phase; larger terms (5440/5439, 47999/44100) interpolate linearly between
// rows of a finer fixed grid, which stays within the same figures. The
// coefficients come from sinc_design.h, so every system computes the same
// bits, and so does every block split.
//
// Prepared once; then block after block without allocating, once a block
// as long as the longest has been seen. One caller at a time, on
// any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/polyphase_clock.h"
#include "convert/polyphase_design.h"
#include "convert/polyphase_history.h"
#include "zel5/sample_block.h"

namespace zel5 {

class BandLimitedResampler {
 public:
  // The largest term of a reduced ratio: positions stay within 64 bits.
  static constexpr std::uint64_t kLargestTerm = kLargestPolyphaseTerm;

  BandLimitedResampler() = default;

  // Where the passband ends, in shares of the lower rate.
  static constexpr double kFullPassband = 0.45;
  static constexpr double kNarrowestPassband = 0.01;

  // Prepares the change output/input = up/down (any common factor is
  // removed) for 1 or 2 channels, starting from silence. A signal known to
  // hold nothing of worth above some frequency may ask for a passband that
  // ends there: the wider transition to the same stopband takes a shorter
  // filter. Returns false, and is then unprepared, for a zero term, a term
  // over kLargestTerm after reduction, a ratio so strong that its
  // coefficients would pass 2 MiB (a stream thousands of times faster than
  // the output), a passband outside kNarrowestPassband to kFullPassband, or
  // another channel count. Allocates its coefficients (at most 2 MiB, about
  // 1 MiB for the ratios of common rates) and history; throws
  // std::bad_alloc.
  bool Prepare(std::uint64_t up, std::uint64_t down, std::uint32_t channels,
               double passbandEnd = kFullPassband);
  bool prepared() const { return up_ != 0; }

  // The output frames of the next block of this many input frames.
  std::uint64_t OutputCount(std::uint32_t frames) const;
  // Takes every frame of the block (its right array only on two channels)
  // and writes its OutputCount(block.count) frames to outputLeft, and to
  // outputRight on two channels; neither may overlap the block. Only the
  // first `room` of them are made and written: the phase moves past the
  // rest as if they had been made and dropped, so a caller short of room
  // costs no time and stays in step. Returns the frames written.
  std::uint32_t Process(SampleBlock block, double* outputLeft, double* outputRight,
                        std::uint64_t room = UINT64_MAX);
  // Back to silence at phase 0; the ratio and coefficients stay.
  void Reset();

  std::uint64_t up() const { return up_; }
  std::uint64_t down() const { return down_; }
  // The filter's delay in input frames, the same for every ratio of this
  // up and down.
  std::uint32_t DelayFrames() const { return halfWidth_; }

 private:
  // The output frame at the current phase, whose newest tap is the
  // history's frame at; right only on two channels.
  void OutputsAt(std::uint64_t at, double* left, double* right) const;

  std::uint64_t up_ = 0;
  std::uint64_t down_ = 1;
  std::uint32_t channels_ = 0;
  // Taps on each side of an output's instant, in input frames.
  std::uint32_t halfWidth_ = 0;
  // Coefficients of one phase, padded with zeros to whole steps of the
  // vector loop.
  std::uint32_t rowLength_ = 0;
  // Rows of coefficients: one per phase, or the finer grid's.
  std::uint64_t gridSteps_ = 0;  // 0: one row per phase
  std::unique_ptr<double[]> rows_;

  // Where the next output's newest tap lies.
  PolyphaseClock clock_;

  // Per channel: the last 2 * halfWidth_ input frames, then the current
  // block, then zeros under the rows' padding.
  PolyphaseHistory<double> history_;
};

}  // namespace zel5
