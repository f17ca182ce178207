// The threads that play the streams: one per stream, or one for all that
// takes the events of every stream in time order; with realtime, each
// raises itself to audio priority before it plays.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "sim/audio_priority.h"
#include "sim/event_log.h"
#include "sim/loaded_plugin.h"
#include "sim/stop_request.h"
#include "sim/stream_playback.h"

namespace zel5::host {

class PlaybackThreads {
 public:
  // Starts playing at once; `start` is the host's time zero. The streams
  // outlive the threads. When the system refuses a thread audio priority,
  // the log says why, once.
  PlaybackThreads(const std::vector<std::unique_ptr<StreamPlayback>>& streams, bool singleThread,
                  AudioPriority priority, std::chrono::steady_clock::time_point start,
                  LoadedPlugin& plugin, EventLog& log, StopRequest& stop);
  // Waits for every thread.
  ~PlaybackThreads();
  PlaybackThreads(const PlaybackThreads&) = delete;
  PlaybackThreads& operator=(const PlaybackThreads&) = delete;

  // Every stream has closed (or, after a stop, will never open).
  bool Done() const { return running_.load() == 0; }
  // The priority the threads played at, once Done: normal when the system
  // refused any of them, as it refuses every thread of a process alike.
  AudioPriority PlayedAt() const;

 private:
  void Raise();
  void PlayOne(StreamPlayback& stream);
  void PlayAll();

  const std::vector<std::unique_ptr<StreamPlayback>>& streams_;
  std::chrono::steady_clock::time_point start_;
  LoadedPlugin& plugin_;
  EventLog& log_;
  StopRequest& stop_;
  const AudioPriority priority_;
  std::atomic<bool> refused_{false};
  std::atomic<std::size_t> running_;
  std::vector<std::thread> threads_;
};

}  // namespace zel5::host
