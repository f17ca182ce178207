#include "sim/stream_playback.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "zel5/plugin_ids.h"

namespace zel5::host {
namespace {

constexpr std::int32_t kMarked = 1;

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
                               std::uint32_t blockMilliseconds)
    : id_(id),
      sourceText_(options.source),
      marked_(options.marked),
      start_(options.start),
      source_(std::move(source)),
      blockFrames_(BlockFrames(source_->format().rate, blockMilliseconds)),
      stream_(id, source_->format(), blockFrames_),
      frames_(source_->frames()) {
  if (options.marked) {
    stream_.SetMark(ZEL5_FOREIGN_MARK_PLUGIN_ID, kMarked);
  }
}

std::chrono::steady_clock::duration StreamPlayback::NextEventOffset() const {
  const double seconds = start_ + static_cast<double>(handed_) / source_->format().rate;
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
  if (handed_ == frames_) {
    Close(plugin, log);
    return;
  }
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(blockFrames_, frames_ - handed_));
  const std::size_t got = source_->Read(
      stream_.left().first(wanted), stream_.right().first(stream_.right().empty() ? 0 : wanted));
  if (got < wanted) {
    frames_ = handed_ + got;
  }
  if (got > 0) {
    stream_.SetFrames(static_cast<std::uint32_t>(got));
    plugin.ProcessBuffer(stream_);
    handed_ += got;
  }
}

void StreamPlayback::Stop(LoadedPlugin& plugin, EventLog& log, StopKind kind) {
  if (open_ && !finished_) {
    if (kind == StopKind::CloseStreams) {
      Close(plugin, log);
    } else {
      log.Line("stream " + std::to_string(id_) + " left open after " +
               Seconds(static_cast<double>(handed_) / source_->format().rate));
    }
  }
  finished_ = true;
}

void StreamPlayback::Close(LoadedPlugin& plugin, EventLog& log) {
  plugin.StreamClosed(stream_);
  finished_ = true;
  log.Line("stream " + std::to_string(id_) + " closed after " +
           Seconds(static_cast<double>(handed_) / source_->format().rate));
}

}  // namespace zel5::host
