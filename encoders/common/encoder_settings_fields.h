// The settings fields that this project's encoder libraries share, read and
// written in their fixed little-endian layout (zel5/encoder_settings.h).
#pragma once

#include <cstdint>
#include <optional>

#include "zel5/encoder_settings.h"

namespace zel5::encoders {

struct EncoderSettingsFields {
  std::uint32_t providerId = 0;
  bool overwrite = false;
  // The provider's one setting; none means its default.
  std::optional<std::int32_t> value;
};

// Null settings read as all zero.
EncoderSettingsFields ReadEncoderSettings(const std::uint8_t* settings);

// Writes the fields into the first bytes of settings and leaves the rest.
void WriteEncoderSettings(const EncoderSettingsFields& fields, std::uint8_t* settings);

}  // namespace zel5::encoders
