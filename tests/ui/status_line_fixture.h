#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTest>

#include "bench/run.h"
#include "ui/main_window.h"

namespace durchsatz::testing {

// Texts of every kind a status line shows: progress, both results, one letter, none, and one
// far wider than the line's 305 pixels.
inline constexpr const char* kStatusLineTexts[] = {
    "Schreibe 0 MByte von 200 MByte",
    "Schreibe 199 MByte von 200 MByte",
    "Dauer Schreiben: 00:00:08 Rate :25.000MByte/s",
    "Dauer Lesen: 00:00:01 Rate :1234.567MByte/s",
    "x",
    "",
    "Ein Text, der viel breiter ist als die 305 Pixel der Statuszeile selbst"};

// The window, shown on the display server of the test program, with its status lines driven
// as a run drives them.
class StatusLineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  // One step of a run: a line's new text, then both lines painted at once.
  void Show(Phase line, const QString& text) {
    form_.Behaviour.SetStatusText(line, text.toStdString());
    form_.Behaviour.RepaintStatus(Phase::Write);
    form_.Behaviour.RepaintStatus(Phase::Read);
  }

  TForm1 form_;
};

}  // namespace durchsatz::testing
