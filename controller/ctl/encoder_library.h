// An encoder library that zel5-ctl loads itself, apart from the plug-in,
// to list its providers and to learn before a recording what the plug-in
// will meet: the provider's extension, the range of its setting and the
// rates it takes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "zel5/encoder_api.h"
#include "zel5/encoder_settings.h"

namespace zel5::ctl {

using EncoderSettingsBytes = std::array<std::uint8_t, ZEL5_ENCODER_SETTINGS_SIZE>;

// The sample rates a provider takes, as DescribeProviderRates tells them.
struct ProviderRates {
  std::uint32_t lowest = 1;
  std::uint32_t highest = 0xFFFFFFFFu;
  std::vector<std::uint32_t> listed;  // ascending; empty: every rate in the range
  bool operator==(const ProviderRates&) const = default;
};

// Whether rates hold rate.
bool Takes(const ProviderRates& rates, std::uint32_t rate);

// A DescribeProviderRates answer, or none when it does not hold together:
// more rates than fit, an empty range, or rates out of order or out of the
// range.
std::optional<ProviderRates> ReadProviderRates(const EncoderProviderRates& record);

struct ProviderFacts {
  std::uint32_t index = 0;  // for GetProvider
  std::uint32_t id = 0;
  std::string name;  // from Describe
  // From DescribeProvider, when the library exports it.
  std::optional<EncoderProviderEntry> entry;
  // From DescribeProviderRates, when the library exports it and its answer
  // holds together; without them the provider is taken to accept any rate.
  std::optional<ProviderRates> rates;
};

class EncoderLibrary {
 public:
  // Throws std::runtime_error naming `what` (an option) and the path when
  // the library cannot be loaded or lacks the two entry points.
  EncoderLibrary(const std::string& path, const std::string& what);

  // Every provider, in GetProvider's order.
  std::vector<ProviderFacts> Providers() const;
  // The provider that the plug-in would take for id: the first with it.
  std::optional<ProviderFacts> Find(std::uint32_t id) const;
  // The extension that an encoder of the provider, made with settings and
  // the usual mix format, reports. Throws std::runtime_error naming `what`
  // when the provider makes none.
  std::string EncoderExtension(const ProviderFacts& provider, const EncoderSettingsBytes& settings,
                               const std::string& what) const;

 private:
  ProviderFacts Facts(std::uint32_t index) const;

  std::string path_;
  std::unique_ptr<platform::DynamicLibrary> library_;
  GetProviderCountFunction getProviderCount_ = nullptr;
  GetProviderFunction getProvider_ = nullptr;
  DescribeProviderFunction describeProvider_ = nullptr;
  DescribeProviderRatesFunction describeProviderRates_ = nullptr;
};

}  // namespace zel5::ctl
