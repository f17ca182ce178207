// How long calls took, kept as a count per bucket of a log-scaled histogram
// and the exact longest, so that percentiles can be read once the calls are
// over without keeping every duration.
//
// Takes durations in nanoseconds. Below 64 ns every value has its own
// bucket; above, every power of two is split into 64 equal buckets, so a
// bucket is at most 1/64 (1.6 %) of its lower end wide, up to 2^40 ns (18
// minutes); longer durations share one last bucket, which reads as the
// longest. A percentile is given as the top of the bucket it falls in,
// capped at the longest duration: never below the true value, and at most
// 1/64 of it above.
//
// Allocates nothing: the buckets (17.5 KiB) are part of the object. Add and
// Merge on one thread at a time, without a lock: one histogram per thread
// that measures, merged once those threads are done.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zel5::latency {

class LatencyHistogram {
 public:
  static constexpr int kSubBucketBits = 6;
  static constexpr std::uint64_t kSubBuckets = std::uint64_t{1} << kSubBucketBits;
  static constexpr int kTopExponent = 40;
  // The exact ones, 64 per power of two up to 2^40, and one for the rest.
  static constexpr std::size_t kBuckets =
      kSubBuckets + (kTopExponent - kSubBucketBits) * kSubBuckets + 1;

  void Add(std::uint64_t nanoseconds);
  void Merge(const LatencyHistogram& other);

  std::uint64_t Count() const { return count_; }
  // 0 when empty.
  std::uint64_t Longest() const { return longest_; }
  // The nearest-rank percentile in thousandths: the smallest duration that
  // at least perMille / 1000 of all durations do not exceed (500 is the
  // median, 999 p99.9, 1000 the longest), as the top of its bucket capped
  // at the longest. perMille from 1 to 1000; 0 when empty.
  std::uint64_t PerMille(std::uint32_t perMille) const;

 private:
  std::array<std::uint64_t, kBuckets> counts_{};
  std::uint64_t count_ = 0;
  std::uint64_t longest_ = 0;
};

}  // namespace zel5::latency
