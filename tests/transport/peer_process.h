// The transport tests' peer program (transport_peer.cpp, built beside the
// tests), started as a child of the test in one of its modes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "zel5/host_interfaces.h"

namespace zel5::transport::testing {

inline std::unique_ptr<platform::ChildProcess> StartPeer(
    const std::vector<std::string>& modeAndArguments) {
  std::vector<std::string> command{ZEL5_TRANSPORT_PEER};
  command.insert(command.end(), modeAndArguments.begin(), modeAndArguments.end());
  return platform::ChildProcess::Start(command);
}

// A window handle as the peer prints it.
inline WindowHandle ParseHandle(const std::string& line) {
  return reinterpret_cast<WindowHandle>(
      static_cast<std::uintptr_t>(std::strtoull(line.c_str(), nullptr, 16)));
}

}  // namespace zel5::transport::testing
