/*
 * Checks that one description serves both the program's own exceptions and those of the standard
 * library. DescribeFailure turns each exception into a report with class name, message, I/O code
 * and reason, and the report then produces the text for the error box and the one for the last
 * resort.
 */
#include "bench/failure_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "bench/failures.h"

namespace durchsatz {
namespace {

TEST(FailureReport, DescribesOwnAndForeignFailuresAlike) {
  struct Case {
    // Held through the common base, so DescribeFailure has to find the real class at run time.
    std::shared_ptr<std::exception> failure;
    FailureReport report;
    const char* boxText;
    const char* lastResort;
  };
  // Only I/O failures carry a code, and their reason stays empty when none was given. An empty
  // message stays without a period in both texts.
  const Case cases[] = {
      {std::make_shared<EInOutError>(3, "No such file or directory"),
       {"EInOutError", "Ungültiger Dateiname", 3, "No such file or directory"},
       "Ungültiger Dateiname.",
       "Exception EInOutError in Modul durchsatz bei 0001A2B4.\nUngültiger Dateiname."},
      {std::make_shared<EInOutError>(5),
       {"EInOutError", "Dateizugriff verweigert", 5, ""},
       "Dateizugriff verweigert.",
       "Exception EInOutError in Modul durchsatz bei 0001A2B4.\nDateizugriff verweigert."},
      {std::make_shared<EZeroDivide>(),
       {"EZeroDivide", "Gleitkommadivision durch Null", std::nullopt, ""},
       "Gleitkommadivision durch Null.",
       "Exception EZeroDivide in Modul durchsatz bei 0001A2B4.\nGleitkommadivision durch Null."},
      // The box leaves a message ending below "." as it is; the last resort adds its period.
      {std::make_shared<Exception>("Halt!"),
       {"Exception", "Halt!", std::nullopt, ""},
       "Halt!",
       "Exception Exception in Modul durchsatz bei 0001A2B4.\nHalt!."},
      {std::make_shared<std::runtime_error>("kaputt"),
       {"std::runtime_error", "kaputt", std::nullopt, ""},
       "kaputt.",
       "Exception std::runtime_error in Modul durchsatz bei 0001A2B4.\nkaputt."},
      {std::make_shared<Exception>(""),
       {"Exception", "", std::nullopt, ""},
       "",
       "Exception Exception in Modul durchsatz bei 0001A2B4.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report.ClassName + ": " + c.report.Message);
    const FailureReport report = DescribeFailure(*c.failure);
    EXPECT_EQ(report.ClassName, c.report.ClassName);
    EXPECT_EQ(report.Message, c.report.Message);
    EXPECT_EQ(report.IoCode, c.report.IoCode);
    EXPECT_EQ(report.Reason, c.report.Reason);
    EXPECT_EQ(report.BoxText(), c.boxText);
    // The address is padded to eight upper-case hex digits: 0x1A2B4 becomes 0001A2B4.
    EXPECT_EQ(report.LastResortText("durchsatz", 0x1A2B4), c.lastResort);
  }
}

}  // namespace
}  // namespace durchsatz
