#include "os/positioned_io.h"

#include <unistd.h>

#include <cerrno>

#include "os/os_linux.h"

namespace durchsatz::os {
namespace {

// A signal that interrupts the call before it moved anything does not end the request.
template <typename Call>
IoStatus Retrying(Call call, std::size_t& moved) {
  ssize_t count;
  do {
    count = call();
  } while (count < 0 && errno == EINTR);
  if (count < 0) return StatusOfFailedCall(errno);
  moved = static_cast<std::size_t>(count);
  return {};
}

}  // namespace

IoStatus WriteToFileAt(FileHandle handle, const void* buffer, std::size_t bytes,
                       std::int64_t offset, std::size_t& written) {
  return Retrying([&] { return pwrite(handle, buffer, bytes, offset); }, written);
}

IoStatus ReadFromFileAt(FileHandle handle, void* buffer, std::size_t bytes, std::int64_t offset,
                        std::size_t& read) {
  return Retrying([&] { return pread(handle, buffer, bytes, offset); }, read);
}

}  // namespace durchsatz::os
