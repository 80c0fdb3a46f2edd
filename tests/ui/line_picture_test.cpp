/*
 * Checks that a TLinePicture drawn text over text ends up with the same pixels as a fresh one that
 * draws the last text alone, and that the rectangle returned by Draw covers the pixels that
 * changed. A step runs Apply, then Draw, then Picture, and its picture becomes the "before" of the
 * next step. Too small a rectangle would leave old pixels on screen, too large a one would waste
 * work, so both sides are tested.
 */
#include "ui/line_picture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

#include "ui/window_font.h"

namespace {

// The window's own font and colours, and the ways a line may look otherwise.
enum class Look { Window, LargeItalic, Dark, Narrow, Doubled };

struct Step {
  std::string text;
  Look look = Look::Window;
  bool fewColumns = false;  // only a digit or two changed: the rectangle must stay narrow
};

// The steps of a case share one TLinePicture, so their order matters: a text is drawn over what
// the previous step left.
struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Starts from the window's values and alters them for one look, so going back to Look::Window
// undoes whatever the look before had set.
void Apply(TLinePicture& picture, Look look) {
  QFont font = WindowFont();
  QPalette palette;
  QSize size(305, 16);
  qreal ratio = 1;
  if (look == Look::LargeItalic) {
    // Slanted glyphs reach over their neighbours: the test of the ink's margins.
    font = QFont(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(21);
    font.setItalic(true);
    size = QSize(305, 20);
  }
  if (look == Look::Dark) {
    palette.setColor(QPalette::Window, QColor(30, 40, 50));
    palette.setColor(QPalette::WindowText, QColor(250, 200, 0));
  }
  if (look == Look::Narrow) size = QSize(120, 16);
  if (look == Look::Doubled) ratio = 2;
  picture.SetLook(font, palette, size, ratio);
}

// A new picture holds no earlier text that could be reused, which makes it the reference for
// drawing in parts.
QImage WholeRender(const QString& text, Look look) {
  TLinePicture fresh;
  Apply(fresh, look);
  fresh.Draw(text);
  return fresh.Picture();
}

// Each pixel that differs between two pictures of one size lies in `changed`.
void ExpectChangesWithin(const QImage& before, const QImage& after, QRect changed) {
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) == after.pixel(x, y)) continue;
      ASSERT_TRUE(changed.contains(x, y)) << "pixel " << x << "," << y << " outside the rectangle";
    }
  }
}

TEST(LinePicture, EachTextDrawnInPartsEqualsItsWholeRender) {
  const auto countUp = [](const char* prefix, int from, int to, const char* suffix) {
    std::vector<Step> steps;
    for (int number = from; number <= to; ++number) {
      const QString text = prefix + QString::number(number) + suffix;
      // Narrow is expected when the digit count stays the same. From 7 to 12 that holds for 8, 9,
      // 11 and 12; 7 has no predecessor here, and 10 pushes the rest of the text aside.
      steps.push_back(
          {text.toStdString(), Look::Window,
           number != from && QString::number(number).size() == QString::number(number - 1).size()});
    }
    return steps;
  };
  const Case cases[] = {
      {"growing digits", countUp("Schreibe ", 7, 12, " MByte von 200 MByte")},
      {"more digits", countUp("Lese ", 97, 102, "MByte")},
      {"shorter after longer",
       {{"Schreibe 199 MByte von 200 MByte"},
        {"Dauer Schreiben: 00:00:08 Rate :25.000MByte/s"},
        {"x"},
        {"Ein Text, der viel breiter ist als die 305 Pixel der Statuszeile selbst"},
        {"Lese 0MByte"}}},
      {"tabs",
       {{"a\tb"}, {"ab\tb"}, {"a\t\tb"}, {"Rate\t:1.5"}, {"Rate\t:2.5", Look::Window, true}}},
      {"empty texts", {{""}, {"Lese 1MByte"}, {""}, {""}, {"Label2"}}},
      {"the same text twice", {{"Lese 5MByte"}, {"Lese 5MByte"}, {"Lese 6MByte"}}},
      {"overhanging glyphs",
       {{"fff 11 fff", Look::LargeItalic},
        {"fff 17 fff", Look::LargeItalic, true},
        {"fff 1 fff", Look::LargeItalic},
        {"ff/ 1 /ff", Look::LargeItalic}}},
      {"font and colours change between",
       {{"Schreibe 9 MByte"},
        {"Schreibe 10 MByte", Look::LargeItalic},
        {"Schreibe 11 MByte", Look::LargeItalic, true},
        {"Schreibe 11 MByte", Look::Dark},
        {"Schreibe 12 MByte", Look::Dark, true},
        {"Schreibe 13 MByte", Look::Window, false}}},
      {"size and pixel ratio change between",
       {{"Schreibe 98 MByte von 200 MByte"},
        {"Schreibe 99 MByte von 200 MByte", Look::Narrow},
        {"Schreibe 100 MByte von 200 MByte", Look::Narrow},
        {"Schreibe 101 MByte von 200 MByte", Look::Doubled},
        {"Schreibe 102 MByte von 200 MByte", Look::Doubled, true}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TLinePicture picture;
    QImage before;
    for (const Step& step : test.steps) {
      SCOPED_TRACE(step.text);
      Apply(picture, step.look);
      const QRect changed = picture.Draw(QString::fromStdString(step.text));
      const QImage& after = picture.Picture();
      ASSERT_EQ(after, WholeRender(QString::fromStdString(step.text), step.look));
      // Sizes differ at the first step, where `before` is still a null image, and after a change
      // of size or ratio. There are no pixel pairs to compare then, so the rectangle must be the
      // whole picture.
      if (before.size() != after.size()) {
        EXPECT_EQ(changed, after.rect());
      } else {
        ExpectChangesWithin(before, after, changed);
      }
      if (step.fewColumns) {
        // In a picture 305 pixels wide the limit is 305 / 4 = 76, so 75 columns still pass.
        EXPECT_LT(changed.width(), after.width() / 4);
      }
      // `after` refers to the picture's own image, which the next Draw changes; the copy keeps
      // this step's pixels.
      before = after.copy();
    }
  }
}

// A picture whose look changed is sent whole although its pixels may match.
TEST(LinePicture, AfterANewLookTheWholePictureCounts) {
  TLinePicture picture;
  const QString text = QStringLiteral("Lese 3MByte");
  const auto whole = [&] {
    // Draws before asking for the picture's size, since a new look may have changed it.
    const QRect changed = picture.Draw(text);
    return changed == picture.Picture().rect();
  };
  Apply(picture, Look::Window);
  EXPECT_TRUE(whole());
  EXPECT_TRUE(picture.Draw(text).isEmpty());
  Apply(picture, Look::Dark);
  EXPECT_TRUE(whole());
  // Apply builds new but equal font and palette objects, so this passes when looks are compared by
  // value.
  Apply(picture, Look::Dark);
  EXPECT_TRUE(picture.Draw(text).isEmpty());
}

}  // namespace
