// One stream from its opening to its closing: when each block is due, and
// what the plug-in is given at that time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/event_log.h"
#include "sim/host_options.h"
#include "sim/loaded_plugin.h"
#include "sim/simulated_stream.h"
#include "sim/stop_request.h"
#include "sim/stream_latency.h"
#include "sim/stream_source.h"

namespace zel5::host {

// Frames per block for a rate: the block length rounded, at least one.
std::uint32_t BlockFrames(std::uint32_t rate, std::uint32_t blockMilliseconds);

class StreamPlayback {
 public:
  // origin: the monotonic clock's reading at the host's time zero.
  StreamPlayback(std::uint32_t id, const StreamOptions& options,
                 std::unique_ptr<StreamSource> source, std::uint32_t blockMilliseconds,
                 std::uint64_t origin, std::optional<LatencyBudget> latencyBudget);

  bool Finished() const { return finished_; }
  std::uint32_t id() const { return id_; }
  const std::string& sourceText() const { return sourceText_; }
  const StreamFormat& format() const { return source_->format(); }
  // What its calls took; read once its thread has ended.
  const StreamLatency& latency() const { return latency_; }
  // When the next event is due, counted from the host's start: block k at
  // start + k * frames / rate, from the index so no error builds up, and the
  // closing when the last block's sound is over.
  std::chrono::steady_clock::duration NextEventOffset() const;
  // The next event: the stream opens with its first block, each block goes
  // to the plug-in, and the stream closes after its last.
  void Step(LoadedPlugin& plugin, EventLog& log);
  // Ends the stream at once: an open one closes (or, with
  // LeaveStreamsOpen, is left without a word to the plug-in), one not yet
  // open never opens.
  void Stop(LoadedPlugin& plugin, EventLog& log, StopKind kind);

 private:
  void Close(LoadedPlugin& plugin, EventLog& log);
  // Hands the block just read, with the stream's fault.
  void Hand(LoadedPlugin& plugin, EventLog& log, std::uint32_t frames);
  // One buffer call, timed; one that holds the thread too long is logged.
  void ProcessTimed(LoadedPlugin& plugin, EventLog& log);
  // Seconds of the stream handed so far, as the log says them.
  std::string Played() const;

  std::uint32_t id_;
  std::string sourceText_;
  bool marked_;
  double start_;
  std::unique_ptr<StreamSource> source_;
  std::uint32_t blockFrames_;
  SimulatedStream stream_;
  std::uint64_t frames_;  // less than planned when a file ends early
  std::uint64_t handed_ = 0;
  BlockFault blockFault_;
  std::optional<std::uint64_t> stallFrame_;  // where it stops handing blocks
  bool stalled_ = false;
  std::optional<std::uint64_t> pauseFrame_;  // where its thread pauses
  double pauseSeconds_ = 0.0;
  bool open_ = false;
  bool finished_ = false;
  StreamLatency latency_;
};

}  // namespace zel5::host
