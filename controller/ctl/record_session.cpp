#include "ctl/record_session.h"

#include <charconv>
#include <utility>

#include "ctl/status_text.h"

namespace zel5::ctl {
namespace {

// "30", "2.5": seconds as they would be typed.
std::string Shortest(Seconds seconds) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, seconds.count());
  return std::string(text, result.ptr);
}

void Append(std::vector<Step>& steps, std::vector<Step> more) {
  steps.insert(steps.end(), more.begin(), more.end());
}

}  // namespace

RecordSession::RecordSession(const SessionLimits& limits, std::int32_t linkId, SteadyTime start)
    : limits_(limits), linkId_(linkId), start_(start) {}

void RecordSession::Announced(const controller::Announcement& announcement, SteadyTime now) {
  if (phase_ != Phase::kWaiting && phase_ != Phase::kStarting) {
    return;
  }
  // In kStarting this is a new attempt after one that could not read the
  // block, and the hook has written the start again: its time runs anew.
  host_ = announcement.hostProcessId;
  phase_ = Phase::kStarting;
  Expect(ZEL5_COMMAND_START, now);
}

std::vector<Step> RecordSession::Posted(const controller::PostedMessage& post, SteadyTime now) {
  if (phase_ == Phase::kDone) {
    return {};
  }
  if (post.message == MSG_BLOCK_UPDATED) {
    return Follow(post.block, now);
  }
  if (post.message != MSG_LINK_CLOSED ||
      post.wParam != static_cast<std::uintptr_t>(static_cast<std::uint32_t>(linkId_))) {
    // Another link id: an attempt whose link never came up.
    return {};
  }
  if (phase_ == Phase::kClosing) {
    return End(Outcome::kStopped, "");
  }
  return LoseLink("the plug-in closed it");
}

std::vector<Step> RecordSession::Tick(SteadyTime now) {
  switch (phase_) {
    case Phase::kWaiting:
      if (now - start_ >= limits_.wait) {
        return End(Outcome::kNeverLinked,
                   "the plug-in did not link within " + Shortest(limits_.wait) + " s");
      }
      return {};
    case Phase::kStarting:
      if (pending_ && now - pending_->since >= limits_.answer) {
        return LoseLink("the plug-in did not answer the start within " + Shortest(limits_.answer) +
                        " s");
      }
      return {};
    case Phase::kRecording:
      if (limits_.duration && Recorded(now) >= *limits_.duration) {
        return StopRequested(now);
      }
      return {};
    case Phase::kStopping:
      if (pending_ && now - pending_->since >= limits_.answer) {
        return LoseLink("the plug-in did not answer the stop within " + Shortest(limits_.answer) +
                        " s");
      }
      return {};
    case Phase::kClosing:
      if (now - stoppedAt_ >= limits_.answer) {
        return LoseLink("the plug-in stopped but did not close it within " +
                        Shortest(limits_.answer) + " s");
      }
      return {};
    case Phase::kDone:
      break;
  }
  return {};
}

std::vector<Step> RecordSession::HostEnded() {
  switch (phase_) {
    case Phase::kStarting:
    case Phase::kRecording:
    case Phase::kStopping:
      return LoseLink("the host (process " + std::to_string(*host_) + ") has ended");
    case Phase::kClosing:
      // Stopped was published: the encoder was being closed, and the host
      // went before the last message came.
      return End(Outcome::kStopped, "");
    case Phase::kWaiting:
    case Phase::kDone:
      break;
  }
  return {};
}

std::vector<Step> RecordSession::StopRequested(SteadyTime now) {
  switch (phase_) {
    case Phase::kWaiting:
    case Phase::kStarting: {
      // The start may not have been seen yet: take it back, and end a link
      // that the plug-in may already have.
      std::vector<Step> steps = {{Step::kCommand, ZEL5_COMMAND_NONE}, {Step::kEndLink}};
      Append(steps, End(Outcome::kInterrupted, "interrupted before the recording started"));
      return steps;
    }
    case Phase::kRecording:
      phase_ = Phase::kStopping;
      // A stop replaces a pause not yet seen.
      pending_.reset();
      return Write(ZEL5_COMMAND_STOP, now);
    case Phase::kStopping:
    case Phase::kClosing:
    case Phase::kDone:
      break;
  }
  return {};
}

std::vector<Step> RecordSession::PauseRequested(SteadyTime now) {
  if (phase_ != Phase::kRecording) {
    return {};
  }
  wantPaused_ = !wantPaused_;
  // A toggle still on its way decides nothing yet; once it acts, the state
  // is brought to the wish.
  return pending_ ? std::vector<Step>{} : Write(ZEL5_COMMAND_TOGGLE_PAUSE, now);
}

void RecordSession::Expect(std::int32_t command, SteadyTime now) {
  const std::int32_t state = published_ ? published_->state : ZEL5_STATE_IDLE;
  pending_ = Pending{command, phase_ == Phase::kStarting ? ZEL5_STATE_IDLE : state, now};
}

std::vector<Step> RecordSession::Write(std::int32_t command, SteadyTime now) {
  Expect(command, now);
  return {{Step::kCommand, command}};
}

std::vector<Step> RecordSession::Follow(const ControlBlock& block, SteadyTime now) {
  recorded_ = Recorded(now);
  recordingSince_.reset();
  published_ = block;
  if (block.state == ZEL5_STATE_FAILED) {
    const std::string error = FieldText(block.errorText);
    return End(Outcome::kFailed,
               error.empty() ? "the plug-in could not start the recording" : error);
  }
  if (block.state == ZEL5_STATE_STOPPED) {
    // Ended: the encoder is being closed, and MSG_LINK_CLOSED comes last.
    phase_ = Phase::kClosing;
    pending_.reset();
    stoppedAt_ = now;
    return Refuse();
  }
  if (block.state == ZEL5_STATE_RECORDING) {
    recordingSince_ = now;
  }
  if (phase_ == Phase::kStarting &&
      (block.state == ZEL5_STATE_RECORDING || block.state == ZEL5_STATE_PAUSED)) {
    phase_ = Phase::kRecording;
    started_ = true;
  }
  if (pending_) {
    if (!Confirms(*pending_, block.state)) {
      // Still in the block: not seen yet. Gone without the state moving:
      // this publish wrote over it.
      return block.command == pending_->command
                 ? std::vector<Step>{}
                 : std::vector<Step>{{Step::kCommand, pending_->command}};
    }
    pending_.reset();
  }
  const bool paused = block.state == ZEL5_STATE_PAUSED;
  if (phase_ == Phase::kRecording && paused != wantPaused_) {
    return Write(ZEL5_COMMAND_TOGGLE_PAUSE, now);
  }
  return {};
}

bool RecordSession::Confirms(const Pending& pending, std::int32_t state) const {
  switch (pending.command) {
    case ZEL5_COMMAND_START:
      return state == ZEL5_STATE_RECORDING || state == ZEL5_STATE_PAUSED;
    case ZEL5_COMMAND_TOGGLE_PAUSE:
      return state != pending.stateAtWrite;
    default:
      return false;  // a stop shows as Stopped, handled before
  }
}

std::chrono::steady_clock::duration RecordSession::Recorded(SteadyTime now) const {
  return recordingSince_ ? recorded_ + (now - *recordingSince_) : recorded_;
}

std::vector<Step> RecordSession::End(Outcome::Ending ending, std::string reason) {
  phase_ = Phase::kDone;
  pending_.reset();
  outcome_ = Outcome{ending, ending == Outcome::kStopped ? 0 : 1, std::move(reason)};
  return Refuse();
}

std::vector<Step> RecordSession::Refuse() {
  if (refused_) {
    return {};
  }
  refused_ = true;
  return {{Step::kRefuse}};
}

std::vector<Step> RecordSession::LoseLink(const std::string& why) {
  return End(Outcome::kLostLink, "lost the link: " + why);
}

}  // namespace zel5::ctl
