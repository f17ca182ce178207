// What every provider of this project checks and answers the same way.
#pragma once

#include <cstdint>

#include "zel5/wave_format.h"

namespace zel5::encoders {

// The plug-in's mix format, and only it: 16-bit PCM, mono or stereo, with
// sizes that agree with each other.
bool IsMixFormat(const WAVEFORMATEX& format);

// Describe's value places may be null.
inline void StoreIfPlace(std::int32_t* place, std::int32_t value) {
  if (place != nullptr) {
    *place = value;
  }
}

}  // namespace zel5::encoders
