#include "ctl/providers_text.h"

#include <algorithm>
#include <array>

#include "zel5/control_protocol.h"

namespace zel5::ctl {
namespace {

using Row = std::array<std::string, 5>;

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
  const std::string rates = provider.rates ? RatesText(*provider.rates) : "?";
  if (!provider.entry) {
    return {std::to_string(provider.id), provider.name, "?", "?", rates};
  }
  return {std::to_string(provider.id), provider.name, provider.entry->extension,
          SettingText(*provider.entry), rates};
}

}  // namespace

std::string RatesText(const ProviderRates& rates) {
  if (rates.listed.empty()) {
    if (rates.lowest <= ZEL5_MIX_RATE_LOWEST && rates.highest >= ZEL5_MIX_RATE_HIGHEST) {
      return "any";
    }
    return std::to_string(rates.lowest) + " to " + std::to_string(rates.highest) + " Hz";
  }
  std::string text;
  for (const std::uint32_t rate : rates.listed) {
    text += (text.empty() ? "" : ", ") + std::to_string(rate);
  }
  return text + " Hz";
}

std::string ProvidersText(const std::vector<ProviderFacts>& providers) {
  std::vector<Row> rows = {{"ID", "NAME", "EXTENSION", "SETTING", "RATES"}};
  bool undescribed = false;
  bool rateless = false;
  for (const ProviderFacts& provider : providers) {
    rows.push_back(RowOf(provider));
    undescribed = undescribed || !provider.entry;
    rateless = rateless || !provider.rates;
  }
  std::array<std::size_t, 4> widths{};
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
    text += row[4] + '\n';
  }
  if (providers.empty()) {
    text += "(no providers)\n";
  }
  if (undescribed) {
    text +=
        "? the library has no DescribeProvider: its providers' extensions and settings are "
        "unknown\n";
  }
  if (rateless) {
    text += "? the library tells no rates (DescribeProviderRates): zel5-ctl takes any rate\n";
  }
  return text;
}

}  // namespace zel5::ctl
