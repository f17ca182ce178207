// The whole zel5-ctl command line: which command, with what.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "ctl/record_options.h"

namespace zel5::ctl {

// "zel5-ctl providers LIBRARY".
struct ProvidersRequest {
  std::string library;
};

using Command = std::variant<RecordOptions, ProvidersRequest>;

// The command that args (without the program name) ask for, or none after
// writing the usage (--help) or the version (--version) to out. Throws
// std::runtime_error naming what is wrong.
std::optional<Command> ReadCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace zel5::ctl
