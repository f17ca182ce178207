#include "convert/rate_correction.h"

#include <algorithm>
#include <numeric>

#include "convert/band_limited_resampler.h"

namespace zel5 {

CorrectionRatio RateCorrectionRatio(std::uint32_t inputRate, std::uint32_t outputRate,
                                    RateFactors factors) {
  const std::uint64_t up = std::uint64_t{outputRate} * static_cast<std::uint64_t>(factors.down);
  const std::uint64_t down = std::uint64_t{inputRate} * static_cast<std::uint64_t>(factors.up);
  const std::uint64_t common = std::gcd(up, down);
  return {up / common, down / common};
}

double CorrectionPassband(std::uint32_t inputRate, std::uint32_t outputRate, RateFactors factors) {
  const double input = static_cast<double>(inputRate);
  const double factorsRate =
      input * static_cast<double>(factors.up) / static_cast<double>(factors.down);
  const double band = std::min(input, factorsRate) / 2.1;
  const double lower = std::min(factorsRate, static_cast<double>(outputRate));
  return std::clamp(band / lower, BandLimitedResampler::kNarrowestPassband,
                    BandLimitedResampler::kFullPassband);
}

}  // namespace zel5
