#include "convert/rate_correction.h"

#include <numeric>

namespace zel5 {

CorrectionRatio RateCorrectionRatio(std::uint32_t inputRate, std::uint32_t outputRate,
                                    RateFactors factors) {
  const std::uint64_t up = std::uint64_t{outputRate} * static_cast<std::uint64_t>(factors.down);
  const std::uint64_t down = std::uint64_t{inputRate} * static_cast<std::uint64_t>(factors.up);
  const std::uint64_t common = std::gcd(up, down);
  return {up / common, down / common};
}

}  // namespace zel5
