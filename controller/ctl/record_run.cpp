#include "ctl/record_run.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ctl/progress_view.h"
#include "ctl/record_session.h"
#include "link/controller_endpoint.h"
#include "platform/console.h"
#include "platform/process.h"

namespace zel5::ctl {
namespace {

using controller::ControllerEndpoint;
using controller::EndpointLog;

// Ours in the block, so that a link that never came up (link id 0 in
// MSG_LINK_CLOSED) is told from ours.
constexpr std::int32_t kLinkId = 1;
// How long one round waits for the plug-in before it looks at the signals,
// the keys, the host and the clock.
constexpr std::chrono::milliseconds kRound{50};

void Apply(const std::vector<Step>& steps, ControllerEndpoint& endpoint) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kCommand:
        endpoint.Block().Store(&ControlBlock::command, step.command);
        break;
      case Step::kEndLink:
        endpoint.Block().Store(&ControlBlock::state, ZEL5_STATE_FAILED);
        break;
      case Step::kRefuse:
        endpoint.SetRefusing(true);
        break;
    }
  }
}

void Fill(controller::SharedBlock& block, const RecordOptions& options) {
  block.Store(&ControlBlock::linkId, kLinkId);
  std::array<std::uint8_t, sizeof(std::int32_t)> settings{};
  std::memcpy(settings.data(), &options.provider, settings.size());  // little-endian
  block.SetEncoderSettings(settings);
  block.SetText(&ControlBlock::outputFile, options.output);
  block.SetText(&ControlBlock::libraryPath, options.library);
}

}  // namespace

int RunRecord(const RecordOptions& options, platform::SignalWatch& signals, std::ostream& out,
              std::ostream& err) {
  const std::unique_ptr<ControllerEndpoint> endpoint = ControllerEndpoint::Create();
  if (!endpoint) {
    err << "zel5-ctl: cannot register the controller window\n";
    return 1;
  }
  // The texts long before the start command: the plug-in reads them when it
  // sees the command.
  Fill(endpoint->Block(), options);

  SessionLimits limits;
  limits.wait = Seconds(options.waitSeconds);
  if (options.durationSeconds) {
    limits.duration = Seconds(*options.durationSeconds);
  }
  RecordSession session(limits, kLinkId, std::chrono::steady_clock::now());
  const bool terminal = platform::StdoutIsTerminal();
  const std::unique_ptr<platform::KeyReader> keys =
      terminal ? platform::KeyReader::Start() : nullptr;
  ProgressView view(out, terminal);
  view.Waiting(limits.wait);

  const auto follow = [&](const EndpointLog& fresh) {
    for (const controller::Announcement& announcement : fresh.announcements) {
      Apply(session.Announced(announcement, std::chrono::steady_clock::now()), *endpoint);
      if (!session.Result() && session.HostProcessId() == announcement.hostProcessId) {
        view.Linked(announcement);
      }
    }
    for (const controller::PostedMessage& post : fresh.posts) {
      Apply(session.Posted(post, std::chrono::steady_clock::now()), *endpoint);
    }
  };
  while (!session.Result()) {
    follow(endpoint->Take(kRound));
    while (const auto signal = signals.Wait(std::chrono::milliseconds(0))) {
      const auto now = std::chrono::steady_clock::now();
      Apply(*signal == platform::ProcessSignal::User ? session.PauseRequested(now)
                                                     : session.StopRequested(now),
            *endpoint);
    }
    while (keys) {
      const auto key = keys->Read(std::chrono::milliseconds(0));
      if (!key) {
        break;
      }
      const auto now = std::chrono::steady_clock::now();
      if (*key == 'p' || *key == 'P') {
        Apply(session.PauseRequested(now), *endpoint);
      } else if (*key == 'q' || *key == 'Q') {
        Apply(session.StopRequested(now), *endpoint);
      }
    }
    if (const auto host = session.HostProcessId(); host && !platform::ProcessRunning(*host)) {
      // What the host said before it went comes first.
      follow(endpoint->Take(std::chrono::milliseconds(0)));
      Apply(session.HostEnded(), *endpoint);
    }
    Apply(session.Tick(std::chrono::steady_clock::now()), *endpoint);
    view.Show(session.Published());
  }
  const Outcome& outcome = *session.Result();
  view.Finish(session.Published(), session.RecordingStarted());
  if (!outcome.reason.empty()) {
    err << "zel5-ctl: " << outcome.reason << '\n';
  }
  return outcome.exitStatus;
}

}  // namespace zel5::ctl
