#pragma once

#include <string>
#include <string_view>

namespace durchsatz {

// A file that appears at its path whole or not at all. The constructor creates it under a
// temporary name in the same folder, so that a path that cannot be written is known before
// anything is measured; Commit renames it over the path once everything is written. What is
// neither a file nor a folder, such as a pipe or /dev/stdout, is opened and written into.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The system's reason why the file cannot be created or written; empty while all is well.
  const std::string& Error() const { return error_; }
  // Writes all of `text`, closes the file and puts it at its path; false with Error().
  bool Commit(std::string_view text);

 private:
  std::string path_;
  std::string temporary_;
  std::string error_;
#ifdef _WIN32
  void* handle_ = nullptr;  // a Windows HANDLE; null once closed
#else
  int descriptor_ = -1;
  bool inPlace_ = false;  // written straight into what is at the path, without a temporary
#endif
};

}  // namespace durchsatz
