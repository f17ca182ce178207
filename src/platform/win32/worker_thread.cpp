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
  Win32WorkerThread(std::function<void()> body, UniqueHandle finished)
      : body_(std::move(body)), finished_(std::move(finished)) {}
  ~Win32WorkerThread() override { Win32WorkerThread::Join(); }

  bool Launch() {
    launched_ = TrySubmitThreadpoolCallback(&Win32WorkerThread::Run, this, nullptr) != FALSE;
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
    try {
      worker->body_();
    } catch (...) {
    }
  }

  std::function<void()> body_;
  UniqueHandle finished_;
  bool launched_ = false;
};

}  // namespace

std::unique_ptr<WorkerThread> WorkerThread::Start(std::function<void()> body) {
  UniqueHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (finished == nullptr) {
    return nullptr;
  }
  auto worker = std::make_unique<Win32WorkerThread>(std::move(body), std::move(finished));
  if (!worker->Launch()) {
    return nullptr;
  }
  return worker;
}

}  // namespace zel5::platform
