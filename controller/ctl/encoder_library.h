// An encoder library that zel5-ctl loads itself, apart from the plug-in,
// to list its providers and to learn before a recording what the plug-in
// will meet: the provider's extension and the range of its setting.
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

struct ProviderFacts {
  std::uint32_t index = 0;  // for GetProvider
  std::uint32_t id = 0;
  std::string name;  // from Describe
  // From DescribeProvider, when the library exports it.
  std::optional<EncoderProviderEntry> entry;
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
};

}  // namespace zel5::ctl
