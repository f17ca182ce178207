#include "mixer/mix_format.h"

#include <new>

namespace zel5 {

WAVEFORMATEX MixFormatOf(std::uint32_t rate, std::uint16_t channels) {
  const auto blockAlign = static_cast<std::uint16_t>(2 * channels);
  if (2 * std::uint64_t{rate} * blockAlign > kLargestRing) {
    throw std::bad_alloc();
  }
  return WAVEFORMATEX{ZEL5_WAVE_FORMAT_PCM, channels, rate, rate * blockAlign, blockAlign, 16, 0};
}

WAVEFORMATEX MixFormatFor(HostStream& stream) {
  const std::uint32_t rate = stream.GetSampleRate();
  return MixFormatOf(rate, stream.GetChannels() == 1 ? 1 : 2);
}

}  // namespace zel5
