// Messages to a window of another process: answered, timed out against a
// stopped one, refused by a vanished one, and posted in order without ever
// waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <tuple>

#include "platform/window_messages.h"
#include "transport/peer_protocol.h"
#include "transport/window_fixtures.h"

namespace zel5::transport::testing {
namespace {

// Far beyond the 500 ms time-out: a send that takes this long waits for
// something other than its time-out.
constexpr auto kGuard = std::chrono::seconds(10);

using Arguments = std::tuple<std::uintptr_t, std::intptr_t>;

class PeerEcho : public PeerWindow, public ::testing::WithParamInterface<Arguments> {};

TEST_P(PeerEcho, AnswersWithTheProcedureResult) {
  const auto [wParam, lParam] = GetParam();
  EXPECT_EQ(Send(kEcho, wParam, lParam), Echo(kEcho, wParam, lParam));
}

INSTANTIATE_TEST_SUITE_P(Table, PeerEcho,
                         ::testing::Values(Arguments{0, 0}, Arguments{1, -1},
                                           Arguments{~std::uintptr_t{0}, INTPTR_MIN},
                                           Arguments{0x7fff0000, 0x10000}));

TEST_F(PeerWindow, IsLive) {
  EXPECT_TRUE(platform::IsLiveWindow(window_));
}

TEST_F(PeerWindow, ThousandPostsArriveInOrder) {
  PostSequence(1000);
  EXPECT_EQ(Send(kSequenceCount, 0, 0, kPatientMs), 1000u);
}

TEST_F(PeerWindow, AStoppedPeerTimesOutWithZeroAndStaysLive) {
  peer_->Pause();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(kEcho, 1, 2), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard);
  EXPECT_TRUE(platform::IsLiveWindow(window_));
  peer_->Resume();
  EXPECT_EQ(Send(kEcho, 1, 2, kPatientMs), Echo(kEcho, 1, 2));
}

TEST_F(PeerWindow, PostsToAStoppedPeerNeverWaitAndArriveInOrderLater) {
  peer_->Pause();
  // Each post returns at once; were one to wait for the peer, this loop
  // would never end while the peer is stopped.
  PostSequence(1000);
  peer_->Resume();
  EXPECT_EQ(Send(kSequenceCount, 0, 0, kPatientMs), 1000u);
}

TEST_F(PeerWindow, AStoppedPeerWithAFullQueueIsStillLiveAndGetsOnAfter) {
  peer_->Pause();
  // More than either system queues by default (on POSIX 4096 connections
  // waiting at a listening socket, on Windows 10000 posted messages): the
  // posts beyond the queue are dropped, without waiting.
  constexpr std::uintptr_t kPosts = 10001;
  PostSequence(kPosts);
  EXPECT_TRUE(platform::IsLiveWindow(window_));
  EXPECT_EQ(Send(kEcho, 1, 2), 0u);
  peer_->Resume();
  const std::uintptr_t arrived = Send(kSequenceCount, 0, 0, kPatientMs);
  EXPECT_GT(arrived, 0u);
  EXPECT_LE(arrived, kPosts);
  EXPECT_EQ(Send(kEcho, 1, 2, kPatientMs), Echo(kEcho, 1, 2));
}

TEST_F(PeerWindow, AKilledPeersWindowIsGoneAndRefusesAtOnce) {
  peer_->Kill();
  EXPECT_FALSE(platform::IsLiveWindow(window_));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(kEcho, 1, 2), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard);
  platform::PostWindowMessage(window_, kSequence, 0, 0);
}

TEST_F(PeerWindow, APeerThatEndsTakesItsWindowAway) {
  EXPECT_EQ(Send(kQuit), 1u);
  EXPECT_EQ(peer_->Wait(), 0);
  EXPECT_FALSE(platform::IsLiveWindow(window_));
}

}  // namespace
}  // namespace zel5::transport::testing
