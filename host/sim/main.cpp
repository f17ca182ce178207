#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_signals.h"
#include "sim/host_tool.h"

int main(int argc, char** argv) {
  // First of all: no thread may exist yet that could take the signals.
  const std::unique_ptr<zel5::platform::SignalWatch> signals = zel5::platform::SignalWatch::Start();
  return zel5::host::RunHostTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr, signals.get());
}
