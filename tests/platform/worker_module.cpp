// A module that keeps a worker thread from its first call to its unload,
// as a plug-in keeps its own: the detach stops the thread and joins it. It
// also runs a worker to its end on request, as an encoder library does
// before the plug-in frees it.
#include <atomic>
#include <memory>

#include "platform/module_entry.h"
#include "platform/worker_thread.h"

#ifdef _WIN32
#define WORKER_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define WORKER_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

std::atomic<bool> stopping{false};
std::atomic<int> rounds{0};
std::unique_ptr<zel5::platform::WorkerThread> worker;

}  // namespace

namespace zel5::platform {

void OnModuleAttach() {}

void OnModuleDetach() {
  stopping = true;
  if (worker != nullptr) {
    worker->Join();
  }
  worker.reset();
}

}  // namespace zel5::platform

// Starts the worker; true once it runs.
WORKER_MODULE_EXPORT bool StartWorker() {
  worker = zel5::platform::WorkerThread::Start(
      [] {
        while (!stopping) {
          rounds.fetch_add(1);
        }
      },
      zel5::platform::WorkerPriority::kBelowAudio);
  while (worker != nullptr && rounds.load() == 0) {
  }
  return worker != nullptr;
}

// Starts a worker and joins it; true once it ran.
WORKER_MODULE_EXPORT bool RunWorkerToItsEnd() {
  bool ran = false;
  std::unique_ptr<zel5::platform::WorkerThread> once = zel5::platform::WorkerThread::Start(
      [&ran] { ran = true; }, zel5::platform::WorkerPriority::kNormal);
  if (once == nullptr) {
    return false;
  }
  once->Join();
  return ran;
}
