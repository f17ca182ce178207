#include "ctl/command_line.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "common/program_version.h"
#include "ctl/usage_text.h"

namespace zel5::ctl {
namespace {

ProvidersRequest ParseProviders(const tools::ArgList& list) {
  if (!list.options.empty() || !list.flags.empty()) {
    const std::string option =
        list.options.empty() ? *list.flags.begin() : list.options.begin()->first;
    throw std::runtime_error("providers takes no option, not " + option +
                             "; name the library alone");
  }
  if (list.operands.size() < 2 || list.operands[1].empty()) {
    throw std::runtime_error("providers needs the library to list: zel5-ctl providers LIBRARY");
  }
  if (list.operands.size() > 2) {
    throw std::runtime_error("unexpected operand '" + list.operands[2] + "'");
  }
  // As for record: a bare name would be searched for on the system's
  // library path instead.
  return ProvidersRequest{std::filesystem::absolute(list.operands[1]).string()};
}

}  // namespace

std::optional<Command> ReadCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (tools::AnswerVersion(args, "zel5-ctl", out)) {
    return std::nullopt;
  }
  const tools::ArgList list = tools::SplitArgs(args, RecordOptionNames(), RecordFlagNames());
  if (list.help) {
    out << kUsage;
    return std::nullopt;
  }
  if (list.operands.empty()) {
    throw std::runtime_error("expected a command, record or providers (see zel5-ctl --help)");
  }
  if (list.operands[0] == "record") {
    return ParseRecordOptions(list);
  }
  if (list.operands[0] == "providers") {
    return ParseProviders(list);
  }
  throw std::runtime_error("unknown command '" + list.operands[0] +
                           "'; the commands are record and providers");
}

}  // namespace zel5::ctl
