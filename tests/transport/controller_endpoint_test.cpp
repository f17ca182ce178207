// The controller's end of the link, driven the way the plug-in drives it:
// found through the configuration library, asked for its process, announced
// to, its block read and written, and told of publishes and the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "link/controller_endpoint.h"
#include "platform/process.h"
#include "platform/process_memory.h"
#include "platform/window_messages.h"
#include "support/peer_lines.h"
#include "transport/peer_process.h"
#include "transport/scratch_runtime.h"
#include "zel5/host_configuration.h"
#include "zel5/plugin_ids.h"

namespace zel5::transport::testing {
namespace {

using controller::ControllerEndpoint;
using controller::EndpointLog;

// Looks the window up in the configuration library under ZEL5_PLUGIN_ID, the same lookup the
// plug-in performs; tests compare it with the endpoint's window or with nullptr.
WindowHandle FoundByPlugin() {
  return GetConfiguration()->GetPluginWindowService()->FindPluginWindow(ZEL5_PLUGIN_ID);
}

// Builds a PCM record (format tag 1) marked as a new stream. Block align is channels × bits / 8,
// and bytes per second is align × rate; for example, 2 channels of 16 bits at 44100 Hz give 4 and
// 176400.
StreamAnnouncement MakeAnnouncement(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                    const char* hostPath) {
  StreamAnnouncement announcement{};
  announcement.format.wFormatTag = 1;
  announcement.format.nChannels = channels;
  announcement.format.nSamplesPerSec = rate;
  announcement.format.wBitsPerSample = bits;
  // Integer division: the 12-bit mono case gives a block align of 1.
  announcement.format.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  announcement.format.nAvgBytesPerSec = announcement.format.nBlockAlign * rate;
  announcement.newStream = 1;
  // Copies at most ZEL5_TEXT_FIELD - 1 bytes; because the record was value-initialised, any bytes
  // strncpy does not write stay zero.
  std::strncpy(announcement.hostPath, hostPath, ZEL5_TEXT_FIELD - 1);
  return announcement;
}

// The endpoint reads the announcement through this address in the sender's memory, so the object
// must outlive the Send that carries it.
std::intptr_t AddressOf(const void* object) {
  return reinterpret_cast<std::intptr_t>(object);
}

class Endpoint : public ::testing::Test {
 protected:
  // Create yields nullptr when no endpoint can be made (see EndpointWithoutRuntime); asserting
  // here stops a test before it dereferences endpoint_.
  void SetUp() override { ASSERT_NE(endpoint_, nullptr); }

  // Sends synchronously, waiting at most kSendTimeoutMs, and returns the endpoint's answer. The
  // answer is 0 when the endpoint refuses, ignores the message or, as the hung test shows, does
  // not answer in time.
  std::uintptr_t Send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
    return platform::SendWindowMessage(endpoint_->Window(), message, wParam, lParam,
                                       platform::kSendTimeoutMs);
  }
  std::uintptr_t Announce(const StreamAnnouncement& announcement) {
    // wParam carries the host's process id and lParam the record's address, which together tell
    // the endpoint where to read from.
    return Send(MSG_ANNOUNCE, platform::CurrentProcessId(), AddressOf(&announcement));
  }

  // Declared before endpoint_, so the runtime is built before the endpoint is created and
  // destroyed only after the endpoint is gone.
  ScratchRuntime runtime_;
  std::unique_ptr<ControllerEndpoint> endpoint_ = ControllerEndpoint::Create();
};

TEST_F(Endpoint, RegistersItsWindowForThePluginUntilItGoes) {
  const WindowHandle window = endpoint_->Window();
  EXPECT_EQ(FoundByPlugin(), window);
  EXPECT_TRUE(platform::IsLiveWindow(window));
  // Destroying the endpoint must both unregister it and destroy its window.
  endpoint_.reset();
  EXPECT_EQ(FoundByPlugin(), nullptr);
  EXPECT_FALSE(platform::IsLiveWindow(window));
}

TEST_F(Endpoint, LeavesANewerControllersRegistrationAlone) {
  // Only the value of newer is compared; it is never dereferenced.
  void* newer = reinterpret_cast<void*>(std::uintptr_t{0x1234});
  ASSERT_EQ(Zel5RegisterPluginWindow(ZEL5_PLUGIN_ID, newer), ZEL5_CONF_OK);
  endpoint_.reset();
  // A registration made after this endpoint's own must survive this endpoint's destruction.
  EXPECT_EQ(FoundByPlugin(), newer);
}

TEST_F(Endpoint, AnswersTheProcessQueryWithItsProcess) {
  // The answer is the endpoint's process id, which here is this test process.
  EXPECT_EQ(Send(MSG_QUERY_PROCESS), platform::CurrentProcessId());
}

class Announced : public Endpoint, public ::testing::WithParamInterface<StreamAnnouncement> {};

TEST_P(Announced, StreamIsReadFromTheHostAndAnsweredWithTheBlock) {
  const StreamAnnouncement announcement = GetParam();
  // The answer is the shared block's address, which a host then reads through process memory.
  EXPECT_EQ(Announce(announcement), endpoint_->Block().Address());
  const EndpointLog log = endpoint_->Log();
  ASSERT_EQ(log.announcements.size(), 1u);
  EXPECT_EQ(log.announcements[0].hostProcessId, platform::CurrentProcessId());
  // The logged record must match the sent one byte for byte across 8-, 12- and 16-bit formats and
  // empty and long paths.
  EXPECT_EQ(std::memcmp(&log.announcements[0].record, &announcement, sizeof(announcement)), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Announced,
                         ::testing::Values(MakeAnnouncement(2, 44100, 16, "/usr/bin/host"),
                                           MakeAnnouncement(1, 11025, 8, ""),
                                           MakeAnnouncement(1, 22050, 12,
                                                            std::string(259, 'p').c_str())));

TEST_F(Endpoint, ARefusingEndpointKeepsTheAnnouncementAndAnswersZero) {
  endpoint_->SetRefusing(true);
  const StreamAnnouncement announcement = MakeAnnouncement(2, 48000, 16, "host");
  // A refusing endpoint still logs the announcement but answers 0. After refusal is turned off,
  // the same record gets the block address.
  EXPECT_EQ(Announce(announcement), 0u);
  EXPECT_EQ(endpoint_->Log().announcements.size(), 1u);
  endpoint_->SetRefusing(false);
  EXPECT_EQ(Announce(announcement), endpoint_->Block().Address());
}

using BadAnnouncement = std::tuple<std::uintptr_t, std::intptr_t>;

class UnreadableAnnouncement : public Endpoint,
                               public ::testing::WithParamInterface<BadAnnouncement> {};

TEST_P(UnreadableAnnouncement, IsRefusedAndNotKept) {
  static const StreamAnnouncement valid = MakeAnnouncement(2, 44100, 16, "host");
  const auto [wParam, lParam] = GetParam();
  const std::uintptr_t host = wParam == 1 ? platform::CurrentProcessId() : wParam;
  const std::intptr_t address = lParam == 1 ? AddressOf(&valid) : lParam;
  // Each case pairs a usable process with an address the test expects to be unreadable, or a valid
  // address with no usable process. Each must be answered 0 and not logged.
  EXPECT_EQ(Send(MSG_ANNOUNCE, host, address), 0u);
  EXPECT_TRUE(endpoint_->Log().announcements.empty());
}

// 1 stands for this process (wParam) and a valid announcement (lParam). A
// wParam wider than a process id exists on 64-bit systems only: on 32-bit
// ones the last case is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableAnnouncement,
    ::testing::Values(BadAnnouncement{1, 0}, BadAnnouncement{1, -1}, BadAnnouncement{1, 0x1000},
                      BadAnnouncement{0, 1}, BadAnnouncement{0x7fffffff, 1},
                      BadAnnouncement{static_cast<std::uintptr_t>(std::uint64_t{1} << 40), 1}));

TEST_F(Endpoint, TheHostReadsAndWritesTheBlockThroughTheProcess) {
  // These values are stored before the announcement, so the host must see them at the returned
  // address.
  endpoint_->Block().Store(&ControlBlock::linkId, 55);
  endpoint_->Block().Store(&ControlBlock::command, ZEL5_COMMAND_START);
  const auto controller =
      platform::ProcessHandle::Open(static_cast<std::uint32_t>(Send(MSG_QUERY_PROCESS)));
  ASSERT_NE(controller, nullptr);
  const StreamAnnouncement announcement = MakeAnnouncement(2, 44100, 16, "host");
  const std::uintptr_t address = Announce(announcement);

  ControlBlock block{};
  ASSERT_EQ(controller->Read(address, &block, sizeof(block)), sizeof(block));
  EXPECT_EQ(block.linkId, 55);
  EXPECT_EQ(block.command, ZEL5_COMMAND_START);

  const std::int32_t cleared = 0;
  // Writing 4 bytes at command's offset must change only command. linkId keeps 55, showing the
  // write reached the endpoint's live block.
  ASSERT_EQ(controller->Write(address + offsetof(ControlBlock, command), &cleared, 4), 4u);
  EXPECT_EQ(endpoint_->Block().Load(&ControlBlock::command), 0);
  EXPECT_EQ(endpoint_->Block().Load(&ControlBlock::linkId), 55);
}

TEST_F(Endpoint, TheAnnounceHookFillsTheBlockOnItsThreadBeforeTheAnswer) {
  std::mutex mutex;
  std::thread::id hookThread;
  // The new endpoint is created before the assignment releases the old one, so both exist briefly.
  // The old one's destruction leaves the newer registration alone, as
  // LeavesANewerControllersRegistrationAlone requires.
  endpoint_ = ControllerEndpoint::Create(
      [&](const controller::Announcement& announcement, controller::SharedBlock& block) {
        // Slow on purpose: an answer that did not wait for the hook would
        // find the block still empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ControlExtension extension{};
        extension.mixRate = announcement.record.format.nSamplesPerSec;
        block.SetExtension(extension);
        block.Store(&ControlBlock::command, ZEL5_COMMAND_START);
        // hookThread is written on the endpoint's thread and read by the test, so both sides take
        // the mutex.
        const std::lock_guard<std::mutex> lock(mutex);
        hookThread = std::this_thread::get_id();
      });
  ASSERT_NE(endpoint_, nullptr);
  const auto controller = platform::ProcessHandle::Open(platform::CurrentProcessId());
  ASSERT_NE(controller, nullptr);

  const std::uintptr_t address = Announce(MakeAnnouncement(1, 22050, 16, "host"));
  ASSERT_EQ(address, endpoint_->Block().Address());
  ControlBlock block{};
  ASSERT_EQ(controller->Read(address, &block, sizeof(block)), sizeof(block));
  EXPECT_EQ(block.command, ZEL5_COMMAND_START);
  // The block read right after the answer already holds the hook's writes, with mixRate taken from
  // the announced 22050 Hz.
  EXPECT_EQ(block.extension.mixRate, 22050u);
  {
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_NE(hookThread, std::thread::id());
    // The hook must have run, and on a thread other than the test's.
    EXPECT_NE(hookThread, std::this_thread::get_id());
  }

  // A refused announcement leaves the block alone.
  endpoint_->Block().Store(&ControlBlock::command, ZEL5_COMMAND_NONE);
  endpoint_->SetRefusing(true);
  EXPECT_EQ(Announce(MakeAnnouncement(2, 48000, 16, "host")), 0u);
  block = endpoint_->Block().Snapshot();
  // The hook did not run for the refused announcement: command stays NONE and mixRate keeps the
  // earlier 22050. The announcement is still logged, making two.
  EXPECT_EQ(block.command, ZEL5_COMMAND_NONE);
  EXPECT_EQ(block.extension.mixRate, 22050u);
  EXPECT_EQ(endpoint_->Log().announcements.size(), 2u);
}

TEST_F(Endpoint, PostsAreKeptWithTheBlockAsItWasOnArrival) {
  const auto controller = platform::ProcessHandle::Open(platform::CurrentProcessId());
  const std::uintptr_t address = endpoint_->Block().Address();
  ControlBlock copy = endpoint_->Block().Snapshot();
  copy.updated = 1;
  copy.state = ZEL5_STATE_RECORDING;
  copy.counterA = 42;
  // The host-side write goes through the process handle into the live block before the post
  // announces it.
  ASSERT_EQ(controller->Write(address, &copy, sizeof(copy)), sizeof(copy));
  platform::PostWindowMessage(endpoint_->Window(), MSG_BLOCK_UPDATED, 0, AddressOf(&copy));
  // Posts are asynchronous, so WaitFor blocks until the log satisfies the predicate.
  ASSERT_TRUE(endpoint_->WaitFor([](const EndpointLog& log) { return log.posts.size() == 1; }));

  copy.state = ZEL5_STATE_STOPPED;
  // The block changes to STOPPED after the first post was logged; the first entry must still show
  // RECORDING, the block as it was when that post arrived.
  ASSERT_EQ(controller->Write(address, &copy, sizeof(copy)), sizeof(copy));
  platform::PostWindowMessage(endpoint_->Window(), MSG_LINK_CLOSED, 77,
                              static_cast<std::intptr_t>(address));
  ASSERT_TRUE(endpoint_->WaitFor([](const EndpointLog& log) { return log.posts.size() == 2; }));

  const EndpointLog log = endpoint_->Log();
  EXPECT_EQ(log.posts[0].message, static_cast<std::uint32_t>(MSG_BLOCK_UPDATED));
  EXPECT_EQ(log.posts[0].wParam, 0u);
  EXPECT_EQ(log.posts[0].block.state, ZEL5_STATE_RECORDING);
  EXPECT_EQ(log.posts[0].block.counterA, 42u);
  EXPECT_EQ(log.posts[1].message, static_cast<std::uint32_t>(MSG_LINK_CLOSED));
  EXPECT_EQ(log.posts[1].wParam, 77u);
  EXPECT_EQ(log.posts[1].lParam, static_cast<std::intptr_t>(address));
  EXPECT_EQ(log.posts[1].block.state, ZEL5_STATE_STOPPED);
}

TEST_F(Endpoint, TakenPostsAreHandedOverOnceAndForgotten) {
  // With nothing posted, Take returns empty after waiting its 10 ms.
  EXPECT_TRUE(endpoint_->Take(std::chrono::milliseconds(10)).posts.empty());
  for (std::uintptr_t n = 1; n <= 2; ++n) {
    platform::PostWindowMessage(endpoint_->Window(), MSG_BLOCK_UPDATED, n, 0);
  }
  ASSERT_TRUE(endpoint_->WaitFor([](const EndpointLog& log) { return log.posts.size() == 2; }));
  // A zero wait hands over what is already logged, in order, and removes it from the log.
  const EndpointLog taken = endpoint_->Take(std::chrono::milliseconds(0));
  ASSERT_EQ(taken.posts.size(), 2u);
  EXPECT_EQ(taken.posts[1].wParam, 2u);
  EXPECT_TRUE(endpoint_->Log().posts.empty());

  platform::PostWindowMessage(endpoint_->Window(), MSG_LINK_CLOSED, 3, 0);
  // With the log empty, Take waits up to kPatience for the next post.
  const EndpointLog next = endpoint_->Take(ControllerEndpoint::kPatience);
  ASSERT_EQ(next.posts.size(), 1u) << "waits for the next one";
  EXPECT_EQ(next.posts[0].wParam, 3u);
}

TEST_F(Endpoint, OtherMessagesAreAnsweredWithZeroAndNotKept) {
  // An unknown sent message is answered 0.
  EXPECT_EQ(Send(1234, 1, 2), 0u);
  platform::PostWindowMessage(endpoint_->Window(), 9999, 1, 2);
  platform::PostWindowMessage(endpoint_->Window(), MSG_BLOCK_UPDATED, 3, 4);
  // Posts are handled in order, so once the later MSG_BLOCK_UPDATED is logged the 9999 post has
  // been seen; a single entry shows it was dropped.
  ASSERT_TRUE(endpoint_->WaitFor([](const EndpointLog& log) { return !log.posts.empty(); }));
  const EndpointLog log = endpoint_->Log();
  ASSERT_EQ(log.posts.size(), 1u);
  EXPECT_EQ(log.posts[0].message, static_cast<std::uint32_t>(MSG_BLOCK_UPDATED));
  EXPECT_TRUE(log.announcements.empty());
}

TEST_F(Endpoint, AHungEndpointTimesOutAndCatchesUpInOrder) {
  endpoint_->SetHung(true);
  // While hung, a send times out and returns 0, and posts wait in the queue.
  EXPECT_EQ(Send(MSG_QUERY_PROCESS), 0u);
  for (std::intptr_t i = 1; i <= 3; ++i) {
    platform::PostWindowMessage(endpoint_->Window(), MSG_BLOCK_UPDATED, 0, i);
  }
  const StreamAnnouncement announcement = MakeAnnouncement(2, 44100, 16, "host");
  EXPECT_EQ(Announce(announcement), 0u);
  endpoint_->SetHung(false);

  // After the endpoint resumes, the three queued posts are logged in posting order: 1, 2, 3.
  ASSERT_TRUE(endpoint_->WaitFor([](const EndpointLog& log) { return log.posts.size() == 3; }));
  const EndpointLog log = endpoint_->Log();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.posts[i].lParam, static_cast<std::intptr_t>(i + 1));
  }
  // Sends made after the endpoint resumes are answered normally again.
  EXPECT_EQ(Send(MSG_QUERY_PROCESS), platform::CurrentProcessId());
  // The announcement whose sender gave up was dropped, not served late.
  EXPECT_TRUE(endpoint_->Log().announcements.empty());
}

TEST_F(Endpoint, GoesWhileHung) {
  endpoint_->SetHung(true);
  // A post is left pending while the endpoint is hung.
  platform::PostWindowMessage(endpoint_->Window(), MSG_BLOCK_UPDATED, 0, 0);
  endpoint_.reset();
  // Destroying a hung endpoint with a pending post must still remove its registration.
  EXPECT_EQ(FoundByPlugin(), nullptr);
}

TEST(EndpointWithoutRuntime, IsNotMade) {
  ScratchRuntime runtime;
  // Pointing the runtime at a directory that does not exist two levels down makes Create return
  // nullptr.
  runtime.PointAt(runtime.Directory().parent_path() / "missing" / "deeper");
  EXPECT_EQ(ControllerEndpoint::Create(), nullptr);
}

// The whole way of a link with the controller in another process, which
// reads the announcement out of this one.
TEST(EndpointInAnotherProcess, ServesTheLinkAndSeesWhatTheHostDid) {
  ScratchRuntime runtime;
  // The peer runs the controller in a child process with link id 77; the first line it prints is
  // its window handle.
  const auto peer = StartPeer({"controller", "77"});
  const WindowHandle window = ParseHandle(test::ReadLine(*peer));
  ASSERT_EQ(FoundByPlugin(), window);
  ASSERT_TRUE(platform::IsLiveWindow(window));

  const std::uintptr_t processId =
      platform::SendWindowMessage(window, MSG_QUERY_PROCESS, 0, 0, platform::kSendTimeoutMs);
  // The process query must give the peer's id, not this process's.
  EXPECT_EQ(processId, peer->Id());
  const auto controller = platform::ProcessHandle::Open(static_cast<std::uint32_t>(processId));
  ASSERT_NE(controller, nullptr);

  const StreamAnnouncement announcement = MakeAnnouncement(2, 44100, 16, "/opt/host/bin/host");
  // The peer reads the record from this process using the id in wParam, so announcement must stay
  // alive until this call returns, which it does.
  const std::uintptr_t address =
      platform::SendWindowMessage(window, MSG_ANNOUNCE, platform::CurrentProcessId(),
                                  AddressOf(&announcement), platform::kSendTimeoutMs);
  ASSERT_NE(address, 0u);

  ControlBlock block{};
  ASSERT_EQ(controller->Read(address, &block, sizeof(block)), sizeof(block));
  EXPECT_EQ(block.linkId, 77);
  // The peer filled the block with its link id and library path before answering.
  EXPECT_STREQ(block.libraryPath, "peer-library");

  block.state = ZEL5_STATE_RECORDING;
  block.counterA = 9;
  // The whole block is written back, then both posts follow, as a host reports a change and then
  // the end of the link.
  ASSERT_EQ(controller->Write(address, &block, sizeof(block)), sizeof(block));
  platform::PostWindowMessage(window, MSG_BLOCK_UPDATED, 0, static_cast<std::intptr_t>(address));
  platform::PostWindowMessage(window, MSG_LINK_CLOSED, 77, static_cast<std::intptr_t>(address));

  // The peer must report the announcement first, then both posts in the order sent, and then exit
  // with status 0.
  EXPECT_EQ(test::ReadLine(*peer), "announce " + std::to_string(platform::CurrentProcessId()) +
                                       " 2 44100 16 1 " + "/opt/host/bin/host");
  EXPECT_EQ(test::ReadLine(*peer), "post 1237 0 1 9");
  EXPECT_EQ(test::ReadLine(*peer), "post 1238 77 1 9");
  EXPECT_EQ(peer->Wait(), 0);
}

}  // namespace
}  // namespace zel5::transport::testing
