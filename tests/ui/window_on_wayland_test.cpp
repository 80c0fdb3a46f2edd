// On a Wayland compositor with no X server beside it, the window runs on Qt's own Wayland
// platform: a test started with the start button ends with both result lines, drawn by the
// lines' own surfaces.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <utility>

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
  // Straight after the run, before Qt paints again (a late resize from the compositor may then
  // take the surfaces away): the lines' surfaces show what the run painted last, the write
  // result and the last block read.
  const std::pair<TStatusLabel*, QString> painted[] = {
      {form.Label1, form.Label1->text()}, {form.Label2, QStringLiteral("Lese 63MByte")}};
  for (const auto& [line, text] : painted) {
    durchsatz::testing::ExpectEveryRowEqual(line->SentToWayland(),
                                            durchsatz::testing::LabelPaint(line, text),
                                            QStringLiteral("wayland_lauf"));
  }
  const QRegularExpression result(
      QStringLiteral("^Dauer (Schreiben|Lesen): .+ Rate :[0-9]+\\.[0-9]{3}MByte/s$"));
  EXPECT_TRUE(result.match(form.Label1->text()).hasMatch()) << form.Label1->text().toStdString();
  EXPECT_TRUE(form.Label1->text().startsWith(QStringLiteral("Dauer Schreiben: ")));
  EXPECT_TRUE(result.match(form.Label2->text()).hasMatch()) << form.Label2->text().toStdString();
  EXPECT_TRUE(form.Label2->text().startsWith(QStringLiteral("Dauer Lesen: ")));
}

}  // namespace
