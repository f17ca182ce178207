// The signal watch as POSIX signals reach it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <utility>

#include "platform/process_signals.h"

namespace zel5::platform {
namespace {

TEST(PlatformSignals, EachSignalIsTakenOnceAsWhatItIs) {
  auto watch = SignalWatch::Start();
  ASSERT_NE(watch, nullptr);
  const std::pair<int, ProcessSignal> cases[] = {{SIGINT, ProcessSignal::Interrupt},
                                                 {SIGTERM, ProcessSignal::Terminate},
                                                 {SIGUSR1, ProcessSignal::User}};
  for (const auto& [number, expected] : cases) {
    ASSERT_EQ(std::raise(number), 0);
    EXPECT_EQ(watch->Wait(std::chrono::milliseconds(1000)), expected) << number;
    EXPECT_EQ(watch->Wait(std::chrono::milliseconds(10)), std::nullopt) << number;
  }
}

}  // namespace
}  // namespace zel5::platform
