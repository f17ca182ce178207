// A window of this process: what its procedure sees, in which order, when
// its loop runs and stops, and what is left of it once it is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/message_window.h"
#include "platform/window_messages.h"
#include "transport/peer_protocol.h"
#include "transport/scratch_runtime.h"
#include "transport/window_fixtures.h"
#include "transport/window_on_thread.h"
#include "zel5/control_protocol.h"

namespace zel5::transport::testing {
namespace {

TEST_F(MessageWindowTest, HandlesAreNonNullAndDistinct) {
  WindowOnThread first(log_.Procedure());
  WindowOnThread second(log_.Procedure());
  ASSERT_TRUE(first.Made());
  ASSERT_TRUE(second.Made());
  EXPECT_NE(first.Handle(), nullptr);
  EXPECT_NE(first.Handle(), second.Handle());
  EXPECT_TRUE(platform::IsLiveWindow(first.Handle()));
  EXPECT_TRUE(platform::IsLiveWindow(second.Handle()));
}

class SentArguments : public MessageWindowTest, public ::testing::WithParamInterface<Call> {};

TEST_P(SentArguments, ReachTheProcedureWhoseResultIsTheReply) {
  const auto [message, wParam, lParam] = GetParam();
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  EXPECT_EQ(platform::SendWindowMessage(window.Handle(), message, wParam, lParam,
                                        platform::kSendTimeoutMs),
            Echo(message, wParam, lParam));
  EXPECT_EQ(log_.Calls(), std::vector<Call>{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SentArguments,
    ::testing::Values(Call{platform::kFirstWindowMessage, 0, 0}, Call{MSG_QUERY_PROCESS, 0, 0},
                      Call{MSG_ANNOUNCE, 4242, 0x7fff1000},
                      Call{platform::kLastWindowMessage, std::numeric_limits<std::uintptr_t>::max(),
                           std::numeric_limits<std::intptr_t>::min()},
                      Call{kEcho, 1, -1}, Call{kEcho, 0x123456789abcdefull, 0x0fedcba987654321ll}));

#ifndef _WIN32
// Windows keeps the numbers outside the window's range for itself.
INSTANTIATE_TEST_SUITE_P(WholeRange, SentArguments,
                         ::testing::Values(Call{0, 0, 0}, Call{0xffffffffu, 1, -1}));
#endif

TEST_F(MessageWindowTest, ThousandPostsReachTheProcedureInOrder) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  std::vector<Call> expected;
  for (std::uintptr_t i = 0; i < 1000; ++i) {
    platform::PostWindowMessage(window.Handle(), MSG_BLOCK_UPDATED, i,
                                -static_cast<std::intptr_t>(i));
    expected.emplace_back(MSG_BLOCK_UPDATED, i, -static_cast<std::intptr_t>(i));
  }
  // Messages are handled in order of arrival, so the answer to this one
  // comes after every post.
  ASSERT_NE(Send(window.Handle(), kEcho), 0u);
  expected.emplace_back(kEcho, 0, 0);
  EXPECT_EQ(log_.Calls(), expected);
}

TEST_F(MessageWindowTest, SentAndPostedMessagesKeepOneOrder) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  std::vector<Call> expected;
  for (std::uintptr_t i = 0; i < 50; ++i) {
    platform::PostWindowMessage(window.Handle(), MSG_BLOCK_UPDATED, i, 0);
    platform::PostWindowMessage(window.Handle(), MSG_LINK_CLOSED, i, 0);
    ASSERT_EQ(Send(window.Handle(), kEcho, i), Echo(kEcho, i, 0));
    expected.insert(expected.end(), {Call{MSG_BLOCK_UPDATED, i, 0}, Call{MSG_LINK_CLOSED, i, 0},
                                     Call{kEcho, i, 0}});
  }
  EXPECT_EQ(log_.Calls(), expected);
}

TEST_F(MessageWindowTest, StopFromTheProcedureEndsRunAndLaterMessagesWait) {
  std::unique_ptr<platform::MessageWindow> window;
  std::vector<std::uint32_t> handled;
  window = platform::MessageWindow::Create(
      [&](std::uint32_t message, std::uintptr_t, std::intptr_t) -> std::uintptr_t {
        handled.push_back(message);
        if (message == kQuit) {
          window->Stop();
        }
        return 1;
      });
  ASSERT_NE(window, nullptr);
  platform::PostWindowMessage(window->Handle(), kQuit, 0, 0);
  platform::PostWindowMessage(window->Handle(), kEcho, 0, 0);
  window->Run();
  EXPECT_EQ(handled, std::vector<std::uint32_t>{kQuit});

  // The post after the stop waited in the queue for the next Run.
  platform::PostWindowMessage(window->Handle(), kQuit, 0, 0);
  window->Run();
  EXPECT_EQ(handled, (std::vector<std::uint32_t>{kQuit, kEcho, kQuit}));
}

TEST_F(MessageWindowTest, StopBeforeRunMakesRunReturnAtOnce) {
  auto window = platform::MessageWindow::Create(log_.Procedure());
  ASSERT_NE(window, nullptr);
  window->Stop();
  window->Run();
  EXPECT_TRUE(log_.Calls().empty());
}

TEST_F(MessageWindowTest, ADestroyedWindowIsGone) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  const WindowHandle handle = window.Handle();
  window.Close();
  EXPECT_FALSE(platform::IsLiveWindow(handle));
  EXPECT_EQ(Send(handle, kEcho), 0u);
  platform::PostWindowMessage(handle, kEcho, 0, 0);
}

TEST_F(MessageWindowTest, HandlesOfNoWindowAreNotLive) {
  // 0xffff and the highest handle are Windows' broadcast handles.
  for (const std::uintptr_t value : {std::uintptr_t{0}, std::uintptr_t{1}, std::uintptr_t{0xffff},
                                     std::numeric_limits<std::uintptr_t>::max()}) {
    const auto handle = reinterpret_cast<WindowHandle>(value);
    EXPECT_FALSE(platform::IsLiveWindow(handle)) << value;
    EXPECT_EQ(Send(handle, kEcho), 0u) << value;
    platform::PostWindowMessage(handle, kEcho, 0, 0);
  }
}

TEST_F(MessageWindowTest, NoProcedureMakesNoWindow) {
  EXPECT_EQ(platform::MessageWindow::Create(nullptr), nullptr);
}

}  // namespace
}  // namespace zel5::transport::testing
