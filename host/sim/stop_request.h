// The request to end every stream now, and the waits it cuts short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zel5::host {

// How the streams end on a stop: closed, each with the plug-in's
// OnStreamClosed, or left open because the plug-in is being taken out.
enum class StopKind { CloseStreams, LeaveStreamsOpen };

class StopRequest {
 public:
  void Request(StopKind kind);
  // What the first request asked for.
  StopKind Kind();
  // Waits until `when`; false when the stop was requested before or during
  // the wait.
  bool WaitUntil(std::chrono::steady_clock::time_point when);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool requested_ = false;
  StopKind kind_ = StopKind::CloseStreams;
};

}  // namespace zel5::host
