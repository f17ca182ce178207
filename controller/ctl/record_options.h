// What a "zel5-ctl record" command line asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/arg_list.h"

namespace zel5::ctl {

// The longest --out: the plug-in appends "." and the encoder's extension
// within the same 260-byte field.
inline constexpr std::size_t kLongestOutput = 250;
// The longest library path, made absolute: the field's 259 bytes and a NUL.
inline constexpr std::size_t kLongestLibrary = 259;

struct RecordOptions {
  std::string library;  // absolute
  std::int32_t provider = 0;
  std::string output;  // as given, without the extension
  std::optional<double> durationSeconds;
  double waitSeconds = 30.0;
};

// The options "record" takes.
const std::set<std::string>& RecordOptionNames();

// Throws std::runtime_error naming the option or operand at fault.
RecordOptions ParseRecordOptions(const tools::ArgList& args);

// The whole command line (without the program name): the options of a
// recording, or none after writing the usage to out for --help. Throws
// std::runtime_error naming what is wrong.
std::optional<RecordOptions> ReadCommandLine(const std::vector<std::string>& args,
                                             std::ostream& out);

}  // namespace zel5::ctl
