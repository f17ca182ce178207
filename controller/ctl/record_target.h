// What a recording hands the plug-in, worked out before anything is
// registered: the output file with its fields filled in, the encoder
// settings, and the rates the provider takes. The library must load for
// {n}, which must know the extension, and for --setting, checked against
// the provider's range; otherwise a library that does not load, or lacks
// the provider, is left for the plug-in to report, and any rate goes.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "ctl/encoder_library.h"
#include "ctl/record_options.h"

namespace zel5::ctl {

struct RecordTarget {
  std::string output;  // without the extension
  EncoderSettingsBytes settings{};
  // None: any rate, as far as zel5-ctl knows.
  std::optional<ProviderRates> rates;
};

// Throws std::runtime_error naming the option at fault, --rate among them
// when the provider tells rates without it. localNow fills the time fields
// of --out.
RecordTarget PrepareTarget(const RecordOptions& options, const std::tm& localNow);

// Throws std::runtime_error naming --setting when the provider's
// description says that it has no setting or that value is out of range.
void CheckSetting(const ProviderFacts& provider, std::int32_t value);

}  // namespace zel5::ctl
