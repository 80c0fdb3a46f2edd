#pragma once

#include <string>

namespace durchsatz::testing {

// A real block device over a file: a loop device the kernel detaches by itself when the last
// descriptor of it closes (autoclear), so a test killed at its time limit leaves none
// attached. The object keeps one open for its life. Attaching needs root.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backingFile);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& Path() const { return path_; }  // "/dev/loop3"; empty when it failed
  const std::string& Error() const { return error_; }
  // The device's first `bytes`, read through it.
  std::string Read(std::size_t bytes) const;

 private:
  std::string path_;
  std::string error_;
  int descriptor_ = -1;
};

}  // namespace durchsatz::testing
