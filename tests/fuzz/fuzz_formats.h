// Stream formats as the fuzz targets pick them: the usual rates and layouts
// most of the time, and the edges the converter must refuse or survive.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <limits>

#include "zel5/wave_format.h"

namespace zel5::fuzz {

inline std::uint32_t PickRate(FuzzedDataProvider& data) {
  static constexpr std::array<std::uint32_t, 16> kRates{
      0,     1,     2,     19,    20,     4000,       8000,       11025,
      22050, 44100, 48000, 96000, 192000, 0x40000001, 0x7FFFFFFF, 0xFFFFFFFF};
  if (data.ConsumeBool()) {
    return data.ConsumeIntegralInRange<std::uint32_t>(1, 400000);
  }
  return data.PickValueInArray(kRates);
}

inline std::uint16_t PickChannels(FuzzedDataProvider& data) {
  static constexpr std::array<std::uint16_t, 6> kChannels{0, 1, 2, 6, 3, 0xFFFF};
  return data.PickValueInArray(kChannels);
}

inline std::uint16_t PickBits(FuzzedDataProvider& data) {
  static constexpr std::array<std::uint16_t, 7> kBits{0, 8, 12, 16, 24, 32, 7};
  return data.PickValueInArray(kBits);
}

// A record as a careless caller might fill it: the derived fields follow
// the picked ones, so only the picked ones matter.
inline WAVEFORMATEX PickFormat(FuzzedDataProvider& data) {
  const std::uint32_t rate = PickRate(data);
  const std::uint16_t channels = PickChannels(data);
  const std::uint16_t bits = PickBits(data);
  const auto align = static_cast<std::uint16_t>(channels * bits / 8);
  return WAVEFORMATEX{ZEL5_WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Samples as a host may hand them: mostly in range, sometimes far out,
// infinite or NaN.
inline double PickSample(FuzzedDataProvider& data) {
  static constexpr std::array<double, 4> kOdd{std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(), -1e300};
  switch (data.ConsumeIntegralInRange<int>(0, 31)) {
    case 0:
      return data.PickValueInArray(kOdd);
    case 1:
      return data.ConsumeFloatingPoint<double>();
    default:
      return data.ConsumeFloatingPointInRange<double>(-1.5, 1.5);
  }
}

}  // namespace zel5::fuzz
