#include "platform/worker_thread.h"

#include <system_error>
#include <thread>
#include <utility>

namespace zel5::platform {
namespace {

class PosixWorkerThread final : public WorkerThread {
 public:
  explicit PosixWorkerThread(std::function<void()> body)
      : thread_([body = std::move(body)] {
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

std::unique_ptr<WorkerThread> WorkerThread::Start(std::function<void()> body) {
  try {
    return std::make_unique<PosixWorkerThread>(std::move(body));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace zel5::platform
