// The step that puts a stream at exactly the output rate. The factor
// search's L/M resampler gives input rate x L / M, which misses the output
// rate unless L/M is exact (44100 x 12 / 11 = 48109.09 Hz for 48000 Hz); the
// band-limited resampler then changes that rate by the exact ratio left.
#pragma once

#include <cstdint>

#include "convert/resampler.h"

namespace zel5 {

struct CorrectionRatio {
  std::uint64_t up;
  std::uint64_t down;
  bool operator==(const CorrectionRatio&) const = default;
};

// output x M / (input x L) in lowest terms: 440/441 for 44100 Hz to 48000
// Hz, 441/440 for 8000 to 44100, 5440/5439 for 22050 to 48000; 1/1 when the
// factors hit the rate. Rates and factors must be positive.
CorrectionRatio RateCorrectionRatio(std::uint32_t inputRate, std::uint32_t outputRate,
                                    RateFactors factors);

// Where the correction's passband may end, in shares of the lower of its
// two rates: the band the factors' cascade keeps (the lower of the input
// and the factors' rates over 2.1), at most the band's full 0.45. Its
// stopband still starts at half that lower rate, so nothing aliases; the
// wider transition takes a shorter filter (21 taps instead of 151 for
// 8000 Hz into 44100 Hz).
double CorrectionPassband(std::uint32_t inputRate, std::uint32_t outputRate, RateFactors factors);

}  // namespace zel5
