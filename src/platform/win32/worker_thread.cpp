#include "platform/worker_thread.h"

#include <windows.h>

#include <utility>

#include "platform/win32/unique_handle.h"

namespace zel5::platform {
namespace {

// The body runs as a callback of the process's thread pool. The pool sets
// the finished event only after the callback has returned into the
// system's code: a thread of our own would set it from the module's code
// and then return there, which the joiner may already have unloaded.
class Win32WorkerThread final : public WorkerThread {
 public:
  Win32WorkerThread(std::function<void()> body, WorkerPriority priority, UniqueHandle begun,
                    UniqueHandle finished)
      : body_(std::move(body)),
        priority_(priority),
        begun_(std::move(begun)),
        finished_(std::move(finished)) {}
  ~Win32WorkerThread() override { Win32WorkerThread::Join(); }

  // Returns once the callback runs: a pool thread that has not started yet
  // needs the loader lock to start, so a join inside a module's unload,
  // which holds that lock, would otherwise wait for it forever.
  bool Launch() {
    launched_ = TrySubmitThreadpoolCallback(&Win32WorkerThread::Run, this, nullptr) != FALSE;
    if (launched_) {
      WaitForSingleObject(begun_.get(), INFINITE);
    }
    return launched_;
  }

  void Join() override {
    if (launched_) {
      WaitForSingleObject(finished_.get(), INFINITE);
      launched_ = false;
    }
  }

 private:
  static void CALLBACK Run(PTP_CALLBACK_INSTANCE instance, void* self) {
    auto* worker = static_cast<Win32WorkerThread*>(self);
    // The joiner may free this object and unload the module the moment the
    // event is set, which the pool does once this function has returned.
    SetEventWhenCallbackReturns(instance, worker->finished_.get());
    CallbackMayRunLong(instance);
    SetEvent(worker->begun_.get());
    // Set back for the pool's next callback.
    const HANDLE thread = GetCurrentThread();
    const int priority = GetThreadPriority(thread);
    if (worker->priority_ == WorkerPriority::kBelowAudio) {
      SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    }
    try {
      worker->body_();
    } catch (...) {
    }
    SetThreadPriority(thread, priority);
  }

  std::function<void()> body_;
  const WorkerPriority priority_;
  UniqueHandle begun_;
  UniqueHandle finished_;
  bool launched_ = false;
};

}  // namespace

std::unique_ptr<WorkerThread> WorkerThread::Start(std::function<void()> body,
                                                  WorkerPriority priority) {
  UniqueHandle begun(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (begun == nullptr || finished == nullptr) {
    return nullptr;
  }
  auto worker = std::make_unique<Win32WorkerThread>(std::move(body), priority, std::move(begun),
                                                    std::move(finished));
  if (!worker->Launch()) {
    return nullptr;
  }
  return worker;
}

}  // namespace zel5::platform
