// What a "zel5-ctl record" command line asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "common/arg_list.h"

namespace zel5::ctl {

// The longest --out: the plug-in appends "." and the encoder's extension
// within the same 260-byte field.
inline constexpr std::size_t kLongestOutput = 250;
// The longest library path, made absolute: the field's 259 bytes and a NUL.
inline constexpr std::size_t kLongestLibrary = 259;

// How the plug-in converts the streams: kHigh asks for band-limited
// conversion, kClassic keeps the defined conversion, bit for bit.
enum class Quality { kHigh, kClassic };

struct RecordOptions {
  std::string library;  // absolute
  std::int32_t provider = 0;
  // Absolute, without the extension; may hold time fields and {n}
  // (output_template.h).
  std::string output;
  bool force = false;                   // replace an existing file
  std::optional<std::int32_t> setting;  // the provider's setting
  std::optional<double> durationSeconds;
  double waitSeconds = 30.0;
  Quality quality = Quality::kHigh;
  // The mix format asked for; without them the rate follows the stream
  // that links (as the provider takes it) and the mix is stereo.
  std::optional<std::uint32_t> rate;
  std::optional<std::uint16_t> channels;
};

// The options "record" takes with a value, and those it takes without.
const std::set<std::string>& RecordOptionNames();
const std::set<std::string>& RecordFlagNames();

// The options of "record", its name already taken from the operands.
// Throws std::runtime_error naming the option or operand at fault.
RecordOptions ParseRecordOptions(const tools::ArgList& args);

// "--out" names the fault in an error about it, the length limit included.
void RequireOutputFits(const std::string& output);

}  // namespace zel5::ctl
