// The threads that play the streams: one per stream, or one for all that
// takes the events of every stream in time order.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "sim/event_log.h"
#include "sim/loaded_plugin.h"
#include "sim/stop_request.h"
#include "sim/stream_playback.h"

namespace zel5::host {

class PlaybackThreads {
 public:
  // Starts playing at once; `start` is the host's time zero. The streams
  // outlive the threads.
  PlaybackThreads(const std::vector<std::unique_ptr<StreamPlayback>>& streams, bool singleThread,
                  std::chrono::steady_clock::time_point start, LoadedPlugin& plugin, EventLog& log,
                  StopRequest& stop);
  // Waits for every thread.
  ~PlaybackThreads();
  PlaybackThreads(const PlaybackThreads&) = delete;
  PlaybackThreads& operator=(const PlaybackThreads&) = delete;

  // Every stream has closed (or, after a stop, will never open).
  bool Done() const { return running_.load() == 0; }

 private:
  void PlayOne(StreamPlayback& stream);
  void PlayAll();

  const std::vector<std::unique_ptr<StreamPlayback>>& streams_;
  std::chrono::steady_clock::time_point start_;
  LoadedPlugin& plugin_;
  EventLog& log_;
  StopRequest& stop_;
  std::atomic<std::size_t> running_;
  std::vector<std::thread> threads_;
};

}  // namespace zel5::host
