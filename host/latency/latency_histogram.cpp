#include "latency/latency_histogram.h"

#include <algorithm>
#include <bit>

namespace zel5::latency {
namespace {

using Histogram = LatencyHistogram;

std::size_t BucketOf(std::uint64_t nanoseconds) {
  if (nanoseconds < Histogram::kSubBuckets) {
    return static_cast<std::size_t>(nanoseconds);
  }
  if (nanoseconds >= std::uint64_t{1} << Histogram::kTopExponent) {
    return Histogram::kBuckets - 1;
  }
  // The highest bit picks the power of two, the next six the bucket in it.
  const int shift = std::bit_width(nanoseconds) - 1 - Histogram::kSubBucketBits;
  return static_cast<std::size_t>(Histogram::kSubBuckets * (1 + shift) +
                                  ((nanoseconds >> shift) - Histogram::kSubBuckets));
}

// The largest duration the bucket holds.
std::uint64_t BucketTop(std::size_t bucket) {
  if (bucket < Histogram::kSubBuckets) {
    return bucket;
  }
  const std::size_t shift = bucket / Histogram::kSubBuckets - 1;
  const std::uint64_t step = bucket % Histogram::kSubBuckets;
  return ((Histogram::kSubBuckets + step + 1) << shift) - 1;
}

}  // namespace

void LatencyHistogram::Add(std::uint64_t nanoseconds) {
  ++counts_[BucketOf(nanoseconds)];
  ++count_;
  longest_ = std::max(longest_, nanoseconds);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
  for (std::size_t b = 0; b < kBuckets; ++b) {
    counts_[b] += other.counts_[b];
  }
  count_ += other.count_;
  longest_ = std::max(longest_, other.longest_);
}

std::uint64_t LatencyHistogram::PerMille(std::uint32_t perMille) const {
  if (count_ == 0) {
    return 0;
  }
  // Rounded up, and at least the first: in whole numbers, so p99.9 of 6000
  // durations is the 5994th, not one further for a fraction's last bit.
  const std::uint64_t rank = std::max<std::uint64_t>(1, (count_ * perMille + 999) / 1000);
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    seen += counts_[b];
    if (seen >= rank) {
      return b == kBuckets - 1 ? longest_ : std::min(BucketTop(b), longest_);
    }
  }
  return longest_;
}

}  // namespace zel5::latency
