// On a Wayland compositor with no X server beside it, the window runs on Qt's own Wayland
// platform: a test started with the start button ends with both result lines, drawn by the
// lines' own surfaces.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "tests/support/temp_folder.h"
#include "tests/ui/label_paint.h"
#include "ui/main_window.h"
#include "ui/status_label.h"

namespace {

TEST(WindowOnWayland, TheStartButtonRunsATestIntoBothResultLines) {
  durchsatz::testing::TempFolder folder;
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Edit1->setText(QString::fromStdString(folder / "messung.dat"));
  form.Edit2->setText(QStringLiteral("64"));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const QRegularExpression result(
      QStringLiteral("^Dauer (Schreiben|Lesen): .+ Rate :[0-9]+\\.[0-9]{3}MByte/s$"));
  EXPECT_TRUE(result.match(form.Label1->text()).hasMatch()) << form.Label1->text().toStdString();
  EXPECT_TRUE(form.Label1->text().startsWith(QStringLiteral("Dauer Schreiben: ")));
  EXPECT_TRUE(result.match(form.Label2->text()).hasMatch()) << form.Label2->text().toStdString();
  EXPECT_TRUE(form.Label2->text().startsWith(QStringLiteral("Dauer Lesen: ")));
  // The result texts reach the lines' surfaces at Qt's next paint.
  for (TStatusLabel* line : {form.Label1, form.Label2}) {
    const QImage expected = durchsatz::testing::LabelPaint(line, line->text());
    if (!QTest::qWaitFor([&] { return line->SentToWayland() == expected; })) {
      durchsatz::testing::ExpectEveryRowEqual(line->SentToWayland(), expected,
                                              QStringLiteral("wayland_lauf"));
    }
  }
}

}  // namespace
