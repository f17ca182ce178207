// The library's entry points: one static provider per format that the
// installed libsndfile can write, and their descriptions and rates for
// controllers.
#include <cstdint>
#include <vector>

#include "provider_entry.h"
#include "provider_rates.h"
#include "sndfile_formats.h"
#include "sndfile_provider.h"
#include "zel5/encoder_api.h"
#include "zel5/encoder_settings.h"

namespace {

std::vector<zel5::sndfile::SndfileProvider>& Providers() {
  static std::vector<zel5::sndfile::SndfileProvider> providers = [] {
    std::vector<zel5::sndfile::SndfileProvider> made;
    for (const zel5::sndfile::SndfileFormat& format : zel5::sndfile::AvailableFormats()) {
      made.emplace_back(format);
    }
    return made;
  }();
  return providers;
}

}  // namespace

extern "C" ZEL5_EXPORT std::uint32_t GetProviderCount() {
  try {
    return static_cast<std::uint32_t>(Providers().size());
  } catch (...) {
    return 0;
  }
}

extern "C" ZEL5_EXPORT EncoderProviderHandle GetProvider(std::uint32_t index) {
  try {
    auto& providers = Providers();
    return index < providers.size() ? &providers[index] : nullptr;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ZEL5_EXPORT std::int32_t DescribeProvider(std::uint32_t index,
                                                     EncoderProviderEntry* entry) {
  try {
    auto& providers = Providers();
    if (index >= providers.size()) {
      return -1;
    }
    return zel5::encoders::FillProviderEntry(providers[index].Format().description, entry);
  } catch (...) {
    return -1;
  }
}

extern "C" ZEL5_EXPORT std::int32_t DescribeProviderRates(std::uint32_t index,
                                                          EncoderProviderRates* rates) {
  try {
    auto& providers = Providers();
    if (index >= providers.size()) {
      return -1;
    }
    return zel5::encoders::FillProviderRates(zel5::sndfile::RatesOf(providers[index].Format()),
                                             rates);
  } catch (...) {
    return -1;
  }
}
