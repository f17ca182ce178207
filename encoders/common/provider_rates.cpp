#include "provider_rates.h"

#include <algorithm>
#include <cstring>

namespace zel5::encoders {

bool HoldsRate(const ProviderRateSet& rates, std::uint32_t rate) {
  if (rate < rates.lowest || rate > rates.highest) {
    return false;
  }
  return rates.listed.empty() || std::ranges::binary_search(rates.listed, rate);
}

std::int32_t FillProviderRates(const ProviderRateSet& rates, EncoderProviderRates* record) {
  if (record == nullptr || record->size != ZEL5_PROVIDER_RATES_SIZE ||
      rates.listed.size() > ZEL5_PROVIDER_RATES_LISTED) {
    return -1;
  }
  std::memset(record, 0, sizeof *record);
  record->size = ZEL5_PROVIDER_RATES_SIZE;
  record->lowest = rates.lowest;
  record->highest = rates.highest;
  record->count = static_cast<std::uint32_t>(rates.listed.size());
  std::ranges::copy(rates.listed, record->rates);
  return 0;
}

}  // namespace zel5::encoders
