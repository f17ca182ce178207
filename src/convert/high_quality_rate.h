// The high-quality path's rate change: straight from the input rate to the
// output rate through the band-limited filter with the full passband (flat
// within 0.01 dB to 0.45 of the lower rate, at least 110 dB down from 0.5
// of it), and no L/M factors before it. An output three or more times
// faster than the input is reached in two steps: first doubling the input
// rate with the sharp filter, then the rest with a short one, whose wide
// transition the doubled signal leaves free; the sharp filter then runs
// at twice the input rate rather than at the output rate.
//
// Takes blocks of one or two channels of doubles at the input rate and
// gives doubles at exactly the output rate: n input frames since Prepare or
// Reset give ceil(n x output / input) frames, however they are split.
// Prepare allocates the coefficients (up to 1 MiB) and history; Process
// allocates only for a block longer than any before it. One caller at a
// time, on any thread: the converter runs it on the host's audio threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "convert/single_precision_resampler.h"
#include "zel5/sample_block.h"

namespace zel5 {

class HighQualityRate {
 public:
  // The longest block Process takes.
  static constexpr std::uint32_t kLargestBlock = 0x7FFFFFFF;

  // False, and unprepared, where the filter's coefficients would pass
  // 1 MiB (an input thousands of times faster than the output). Throws
  // std::bad_alloc.
  bool Prepare(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels);

  // The frames the next block of this many input frames gives.
  std::uint64_t OutputCount(std::uint32_t frames) const;
  // Takes every frame of a block of at most kLargestBlock frames and
  // writes the first `room` of its OutputCount frames; the rest are
  // skipped without being made.
  std::uint32_t Process(SampleBlock block, double* outputLeft, double* outputRight,
                        std::uint64_t room);
  // Back to silence at phase 0; the coefficients stay.
  void Reset();

  // output / input in lowest terms.
  std::uint64_t up() const { return up_; }
  std::uint64_t down() const { return down_; }
  // Output frame k stands for input time k x down / up - DelayFrames().
  double DelayFrames() const;

 private:
  std::uint64_t up_ = 0;
  std::uint64_t down_ = 1;
  // The doubling step, when there are two; its output in the arrays below.
  std::unique_ptr<SinglePrecisionResampler> doubling_;
  std::vector<double> doubledLeft_;
  std::vector<double> doubledRight_;
  SinglePrecisionResampler resampler_;
};

}  // namespace zel5
