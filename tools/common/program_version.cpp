#include "common/program_version.h"

#include <algorithm>

namespace zel5::tools {

bool AnswerVersion(const std::vector<std::string>& args, std::string_view program,
                   std::ostream& out) {
  if (std::find(args.begin(), args.end(), "--version") == args.end()) {
    return false;
  }
  out << program << ' ' << ZEL5_VERSION_TEXT << '\n';
  return true;
}

}  // namespace zel5::tools
