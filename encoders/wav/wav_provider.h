// The WAV provider, id 1. Describe sees only the settings, so it reports the
// format of the last encoder this provider made: sample rate, channels and
// bits per sample, or 0s before the first. Of the shared settings it reads
// the overwrite flag; it has no setting of its own. CreateEncoder hands out
// a WavEncoder wrapped in an encoders::QueuedEncoder, which writes on a
// thread of its own.
#pragma once

#include <cstdint>

#include "provider_entry.h"
#include "zel5/encoder_api.h"

namespace zel5::wav {

inline constexpr encoders::ProviderDescription kWavDescription = {
    1, "WAV PCM 16-bit", "wav", "", "", 0, 0, 0};

class WavProvider final : public zel5::EncoderProvider {
 public:
  std::uint32_t GetId() override { return kWavDescription.id; }
  std::int32_t Describe(const std::uint8_t* settings, char* name, std::uint32_t nameSize,
                        std::int32_t* value0, std::int32_t* value1, std::int32_t* value2) override;
  std::int32_t CreateEncoder(const WAVEFORMATEX* format, const std::uint8_t* settings,
                             Encoder** encoder) override;
  std::int32_t DestroyEncoder(Encoder* encoder) override;

 private:
  WAVEFORMATEX lastFormat_{};
};

}  // namespace zel5::wav
