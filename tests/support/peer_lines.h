// The lines that the tests' peer programs and the tests exchange: a peer
// prints them, a test reads them from its child's output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/child_process.h"
#include "platform/standard_streams.h"

namespace zel5::test {

// A peer program's first call: its lines reach the test as printed, with
// no "\r" added on Windows.
inline void BeginPeerOutput() {
  platform::UseBinaryStandardStreams();
}

// Flushed at once: the test waits for each line.
inline void PrintLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Handles and addresses, as the tests parse them back with base 16.
inline std::string Hex(std::uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(value));
  return text;
}

// The child's next line without its newline; empty at the end of its output.
inline std::string ReadLine(platform::ChildProcess& child) {
  std::string line;
  for (char c = 0; child.Read(&c, 1) == 1 && c != '\n';) {
    line += c;
  }
  return line;
}

}  // namespace zel5::test
