#pragma once

#include <cstdint>

// The I/O codes a run can fail with: Windows system error numbers, which the failure texts
// know, and the few that the test file makes up itself (100 and up), on every system alike.
namespace durchsatz::io {

inline constexpr std::int32_t kFileNotFound = 2;
inline constexpr std::int32_t kPathNotFound = 3;
inline constexpr std::int32_t kTooManyOpenFiles = 4;
inline constexpr std::int32_t kAccessDenied = 5;
inline constexpr std::int32_t kInvalidHandle = 6;
inline constexpr std::int32_t kNotEnoughMemory = 8;
inline constexpr std::int32_t kWriteProtected = 19;
inline constexpr std::int32_t kDeviceNotReady = 21;
inline constexpr std::int32_t kDataError = 23;  // a CRC error on the medium
inline constexpr std::int32_t kGeneralFailure = 31;
inline constexpr std::int32_t kSharingViolation = 32;
// What create and open leave when the file system cannot bypass its cache (direct).
inline constexpr std::int32_t kNotSupported = 50;
inline constexpr std::int32_t kFileExists = 80;
inline constexpr std::int32_t kInvalidParameter = 87;
inline constexpr std::int32_t kDiskFull = 112;
inline constexpr std::int32_t kNameTooLong = 206;
inline constexpr std::int32_t kFileTooLarge = 223;
inline constexpr std::int32_t kCannotResolveName = 1921;  // e.g. a loop of symbolic links

// The test file's own codes.
inline constexpr std::int32_t kEndOfFile = 100;            // a read found fewer bytes than written
inline constexpr std::int32_t kShortWrite = 101;           // the system took fewer bytes than given
inline constexpr std::int32_t kNotNamed = 102;             // the record has no name yet
inline constexpr std::int32_t kNotOpen = 103;              // the file is not open
inline constexpr std::int32_t kInvalidNumericInput = 106;  // has a text, though no call stores it

// Refusals that keep the user's files as they are. Windows sets bit 29 in no system error
// number: it is left to programs for their own, so these never meet one of the system's.
inline constexpr std::int32_t kIsLink = 0x20000001;             // the name is a symbolic link
inline constexpr std::int32_t kHasOtherNames = 0x20000002;      // a hard link keeps the data
inline constexpr std::int32_t kChangedSinceCheck = 0x20000003;  // not what the check saw
inline constexpr std::int32_t kNotOurFile = 0x20000004;  // another file took the test file's name
inline constexpr std::int32_t kInUse = 0x20000005;       // another run holds the file locked

}  // namespace durchsatz::io
