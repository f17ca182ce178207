// How often buffer calls try to link up while the controller does not
// answer: at once the first time, then only after a pause that grows with
// each attempt that waited for its messages to time out.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/module_fixture.h"
#include "support/fake_host_stream.h"

namespace zel5::test {
namespace {

struct BackoffCase {
  const char* name;
  std::uint32_t attemptMs;           // how long each failed attempt takes
  std::vector<std::uint32_t> ticks;  // the clock at each buffer call
  std::vector<int> connectsAfter;    // attempts counted after each call
};

class ConnectBackoff : public ModuleFixture, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(ConnectBackoff, TriesAgainOnlyAfterThePause) {
  const BackoffCase& c = GetParam();
  Attach([this, &c](FakeRecorderLink& link) {
    link.linkUp = false;
    link.onConnect = [this, &c] { tick_ += c.attemptMs; };
  });
  FakeHostStream stream(1, 44100, 2);
  stream.SetBlock(std::vector<double>(441, 0.1), std::vector<double>(441, 0.1));
  for (std::size_t i = 0; i < c.ticks.size(); ++i) {
    tick_ = c.ticks[i];
    module_->ProcessBuffer(stream);
    EXPECT_EQ(log_->connects, c.connectsAfter[i]) << "call " << i << " at tick " << c.ticks[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, ConnectBackoff,
    ::testing::Values(
        BackoffCase{"QuickFailuresAreRetriedOnEveryBuffer", 0, {10, 20, 30}, {1, 2, 3}},
        // Each attempt ends 500 ms after its call; the pause counts from there.
        BackoffCase{"SlowFailuresWaitOneThenTwoSeconds",
                    500,
                    {0, 600, 1499, 1500, 2000, 3999, 4000},
                    {1, 1, 1, 2, 2, 2, 3}},
        BackoffCase{"ThePauseHoldsAcrossTheWrap",
                    500,
                    {0xFFFFFC00u, 0xFFFFFF00u, 0x000001DBu, 0x000001DCu},
                    {1, 1, 1, 2}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zel5::test
