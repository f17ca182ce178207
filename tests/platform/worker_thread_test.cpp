// A worker thread runs its function to the end before the join returns,
// drops what it throws, and can be joined inside a module's unload.
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/dynamic_library.h"

namespace zel5::platform {
namespace {

TEST(WorkerThread, JoinReturnsOnceTheFunctionHasReturned) {
  std::atomic<bool> done{false};
  std::unique_ptr<WorkerThread> worker = WorkerThread::Start(
      [&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
      },
      WorkerPriority::kBelowAudio);
  ASSERT_NE(worker, nullptr);
  worker->Join();
  EXPECT_TRUE(done);
}

TEST(WorkerThread, TheDestructorJoinsAndAThrowEndsOnlyTheFunction) {
  std::atomic<bool> ran{false};
  {
    std::unique_ptr<WorkerThread> worker = WorkerThread::Start(
        [&ran] {
          ran = true;
          throw std::runtime_error("dropped");
        },
        WorkerPriority::kNormal);
    ASSERT_NE(worker, nullptr);
  }
  EXPECT_TRUE(ran);
}

// The module's detach joins its running worker: under Windows' loader
// lock a join that waits for the thread's own end would never return.
TEST(WorkerThread, AModuleJoinsItsWorkerWhileItUnloads) {
  std::unique_ptr<DynamicLibrary> module = DynamicLibrary::Load(ZEL5_WORKER_MODULE);
  ASSERT_NE(module, nullptr);
  auto start = reinterpret_cast<bool (*)()>(module->Find("StartWorker"));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start());
  module.reset();
}

// A module freed the moment its worker is joined: the worker must run none
// of the module's code after the join returns, or it runs into freed
// memory. The window is a few instructions wide, so it is tried many times.
TEST(WorkerThread, AModuleFreedRightAfterTheJoinRunsNoneOfItsCodeAfterwards) {
  for (int round = 0; round < 1000; ++round) {
    std::unique_ptr<DynamicLibrary> module = DynamicLibrary::Load(ZEL5_WORKER_MODULE);
    ASSERT_NE(module, nullptr);
    auto run = reinterpret_cast<bool (*)()>(module->Find("RunWorkerToItsEnd"));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run()) << "round " << round;
  }
}

}  // namespace
}  // namespace zel5::platform
