// The priority zel5-host's playback threads run at: normal, as any
// program's threads, or real-time, as a real audio host runs the threads
// that hand buffers (platform/thread_priority.h).
#pragma once

namespace zel5::host {

enum class AudioPriority { kNormal, kRealtime };

// "normal" or "realtime": as --audio-priority takes it and the latency
// report states it.
constexpr const char* AudioPriorityName(AudioPriority priority) {
  return priority == AudioPriority::kRealtime ? "realtime" : "normal";
}

}  // namespace zel5::host
