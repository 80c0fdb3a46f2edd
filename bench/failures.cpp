/*
 * Gives the failure types their German texts and class names. An I/O code becomes text once, when
 * the EInOutError is built, and Message() and what() then hand out that stored string. ClassName()
 * is virtual, so a handler holding a base reference still gets the name of the actual type.
 */
#include "bench/failures.h"

#include <utility>

#include "os/io_codes.h"

namespace durchsatz {

Exception::Exception(std::string message) : message_(std::move(message)) {}
const std::string& Exception::Message() const { return message_; }
// Points into message_, so the text is valid only while this object lives.
const char* Exception::what() const noexcept { return message_.c_str(); }
const char* Exception::ClassName() const { return "Exception"; }

// The message comes from the code alone; the reason is kept beside it and never becomes part of
// Message().
EInOutError::EInOutError(std::int32_t code, std::string reason)
    : Exception(IoErrorText(code)), IoCode(code), Reason(std::move(reason)) {}
const char* EInOutError::ClassName() const { return "EInOutError"; }

const char* EExternal::ClassName() const { return "EExternal"; }
const char* EMathError::ClassName() const { return "EMathError"; }

EZeroDivide::EZeroDivide() : EMathError("Gleitkommadivision durch Null") {}
const char* EZeroDivide::ClassName() const { return "EZeroDivide"; }

EInvalidOp::EInvalidOp() : EMathError("Ungültige Gleitkommaoperation") {}
const char* EInvalidOp::ClassName() const { return "EInvalidOp"; }

std::string IoErrorText(std::int32_t code) {
  switch (code) {
    case io::kFileNotFound:
      return "Datei nicht gefunden";
    case io::kPathNotFound:
      return "Ungültiger Dateiname";
    case io::kTooManyOpenFiles:
      return "Zu viele geöffnete Dateien";
    case io::kAccessDenied:
      return "Dateizugriff verweigert";
    case io::kEndOfFile:
      return "Versuch hinter dem Dateiende zu lesen";
    case io::kShortWrite:
      return "Zu wenig Speicherplatz";
    case io::kInvalidNumericInput:
      return "Ungültige numerische Eingabe";
    case io::kIsLink:
      return "Die Datei ist eine Verknüpfung; Durchsatz folgt keiner Verknüpfung";
    case io::kHasOtherNames:
      return "Die Datei hat noch einen anderen Namen (harte Verknüpfung); Durchsatz überschreibt "
             "sie nicht";
    case io::kChangedSinceCheck:
      return "Die Datei hat sich seit der Prüfung verändert; Durchsatz lässt sie unberührt";
    case io::kNotOurFile:
      return "Unter dem Namen der Testdatei liegt jetzt eine andere Datei; sie bleibt unberührt";
    case io::kInUse:
      return "Ein anderer Lauf benutzt die Datei gerade; Durchsatz lässt sie unberührt";
    default:
      return "E/A-Fehler " + std::to_string(code);
  }
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // The texts above end without a period: "Datei nicht gefunden" ends in "n" (110, above 46) and
  // gains one, while a text ending in "." or "!" stays as it is. The cast makes the last byte of a
  // UTF-8 letter such as "ß" count as 159 rather than as a negative number.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace durchsatz
