#pragma once

#include <array>
#include <cstdint>

namespace durchsatz {

// Request latencies in nanoseconds, kept as counts in log-linear buckets: exact below 128 ns,
// above that 64 buckets per doubling, so a percentile read from a bucket's middle is off by
// less than 0.8 %. The memory is fixed (about 30 KiB) however many requests a phase makes.
class LatencyHistogram {
 public:
  void Record(std::uint64_t nanoseconds);
  // Adds another worker's counts, so that a phase over several threads reads as one.
  void Merge(const LatencyHistogram& other);

  std::uint64_t Count() const { return count_; }
  double MeanMicros() const;
  double MaxMicros() const { return static_cast<double>(max_) / 1000; }
  // The latency that `percent` of the requests did not exceed (0 < percent ≤ 100), from the
  // middle of its bucket and never beyond the largest one recorded; 0 without requests.
  double PercentileMicros(double percent) const;

 private:
  static constexpr int kLinearBuckets = 128;
  static constexpr int kBucketsPerDoubling = 64;
  static constexpr int kBuckets = kLinearBuckets + (64 - 7) * kBucketsPerDoubling;

  static int BucketOf(std::uint64_t nanoseconds);
  static double MiddleOf(int bucket);  // in nanoseconds

  std::array<std::uint64_t, kBuckets> counts_{};
  std::uint64_t count_ = 0;
  long double sum_ = 0;  // nanoseconds; long double so that billions of requests add exactly
  std::uint64_t max_ = 0;
};

}  // namespace durchsatz
