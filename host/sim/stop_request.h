// The request to end every stream now, and the waits it cuts short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zel5::host {

class StopRequest {
 public:
  void Request();
  // Waits until `when`; false when the stop was requested before or during
  // the wait.
  bool WaitUntil(std::chrono::steady_clock::time_point when);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool requested_ = false;
};

}  // namespace zel5::host
