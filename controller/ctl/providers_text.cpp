#include "ctl/providers_text.h"

#include <algorithm>
#include <array>

namespace zel5::ctl {
namespace {

using Row = std::array<std::string, 4>;

std::string SettingText(const EncoderProviderEntry& entry) {
  if (entry.settingName[0] == '\0') {
    return "none";
  }
  const std::string unit =
      entry.settingUnit[0] != '\0' ? std::string(" ") + entry.settingUnit : std::string();
  return std::string(entry.settingName) + " " + std::to_string(entry.settingMinimum) + " to " +
         std::to_string(entry.settingMaximum) + unit + ", default " +
         std::to_string(entry.settingDefault);
}

Row RowOf(const ProviderFacts& provider) {
  if (!provider.entry) {
    return {std::to_string(provider.id), provider.name, "?", "?"};
  }
  return {std::to_string(provider.id), provider.name, provider.entry->extension,
          SettingText(*provider.entry)};
}

}  // namespace

std::string ProvidersText(const std::vector<ProviderFacts>& providers) {
  std::vector<Row> rows = {{"ID", "NAME", "EXTENSION", "SETTING"}};
  bool undescribed = false;
  for (const ProviderFacts& provider : providers) {
    rows.push_back(RowOf(provider));
    undescribed = undescribed || !provider.entry;
  }
  std::array<std::size_t, 3> widths{};
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  std::string text;
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
      text += row[column] + std::string(widths[column] - row[column].size() + 2, ' ');
    }
    text += row[3] + '\n';
  }
  if (providers.empty()) {
    text += "(no providers)\n";
  }
  if (undescribed) {
    text +=
        "? the library has no DescribeProvider: its providers' extensions and settings are "
        "unknown\n";
  }
  return text;
}

}  // namespace zel5::ctl
