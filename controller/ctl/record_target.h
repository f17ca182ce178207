// What a recording hands the plug-in, worked out before anything is
// registered: the output file with its fields filled in, and the encoder
// settings. The library is loaded here only when that needs it: for {n},
// which must know the extension, and for --setting, checked against the
// provider's range.
#pragma once

#include <ctime>
#include <string>

#include "ctl/encoder_library.h"
#include "ctl/record_options.h"

namespace zel5::ctl {

struct RecordTarget {
  std::string output;  // without the extension
  EncoderSettingsBytes settings{};
};

// Throws std::runtime_error naming the option at fault. localNow fills the
// time fields of --out.
RecordTarget PrepareTarget(const RecordOptions& options, const std::tm& localNow);

// Throws std::runtime_error naming --setting when the provider's
// description says that it has no setting or that value is out of range.
void CheckSetting(const ProviderFacts& provider, std::int32_t value);

}  // namespace zel5::ctl
