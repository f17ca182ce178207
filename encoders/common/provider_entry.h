// How a provider of this project describes itself to a controller through
// the DescribeProvider export.
#pragma once

#include <cstdint>

#include "zel5/encoder_settings.h"

namespace zel5::encoders {

struct ProviderDescription {
  std::uint32_t id;
  const char* name;
  const char* extension;
  const char* settingName;  // "" for none
  const char* settingUnit;
  std::int32_t settingMinimum;
  std::int32_t settingMaximum;
  std::int32_t settingDefault;
};

// Fills entry from description; non-zero for a null entry or one whose size
// is not the record's.
std::int32_t FillProviderEntry(const ProviderDescription& description, EncoderProviderEntry* entry);

}  // namespace zel5::encoders
