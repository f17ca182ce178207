#include "ctl/record_run.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ctl/connect_request.h"
#include "ctl/output_trouble.h"
#include "ctl/progress_view.h"
#include "ctl/record_session.h"
#include "ctl/status_text.h"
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

// Everything the connect and the start read. The window is registered
// already, so the link id goes last: the announce hook starts nothing in a
// block without it.
void Fill(controller::SharedBlock& block, const RecordOptions& options,
          const RecordTarget& target) {
  block.SetEncoderSettings(target.settings);
  block.SetText(&ControlBlock::outputFile, target.output);
  block.SetText(&ControlBlock::libraryPath, options.library);
  block.Store(&ControlBlock::linkId, kLinkId);
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? std::nullopt : std::optional<std::uint64_t>(size);
}

// The system's reason after a start that could not open its encoder, when
// the plug-in got as far as naming the file: its published output then
// carries the extension, so it differs from ours.
std::string OutputReason(const Outcome& outcome, const std::optional<ControlBlock>& published,
                         const RecordOptions& options, const RecordTarget& target) {
  if (outcome.ending != Outcome::kFailed || !outcome.reason.starts_with("Cannot open encoder") ||
      !published) {
    return "";
  }
  const std::string file = FieldText(published->outputFile);
  return file != target.output ? OutputTrouble(file, options.force) : "";
}

}  // namespace

int RunRecord(const RecordOptions& options, const RecordTarget& target,
              platform::SignalWatch& signals, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<ControllerEndpoint> endpoint =
      ControllerEndpoint::Create(StartInsideTheConnect(options, target.rates, kLinkId));
  if (!endpoint) {
    err << "zel5-ctl: cannot register the controller window\n";
    return 1;
  }
  Fill(endpoint->Block(), options, target);

  SessionLimits limits;
  limits.wait = Seconds(options.waitSeconds);
  if (options.durationSeconds) {
    limits.duration = Seconds(*options.durationSeconds);
  }
  RecordSession session(limits, kLinkId, std::chrono::steady_clock::now());
  const bool terminal = platform::StdoutIsTerminal();
  const std::unique_ptr<platform::KeyReader> keys =
      terminal ? platform::KeyReader::Start() : nullptr;
  ProgressView view(out, terminal, FileSize);
  view.Waiting(limits.wait);

  const auto follow = [&](const EndpointLog& fresh) {
    for (const controller::Announcement& announcement : fresh.announcements) {
      session.Announced(announcement, std::chrono::steady_clock::now());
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
    view.Show(session.Published(), session.RecordedTime(std::chrono::steady_clock::now()));
  }
  const Outcome& outcome = *session.Result();
  view.Finish(session.Published(), session.RecordingStarted());
  if (!outcome.reason.empty()) {
    err << "zel5-ctl: " << outcome.reason << '\n';
  }
  if (const std::string why = OutputReason(outcome, session.Published(), options, target);
      !why.empty()) {
    err << "zel5-ctl: " << why << '\n';
  }
  return outcome.exitStatus;
}

}  // namespace zel5::ctl
