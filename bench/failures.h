#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace durchsatz {

// Root of every failure the program shows; carries the German message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  const std::string& Message() const;
  const char* what() const noexcept override;
  // The class name as the last-resort report prints it.
  virtual const char* ClassName() const;

 private:
  std::string message_;
};

class EInOutError : public Exception {
 public:
  explicit EInOutError(std::int32_t code, std::string reason = "");
  const char* ClassName() const override;
  std::int32_t IoCode;
  // The system's own words for the failure, in the user's language, as it gave them when the
  // failure happened; empty where the system gave none (a refusal of the program's own).
  std::string Reason;
};

class EExternal : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override;
};

class EMathError : public EExternal {
 public:
  using EExternal::EExternal;
  const char* ClassName() const override;
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide();
  const char* ClassName() const override;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp();
  const char* ClassName() const override;
};

// "Datei nicht gefunden" for 2, ..., "E/A-Fehler 6" for a code without a text of its own.
std::string IoErrorText(std::int32_t code);

// The message as the error box shows it: a "." appended unless it is empty or its last
// character sorts at or below ".".
std::string ErrorBoxText(std::string_view message);

}  // namespace durchsatz
