// What one stream's calls into the plug-in took: every buffer call in a
// histogram, the longest one with the time it began, the calls over 1 ms
// (the first 512) with theirs, the calls over the latency budget, and the
// stream's close; and the CPU time each buffer call used on its thread, in
// a second histogram.
//
// Takes readings of platform::MonotonicNanoseconds and durations in
// nanoseconds, and gives times from the host's time zero. Allocates only
// when it is made (the list of slow calls is reserved then). Filled by the
// one thread that plays the stream, without a lock; read once that thread
// has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "latency/latency_histogram.h"

namespace zel5::host {

// A call into the plug-in: when it began, from the host's time zero, and
// how long it took; both in nanoseconds.
struct TimedCall {
  std::uint64_t at = 0;
  std::uint64_t took = 0;
};

// How long a call may take, and from when on buffer calls are held to it
// (a waiting controller links on the first buffer, and a connect is not
// the plug-in's to shorten); nanoseconds.
struct LatencyBudget {
  std::uint64_t limit = 0;
  std::uint64_t from = 0;
};

class StreamLatency {
 public:
  // The goal's limit for one buffer call: longer ones are listed.
  static constexpr std::uint64_t kSlowCall = 1'000'000;
  static constexpr std::size_t kSlowCallsKept = 512;

  // origin: the monotonic clock's reading at the host's time zero.
  StreamLatency(std::uint64_t origin, std::optional<LatencyBudget> budget);

  // cpu: the CPU time the call used on its thread, none where the system
  // does not measure it.
  void AddBufferCall(std::uint64_t began, std::uint64_t took, std::optional<std::uint64_t> cpu);
  void SetClose(std::uint64_t began, std::uint64_t took);

  const latency::LatencyHistogram& buffers() const { return buffers_; }
  // The buffer calls' CPU times; only those that came with one.
  const latency::LatencyHistogram& cpu() const { return cpu_; }
  // Every buffer call came with its CPU time (true when there was none).
  bool cpuMeasured() const { return cpu_.Count() == buffers_.Count(); }
  // The first of the longest buffer calls; took 0 when there was none.
  const TimedCall& longest() const { return longest_; }
  // The buffer calls over kSlowCall in the order they came, the first
  // kSlowCallsKept of them.
  const std::vector<TimedCall>& slow() const { return slow_; }
  // All buffer calls over kSlowCall, the ones not kept too.
  std::uint64_t slowCount() const { return slowCount_; }
  // Buffer calls over the budget, from its start on, and the longest.
  std::uint64_t overBudget() const { return overBudget_; }
  const TimedCall& longestOverBudget() const { return longestOverBudget_; }
  // None when the stream never closed: it never opened, stalled, or the
  // plug-in was taken out while it played.
  const std::optional<TimedCall>& close() const { return close_; }

 private:
  TimedCall Placed(std::uint64_t began, std::uint64_t took) const;

  std::uint64_t origin_;
  std::optional<LatencyBudget> budget_;
  latency::LatencyHistogram buffers_;
  latency::LatencyHistogram cpu_;
  TimedCall longest_;
  std::vector<TimedCall> slow_;
  std::uint64_t slowCount_ = 0;
  std::uint64_t overBudget_ = 0;
  TimedCall longestOverBudget_;
  std::optional<TimedCall> close_;
};

}  // namespace zel5::host
