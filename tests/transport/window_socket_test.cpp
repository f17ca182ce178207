// The POSIX window's own parts, which a Windows window does not have: its
// socket file in the runtime directory, what raw connections do to it, how
// it takes a name, the sender's process from the socket's credentials (a
// Windows window is not told), and a send given up on, which it drops
// (Windows still hands that to the window, late).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message_window.h"
#include "platform/posix/window_socket.h"
#include "platform/process.h"
#include "platform/window_messages.h"
#include "transport/peer_protocol.h"
#include "transport/raw_connection.h"
#include "transport/window_fixtures.h"
#include "transport/window_on_thread.h"

namespace zel5::transport::testing {
namespace {

std::size_t SocketFiles(const std::filesystem::path& directory) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    count += entry.path().filename().string().starts_with("msgwin-") ? 1 : 0;
  }
  return count;
}

TEST_F(MessageWindowTest, ADestroyedWindowTakesItsSocketFileAway) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  EXPECT_EQ(SocketFiles(runtime_.Directory()), 1u);
  window.Close();
  EXPECT_EQ(SocketFiles(runtime_.Directory()), 0u);
}

TEST_F(MessageWindowTest, SenderProcessIdNamesTheSender) {
  platform::MessageWindow* self = nullptr;
  WindowOnThread window([&](std::uint32_t, std::uintptr_t, std::intptr_t) -> std::uintptr_t {
    return self->SenderProcessId();
  });
  ASSERT_TRUE(window.Made());
  self = &window.Window();
  EXPECT_EQ(Send(window.Handle(), kWhoSent), platform::CurrentProcessId());
}

platform::window_socket::Request RequestOf(std::uint32_t delivery) {
  return {delivery, kEcho, 7, 8};
}

struct BadInput {
  const char* name;
  std::vector<unsigned char> bytes;
};

std::vector<unsigned char> Bytes(const platform::window_socket::Request& request) {
  const auto* begin = reinterpret_cast<const unsigned char*>(&request);
  return {begin, begin + sizeof(request)};
}

class BadConnection : public MessageWindowTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadConnection, IsDroppedAndTheWindowGoesOn) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  RawConnection raw(window.Handle());
  ASSERT_TRUE(raw.Connected());
  const std::vector<unsigned char>& bytes = GetParam().bytes;
  ASSERT_TRUE(bytes.empty() || raw.Write(bytes.data(), bytes.size()));
  raw.Close();
  EXPECT_EQ(Send(window.Handle(), kEcho, 1, 2), Echo(kEcho, 1, 2));
  EXPECT_EQ(log_.Calls(), std::vector<Call>{Call(kEcho, 1, 2)});
}

INSTANTIATE_TEST_SUITE_P(Table, BadConnection,
                         ::testing::Values(BadInput{"Nothing", {}},
                                           BadInput{"Partial", {1, 0, 0, 0, 0x01, 0x80}},
                                           BadInput{"NoDelivery", Bytes(RequestOf(0))},
                                           BadInput{"UnknownDelivery", Bytes(RequestOf(99))}),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MessageWindowTest, BytesAfterTheRequestAreIgnored) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  RawConnection raw(window.Handle());
  std::vector<unsigned char> bytes = Bytes(RequestOf(2));
  bytes.insert(bytes.end(), 40, 0xee);
  ASSERT_TRUE(raw.Write(bytes.data(), bytes.size()));
  raw.Close();
  EXPECT_EQ(Send(window.Handle(), kEcho, 1, 2), Echo(kEcho, 1, 2));
  EXPECT_EQ(log_.Calls(), (std::vector<Call>{Call(kEcho, 7, 8), Call(kEcho, 1, 2)}));
}

TEST_F(MessageWindowTest, ASilentConnectionDoesNotHoldUpTheWindow) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  RawConnection silent(window.Handle());
  ASSERT_TRUE(silent.Connected());
  EXPECT_EQ(Send(window.Handle(), kEcho, 3, 4), Echo(kEcho, 3, 4));
}

TEST_F(MessageWindowTest, ASocketLeftBehindAtTheNextNameIsTakenOver) {
  WindowOnThread before(log_.Procedure());
  ASSERT_TRUE(before.Made());
  const WindowHandle next = FollowingHandle(before.Handle());
  ASSERT_TRUE(SocketAtName(next, false).Bound());
  ASSERT_FALSE(platform::IsLiveWindow(next));

  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  EXPECT_EQ(window.Handle(), next);
  EXPECT_EQ(Send(next, kEcho, 5, 6), Echo(kEcho, 5, 6));
}

TEST_F(MessageWindowTest, ALiveSocketAtTheNextNameIsLeftAlone) {
  WindowOnThread before(log_.Procedure());
  ASSERT_TRUE(before.Made());
  const WindowHandle next = FollowingHandle(before.Handle());
  const SocketAtName taken(next, true);
  ASSERT_TRUE(taken.Bound());

  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  EXPECT_NE(window.Handle(), next);
  EXPECT_TRUE(platform::IsLiveWindow(next));
  EXPECT_EQ(Send(window.Handle(), kEcho, 5, 6), Echo(kEcho, 5, 6));
}

class UnusableRuntime : public MessageWindowTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(UnusableRuntime, MakesNoWindow) {
  const std::filesystem::path scratch = runtime_.Directory().parent_path();
  const std::string which = GetParam();
  if (which == "file") {
    std::ofstream(scratch / "plain-file") << "x";
    runtime_.PointAt(scratch / "plain-file");
  } else {
    // Longer than a socket address can hold.
    const std::filesystem::path deep = scratch / std::string(120, 'd');
    std::filesystem::create_directories(deep);
    runtime_.PointAt(deep);
  }
  EXPECT_EQ(platform::MessageWindow::Create(log_.Procedure()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, UnusableRuntime, ::testing::Values("file", "long"));

TEST_F(PeerWindow, SeesThisProcessAsTheSender) {
  EXPECT_EQ(Send(kWhoSent), platform::CurrentProcessId());
}

TEST_F(PeerWindow, ASendGivenUpOnIsNotHandledLater) {
  peer_->Pause();
  EXPECT_EQ(Send(kLate), 0u);
  peer_->Resume();
  EXPECT_EQ(Send(kLateCount, 0, 0, kPatientMs), 0u);
  EXPECT_EQ(Send(kLate, 0, 0, kPatientMs), 1u);
}

TEST_F(PeerWindow, AKilledPeerLeavesADeadSocketFileBehind) {
  peer_->Kill();
  ASSERT_EQ(SocketFiles(runtime_.Directory()), 1u);
  EXPECT_FALSE(platform::IsLiveWindow(window_));
  EXPECT_EQ(Send(kEcho, 1, 2), 0u);
}

TEST_F(PeerWindow, APeerThatEndsTakesItsSocketFileAway) {
  EXPECT_EQ(Send(kQuit), 1u);
  EXPECT_EQ(peer_->Wait(), 0);
  EXPECT_EQ(SocketFiles(runtime_.Directory()), 0u);
}

}  // namespace
}  // namespace zel5::transport::testing
