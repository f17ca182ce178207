// A tool's command line split into "--name value" options, "--help" and
// operands (files, or "-" for stdin/stdout).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zel5::tools {

struct ArgList {
  bool help = false;
  std::map<std::string, std::string> options;  // "--rate" -> "44100"
  std::set<std::string> flags;                 // "--force": given, without a value
  std::vector<std::string> operands;
};

// Splits args (without the program name). "--help" anywhere wins over
// everything else. Every other option takes the next argument as its value
// (which may not start with "--"), except those in `flags`, which take
// none; an option in neither set, one left without a value or one given
// twice throws std::runtime_error naming it.
ArgList SplitArgs(const std::vector<std::string>& args, const std::set<std::string>& known,
                  const std::set<std::string>& flags = {});

}  // namespace zel5::tools
