#include "provider_entry.h"

#include <cstring>

namespace zel5::encoders {
namespace {

constexpr std::int32_t kFailure = -1;

template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

}  // namespace

std::int32_t FillProviderEntry(const ProviderDescription& description,
                               EncoderProviderEntry* entry) {
  if (entry == nullptr || entry->size != ZEL5_PROVIDER_ENTRY_SIZE) {
    return kFailure;
  }
  std::memset(entry, 0, sizeof *entry);
  entry->size = ZEL5_PROVIDER_ENTRY_SIZE;
  entry->providerId = description.id;
  CopyText(entry->name, description.name);
  CopyText(entry->extension, description.extension);
  CopyText(entry->settingName, description.settingName);
  CopyText(entry->settingUnit, description.settingUnit);
  entry->settingMinimum = description.settingMinimum;
  entry->settingMaximum = description.settingMaximum;
  entry->settingDefault = description.settingDefault;
  return 0;
}

}  // namespace zel5::encoders
