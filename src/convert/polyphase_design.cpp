#include "convert/polyphase_design.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "convert/sinc_design.h"

namespace zel5 {

std::uint64_t FineGridSteps(const PolyphaseDesign& design) {
  constexpr std::uint64_t kStepsAtFullBand = 512;
  constexpr std::uint64_t kFewestSteps = 16;
  const std::uint64_t up = design.up;
  const std::uint64_t down = design.down;
  return std::max(kFewestSteps, (kStepsAtFullBand * std::min(up, down) + down - 1) / down);
}
namespace {

// Kaiser's formulas for an attenuation of a dB: the window's beta, and the
// length (a - 7.95) / (2.285 * 2 pi) over the transition's width in shares
// of the lower rate: 149.2 taps at the lower rate for 115 dB from 0.45 to
// 0.5, 75 on each side.
double KaiserBeta(double attenuationDb) {
  return 0.1102 * (attenuationDb - 8.7);
}
double KaiserLength(double attenuationDb) {
  return (attenuationDb - 7.95) / (2.285 * 2.0 * 3.141592653589793);
}

}  // namespace

bool DesignPolyphase(std::uint64_t up, std::uint64_t down, const PolyphaseBand& band,
                     std::uint64_t largestHalfWidth, PolyphaseDesign* design) {
  if (up == 0 || down == 0) {
    return false;
  }
  const std::uint64_t common = std::gcd(up, down);
  up /= common;
  down /= common;
  if (up > kLargestPolyphaseTerm || down > kLargestPolyphaseTerm) {
    return false;
  }
  // Going down, the band and so the filter's steepness scale with the
  // ratio: in input frames the filter is longer by down / up.
  const auto halfWidthAtLowerRate = static_cast<std::uint64_t>(
      std::ceil(KaiserLength(band.attenuationDb) / (band.stopbandStart - band.passbandEnd) / 2.0));
  const std::uint64_t halfWidth =
      down > up ? (halfWidthAtLowerRate * down + up - 1) / up : halfWidthAtLowerRate;
  if (halfWidth > largestHalfWidth) {
    return false;
  }
  design->up = up;
  design->down = down;
  design->halfWidth = static_cast<std::uint32_t>(halfWidth);
  design->band = band;
  return true;
}

void DesignRows(const PolyphaseDesign& design, std::uint64_t steps, std::uint64_t rowCount,
                std::uint32_t rowLength, double* rows) {
  const std::uint32_t halfWidth = design.halfWidth;
  const double share = design.down > design.up
                           ? static_cast<double>(design.up) / static_cast<double>(design.down)
                           : 1.0;
  // The output stands for the instant W frames before i + offset, so tap
  // j's weight is the prototype at offset + W - j.
  const SincPrototype prototype((design.band.passbandEnd + design.band.stopbandStart) / 2.0 * share,
                                static_cast<double>(halfWidth),
                                KaiserBeta(design.band.attenuationDb));
  std::fill(rows, rows + rowCount * rowLength, 0.0);
  // The prototype is even, so the row of offset 1 - r/steps is row r
  // backwards, one tap along: only the first half is designed.
  for (std::uint64_t r = 0; r < rowCount; ++r) {
    double* row = rows + r * rowLength;
    if (r > 0 && 2 * r > steps) {
      const double* mirror = rows + (steps - r) * rowLength;
      for (std::uint32_t j = 0; j <= 2 * halfWidth; ++j) {
        row[j] = mirror[2 * halfWidth + 1 - j];
      }
      continue;
    }
    const double offset = static_cast<double>(r) / static_cast<double>(steps);
    for (std::uint32_t j = 0; j <= 2 * halfWidth; ++j) {
      row[j] = prototype(offset + (static_cast<double>(halfWidth) - static_cast<double>(j)));
    }
  }
}

}  // namespace zel5
