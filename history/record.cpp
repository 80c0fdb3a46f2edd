/*
 * Turns a finished run into one line of JSON for the history and judges lines that come back.
 * ContextOfRunNow gathers the id, time, host, file system and drive, and RecordLine sets them
 * beside the run's own object. IsRecord checks just the members a reader relies on.
 */
#include "history/record.h"

#include <cstdio>

#include "os/history_file.h"
#include "session/json_report.h"
#include "session/os/os.h"

namespace durchsatz::history {
namespace {

// An unknown text becomes null, so its key stays in the record.
Json TextOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

Json DriveJson(const os::DriveIdentity& drive) {
  return {{"device", TextOrNull(drive.Device)},
          {"disk", TextOrNull(drive.Disk)},
          {"kind", TextOrNull(drive.Kind)},
          {"model", TextOrNull(drive.Model)},
          {"vendor", TextOrNull(drive.Vendor)},
          {"firmware", TextOrNull(drive.Firmware)},
          {"serial", TextOrNull(drive.Serial)},
          {"size_bytes", drive.SizeBytes > 0 ? Json(drive.SizeBytes) : Json()},
          {"loop_backing_file", TextOrNull(drive.LoopBackingFile)},
          {"mapper_name", TextOrNull(drive.MapperName)}};
}

// Sixteen random bytes give 32 digits; an empty id reports failure, and History::Keep then refuses
// the run.
std::string FreshId() {
  unsigned char bytes[16];
  if (!os::RandomBytes(bytes, sizeof bytes)) return "";
  std::string id;
  for (const unsigned char byte : bytes) {
    char digits[3];
    // Padding to two digits keeps the length fixed: 10 becomes "0a".
    std::snprintf(digits, sizeof digits, "%02x", byte);
    id += digits;
  }
  return id;
}

}  // namespace

std::string RecordLine(const std::string& runJson, const RecordContext& context) {
  const Json record = {{"id", context.Id},
                       {"kept", context.Kept},
                       {"host", TextOrNull(context.Host)},
                       {"file_system", TextOrNull(context.FileSystem)},
                       {"drive", DriveJson(context.Drive)},
                       {"stopped", context.Stopped},
                       {"run", Json::parse(runJson, nullptr, false)}};
  // Names and serials that are not UTF-8 become U+FFFD, as in the run's object.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

RecordContext ContextOfRunNow(const std::string& testPath, bool stopped) {
  return {.Id = FreshId(),
          .Kept = Iso8601(os::ReadLocalDateTime()),
          .Host = os::HostName(),
          .FileSystem = session_os::FileSystemType(testPath),
          .Drive = os::IdentifyDrive(testPath),
          .Stopped = stopped};
}

// Each contains() must come before its lookup, because operator[] on a const object needs the key
// to exist. A line that failed to parse is a discarded value and already fails is_object().
bool IsRecord(const Json& line) {
  return line.is_object() && line.contains("id") && line["id"].is_string() &&
         !line["id"].get<std::string>().empty() && line.contains("kept") &&
         line["kept"].is_string() && line.contains("run") && line["run"].is_object();
}

}  // namespace durchsatz::history
