// A thread of the module's own that runs one function to its end. Joining
// waits until the function has returned and the thread runs none of the
// module's code any more, so the module may be unloaded right after.
//
// On Windows the join waits for an event that the thread sets as its last
// act in the module, after which it leaves through ExitThread and never
// returns into the module. Waiting for the thread's own end would hang
// inside a module's detach: that runs under the loader lock, which every
// ending thread takes.
#pragma once

#include <functional>
#include <memory>

namespace zel5::platform {

class WorkerThread {
 public:
  // Runs body on a new thread; null when the system gives no thread. What
  // body throws ends it and is dropped.
  static std::unique_ptr<WorkerThread> Start(std::function<void()> body);
  // Joins if Join has not.
  virtual ~WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Waits until body has returned; at most once.
  virtual void Join() = 0;

 protected:
  WorkerThread() = default;
};

}  // namespace zel5::platform
