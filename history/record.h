#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "os/drive_identity.h"

// One kept run: the run's object as --json prints it, and what places it among the others:
// the drive and file system it measured, the machine, when it was kept, and an id of its own.
namespace durchsatz::history {

using Json = nlohmann::ordered_json;

// What the record says besides the run itself.
struct RecordContext {
  std::string Id;    // 32 hexadecimal digits
  std::string Kept;  // "2027-01-02T18:40:12+01:00"
  std::string Host;
  std::string FileSystem;
  os::DriveIdentity Drive;
  bool Stopped = false;  // the user stopped the run
};

// The record as one line of JSON, without the newline. `runJson` is the run's object.
std::string RecordLine(const std::string& runJson, const RecordContext& context);

// The context of a run on `testPath` kept now on this machine, with a fresh id; the id is
// empty where the system gave no random numbers.
RecordContext ContextOfRunNow(const std::string& testPath, bool stopped);

// A record as read back: a line that is one object with a text "id", a text "kept" and an
// object "run"; anything else is a torn or foreign line.
bool IsRecord(const Json& line);

}  // namespace durchsatz::history
