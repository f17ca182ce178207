// One recording, from waiting for the plug-in to its end, as a state
// machine over what happens: announcements, publishes, the link's end, the
// time, the user's requests and the host's end. It decides what to write
// into the block and how the program ends; it touches nothing itself. The
// start is the exception: the endpoint's announce hook writes it before the
// answer, so that the connect takes it, and the session follows it from
// the announcement on. Runs on one thread, the program's main one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/controller_endpoint.h"
#include "zel5/control_protocol.h"

namespace zel5::ctl {

using SteadyTime = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::duration<double>;

struct SessionLimits {
  Seconds wait{30.0};               // for the plug-in to link
  std::optional<Seconds> duration;  // of recording, pauses not counted
  Seconds answer{10.0};             // for a start or a stop to be confirmed
};

// What to do to the block and the endpoint, in the order given.
struct Step {
  enum Kind {
    kCommand,  // store `command`
    kEndLink,  // store state 4: the plug-in ends the link at its next poll
    kRefuse,   // refuse every further link
  };
  Kind kind;
  std::int32_t command = ZEL5_COMMAND_NONE;
  bool operator==(const Step&) const = default;
};

struct Outcome {
  enum Ending { kStopped, kFailed, kLostLink, kNeverLinked, kInterrupted };
  Ending ending;
  int exitStatus;      // 0 for a recording that stopped, else 1
  std::string reason;  // for stderr; empty for a stop
};

class RecordSession {
 public:
  // linkId is the one in the block, which the plug-in sends back when its
  // link ends.
  RecordSession(const SessionLimits& limits, std::int32_t linkId, SteadyTime start);

  // A stream announced itself and was answered with the block, into which
  // the announce hook had written the start: the start counts as written
  // now, and is awaited from now on.
  void Announced(const controller::Announcement& announcement, SteadyTime now);
  std::vector<Step> Posted(const controller::PostedMessage& post, SteadyTime now);
  // The deadlines; the duration.
  std::vector<Step> Tick(SteadyTime now);
  std::vector<Step> HostEnded();
  // Ctrl-C, terminate, the q key.
  std::vector<Step> StopRequested(SteadyTime now);
  // The user signal, the p key: pause, or resume when paused.
  std::vector<Step> PauseRequested(SteadyTime now);

  // The linked host, once one has announced itself.
  std::optional<std::uint32_t> HostProcessId() const { return host_; }
  // The block as the last publish left it.
  const std::optional<ControlBlock>& Published() const { return published_; }
  // Time spent in the Recording state up to now, pauses not counted.
  Seconds RecordedTime(SteadyTime now) const { return Recorded(now); }
  // Whether the plug-in has published Recording.
  bool RecordingStarted() const { return started_; }
  // Set once the session is over; nothing changes after.
  const std::optional<Outcome>& Result() const { return outcome_; }

 private:
  enum class Phase { kWaiting, kStarting, kRecording, kStopping, kClosing, kDone };
  // A command written and not yet seen to act.
  struct Pending {
    std::int32_t command;
    std::int32_t stateAtWrite;
    SteadyTime since;
  };

  void Expect(std::int32_t command, SteadyTime now);
  std::vector<Step> Write(std::int32_t command, SteadyTime now);
  std::vector<Step> Follow(const ControlBlock& block, SteadyTime now);
  std::vector<Step> End(Outcome::Ending ending, std::string reason);
  std::vector<Step> LoseLink(const std::string& why);
  bool Confirms(const Pending& pending, std::int32_t state) const;
  std::chrono::steady_clock::duration Recorded(SteadyTime now) const;
  std::vector<Step> Refuse();

  const SessionLimits limits_;
  const std::int32_t linkId_;
  const SteadyTime start_;
  Phase phase_ = Phase::kWaiting;
  std::optional<Pending> pending_;
  bool wantPaused_ = false;
  bool started_ = false;
  bool refused_ = false;
  std::optional<std::uint32_t> host_;
  std::optional<ControlBlock> published_;
  // In whole clock ticks, so that adding up pauses loses nothing.
  std::chrono::steady_clock::duration recorded_{0};
  std::optional<SteadyTime> recordingSince_;
  SteadyTime stoppedAt_{};
  std::optional<Outcome> outcome_;
};

}  // namespace zel5::ctl
