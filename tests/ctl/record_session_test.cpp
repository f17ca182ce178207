// The session's decisions over whole event sequences: what is written into
// the block, and how the program ends. The start is in the block before an
// announcement is answered (the announce hook writes it), so an
// announcement writes nothing here: it starts the wait for the start.
#include "ctl/record_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zel5::ctl {
namespace {

using std::chrono::milliseconds;

constexpr std::int32_t kLinkId = 1;
constexpr std::uint32_t kHost = 4321;

struct Event {
  enum Kind { kAnnounce, kPublish, kClosed, kTick, kHostGone, kStop, kPause };
  Kind kind;
  int atMs;
  std::int32_t state = 0;           // kPublish: the published state
  std::int32_t command = 0;         // kPublish: the command left in the block
  std::uintptr_t linkId = kLinkId;  // kClosed
};

Event Announce(int at) {
  return {Event::kAnnounce, at};
}
Event Publish(int at, std::int32_t state, std::int32_t command = 0) {
  return {Event::kPublish, at, state, command};
}
Event Closed(int at, std::uintptr_t linkId = kLinkId) {
  return {Event::kClosed, at, 0, 0, linkId};
}
Event Tick(int at) {
  return {Event::kTick, at};
}
Event HostGone(int at) {
  return {Event::kHostGone, at};
}
Event Stop(int at) {
  return {Event::kStop, at};
}
Event Pause(int at) {
  return {Event::kPause, at};
}

const Step kStart{Step::kCommand, ZEL5_COMMAND_START};
const Step kStopCommand{Step::kCommand, ZEL5_COMMAND_STOP};
const Step kToggle{Step::kCommand, ZEL5_COMMAND_TOGGLE_PAUSE};
const Step kTakeBack{Step::kCommand, ZEL5_COMMAND_NONE};
const Step kEndLink{Step::kEndLink};
const Step kRefuse{Step::kRefuse};

struct Case {
  const char* name;
  std::optional<double> durationSeconds;
  std::vector<Event> events;
  std::vector<Step> steps;  // all of them, in order
  std::optional<Outcome::Ending> ending;
  std::string reason;
};

void PrintTo(const Case& test, std::ostream* out) {
  *out << test.name;
}

class SessionTable : public ::testing::TestWithParam<Case> {};

std::vector<Step> Feed(RecordSession& session, const Event& event, SteadyTime start) {
  const SteadyTime now = start + milliseconds(event.atMs);
  switch (event.kind) {
    case Event::kAnnounce:
      session.Announced({kHost, {}}, now);
      return {};
    case Event::kPublish: {
      controller::PostedMessage post{MSG_BLOCK_UPDATED, 0, 0, {}};
      post.block.state = event.state;
      post.block.command = event.command;
      std::strcpy(post.block.errorText, "Cannot find requested provider.");
      return session.Posted(post, now);
    }
    case Event::kClosed:
      return session.Posted({MSG_LINK_CLOSED, event.linkId, 0, {}}, now);
    case Event::kTick:
      return session.Tick(now);
    case Event::kHostGone:
      return session.HostEnded();
    case Event::kStop:
      return session.StopRequested(now);
    case Event::kPause:
      return session.PauseRequested(now);
  }
  return {};
}

TEST_P(SessionTable, WritesAndEndsAsExpected) {
  const Case& test = GetParam();
  SessionLimits limits;
  if (test.durationSeconds) {
    limits.duration = Seconds(*test.durationSeconds);
  }
  const SteadyTime start{};
  RecordSession session(limits, kLinkId, start);
  std::vector<Step> steps;
  for (const Event& event : test.events) {
    const std::vector<Step> more = Feed(session, event, start);
    steps.insert(steps.end(), more.begin(), more.end());
  }
  EXPECT_EQ(steps, test.steps);
  ASSERT_EQ(session.Result().has_value(), test.ending.has_value());
  if (test.ending) {
    EXPECT_EQ(session.Result()->ending, *test.ending);
    EXPECT_EQ(session.Result()->exitStatus, *test.ending == Outcome::kStopped ? 0 : 1);
    EXPECT_EQ(session.Result()->reason, test.reason);
  }
}

constexpr auto R = ZEL5_STATE_RECORDING;
constexpr auto P = ZEL5_STATE_PAUSED;
constexpr auto S = ZEL5_STATE_STOPPED;
constexpr auto F = ZEL5_STATE_FAILED;

INSTANTIATE_TEST_SUITE_P(
    Recordings, SessionTable,
    ::testing::Values(
        Case{"DurationEndsIt",
             2.0,
             {Announce(0), Publish(100, R), Tick(2099), Tick(2100), Publish(2300, S), Closed(2310)},
             {kStopCommand, kRefuse},
             Outcome::kStopped,
             ""},
        Case{"PausedTimeIsNotCounted",
             2.0,
             {Announce(0), Publish(0, R), Pause(500), Publish(600, P), Tick(3000), Pause(3000),
              Publish(3100, R), Tick(4499), Tick(4500)},
             {kToggle, kToggle, kStopCommand},
             std::nullopt,
             ""},
        Case{"TheHostsStreamsEndingIsANormalStop",
             std::nullopt,
             {Announce(0), Publish(100, R), Publish(600, R), Publish(1100, S), Closed(1110)},
             {kRefuse},
             Outcome::kStopped,
             ""},
        Case{"SignalStop",
             std::nullopt,
             {Announce(0), Publish(100, R), Stop(700), Stop(800), Publish(900, S), Closed(910)},
             {kStopCommand, kRefuse},
             Outcome::kStopped,
             ""},
        Case{"TheHostEndingAfterStoppedIsStillAStop",
             std::nullopt,
             {Announce(0), Publish(100, R), Stop(700), Publish(900, S), HostGone(950)},
             {kStopCommand, kRefuse},
             Outcome::kStopped,
             ""},
        Case{"FailedStart",
             std::nullopt,
             {Announce(0), Publish(100, F), Closed(110)},
             {kRefuse},
             Outcome::kFailed,
             "Cannot find requested provider."}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    UndoneCommands, SessionTable,
    ::testing::Values(Case{"AToggleWrittenOverIsWrittenAgain",
                           std::nullopt,
                           {Announce(0), Publish(0, R), Pause(500), Publish(600, R, 0),
                            Publish(1100, R, 3), Publish(1600, P)},
                           {kToggle, kToggle},
                           std::nullopt,
                           ""},
                      Case{"AStopWrittenOverIsWrittenAgain",
                           std::nullopt,
                           {Announce(0), Publish(0, R), Stop(500), Publish(600, R, 0),
                            Publish(1100, S), Closed(1110)},
                           {kStopCommand, kStopCommand, kRefuse},
                           Outcome::kStopped,
                           ""},
                      Case{"AStartWrittenOverIsWrittenAgain",
                           std::nullopt,
                           {Announce(0), Publish(100, ZEL5_STATE_IDLE, 0), Publish(200, R)},
                           {kStart},
                           std::nullopt,
                           ""},
                      Case{"TwoQuickTogglesEndRecording",
                           std::nullopt,
                           {Announce(0), Publish(0, R), Pause(500), Pause(510), Publish(600, P),
                            Publish(1100, R)},
                           {kToggle, kToggle},
                           std::nullopt,
                           ""},
                      Case{"AStopAfterASeenToggleIsWrittenAgain",
                           std::nullopt,
                           {Announce(0), Publish(0, R), Pause(500), Stop(510), Publish(600, P, 0),
                            Publish(1100, S)},
                           {kToggle, kStopCommand, kStopCommand, kRefuse},
                           std::nullopt,
                           ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Failures, SessionTable,
    ::testing::Values(
        Case{"NeverLinked",
             std::nullopt,
             {Tick(29999), Tick(30000)},
             {kRefuse},
             Outcome::kNeverLinked,
             "the plug-in did not link within 30 s"},
        Case{"StartNotAnswered",
             std::nullopt,
             {Announce(1000), Tick(10999), Tick(11000)},
             {kRefuse},
             Outcome::kLostLink,
             "lost the link: the plug-in did not answer the start within 10 s"},
        Case{"ANewAttemptGivesTheStartItsTimeAgain",
             std::nullopt,
             {Announce(0), Closed(10, 0), Announce(9000), Tick(10000), Tick(18999), Tick(19000)},
             {kRefuse},
             Outcome::kLostLink,
             "lost the link: the plug-in did not answer the start within 10 s"},
        Case{"StopNotAnswered",
             std::nullopt,
             {Announce(0), Publish(0, R), Stop(1000), Publish(1500, R, 2), Tick(11000)},
             {kStopCommand, kRefuse},
             Outcome::kLostLink,
             "lost the link: the plug-in did not answer the stop within 10 s"},
        Case{"StoppedButNeverClosed",
             std::nullopt,
             {Announce(0), Publish(0, R), Publish(500, S), Tick(10499), Tick(10500)},
             {kRefuse},
             Outcome::kLostLink,
             "lost the link: the plug-in stopped but did not close it within 10 s"},
        Case{"HostEndedWhileRecording",
             std::nullopt,
             {Announce(0), Publish(0, R), HostGone(700), Publish(800, R)},
             {kRefuse},
             Outcome::kLostLink,
             "lost the link: the host (process 4321) has ended"},
        Case{"LinkClosedWithoutStopped",
             std::nullopt,
             {Announce(0), Publish(0, R), Closed(700)},
             {kRefuse},
             Outcome::kLostLink,
             "lost the link: the plug-in closed it"},
        Case{"AnAttemptThatNeverLinkedIsNotOurs",
             std::nullopt,
             {Announce(0), Closed(10, 0), Announce(600), Publish(700, R)},
             {},
             std::nullopt,
             ""},
        Case{"InterruptedWhileWaiting",
             std::nullopt,
             {Tick(100), Stop(200), Announce(300)},
             {kTakeBack, kEndLink, kRefuse},
             Outcome::kInterrupted,
             "interrupted before the recording started"},
        Case{"InterruptedBeforeTheStartWasConfirmed",
             std::nullopt,
             {Announce(0), Stop(200), Publish(300, R)},
             {kTakeBack, kEndLink, kRefuse},
             Outcome::kInterrupted,
             "interrupted before the recording started"},
        Case{"PauseBeforeRecordingIsIgnored",
             std::nullopt,
             {Pause(0), Announce(10), Pause(20), Publish(100, R)},
             {},
             std::nullopt,
             ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordSession, KnowsTheHostAndTheLastPublish) {
  RecordSession session(SessionLimits{}, kLinkId, SteadyTime{});
  EXPECT_FALSE(session.HostProcessId());
  session.Announced({kHost, {}}, SteadyTime{});
  EXPECT_EQ(session.HostProcessId(), kHost);
  EXPECT_FALSE(session.RecordingStarted());
  controller::PostedMessage post{MSG_BLOCK_UPDATED, 0, 0, {}};
  post.block.state = ZEL5_STATE_RECORDING;
  post.block.counterA = 77;
  session.Posted(post, SteadyTime{});
  EXPECT_TRUE(session.RecordingStarted());
  ASSERT_TRUE(session.Published());
  EXPECT_EQ(session.Published()->counterA, 77u);
}

}  // namespace
}  // namespace zel5::ctl
