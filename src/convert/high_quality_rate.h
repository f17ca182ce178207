// The high-quality path's rate change: the band-limited resampler straight
// from the input rate to the output rate, with the full passband (flat to
// 0.45 of the lower rate, stopped from 0.5), and no L/M factors before it.
//
// Takes blocks of one or two channels of doubles at the input rate and
// gives doubles at exactly the output rate: n input frames since Prepare or
// Reset give ceil(n x output / input) frames, however they are split.
// Prepare allocates the coefficients (up to 2 MiB) and history; Process
// allocates only for a block longer than any before it. One caller at a
// time, on any thread: the converter runs it on the host's audio threads.
#pragma once

#include <cstdint>

#include "convert/single_precision_resampler.h"
#include "zel5/sample_block.h"

namespace zel5 {

class HighQualityRate {
 public:
  // False, and unprepared, where the band-limited resampler refuses the
  // ratio: its coefficients would pass 2 MiB (an input thousands of times
  // faster than the output). Throws std::bad_alloc.
  bool Prepare(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels);

  // The frames the next block of this many input frames gives.
  std::uint64_t OutputCount(std::uint32_t frames) const;
  // The first `room` frames are written, the rest skipped without being
  // made.
  std::uint32_t Process(SampleBlock block, double* outputLeft, double* outputRight,
                        std::uint64_t room);
  // Back to silence at phase 0; the coefficients stay.
  void Reset();

  std::uint64_t up() const { return resampler_.up(); }
  std::uint64_t down() const { return resampler_.down(); }
  // Output frame k stands for input time k x down / up - DelayFrames().
  std::uint32_t DelayFrames() const { return resampler_.DelayFrames(); }

 private:
  SinglePrecisionResampler resampler_;
};

}  // namespace zel5
