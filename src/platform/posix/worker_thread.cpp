#include "platform/worker_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

namespace zel5::platform {
namespace {

// Linux takes a nice value per thread.
constexpr int kBelowAudioNice = 10;

// A new thread inherits its creator's policy: started from a host's
// real-time audio thread it would run real-time too, where no nice value
// holds it back, and a long encode could starve the machine. Leaving a
// real-time policy is always allowed; where the system refuses the change
// (from SCHED_IDLE, say) the worker already runs below normal.
void LeaveCreatorsPolicy() {
  const sched_param normal{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
}

class PosixWorkerThread final : public WorkerThread {
 public:
  PosixWorkerThread(std::function<void()> body, WorkerPriority priority)
      : thread_([body = std::move(body), priority] {
          LeaveCreatorsPolicy();
          if (priority == WorkerPriority::kBelowAudio) {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBelowAudioNice);
          }
          try {
            body();
          } catch (...) {
          }
        }) {}
  ~PosixWorkerThread() override { PosixWorkerThread::Join(); }

  void Join() override {
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  std::thread thread_;
};

}  // namespace

std::unique_ptr<WorkerThread> WorkerThread::Start(std::function<void()> body,
                                                  WorkerPriority priority) {
  try {
    return std::make_unique<PosixWorkerThread>(std::move(body), priority);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace zel5::platform
