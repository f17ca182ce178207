#include "ctl/record_target.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "ctl/output_template.h"
#include "ctl/providers_text.h"
#include "encoder_settings_fields.h"

namespace zel5::ctl {
namespace {

// Anything at the path, a dangling link included, takes the name: the
// encoder's exclusive creation would fail on it.
bool Taken(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string ProviderName(const ProviderFacts& provider) {
  return "provider " + std::to_string(provider.id) + " (" + provider.name + ")";
}

}  // namespace

void CheckSetting(const ProviderFacts& provider, std::int32_t value) {
  if (!provider.entry) {
    return;  // no description: the provider alone knows its range
  }
  const EncoderProviderEntry& entry = *provider.entry;
  if (entry.settingName[0] == '\0') {
    throw std::runtime_error("--setting: " + ProviderName(provider) +
                             " has no setting; leave --setting out");
  }
  if (value < entry.settingMinimum || value > entry.settingMaximum) {
    throw std::runtime_error("--setting must be from " + std::to_string(entry.settingMinimum) +
                             " to " + std::to_string(entry.settingMaximum) + " (the " +
                             entry.settingName + " of " + ProviderName(provider) + "), not " +
                             std::to_string(value));
  }
}

RecordTarget PrepareTarget(const RecordOptions& options, const std::tm& localNow) {
  RecordTarget target;
  target.output = ExpandTimeFields(options.output, localNow);
  const bool counter = HasCounter(target.output);

  encoders::EncoderSettingsFields fields;
  fields.providerId = static_cast<std::uint32_t>(options.provider);
  fields.overwrite = options.force;
  fields.value = options.setting;
  encoders::WriteEncoderSettings(fields, target.settings.data());

  const bool needed = counter || options.setting;
  std::optional<EncoderLibrary> library;
  std::optional<ProviderFacts> provider;
  try {
    library.emplace(options.library, "--library");
    provider = library->Find(static_cast<std::uint32_t>(options.provider));
  } catch (const std::runtime_error&) {
    if (needed) {
      throw;
    }
  }
  if (library && !provider && needed) {
    throw std::runtime_error("--provider: '" + options.library + "' has no provider " +
                             std::to_string(options.provider) +
                             "; zel5-ctl providers LIBRARY lists them");
  }
  if (provider) {
    target.rates = provider->rates;
    if (options.setting) {
      CheckSetting(*provider, *options.setting);
    }
    if (options.rate && target.rates && !Takes(*target.rates, *options.rate)) {
      throw std::runtime_error("--rate: " + ProviderName(*provider) + " takes " +
                               RatesText(*target.rates) + ", not " + std::to_string(*options.rate));
    }
    if (counter) {
      const std::string extension =
          provider->entry && provider->entry->extension[0] != '\0'
              ? std::string(provider->entry->extension)
              : library->EncoderExtension(*provider, target.settings, "--out");
      target.output = PickCounter(target.output, extension, Taken);
    }
  }
  RequireOutputFits(target.output);
  return target;
}

}  // namespace zel5::ctl
