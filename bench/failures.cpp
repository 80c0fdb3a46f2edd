#include "bench/failures.h"

#include <utility>

namespace durchsatz {

Exception::Exception(std::string message) : message_(std::move(message)) {}
const std::string& Exception::Message() const { return message_; }
const char* Exception::what() const noexcept { return message_.c_str(); }
const char* Exception::ClassName() const { return "Exception"; }

EInOutError::EInOutError(std::int32_t code) : Exception(IoErrorText(code)), IoCode(code) {}
const char* EInOutError::ClassName() const { return "EInOutError"; }

const char* EExternal::ClassName() const { return "EExternal"; }
const char* EMathError::ClassName() const { return "EMathError"; }

EZeroDivide::EZeroDivide() : EMathError("Gleitkommadivision durch Null") {}
const char* EZeroDivide::ClassName() const { return "EZeroDivide"; }

EInvalidOp::EInvalidOp() : EMathError("Ungültige Gleitkommaoperation") {}
const char* EInvalidOp::ClassName() const { return "EInvalidOp"; }

std::string IoErrorText(std::int32_t code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ungültiger Dateiname";
    case 4:
      return "Zu viele geöffnete Dateien";
    case 5:
      return "Dateizugriff verweigert";
    case 100:
      return "Versuch hinter dem Dateiende zu lesen";
    case 101:
      return "Zu wenig Speicherplatz";
    case 106:
      return "Ungültige numerische Eingabe";
    default:
      return "E/A-Fehler " + std::to_string(code);
  }
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace durchsatz
