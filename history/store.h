#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/record.h"

// This user's kept runs: one file of JSON lines, appended to by every program that keeps a
// run, also by several at once. A line that is not a record (torn by a crash, written by
// something else) is skipped and counted, never rewritten away. Past a number of records the
// file is renamed to verlauf.1.jsonl (then .2, …) and a new one begun; nothing is deleted but
// the record the user asks to forget.
namespace durchsatz::history {

constexpr std::int64_t kRecordsPerFile = 10000;

struct KeptRun {
  std::string Id;
  std::string Kept;
  Json Record;  // the whole record; Record["run"] is the run's object
};

struct HistoryContents {
  std::vector<KeptRun> Runs;  // oldest first
  int SkippedLines = 0;       // torn or foreign lines
  std::string Failure;        // why a file could not be read, in German; empty when all could
};

class History {
 public:
  explicit History(std::string folder, std::int64_t recordsPerFile = kRecordsPerFile);
  // The history in this user's data folder (os::HistoryFolder); its folder is empty where the
  // system names none, and then nothing can be kept.
  static History OfThisUser();

  const std::string& Folder() const { return folder_; }
  std::string FilePath() const;  // verlauf.jsonl

  // Keeps the run whose object --json prints; empty, or one German line that says why the
  // run could not be kept.
  std::string Keep(const std::string& runJson, const std::string& testPath, bool stopped) const;
  // Appends one record line (without its newline) under the writers' lock.
  std::string Append(const std::string& recordLine) const;
  HistoryContents Read() const;
  // Removes the record with this id, rewriting its file whole under the writers' lock; empty,
  // or one German line why not.
  std::string Forget(const std::string& id) const;

 private:
  std::string PathOf(const std::string& name) const;
  std::vector<std::string> FilesOldestFirst() const;
  std::string RotateIfFull() const;

  std::string folder_;
  std::int64_t recordsPerFile_;
};

}  // namespace durchsatz::history
