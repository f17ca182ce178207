// A thread that runs one function of the module to its end. Joining
// waits until the function has returned and the thread runs none of the
// module's code any more, so the module may be unloaded right after.
//
// On Windows the function runs on a thread of the process's thread pool,
// and the join waits for an event that the pool sets once the function has
// returned into the system's code. Waiting for a thread's own end would
// hang inside a module's detach: that runs under the loader lock, which
// every ending thread takes. And a thread of the module's own that set the
// event itself would return into the module's code after it, which the
// joiner may have unloaded by then.
#pragma once

#include <functional>
#include <memory>

namespace zel5::platform {

// kBelowAudio runs below the host's audio threads (a nice value of 10 on
// Linux, THREAD_PRIORITY_BELOW_NORMAL on Windows), for long work that must
// not take a core from them, such as encoding; kNormal for short work that
// a host thread may wait for. Either runs under the system's normal policy
// even when started from a real-time thread (SCHED_FIFO or SCHED_RR on
// Linux, which a new thread would inherit; Windows' pool threads inherit
// nothing from the thread that submits to them).
enum class WorkerPriority { kNormal, kBelowAudio };

class WorkerThread {
 public:
  // Runs body on a new thread; null when the system gives no thread. On
  // Windows it returns once body runs: a pool thread not yet started would
  // need the loader lock, so a join inside a module's unload could not end.
  // What body throws ends it and is dropped.
  static std::unique_ptr<WorkerThread> Start(std::function<void()> body, WorkerPriority priority);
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
