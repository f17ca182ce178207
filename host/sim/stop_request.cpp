#include "sim/stop_request.h"

namespace zel5::host {

void StopRequest::Request() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    requested_ = true;
  }
  changed_.notify_all();
}

bool StopRequest::WaitUntil(std::chrono::steady_clock::time_point when) {
  std::unique_lock<std::mutex> hold(lock_);
  return !changed_.wait_until(hold, when, [this] { return requested_; });
}

}  // namespace zel5::host
