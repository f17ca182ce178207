// The latency report at the end of a run: for every stream and for all of
// them together, the buffer calls' count, p50, p99, p99.9 and longest, the
// calls over 1 ms, and the CPU time the calls used on their threads (left
// out where it was not measured); the priority the playback threads ran
// at; the longest close and the unload; as readable lines and as one line
// of JSON; and what went over the latency budget.
//
// Takes the streams' figures once their threads have ended. Allocates
// freely: it runs after the plug-in is gone. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "latency/latency_histogram.h"
#include "sim/audio_priority.h"
#include "sim/stream_latency.h"
#include "sim/stream_source.h"

namespace zel5::host {

struct ReportedStream {
  std::uint32_t id = 0;
  std::string source;  // as typed
  StreamFormat format;
  const StreamLatency* latency = nullptr;  // outlives the report
};

class LatencyReport {
 public:
  // playedAt: the playback threads' priority; unload: nanoseconds the
  // plug-in's unload took.
  LatencyReport(std::vector<ReportedStream> streams, AudioPriority playedAt, std::uint64_t unload,
                std::optional<LatencyBudget> budget);

  // The readable lines, without the program's name.
  std::vector<std::string> Lines() const;
  // One JSON object on one line, times in nanoseconds (docs/zel5-host.md).
  std::string Json() const;
  // A line for each kind of call (buffer calls, closes, the unload) that
  // went over the budget, naming the longest; empty when every call kept it
  // or there is no budget.
  std::vector<std::string> OverBudget() const;

 private:
  // A stream's call.
  struct Named {
    std::uint32_t stream = 0;
    TimedCall call;
  };

  std::optional<Named> LongestBufferCall() const;
  std::optional<Named> LongestOverBudget() const;
  std::optional<Named> LongestClose() const;
  std::vector<Named> LongestSlowCalls(std::size_t count) const;
  std::uint64_t SlowCalls() const;
  std::uint64_t BufferCallsOverBudget() const;
  std::uint64_t ClosesOverBudget() const;
  bool UnloadOverBudget() const;

  std::vector<ReportedStream> streams_;
  AudioPriority playedAt_;
  std::uint64_t unload_;
  std::optional<LatencyBudget> budget_;
  latency::LatencyHistogram all_;
  latency::LatencyHistogram allCpu_;
  // Every buffer call of every stream came with its CPU time.
  bool allCpuMeasured_ = true;
};

}  // namespace zel5::host
