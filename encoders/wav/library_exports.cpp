// The library's entry points: one static provider, and its description and
// rates for controllers.
#include <cstdint>
#include <type_traits>

#include "provider_entry.h"
#include "provider_rates.h"
#include "wav_provider.h"
#include "zel5/encoder_api.h"
#include "zel5/encoder_settings.h"

namespace {

zel5::wav::WavProvider provider;

}  // namespace

extern "C" ZEL5_EXPORT std::uint32_t GetProviderCount() {
  return 1;
}

extern "C" ZEL5_EXPORT EncoderProviderHandle GetProvider(std::uint32_t index) {
  return index == 0 ? &provider : nullptr;
}

extern "C" ZEL5_EXPORT std::int32_t DescribeProvider(std::uint32_t index,
                                                     EncoderProviderEntry* entry) {
  return index == 0 ? zel5::encoders::FillProviderEntry(zel5::wav::kWavDescription, entry) : -1;
}

// A WAV header holds any rate.
extern "C" ZEL5_EXPORT std::int32_t DescribeProviderRates(std::uint32_t index,
                                                          EncoderProviderRates* rates) {
  constexpr zel5::encoders::ProviderRateSet kAnyRate = {1, 0xFFFFFFFFu, {}};
  return index == 0 ? zel5::encoders::FillProviderRates(kAnyRate, rates) : -1;
}

static_assert(std::is_same_v<decltype(&GetProviderCount), GetProviderCountFunction>);
static_assert(std::is_same_v<decltype(&GetProvider), GetProviderFunction>);
static_assert(std::is_same_v<decltype(&DescribeProvider), DescribeProviderFunction>);
static_assert(std::is_same_v<decltype(&DescribeProviderRates), DescribeProviderRatesFunction>);
