// The OS services as the core relies on them.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

#include <chrono>
#include <ctime>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/thread_priority.h"

namespace zel5::platform {
namespace {

// The calling thread's scheduling as the system reports it, and what audio
// priority is.
#ifdef _WIN32
std::string CallingThreadsScheduling() {
  return "level " + std::to_string(GetThreadPriority(GetCurrentThread()));
}
const std::string kAudioScheduling = "level " + std::to_string(THREAD_PRIORITY_TIME_CRITICAL);
#else
std::string CallingThreadsScheduling() {
  int policy = -1;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  return "policy " + std::to_string(policy) + " at " + std::to_string(param.sched_priority);
}
const std::string kAudioScheduling = "policy " + std::to_string(SCHED_FIFO) + " at 50";
#endif

// Raised where the system allows it (on Linux as root or with
// CAP_SYS_NICE), else left as it was, with the system's reason.
TEST(PlatformThreadPriority, RaisesTheCallingThreadOrSaysWhyAndLeavesItAsItWas) {
  std::string before;
  std::string after;
  std::string reason;
  bool raised = false;
  std::thread thread([&] {
    before = CallingThreadsScheduling();
    raised = RaiseToAudioPriority(&reason);
    after = CallingThreadsScheduling();
  });
  thread.join();
  if (raised) {
    EXPECT_EQ(after, kAudioScheduling);
    EXPECT_EQ(reason, "");
  } else {
    EXPECT_EQ(after, before);
    EXPECT_NE(reason, "");
  }
}

TEST(PlatformLock, TryEnterFailsWhileAnotherThreadHoldsIt) {
  Lock lock;
  std::promise<void> held, release;
  std::thread holder([&] {
    ScopedLock hold(lock);
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  EXPECT_FALSE(lock.TryEnter());
  release.set_value();
  holder.join();
  ASSERT_TRUE(lock.TryEnter());
  lock.Leave();
}

TEST(PlatformClock, UtcTimeAgreesWithTheStandardClock) {
  const std::time_t now = std::time(nullptr);
  const Zel5SystemTime time = SystemTimeUtc();
  const std::tm* found = std::gmtime(&now);
  ASSERT_NE(found, nullptr);
  const std::tm utc = *found;
  EXPECT_EQ(time.wYear, utc.tm_year + 1900);
  EXPECT_EQ(time.wMonth, utc.tm_mon + 1);
  EXPECT_GE(time.wMonth, 1);
  EXPECT_LE(time.wDay, 31);
  EXPECT_LE(time.wDayOfWeek, 6);
  EXPECT_LE(time.wMilliseconds, 999);
}

TEST(PlatformClock, TickCountMovesForward) {
  const std::uint32_t first = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(static_cast<std::uint32_t>(TickCount() - first), 10u);
}

TEST(PlatformClock, MonotonicNanosecondsSpanASleepWithinTheStandardClocksSpan) {
  const auto outerStart = std::chrono::steady_clock::now();
  const std::uint64_t start = MonotonicNanoseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t end = MonotonicNanoseconds();
  const auto outer = std::chrono::steady_clock::now() - outerStart;
  EXPECT_GE(end - start, 20'000'000u);
  // Both clocks may round to their own tick: a microsecond of room.
  EXPECT_LE(end - start,
            static_cast<std::uint64_t>(std::chrono::nanoseconds(outer).count()) + 1000u);
}

// A thread's CPU time runs while it works and stands while it sleeps. The
// busy loop ends once the clock has moved 30 ms, however busy the machine
// is; one that never moves it fails after 10 s.
TEST(PlatformClock, ThreadCpuTimeMovesWithABusyLoopAndNotWithASleep) {
#ifdef _WIN32
  EXPECT_EQ(ThreadCpuNanoseconds(), std::nullopt);
#else
  constexpr std::uint64_t kWork = 30'000'000;
  const std::uint64_t wallStart = MonotonicNanoseconds();
  const std::optional<std::uint64_t> start = ThreadCpuNanoseconds();
  ASSERT_TRUE(start);
  std::uint64_t used = 0;
  while (used < kWork && MonotonicNanoseconds() - wallStart < 10'000'000'000u) {
    used = ThreadCpuNanoseconds().value() - *start;
  }
  const std::uint64_t wall = MonotonicNanoseconds() - wallStart;
  EXPECT_GE(used, kWork) << "after " << wall << " ns of the busy loop";
  // The two clocks tick apart: a millisecond of room.
  EXPECT_LE(used, wall + 1'000'000);

  const std::uint64_t beforeSleep = ThreadCpuNanoseconds().value();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(ThreadCpuNanoseconds().value() - beforeSleep, 10'000'000u);
#endif
}

struct CounterSpan {
  std::uint64_t count;
  std::uint64_t frequency;
  std::uint64_t nanoseconds;
};

TEST(PlatformClock, CounterTicksBecomeNanosecondsRoundedDownWithoutOverflow) {
  const CounterSpan spans[] = {
      {0, 10'000'000, 0},
      {1, 10'000'000, 100},
      {10'000'000, 10'000'000, 1'000'000'000},
      {1, 3, 333'333'333},
      // 1000 days at 10 MHz: count x 10^9 would need 80 bits.
      {8'640'000'000'000'000, 10'000'000, 864'000'000'000'000'000},
      // The longest span that fits at 10 MHz, 570 years.
      {180'000'000'000'000'000, 10'000'000, 18'000'000'000'000'000'000u},
      // The ACPI timer's rate: a hundred years and one tick.
      {11'288'453'112'000'001, 3'579'545, 3'153'600'000'000'000'279},
      // A counter at 2.4 GHz after an hour and half a second.
      {8'641'200'000'000, 2'400'000'000, 3'600'500'000'000},
  };
  for (const CounterSpan& span : spans) {
    EXPECT_EQ(CountToNanoseconds(span.count, span.frequency), span.nanoseconds)
        << span.count << " at " << span.frequency << " Hz";
  }
}

TEST(PlatformProcess, ExecutablePathNamesThisProgramAndIsCut) {
  const std::string path = ExecutablePath(259);
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find("zel5_platform_tests"), std::string::npos) << path;
  EXPECT_EQ(ExecutablePath(5), path.substr(0, 5));
  EXPECT_NE(CurrentProcessId(), 0u);
}

TEST(PlatformDynamicLibrary, LoadsFindsAndRefuses) {
  EXPECT_EQ(DynamicLibrary::Load("/nonexistent/library.so"), nullptr);
  EXPECT_EQ(DynamicLibrary::Load(nullptr), nullptr);
  const auto library = DynamicLibrary::Load(ZEL5_CONF_LIBRARY);
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library->Find("GetConfiguration"), nullptr);
  EXPECT_EQ(library->Find("NoSuchExport"), nullptr);
}

}  // namespace
}  // namespace zel5::platform
