#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace durchsatz {

// Memory for `count` requests of `bytes` each, one after another, zeroed. Aligned to a page,
// as transfers past the cache need buffers aligned to the device's sector and a page covers
// every sector size. Where the system cannot give that much memory, the constructor raises
// EInOutError 8.
class AlignedBlocks {
 public:
  AlignedBlocks(int count, std::size_t bytes);

  // The memory of request `index`, its own while that request is in flight.
  std::span<std::byte> operator[](int index) const;

  // Fixed noise over all of the memory, so that a write does not hand the device zeros it
  // could compress; the same noise on every run.
  void FillWithNoise();
  void FillWith(std::byte value);

 private:
  struct Release {
    void operator()(std::byte* memory) const;
  };
  std::size_t bytes_;  // of one request
  std::size_t total_;  // of all of them
  std::unique_ptr<std::byte[], Release> memory_;
};

}  // namespace durchsatz
