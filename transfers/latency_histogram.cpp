/*
 * Counts latencies in buckets and answers percentiles by walking the counts up to a rank, then
 * turning that bucket back into nanoseconds. BucketOf and MiddleOf mirror each other and must
 * change together. Mean and maximum come from separate totals. Nothing here locks.
 */
#include "transfers/latency_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace durchsatz {

int LatencyHistogram::BucketOf(std::uint64_t nanoseconds) {
  if (nanoseconds < kLinearBuckets) return static_cast<int>(nanoseconds);
  const int highestBit = std::bit_width(nanoseconds) - 1;  // 7 or more
  const int shift = highestBit - 6;                        // leaves 64 to 127
  // 1000 ns: highest bit 9, shift 3, 1000 >> 3 = 125, less 64 is 61; the bucket is 128 + 2 * 64 +
  // 61 = 317.
  const auto withinDoubling = static_cast<int>(nanoseconds >> shift) - kBucketsPerDoubling;
  return kLinearBuckets + (highestBit - 7) * kBucketsPerDoubling + withinDoubling;
}

double LatencyHistogram::MiddleOf(int bucket) {
  if (bucket < kLinearBuckets) return bucket;
  const int doubling = (bucket - kLinearBuckets) / kBucketsPerDoubling;
  const int withinDoubling = (bucket - kLinearBuckets) % kBucketsPerDoubling;
  const double width = std::ldexp(1.0, doubling + 1);
  // Bucket 317 spans the whole numbers 1000 to 1007, hence width - 1: 125 * 8 + 3.5 = 1003.5.
  return (kBucketsPerDoubling + withinDoubling) * width + (width - 1) / 2;
}

void LatencyHistogram::Record(std::uint64_t nanoseconds) {
  ++counts_[static_cast<std::size_t>(BucketOf(nanoseconds))];
  ++count_;
  sum_ += nanoseconds;
  max_ = std::max(max_, nanoseconds);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
  for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
  count_ += other.count_;
  sum_ += other.sum_;
  max_ = std::max(max_, other.max_);
}

double LatencyHistogram::MeanMicros() const {
  if (count_ == 0) return 0;
  return static_cast<double>(sum_ / count_) / 1000;
}

double LatencyHistogram::PercentileMicros(double percent) const {
  if (count_ == 0) return 0;
  // At least 1, since rank 0 would stop at bucket 0 even when it is empty.
  const auto rank = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::ceil(percent / 100 * static_cast<double>(count_))));
  std::uint64_t seen = 0;
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    seen += counts_[static_cast<std::size_t>(bucket)];
    if (seen >= rank) return std::min(MiddleOf(bucket), static_cast<double>(max_)) / 1000;
  }
  return MaxMicros();
}

}  // namespace durchsatz
