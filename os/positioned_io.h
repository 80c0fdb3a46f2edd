#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os.h"

// Transfers at a place of the caller's choosing: each call names its offset, so requests in
// any order, and from several threads on one file, need no shared position.
namespace durchsatz::os {

// Writes `bytes` from `buffer` at `offset` of the open file; `written` may come short of
// `bytes`, as a write at the end of the medium's room does.
IoStatus WriteToFileAt(FileHandle handle, const void* buffer, std::size_t bytes,
                       std::int64_t offset, std::size_t& written);
// Reads up to `bytes` at `offset`; at or past the file's end fewer, down to none, and that is
// no failure.
IoStatus ReadFromFileAt(FileHandle handle, void* buffer, std::size_t bytes, std::int64_t offset,
                        std::size_t& read);

}  // namespace durchsatz::os
