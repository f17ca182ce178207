#include "encoder_settings_fields.h"

namespace zel5::encoders {
namespace {

std::uint32_t ReadWord(const std::uint8_t* place) {
  return static_cast<std::uint32_t>(place[0]) | static_cast<std::uint32_t>(place[1]) << 8 |
         static_cast<std::uint32_t>(place[2]) << 16 | static_cast<std::uint32_t>(place[3]) << 24;
}

void WriteWord(std::uint8_t* place, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    place[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace

EncoderSettingsFields ReadEncoderSettings(const std::uint8_t* settings) {
  EncoderSettingsFields fields;
  if (settings == nullptr) {
    return fields;
  }
  fields.providerId = ReadWord(settings + ZEL5_SETTINGS_PROVIDER_ID_OFFSET);
  const std::uint32_t flags = ReadWord(settings + ZEL5_SETTINGS_FLAGS_OFFSET);
  fields.overwrite = (flags & ZEL5_SETTINGS_FLAG_OVERWRITE) != 0;
  if ((flags & ZEL5_SETTINGS_FLAG_VALUE) != 0) {
    fields.value = static_cast<std::int32_t>(ReadWord(settings + ZEL5_SETTINGS_VALUE_OFFSET));
  }
  return fields;
}

void WriteEncoderSettings(const EncoderSettingsFields& fields, std::uint8_t* settings) {
  const std::uint32_t flags = (fields.overwrite ? ZEL5_SETTINGS_FLAG_OVERWRITE : 0u) |
                              (fields.value ? ZEL5_SETTINGS_FLAG_VALUE : 0u);
  WriteWord(settings + ZEL5_SETTINGS_PROVIDER_ID_OFFSET, fields.providerId);
  WriteWord(settings + ZEL5_SETTINGS_FLAGS_OFFSET, flags);
  WriteWord(settings + ZEL5_SETTINGS_VALUE_OFFSET,
            static_cast<std::uint32_t>(fields.value.value_or(0)));
}

}  // namespace zel5::encoders
