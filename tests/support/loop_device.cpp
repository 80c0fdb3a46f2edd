/*
 * Attaches a file to a free loop device in the constructor and holds that device open until the
 * destructor. Success sets descriptor_ and path_ together; failure leaves descriptor_ at -1 and
 * puts the reason in error_ instead of throwing. Read depends on the descriptor, so it needs a
 * successful attach.
 */
#include "tests/support/loop_device.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/tmpfs.h"

namespace durchsatz::testing {
namespace {

std::string Failed(const char* what) {
  return std::string(what) + ": " + std::strerror(errno) + " " + WhyNotRoot();
}

}  // namespace

LoopDevice::LoopDevice(const std::string& backingFile) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    error_ = Failed("/dev/loop-control");
    return;
  }
  const int backing = open(backingFile.c_str(), O_RDWR | O_CLOEXEC);
  // Another test may take the free device between asking and attaching: ask again.
  for (int attempt = 0; attempt < 10 && backing >= 0 && descriptor_ < 0; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    const std::string path = "/dev/loop" + std::to_string(number);
    const int device = open(path.c_str(), O_RDWR | O_CLOEXEC);
    loop_config config{};
    config.fd = static_cast<unsigned>(backing);
    // Passed in the same call that attaches, so the device is never attached without autoclear.
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (device >= 0 && ioctl(device, LOOP_CONFIGURE, &config) == 0) {
      descriptor_ = device;
      path_ = path;
    } else if (device >= 0) {
      close(device);
    }
  }
  if (descriptor_ < 0) error_ = Failed(backing < 0 ? backingFile.c_str() : "LOOP_CONFIGURE");
  // Once attached, the kernel holds its own reference to the file.
  if (backing >= 0) close(backing);
  close(control);
}

LoopDevice::~LoopDevice() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::string LoopDevice::Read(std::size_t bytes) const {
  std::string data(bytes, '\0');
  const ssize_t got = pread(descriptor_, data.data(), bytes, 0);
  // A failed read gives an empty string, a short one only what arrived.
  data.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return data;
}

}  // namespace durchsatz::testing
