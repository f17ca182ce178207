#include "sim/stop_request.h"

namespace zel5::host {

void StopRequest::Request(StopKind kind) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!requested_) {
      kind_ = kind;
    }
    requested_ = true;
  }
  changed_.notify_all();
}

StopKind StopRequest::Kind() {
  const std::lock_guard<std::mutex> hold(lock_);
  return kind_;
}

bool StopRequest::WaitUntil(std::chrono::steady_clock::time_point when) {
  std::unique_lock<std::mutex> hold(lock_);
  return !changed_.wait_until(hold, when, [this] { return requested_; });
}

}  // namespace zel5::host
