// A worker thread runs its function to the end before the join returns,
// drops what it throws, can be joined inside a module's unload, and on
// Linux runs under the normal policy when a real-time thread starts it.
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstring>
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

#ifndef _WIN32
struct Scheduling {
  int policy = -1;
  int priority = -1;
  int nice = -100;
};

Scheduling CallingThreadsScheduling() {
  Scheduling scheduling;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &scheduling.policy, &param);
  scheduling.priority = param.sched_priority;
  scheduling.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  return scheduling;
}

struct RealTimeCreator {
  const char* name;
  int policy;  // the creator's
  WorkerPriority priority;
  bool niceTen;  // else the creator's nice value
};

class WorkerStartedFromRealTime : public ::testing::TestWithParam<RealTimeCreator> {};

// A host's audio thread runs real-time, and a new thread inherits that,
// where a nice value holds nothing back: an encode would starve the
// machine. Needs the right to raise a thread (root or CAP_SYS_NICE).
TEST_P(WorkerStartedFromRealTime, RunsUnderTheNormalPolicy) {
  int refused = 0;
  bool started = false;
  Scheduling creator;
  Scheduling worker;
  std::thread host([&] {
    sched_param param{};
    param.sched_priority = 50;
    refused = pthread_setschedparam(pthread_self(), GetParam().policy, &param);
    if (refused != 0) {
      return;
    }
    creator = CallingThreadsScheduling();
    std::unique_ptr<WorkerThread> thread = WorkerThread::Start(
        [&worker] { worker = CallingThreadsScheduling(); }, GetParam().priority);
    started = thread != nullptr;
  });
  host.join();
  if (refused != 0) {
    GTEST_SKIP() << "the system refuses real-time priority: " << std::strerror(refused);
  }
  ASSERT_TRUE(started);
  ASSERT_EQ(creator.policy, GetParam().policy);
  EXPECT_EQ(worker.policy, SCHED_OTHER);
  EXPECT_EQ(worker.priority, 0);
  EXPECT_EQ(worker.nice, GetParam().niceTen ? 10 : creator.nice);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, WorkerStartedFromRealTime,
    ::testing::Values(
        RealTimeCreator{"fifo_normal", SCHED_FIFO, WorkerPriority::kNormal, false},
        RealTimeCreator{"fifo_below_audio", SCHED_FIFO, WorkerPriority::kBelowAudio, true},
        RealTimeCreator{"round_robin_normal", SCHED_RR, WorkerPriority::kNormal, false},
        RealTimeCreator{"round_robin_below_audio", SCHED_RR, WorkerPriority::kBelowAudio, true}),
    [](const ::testing::TestParamInfo<RealTimeCreator>& info) { return info.param.name; });
#endif

}  // namespace
}  // namespace zel5::platform
