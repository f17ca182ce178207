#include "platform/worker_thread.h"

#include <windows.h>

#include <utility>

#include "platform/win32/unique_handle.h"

namespace zel5::platform {
namespace {

class Win32WorkerThread final : public WorkerThread {
 public:
  Win32WorkerThread(std::function<void()> body, UniqueHandle finished)
      : body_(std::move(body)), finished_(std::move(finished)) {}
  ~Win32WorkerThread() override { Win32WorkerThread::Join(); }

  bool Launch() {
    thread_.reset(CreateThread(nullptr, 0, &Win32WorkerThread::Run, this, 0, nullptr));
    return thread_ != nullptr;
  }

  void Join() override {
    if (thread_ != nullptr) {
      WaitForSingleObject(finished_.get(), INFINITE);
      thread_.reset();
    }
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* worker = static_cast<Win32WorkerThread*>(self);
    try {
      worker->body_();
    } catch (...) {
    }
    // The joiner may free this object and unload the module the moment the
    // event is set: nothing of either is touched after it.
    SetEvent(worker->finished_.get());
    ExitThread(0);
  }

  std::function<void()> body_;
  UniqueHandle finished_;
  UniqueHandle thread_;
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
