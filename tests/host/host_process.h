// The built zel5-host run as a separate process, as a shell runs it: its
// stdout read through a pipe line by line, its stderr kept in a file.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zel5::host::testing {

class HostProcess {
 public:
  // Starts zel5-host with args; throws std::runtime_error when it cannot.
  HostProcess(const std::vector<std::string>& args, const std::string& stderrPath);
  // Kills a process still running.
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // The next line of its stdout without the newline; false at its end.
  bool ReadLine(std::string& line);
  void Terminate();
  void SignalUser();
  // Its exit status once it has ended; -1 when a signal ended it.
  int Wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::FILE* output_ = nullptr;
};

struct HostResult {
  int status = -1;
  std::vector<std::string> lines;  // stdout
  std::string err;
};

// Runs zel5-host with args to its end.
HostResult RunHost(const std::vector<std::string>& args, const std::string& stderrPath);

}  // namespace zel5::host::testing
