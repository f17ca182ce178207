#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/tool_run.h"
#include "ctl/command_line.h"
#include "ctl/encoder_library.h"
#include "ctl/providers_text.h"
#include "ctl/record_run.h"
#include "ctl/record_target.h"
#include "platform/process_signals.h"

namespace {

// No other thread calls localtime, so its shared result is safe here.
std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  return local != nullptr ? *local : std::tm{};
}

int ListProviders(const zel5::ctl::ProvidersRequest& request) {
  return zel5::tools::RunReportingFailure("zel5-ctl", std::cerr, [&] {
    const zel5::ctl::EncoderLibrary library(request.library, "providers");
    std::cout << zel5::ctl::ProvidersText(library.Providers()) << std::flush;
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread, so that none takes the signals first.
  const auto signals = zel5::platform::SignalWatch::Start();
  std::optional<zel5::ctl::Command> command;
  int status = zel5::tools::RunReportingFailure("zel5-ctl", std::cerr, [&] {
    command =
        zel5::ctl::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout);
  });
  if (status != zel5::tools::kExitSuccess || !command) {
    return status;
  }
  if (const auto* request = std::get_if<zel5::ctl::ProvidersRequest>(&*command)) {
    return ListProviders(*request);
  }
  const auto& options = std::get<zel5::ctl::RecordOptions>(*command);
  zel5::ctl::RecordTarget target;
  status = zel5::tools::RunReportingFailure(
      "zel5-ctl", std::cerr, [&] { target = zel5::ctl::PrepareTarget(options, LocalNow()); });
  if (status != zel5::tools::kExitSuccess) {
    return status;
  }
  if (!signals) {
    std::cerr << "zel5-ctl: cannot watch for Ctrl-C and the other signals\n";
    return 1;
  }
  return zel5::ctl::RunRecord(options, target, *signals, std::cout, std::cerr);
}
