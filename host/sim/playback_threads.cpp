#include "sim/playback_threads.h"

#include <string>

#include "platform/thread_priority.h"

namespace zel5::host {

PlaybackThreads::PlaybackThreads(const std::vector<std::unique_ptr<StreamPlayback>>& streams,
                                 bool singleThread, AudioPriority priority,
                                 std::chrono::steady_clock::time_point start, LoadedPlugin& plugin,
                                 EventLog& log, StopRequest& stop)
    : streams_(streams),
      start_(start),
      plugin_(plugin),
      log_(log),
      stop_(stop),
      priority_(priority),
      running_(singleThread ? 1 : streams_.size()) {
  if (singleThread) {
    threads_.emplace_back([this] { PlayAll(); });
    return;
  }
  for (const std::unique_ptr<StreamPlayback>& stream : streams_) {
    threads_.emplace_back([this, &stream] { PlayOne(*stream); });
  }
}

PlaybackThreads::~PlaybackThreads() {
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

AudioPriority PlaybackThreads::PlayedAt() const {
  return refused_.load() ? AudioPriority::kNormal : priority_;
}

void PlaybackThreads::Raise() {
  if (priority_ != AudioPriority::kRealtime) {
    return;
  }
  std::string reason;
  if (!platform::RaiseToAudioPriority(&reason) && !refused_.exchange(true)) {
    log_.Line("playback threads at normal priority: the system refused real-time priority (" +
              reason + ")");
  }
}

void PlaybackThreads::PlayOne(StreamPlayback& stream) {
  Raise();
  while (!stream.Finished()) {
    if (!stop_.WaitUntil(start_ + stream.NextEventOffset())) {
      stream.Stop(plugin_, log_, stop_.Kind());
      break;
    }
    stream.Step(plugin_, log_);
  }
  --running_;
}

void PlaybackThreads::PlayAll() {
  Raise();
  for (;;) {
    // The earliest event next; of two at the same time, the older stream's.
    StreamPlayback* next = nullptr;
    for (const std::unique_ptr<StreamPlayback>& stream : streams_) {
      if (!stream->Finished() &&
          (next == nullptr || stream->NextEventOffset() < next->NextEventOffset())) {
        next = stream.get();
      }
    }
    if (next == nullptr) {
      break;
    }
    if (!stop_.WaitUntil(start_ + next->NextEventOffset())) {
      for (const std::unique_ptr<StreamPlayback>& stream : streams_) {
        stream->Stop(plugin_, log_, stop_.Kind());
      }
      break;
    }
    next->Step(plugin_, log_);
  }
  --running_;
}

}  // namespace zel5::host
