#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace durchsatz {

// A caught failure as every front end shows it: the window's box, the command line's message
// and its JSON, and the last-resort report of a failure before the message loop ran.
struct FailureReport {
  std::string ClassName;               // "EInOutError", or the C++ name of a foreign failure
  std::string Message;                 // the failure's own text
  std::optional<std::int32_t> IoCode;  // set for an EInOutError
  std::string Reason;                  // the system's own words; empty when it gave none

  // The message as the error box shows it.
  std::string BoxText() const;
  // "Exception EInOutError in Modul durchsatz bei 0001A2B4.\nDatei nicht gefunden.": module
  // is the program file's name, place the offset into it where the report was made.
  std::string LastResortText(std::string_view module, std::uint32_t place) const;
};

FailureReport DescribeFailure(const std::exception& failure);

}  // namespace durchsatz
