/*
 * Builds the comparison page's widgets and passes events and data between them and ComparePage.
 * The constructor creates the controls from the CompareControls table, places them and connects
 * them, in that order, because the last two steps look the widgets up in widgets_. From then on a
 * click goes to a ComparePage method, and through the overridden view methods the page can read
 * choices, fill boxes, text and chart, ask questions and get a picture as PNG bytes.
 */
#include "ui/compare_page_view.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/chart_widget.h"
#include "ui/profile_page_view.h"
#include "ui/table_widgets.h"
#include "ui/window_accessibility.h"

namespace {

using durchsatz::toolbox::CompareControl;
using durchsatz::toolbox::CompareControlEntry;
using durchsatz::toolbox::ControlKind;
using durchsatz::toolbox::SpecOf;

// The kind in the table fixes the widget's class, and the static_casts further down rely on it
// unchecked: a control cast to QComboBox must be a Choice there. A kind without a case becomes a
// label.
QWidget* CreateControl(const CompareControlEntry& entry, QWidget* parent) {
  switch (entry.Kind) {
    case ControlKind::Choice:
      return new QComboBox(parent);
    case ControlKind::Button:
      return new QPushButton(QString::fromUtf8(entry.KeyedLabel), parent);
    case ControlKind::Chart:
      return new ChartWidget(parent);
    case ControlKind::Lines: {
      auto* lines = new QPlainTextEdit(parent);
      lines->setReadOnly(true);
      lines->setTabChangesFocus(true);
      // Unwrapped lines in a fixed-width font keep columns aligned; a long line scrolls sideways.
      lines->setLineWrapMode(QPlainTextEdit::NoWrap);
      lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
      return lines;
    }
    default:
      break;
  }
  return new QLabel(parent);
}

}  // namespace

ComparePageView::ComparePageView(durchsatz::toolbox::KeptRunSource& source, QWidget* parent)
    : QWidget(parent), page_(*this, source) {
  // page_ already has this view while widgets_ is still empty; Widget throws std::out_of_range
  // until createControls has run.
  createControls();
  placeControls();
  connectHandlers();
}

void ComparePageView::createControls() {
  BuildFromTable(durchsatz::toolbox::CompareControls(), this, CreateControl, widgets_, labels_);
  for (const CompareControl choice : {CompareControl::First, CompareControl::Second}) {
    // A run's line is long; the box shows what fits and its list the whole line.
    auto* box = static_cast<QComboBox*>(Widget(choice));
    // The default policy would size the box by its longest entry and so widen the page; this one
    // goes by the 40 characters set below.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(40);
  }
}

void ComparePageView::placeControls() {
  auto* choices = new QGridLayout;
  int row = 0;
  // Fills one grid row and moves on, so the order of the calls is the order on the page. The
  // control needs an entry in labels_, as operator[] would add a null pointer for a missing one.
  const auto field = [&](CompareControl control, QWidget* beside) {
    choices->addWidget(labels_[control], row, 0);
    choices->addWidget(Widget(control), row, 1);
    if (beside != nullptr) choices->addWidget(beside, row, 2);
    ++row;
  };
  field(CompareControl::First, Widget(CompareControl::Remove));
  field(CompareControl::Second, Widget(CompareControl::Compare));
  field(CompareControl::Drive, nullptr);
  field(CompareControl::Row, Widget(CompareControl::ShowHistory));
  choices->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Widget(CompareControl::Copy));
  buttons->addWidget(Widget(CompareControl::SavePicture));
  buttons->addStretch(1);

  // The list's lines are as long as the choices' entries, so both take the page's width.
  auto* page = new QVBoxLayout(this);
  // The stretch factors are 1, 3 and 1: of 500 pixels shared out by them the chart gets 300, the
  // runs and the results 100 each. The choices and buttons have factor 0 and keep to their own
  // height.
  page->addWidget(Widget(CompareControl::Runs), 1);
  page->addLayout(choices);
  page->addLayout(buttons);
  page->addWidget(Widget(CompareControl::Chart), 3);
  page->addWidget(Widget(CompareControl::Results), 1);
}

void ComparePageView::connectHandlers() {
  auto& page = page_;
  // activated fires for the user's choice but not for setCurrentIndex, so ShowChoices can refill
  // the box without setting off DriveChosen.
  connect(static_cast<QComboBox*>(Widget(CompareControl::Drive)), &QComboBox::activated, this,
          [&page](int index) { page.DriveChosen(index); });
  using Page = durchsatz::toolbox::ComparePage;
  const std::pair<CompareControl, void (Page::*)()> buttons[] = {
      {CompareControl::Compare, &Page::CompareClicked},
      {CompareControl::Remove, &Page::RemoveClicked},
      {CompareControl::ShowHistory, &Page::ShowHistoryClicked},
      {CompareControl::Copy, &Page::CopyClicked},
      {CompareControl::SavePicture, &Page::SavePictureClicked},
  };
  for (const auto& [control, handler] : buttons) {
    // The lambda copies the method pointer, as the array it comes from is gone once
    // connectHandlers returns; page refers to the member page_ and stays valid.
    connect(static_cast<QPushButton*>(Widget(control)), &QPushButton::clicked, this,
            [&page, handler = handler] { (page.*handler)(); });
  }
}

// Runs of the other pages are kept while this one is hidden.
void ComparePageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  page_.Shown();
}

void ComparePageView::ShowChoices(CompareControl control, const std::vector<std::string>& entries,
                                  int chosen) {
  auto* box = static_cast<QComboBox*>(Widget(control));
  box->clear();
  for (const std::string& entry : entries) box->addItem(QString::fromStdString(entry));
  // The first addItem selects entry 0 by itself, so the choice is set last; -1 leaves the box with
  // none, and Chosen then returns -1.
  box->setCurrentIndex(chosen);
}

int ComparePageView::Chosen(CompareControl control) const {
  return static_cast<QComboBox*>(Widget(control))->currentIndex();
}

void ComparePageView::SetEnabled(CompareControl control, bool enabled) {
  Widget(control)->setEnabled(enabled);
}

void ComparePageView::ShowLines(CompareControl control, const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  QWidget* shown = Widget(control);
  static_cast<QPlainTextEdit*>(shown)->setPlainText(text.join('\n'));
  // Only the results are also handed to AnnounceInName, with spaces in place of the line breaks.
  if (control == CompareControl::Results) {
    AnnounceInName(shown, QString::fromUtf8(SpecOf(control).AccessibleName), text.join(' '));
  }
}

void ComparePageView::ShowChart(const durchsatz::ChartModel& chart) {
  static_cast<ChartWidget*>(Widget(CompareControl::Chart))->SetChart(chart);
}

bool ComparePageView::AskYesNo(const std::string& question) { return AskYesNoBox(this, question); }

void ComparePageView::CopyText(const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

// The file dialog asks before it replaces a file.
std::optional<std::string> ComparePageView::ChoosePicturePath() {
  QString chosen = QFileDialog::getSaveFileName(
      this, "Bild speichern", QDir::homePath() + "/durchsatz-vergleich.png", "PNG-Bild (*.png)");
  // The dialog returns an empty name when it is cancelled.
  if (chosen.isEmpty()) return std::nullopt;
  if (!chosen.endsWith(".png", Qt::CaseInsensitive)) chosen += ".png";
  return chosen.toStdString();
}

// The chart at a size that reads well, the lines below it as the profile page draws them.
std::string ComparePageView::PicturePng(const durchsatz::ChartModel& chart,
                                        const std::vector<std::string>& lines) {
  const QImage text = LinesPicture(lines);
  ChartWidget drawn;
  drawn.SetChart(chart);
  // Text 1200 wide makes the picture 1200 wide; text 700 wide gives 960 and leaves 260 pixels
  // beside it that only the white fill covers.
  drawn.resize(std::max(960, text.width()), 480);
  QImage picture(drawn.width(), drawn.height() + text.height(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  // The widget is never shown; render runs the same paintEvent as on screen, but into the picture.
  drawn.render(&picture);
  // The temporary painter ends with this statement, so the picture is no longer being painted when
  // save reads it.
  QPainter(&picture).drawImage(0, drawn.height(), text);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes.toStdString();
}
