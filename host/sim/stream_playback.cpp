#include "sim/stream_playback.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "zel5/plugin_ids.h"

namespace zel5::host {
namespace {

constexpr std::int32_t kMarked = 1;
// A buffer call that takes longer than this holds up the host's audio: it
// is logged as it happens.
constexpr std::uint64_t kHeldCall = 1'000'000'000;

std::string Seconds(double seconds) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3) << seconds << " s";
  return text.str();
}

}  // namespace

std::uint32_t BlockFrames(std::uint32_t rate, std::uint32_t blockMilliseconds) {
  const double frames = static_cast<double>(rate) * blockMilliseconds / 1000.0;
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::llround(frames)));
}

StreamPlayback::StreamPlayback(std::uint32_t id, const StreamOptions& options,
                               std::unique_ptr<StreamSource> source,
                               std::uint32_t blockMilliseconds, std::uint64_t origin,
                               std::optional<LatencyBudget> latencyBudget)
    : id_(id),
      sourceText_(options.source),
      marked_(options.marked),
      start_(options.start),
      source_(std::move(source)),
      blockFrames_(BlockFrames(source_->format().rate, blockMilliseconds)),
      stream_(id, source_->format(), blockFrames_),
      frames_(source_->frames()),
      blockFault_(options.blockFault),
      latency_(origin, latencyBudget) {
  const double rate = source_->format().rate;
  if (options.stallAt) {
    stallFrame_ = static_cast<std::uint64_t>(std::llround(*options.stallAt * rate));
  }
  if (options.pause) {
    pauseFrame_ = static_cast<std::uint64_t>(std::llround(options.pause->at * rate));
    pauseSeconds_ = options.pause->seconds;
  }
  if (options.marked) {
    stream_.SetMark(ZEL5_FOREIGN_MARK_PLUGIN_ID, kMarked);
  }
}

std::chrono::steady_clock::duration StreamPlayback::NextEventOffset() const {
  // A stalled stream's next event is its planned end, where it is left open.
  const std::uint64_t frame = stalled_ ? frames_ : handed_;
  const double seconds = start_ + static_cast<double>(frame) / source_->format().rate;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

void StreamPlayback::Step(LoadedPlugin& plugin, EventLog& log) {
  const StreamFormat& format = source_->format();
  if (!open_) {
    open_ = true;
    log.Line("stream " + std::to_string(id_) + " open: " + sourceText_ + ", " +
             std::to_string(format.rate) + " Hz, " + std::to_string(format.channels) +
             (format.channels == 1 ? " channel, " : " channels, ") + std::to_string(format.bits) +
             " bits, " + Seconds(static_cast<double>(frames_) / format.rate) +
             (marked_ ? ", marked" : ""));
  }
  if (stalled_) {
    finished_ = true;
    log.Line("stream " + std::to_string(id_) + " left open after " + Played());
    return;
  }
  if (handed_ == frames_) {
    Close(plugin, log);
    return;
  }
  if (stallFrame_ && handed_ >= *stallFrame_) {
    stalled_ = true;
    log.Line("stream " + std::to_string(id_) + " stalled after " + Played());
    return;
  }
  if (pauseFrame_ && handed_ >= *pauseFrame_) {
    pauseFrame_.reset();
    log.Line("stream " + std::to_string(id_) + " thread pausing for " + Seconds(pauseSeconds_));
    std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds_));
  }
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(blockFrames_, frames_ - handed_));
  const std::size_t got = source_->Read(
      stream_.left().first(wanted), stream_.right().first(stream_.right().empty() ? 0 : wanted));
  if (got < wanted) {
    frames_ = handed_ + got;
  }
  if (got > 0) {
    Hand(plugin, log, static_cast<std::uint32_t>(got));
    handed_ += got;
  }
}

void StreamPlayback::Hand(LoadedPlugin& plugin, EventLog& log, std::uint32_t frames) {
  if (blockFault_ == BlockFault::kEmpty) {
    stream_.SetBlock(0);
    ProcessTimed(plugin, log);
  }
  stream_.SetBlock(frames, blockFault_ != BlockFault::kNoLeft, blockFault_ != BlockFault::kNoRight);
  ProcessTimed(plugin, log);
}

void StreamPlayback::ProcessTimed(LoadedPlugin& plugin, EventLog& log) {
  // The CPU clock is read outside the wall clock: each reading is a system
  // call of 0.5 to 2 us on a virtual machine, which the wall time must not
  // count. The CPU time within the call is at most both spans, so the
  // smaller stands for it; it drops the readings' own cost whenever the
  // call ran without a pause.
  const std::optional<std::uint64_t> cpuBegan = platform::ThreadCpuNanoseconds();
  const std::uint64_t began = platform::MonotonicNanoseconds();
  plugin.ProcessBuffer(stream_);
  const std::uint64_t took = platform::MonotonicNanoseconds() - began;
  const std::optional<std::uint64_t> cpuEnded = platform::ThreadCpuNanoseconds();
  std::optional<std::uint64_t> cpu;
  if (cpuBegan && cpuEnded) {
    cpu = std::min(*cpuEnded - *cpuBegan, took);
  }
  latency_.AddBufferCall(began, took, cpu);
  if (took > kHeldCall) {
    log.Line("stream " + std::to_string(id_) + " buffer call held for " +
             Seconds(static_cast<double>(took) / 1e9));
  }
}

std::string StreamPlayback::Played() const {
  return Seconds(static_cast<double>(handed_) / source_->format().rate);
}

void StreamPlayback::Stop(LoadedPlugin& plugin, EventLog& log, StopKind kind) {
  if (open_ && !finished_) {
    if (kind == StopKind::CloseStreams) {
      Close(plugin, log);
    } else {
      log.Line("stream " + std::to_string(id_) + " left open after " + Played());
    }
  }
  finished_ = true;
}

void StreamPlayback::Close(LoadedPlugin& plugin, EventLog& log) {
  const std::uint64_t began = platform::MonotonicNanoseconds();
  plugin.StreamClosed(stream_);
  latency_.SetClose(began, platform::MonotonicNanoseconds() - began);
  finished_ = true;
  log.Line("stream " + std::to_string(id_) + " closed after " + Played());
}

}  // namespace zel5::host
