#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/tool_run.h"
#include "ctl/record_options.h"
#include "ctl/record_run.h"
#include "platform/process_signals.h"

int main(int argc, char** argv) {
  // Before any thread, so that none takes the signals first.
  const auto signals = zel5::platform::SignalWatch::Start();
  std::optional<zel5::ctl::RecordOptions> options;
  const int status = zel5::tools::RunReportingFailure("zel5-ctl", std::cerr, [&] {
    options =
        zel5::ctl::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout);
  });
  if (status != zel5::tools::kExitSuccess || !options) {
    return status;
  }
  if (!signals) {
    std::cerr << "zel5-ctl: cannot watch for Ctrl-C and the other signals\n";
    return 1;
  }
  return zel5::ctl::RunRecord(*options, *signals, std::cout, std::cerr);
}
