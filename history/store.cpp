/*
 * Stores runs as JSON lines in one folder, and reads, rotates and prunes them there. Keep builds a
 * record and hands it to Append, which takes the exclusive lock, moves a full file aside and then
 * appends; Forget takes the same lock to rewrite a single file. Read and Forget walk the files in
 * the order FilesOldestFirst gives. Keep, Append and Forget return an empty string on success and
 * a German sentence on failure.
 */
#include "history/store.h"

#include <algorithm>
#include <utility>

#include "os/history_file.h"
#include "os/os.h"
#include "os/settings_folder.h"

namespace durchsatz::history {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr const char* kFileName = "verlauf.jsonl";
constexpr const char* kLockName = "verlauf.lock";

std::string Because(const std::string& path, const os::IoStatus& status) {
  std::string reason = os::ReasonText(status.SystemError);
  return path + (reason.empty() ? "" : " (" + reason + ")");
}

std::string NotKept(const std::string& why) {
  return "Der Lauf ließ sich nicht im Verlauf festhalten: " + why + ".";
}

std::string RotatedName(int number) { return "verlauf." + std::to_string(number) + ".jsonl"; }

// System codes 2 and 3 are file not found and path not found, which tells a history not yet begun
// from an unreadable one.
bool Missing(const os::IoStatus& status) { return status.Code == 2 || status.Code == 3; }

}  // namespace

History::History(std::string folder, std::int64_t recordsPerFile)
    : folder_(std::move(folder)), recordsPerFile_(recordsPerFile) {}

History History::OfThisUser() { return History(os::HistoryFolder()); }

std::string History::PathOf(const std::string& name) const { return folder_ + kSeparator + name; }

std::string History::FilePath() const { return PathOf(kFileName); }

// Numbers are tried from 1 until one has no file, so a gap would hide the files after it. The
// current file is listed last even if it does not exist; callers must allow for that.
std::vector<std::string> History::FilesOldestFirst() const {
  std::vector<std::string> files;
  for (int number = 1;; ++number) {
    const std::string path = PathOf(RotatedName(number));
    if (!os::RegularFileSize(path)) break;
    files.push_back(path);
  }
  files.push_back(FilePath());
  return files;
}

// Under the writers' lock: a full file gets the next free number, and the record goes into a
// new one.
std::string History::RotateIfFull() const {
  std::string contents;
  if (const os::IoStatus read = os::ReadWholeFile(FilePath(), contents); read.Code != 0) {
    return Missing(read) ? "" : NotKept(Because(FilePath(), read));
  }
  // Newlines are counted, so lines that are no records fill the file too. With a limit of 10000, a
  // file with 9999 takes one more line, and the next append rotates it.
  if (std::count(contents.begin(), contents.end(), '\n') < recordsPerFile_) return "";
  for (int number = 1;; ++number) {
    const os::IoStatus renamed = os::RenameToNewName(FilePath(), PathOf(RotatedName(number)));
    if (renamed.Code == 0) return "";
    // 80 and 183 both mean the name is taken, so the next number is tried; any other code ends the
    // search.
    if (renamed.Code != 80 && renamed.Code != 183) return NotKept(Because(FilePath(), renamed));
  }
}

std::string History::Append(const std::string& recordLine) const {
  if (folder_.empty()) return NotKept("Das System nennt keinen Ordner für Anwendungsdaten");
  if (!os::MakeSettingsFolder(folder_)) return NotKept(folder_ + " lässt sich nicht anlegen");
  os::OwnedFile lock;
  if (const os::IoStatus locked = os::LockHistory(PathOf(kLockName), true, lock);
      locked.Code != 0) {
    return NotKept(Because(PathOf(kLockName), locked));
  }
  // Count, rename and append share one hold of the lock, so no other writer that takes it can come
  // between them. A failed rotation ends here with nothing appended.
  if (std::string failure = RotateIfFull(); !failure.empty()) return failure;
  if (const os::IoStatus appended = os::AppendLine(FilePath(), recordLine + "\n");
      appended.Code != 0) {
    return NotKept(Because(FilePath(), appended));
  }
  return "";
}

std::string History::Keep(const std::string& runJson, const std::string& testPath,
                          bool stopped) const {
  const RecordContext context = ContextOfRunNow(testPath, stopped);
  // IsRecord rejects an empty id, so such a record would be skipped when read.
  if (context.Id.empty()) return NotKept("Das System gab keine Zufallszahlen für die Kennung");
  return Append(RecordLine(runJson, context));
}

HistoryContents History::Read() const {
  HistoryContents history;
  if (folder_.empty()) return history;
  os::OwnedFile lock;
  // A reader that cannot lock still reads: a line being written is skipped like a torn one.
  (void)os::LockHistory(PathOf(kLockName), false, lock);
  for (const std::string& file : FilesOldestFirst()) {
    std::string contents;
    if (const os::IoStatus read = os::ReadWholeFile(file, contents); read.Code != 0) {
      // The current file is missing before the first run and just after a rotation, so that is not
      // reported. Of several other failures the last one stays, and the remaining files are still
      // read.
      if (!Missing(read))
        history.Failure = "Der Verlauf ist nicht lesbar: " + Because(file, read) + ".";
      continue;
    }
    for (std::size_t start = 0; start < contents.size();) {
      std::size_t end = contents.find('\n', start);
      if (end == std::string::npos) end = contents.size();
      const std::string_view line(contents.data() + start, end - start);
      start = end + 1;
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      Json record = Json::parse(line, nullptr, false);
      if (!IsRecord(record)) {
        ++history.SkippedLines;
        continue;
      }
      std::string id = record["id"].get<std::string>();
      std::string kept = record["kept"].get<std::string>();
      history.Runs.push_back({std::move(id), std::move(kept), std::move(record)});
    }
  }
  return history;
}

std::string History::Forget(const std::string& id) const {
  const auto notForgotten = [](const std::string& why) {
    return "Der Lauf ließ sich nicht aus dem Verlauf entfernen: " + why + ".";
  };
  os::OwnedFile lock;
  if (const os::IoStatus locked = os::LockHistory(PathOf(kLockName), true, lock);
      locked.Code != 0) {
    return notForgotten(Because(PathOf(kLockName), locked));
  }
  for (const std::string& file : FilesOldestFirst()) {
    std::string contents;
    if (os::ReadWholeFile(file, contents).Code != 0) continue;
    std::string kept;
    bool found = false;
    for (std::size_t start = 0; start < contents.size();) {
      std::size_t end = contents.find('\n', start);
      // Here the newline belongs to the line, unlike in Read, so the kept pieces join up exactly:
      // "a\nb\nc" without its middle line becomes "a\nc".
      end = end == std::string::npos ? contents.size() : end + 1;
      const std::string_view line(contents.data() + start, end - start);
      start = end;
      const Json record = Json::parse(line, nullptr, false);
      // Every other line stays byte for byte, the torn and foreign ones too.
      if (!found && IsRecord(record) && record["id"] == id) {
        found = true;
        continue;
      }
      kept += line;
    }
    // Only the file that holds the record is rewritten, and the search ends there. If that was its
    // last line, the file is replaced by an empty one, not deleted.
    if (!found) continue;
    if (const os::IoStatus replaced = os::ReplaceWholeFile(file, kept); replaced.Code != 0) {
      return notForgotten(Because(file, replaced));
    }
    return "";
  }
  return notForgotten("Kein Lauf hat die Kennung " + id);
}

}  // namespace durchsatz::history
