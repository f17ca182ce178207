#include "sim/stream_latency.h"

namespace zel5::host {

StreamLatency::StreamLatency(std::uint64_t origin, std::optional<LatencyBudget> budget)
    : origin_(origin), budget_(budget) {
  slow_.reserve(kSlowCallsKept);
}

TimedCall StreamLatency::Placed(std::uint64_t began, std::uint64_t took) const {
  return {began > origin_ ? began - origin_ : 0, took};
}

void StreamLatency::AddBufferCall(std::uint64_t began, std::uint64_t took,
                                  std::optional<std::uint64_t> cpu) {
  const TimedCall call = Placed(began, took);
  buffers_.Add(took);
  if (cpu) {
    cpu_.Add(*cpu);
  }
  if (took > longest_.took) {
    longest_ = call;
  }
  if (took > kSlowCall) {
    ++slowCount_;
    if (slow_.size() < kSlowCallsKept) {
      slow_.push_back(call);
    }
  }
  if (budget_ && call.at >= budget_->from && took > budget_->limit) {
    ++overBudget_;
    if (took > longestOverBudget_.took) {
      longestOverBudget_ = call;
    }
  }
}

void StreamLatency::SetClose(std::uint64_t began, std::uint64_t took) {
  close_ = Placed(began, took);
}

}  // namespace zel5::host
