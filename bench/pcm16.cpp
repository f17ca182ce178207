#include "pcm16.h"

namespace zel5::bench {

void FloatsToPcm16(const float* samples, std::size_t count, std::int16_t* pcm) {
  for (std::size_t i = 0; i < count; ++i) {
    float sample = samples[i];
    if (sample < -1.0f) {
      sample = -1.0f;
    } else if (sample > 1.0f) {
      sample = 1.0f;
    }
    const float scaled = sample * 32767.0f;
    pcm[i] = static_cast<std::int16_t>(scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f);
  }
}

}  // namespace zel5::bench
