#include "ctl/encoder_library.h"

#include <algorithm>
#include <stdexcept>

#include "encoder_settings_fields.h"

namespace zel5::ctl {
namespace {

// The format a recording's encoder usually gets: CD rate, stereo.
constexpr WAVEFORMATEX kUsualFormat = {ZEL5_WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};

// Settings naming the provider and nothing more, as Describe sees them.
EncoderSettingsBytes SettingsFor(std::uint32_t id) {
  EncoderSettingsBytes settings{};
  encoders::EncoderSettingsFields fields;
  fields.providerId = id;
  encoders::WriteEncoderSettings(fields, settings.data());
  return settings;
}

}  // namespace

std::optional<ProviderRates> ReadProviderRates(const EncoderProviderRates& record) {
  if (record.count > ZEL5_PROVIDER_RATES_LISTED || record.lowest > record.highest) {
    return std::nullopt;
  }
  ProviderRates rates{record.lowest, record.highest,
                      std::vector<std::uint32_t>(record.rates, record.rates + record.count)};
  for (std::size_t at = 0; at < rates.listed.size(); ++at) {
    const std::uint32_t rate = rates.listed[at];
    if (rate < rates.lowest || rate > rates.highest || (at > 0 && rate <= rates.listed[at - 1])) {
      return std::nullopt;
    }
  }
  return rates;
}

bool Takes(const ProviderRates& rates, std::uint32_t rate) {
  return rate >= rates.lowest && rate <= rates.highest &&
         (rates.listed.empty() || std::ranges::binary_search(rates.listed, rate));
}

EncoderLibrary::EncoderLibrary(const std::string& path, const std::string& what)
    : path_(path), library_(platform::DynamicLibrary::Load(path.c_str())) {
  if (library_ == nullptr) {
    throw std::runtime_error(what + ": cannot load '" + path +
                             "'; name an encoder library built for this system");
  }
  getProviderCount_ =
      reinterpret_cast<GetProviderCountFunction>(library_->Find("GetProviderCount"));
  getProvider_ = reinterpret_cast<GetProviderFunction>(library_->Find("GetProvider"));
  describeProvider_ =
      reinterpret_cast<DescribeProviderFunction>(library_->Find("DescribeProvider"));
  describeProviderRates_ =
      reinterpret_cast<DescribeProviderRatesFunction>(library_->Find("DescribeProviderRates"));
  if (getProviderCount_ == nullptr || getProvider_ == nullptr) {
    throw std::runtime_error(what + ": '" + path +
                             "' is not an encoder library: it lacks GetProviderCount or "
                             "GetProvider");
  }
}

ProviderFacts EncoderLibrary::Facts(std::uint32_t index) const {
  EncoderProviderHandle provider = getProvider_(index);
  if (provider == nullptr) {
    throw std::runtime_error("'" + path_ + "' gives no provider at index " + std::to_string(index) +
                             " below its count");
  }
  ProviderFacts facts;
  facts.index = index;
  facts.id = provider->GetId();
  const EncoderSettingsBytes settings = SettingsFor(facts.id);
  char name[ZEL5_ENCODER_NAME_SIZE] = "";
  std::int32_t values[3] = {};
  provider->Describe(settings.data(), name, sizeof name, &values[0], &values[1], &values[2]);
  name[sizeof name - 1] = '\0';
  facts.name = name;
  if (describeProvider_ != nullptr) {
    EncoderProviderEntry entry{};
    entry.size = sizeof entry;
    if (describeProvider_(index, &entry) == 0) {
      entry.name[sizeof entry.name - 1] = '\0';
      entry.extension[sizeof entry.extension - 1] = '\0';
      entry.settingName[sizeof entry.settingName - 1] = '\0';
      entry.settingUnit[sizeof entry.settingUnit - 1] = '\0';
      facts.entry = entry;
    }
  }
  if (describeProviderRates_ != nullptr) {
    EncoderProviderRates rates{};
    rates.size = sizeof rates;
    if (describeProviderRates_(index, &rates) == 0) {
      facts.rates = ReadProviderRates(rates);
    }
  }
  return facts;
}

std::vector<ProviderFacts> EncoderLibrary::Providers() const {
  std::vector<ProviderFacts> providers;
  const std::uint32_t count = getProviderCount_();
  for (std::uint32_t index = 0; index < count; ++index) {
    providers.push_back(Facts(index));
  }
  return providers;
}

std::optional<ProviderFacts> EncoderLibrary::Find(std::uint32_t id) const {
  const std::uint32_t count = getProviderCount_();
  for (std::uint32_t index = 0; index < count; ++index) {
    EncoderProviderHandle provider = getProvider_(index);
    if (provider != nullptr && provider->GetId() == id) {
      return Facts(index);
    }
  }
  return std::nullopt;
}

std::string EncoderLibrary::EncoderExtension(const ProviderFacts& provider,
                                             const EncoderSettingsBytes& settings,
                                             const std::string& what) const {
  EncoderProviderHandle handle = getProvider_(provider.index);
  zel5::Encoder* encoder = nullptr;
  if (handle == nullptr || handle->CreateEncoder(&kUsualFormat, settings.data(), &encoder) != 0 ||
      encoder == nullptr) {
    throw std::runtime_error(what + ": provider " + std::to_string(provider.id) + " of '" + path_ +
                             "' makes no encoder to tell its extension");
  }
  EncoderInfo info{};
  info.size = sizeof info;
  const bool told = encoder->GetInfo(&info) == 0;
  handle->DestroyEncoder(encoder);
  info.extension[sizeof info.extension - 1] = '\0';
  if (!told || info.extension[0] == '\0') {
    throw std::runtime_error(what + ": provider " + std::to_string(provider.id) + " of '" + path_ +
                             "' tells no extension");
  }
  return info.extension;
}

}  // namespace zel5::ctl
