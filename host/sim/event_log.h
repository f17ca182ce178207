// The host's report: one line per event, whole and flushed at once, so that
// lines from several stream threads never mix and a pipe sees each at once.
#pragma once

#include <mutex>
#include <ostream>
#include <string>

namespace zel5::host {

class EventLog {
 public:
  explicit EventLog(std::ostream& out) : out_(out) {}

  // Writes "zel5-host: " + text and a newline.
  void Line(const std::string& text);

 private:
  std::mutex lock_;
  std::ostream& out_;
};

}  // namespace zel5::host
