/*
 * Builds the profile page's widgets from a table of controls, lays them out and passes user
 * actions on to `page_`, which answers through the view methods here. The widgets must exist
 * before layout and connection, and `page_.Open()` comes last, when its calls find everything in
 * place. A run works on its own thread and shares `stop_` with the window. Its progress and
 * outcome are posted as queued events, so `page_` handles them on the window's thread.
 */
#include "ui/profile_page_view.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/table_widgets.h"
#include "ui/window_accessibility.h"

namespace {

using durchsatz::toolbox::ControlKind;
using durchsatz::toolbox::ProfileControl;
using durchsatz::toolbox::ProfileControlEntry;
using durchsatz::toolbox::SpecOf;

// Makes the widget for one table entry. Buttons and check boxes carry their label themselves; the
// other kinds get no text here. The casts elsewhere in this code rely on the class chosen here for
// each kind, so the two must change together.
QWidget* CreateControl(const ProfileControlEntry& entry, QWidget* parent) {
  const QString label = QString::fromUtf8(entry.KeyedLabel);
  switch (entry.Kind) {
    case ControlKind::Choice:
      return new QComboBox(parent);
    case ControlKind::Edit:
      return new QLineEdit(parent);
    case ControlKind::Button:
      return new QPushButton(label, parent);
    case ControlKind::Number: {
      auto* spin = new QSpinBox(parent);
      // A spin box pulls any value outside these bounds back to the nearer one, so neither typing
      // nor code can set a number beyond the limits.
      spin->setRange(durchsatz::kProfileRunsLimit.Least, durchsatz::kProfileRunsLimit.Most);
      return spin;
    }
    case ControlKind::Check:
      return new QCheckBox(label, parent);
    case ControlKind::Note:
      return new QLabel(parent);
    case ControlKind::Lines:
      // Two widget classes share this kind: ShowTable casts the table to QTableWidget, ShowResults
      // casts its control to QPlainTextEdit.
      if (entry.Id == ProfileControl::Table) {
        auto* table = new QTableWidget(parent);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        return table;
      } else {
        auto* lines = new QPlainTextEdit(parent);
        lines->setReadOnly(true);
        // Otherwise the text field would keep the Tab key for itself, and the keyboard could not
        // move on from it.
        lines->setTabChangesFocus(true);
        // Unwrapped lines in a fixed-width font keep columns made of spaces aligned.
        lines->setLineWrapMode(QPlainTextEdit::NoWrap);
        lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        return lines;
      }
    case ControlKind::ProgressBar:
    case ControlKind::Chart:
      break;
  }
  return new QLabel(parent);
}

}  // namespace

// `page_` receives this view while `widgets_` is still empty, and Widget() throws for a control
// that is not in the map. Calls to the view can therefore start only after createControls.
ProfilePageView::ProfilePageView(std::function<std::string()> testFile, QWidget* parent)
    : QWidget(parent), testFile_(std::move(testFile)), page_(*this) {
  createControls();
  placeControls();
  connectHandlers();
  page_.Open();
}

// The wait has to come before the members go, because the run's thread still uses `stop_` and
// posts to this object.
ProfilePageView::~ProfilePageView() { WaitForRun(); }

void ProfilePageView::createControls() {
  BuildFromTable(durchsatz::toolbox::ProfileControls(), this, CreateControl, widgets_, labels_);
  static_cast<QLabel*>(Widget(ProfileControl::CacheNote))->setStyleSheet("color: #a05000;");
  static_cast<QLabel*>(Widget(ProfileControl::CacheNote))->setWordWrap(true);
  static_cast<QPushButton*>(Widget(ProfileControl::StartAll))->setDefault(true);
}

void ProfilePageView::placeControls() {
  // Two rows of fields, each with its label above it, then the check boxes: narrow enough for
  // the window's least width.
  auto* fields = new QGridLayout;
  // A field takes two grid rows, the label in `row` and the widget in `row + 1`, so the next group
  // of fields starts two rows further down.
  const auto place = [&](ProfileControl control, int row, int column, int span = 1) {
    fields->addWidget(labels_[control], row, column, 1, span);
    fields->addWidget(Widget(control), row + 1, column, 1, span);
  };
  int column = 0;
  for (const ProfileControl control :
       {ProfileControl::Preset, ProfileControl::TestSize, ProfileControl::Passes,
        ProfileControl::Seconds, ProfileControl::Pause}) {
    place(control, 0, column++);
  }
  // The second group fills the same five columns as the first: own rows span columns 0 to 2, the
  // other two fields take 3 and 4.
  place(ProfileControl::OwnRows, 2, 0, 3);
  place(ProfileControl::Transfers, 2, 3);
  place(ProfileControl::MixShare, 2, 4);
  fields->setHorizontalSpacing(fontMetrics().averageCharWidth() * 2);
  // After five fields `column` is 5, the first column without a field. It takes all spare width,
  // so the fields stay together at the left.
  fields->setColumnStretch(column, 1);
  auto* checks = new QHBoxLayout;
  for (const ProfileControl control :
       {ProfileControl::Best, ProfileControl::Direct, ProfileControl::Mixed}) {
    checks->addWidget(Widget(control));
  }
  checks->addStretch(1);
  // Rows 0 to 3 belong to the two groups of fields, so the check boxes go in row 4, across all six
  // columns including the stretching one.
  fields->addLayout(checks, 4, 0, 1, column + 1);

  auto* buttons = new QHBoxLayout;
  for (const ProfileControl control : {ProfileControl::StartAll, ProfileControl::Stop,
                                       ProfileControl::Copy, ProfileControl::SavePicture}) {
    buttons->addWidget(Widget(control));
  }
  buttons->addWidget(Widget(ProfileControl::Progress), 1);

  // Each row's start stands in a column beside the table, in the rows' order.
  auto* rowStarts = new QVBoxLayout;
  // Every start button gets its place once; ShowRowStarts later hides those without a table row.
  for (std::size_t row = 0; row < durchsatz::toolbox::kRowStarts; ++row) {
    rowStarts->addWidget(Widget(durchsatz::toolbox::RowStart(row)));
  }
  rowStarts->addStretch(1);
  auto* table = new QHBoxLayout;
  table->addLayout(rowStarts);
  table->addWidget(Widget(ProfileControl::Table), 1);

  auto* page = new QVBoxLayout(this);
  page->addLayout(fields);
  page->addWidget(Widget(ProfileControl::CacheNote));
  page->addLayout(buttons);
  page->addLayout(table, 1);
  page->addWidget(Widget(ProfileControl::Results), 1);
}

void ProfilePageView::connectHandlers() {
  // The handlers capture this reference, which stands for the member `page_` and not for a local
  // object, so it stays valid after this method returns.
  auto& page = page_;
  // `activated` fires only for a choice by the user, so filling the box in ShowChoices does not
  // come back as a chosen preset.
  connect(static_cast<QComboBox*>(Widget(ProfileControl::Preset)), &QComboBox::activated, this,
          [&page](int index) { page.PresetChosen(index); });
  // Unlike `activated`, `toggled` also fires when code changes the state, so the page must expect
  // this call as a result of its own changes.
  connect(static_cast<QCheckBox*>(Widget(ProfileControl::Direct)), &QCheckBox::toggled, this,
          [&page] { page.DirectToggled(); });
  connect(static_cast<QCheckBox*>(Widget(ProfileControl::Mixed)), &QCheckBox::toggled, this,
          [&page] { page.RowsEdited(); });
  // `editingFinished` comes on Enter or when the field loses focus, so half-typed text does not
  // reach RowsEdited at each key.
  for (const ProfileControl field : {ProfileControl::OwnRows, ProfileControl::MixShare}) {
    connect(static_cast<QLineEdit*>(Widget(field)), &QLineEdit::editingFinished, this,
            [&page] { page.RowsEdited(); });
  }
  const std::pair<ProfileControl, void (durchsatz::toolbox::ProfilePage::*)()> buttons[] = {
      {ProfileControl::StartAll, &durchsatz::toolbox::ProfilePage::StartAllClicked},
      {ProfileControl::Stop, &durchsatz::toolbox::ProfilePage::StopClicked},
      {ProfileControl::Copy, &durchsatz::toolbox::ProfilePage::CopyClicked},
      {ProfileControl::SavePicture, &durchsatz::toolbox::ProfilePage::SavePictureClicked},
  };
  for (const auto& [control, handler] : buttons) {
    connect(static_cast<QPushButton*>(Widget(control)), &QPushButton::clicked, this,
            [&page, handler = handler] { (page.*handler)(); });
  }
  for (std::size_t row = 0; row < durchsatz::toolbox::kRowStarts; ++row) {
    // `row` is captured by value, so each button keeps its own index after the loop has moved on.
    connect(static_cast<QPushButton*>(Widget(durchsatz::toolbox::RowStart(row))),
            &QPushButton::clicked, this, [&page, row] { page.RowStartClicked(row); });
  }
}

// A finished thread may still be held in `thread_` until WaitForRun deletes it, so the pointer
// alone does not tell whether a run goes.
bool ProfilePageView::Running() const { return thread_ != nullptr && thread_->isRunning(); }

// The run removes its file before its thread ends, so waiting is all an end needs.
void ProfilePageView::WaitForRun() {
  if (thread_ == nullptr) return;
  stop_.Request();
  // This blocks the window's thread. It cannot deadlock on the run's events, since they are queued
  // and the run does not wait for them to be handled; a blocking connection would hang here.
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
}

std::string ProfilePageView::Text(ProfileControl control) const {
  return WidgetText(Widget(control));
}

void ProfilePageView::SetText(ProfileControl control, const std::string& text) {
  SetWidgetText(Widget(control), text);
}

bool ProfilePageView::Checked(ProfileControl control) const {
  return WidgetChecked(Widget(control));
}

void ProfilePageView::SetChecked(ProfileControl control, bool checked) {
  SetWidgetChecked(Widget(control), checked);
}

// Stopp is enabled exactly while a run goes, which the window follows.
void ProfilePageView::SetEnabled(ProfileControl control, bool enabled) {
  Widget(control)->setEnabled(enabled);
  // The signal goes out at each call for this control, even if its state stays the same, so
  // receivers must bear repeats.
  if (control == ProfileControl::Stop) emit RunningChanged(enabled);
}

// Button and table row share an index: with three labels, buttons 0 to 2 are shown and the rest
// hidden. Labels beyond `kRowStarts` are not used.
void ProfilePageView::ShowRowStarts(const std::vector<std::string>& keyedLabels) {
  for (std::size_t row = 0; row < durchsatz::toolbox::kRowStarts; ++row) {
    auto* start = static_cast<QPushButton*>(Widget(durchsatz::toolbox::RowStart(row)));
    const bool shown = row < keyedLabels.size();
    if (shown) {
      const QString label = QString::fromStdString(keyedLabels[row]);
      start->setText(label);
      // The ampersand only marks the shortcut letter, so it is taken out of the name that
      // assistive technology reads: "&Start" becomes "Start".
      start->setAccessibleName(QString(label).remove('&'));
    }
    start->setVisible(shown);
  }
}

void ProfilePageView::Focus(ProfileControl control) {
  // Qt would remember a focus request for a hidden widget and grant it once shown; while the page
  // is hidden the request is dropped instead.
  if (isVisible()) Widget(control)->setFocus();
}

void ProfilePageView::ShowChoices(ProfileControl control, const std::vector<std::string>& entries,
                                  int chosen) {
  auto* box = static_cast<QComboBox*>(Widget(control));
  box->clear();
  for (const std::string& entry : entries) box->addItem(QString::fromStdString(entry));
  box->setCurrentIndex(chosen);
}

int ProfilePageView::Chosen(ProfileControl control) const {
  return static_cast<QComboBox*>(Widget(control))->currentIndex();
}

std::string ProfilePageView::TestFilePath() const { return testFile_(); }

bool ProfilePageView::AskYesNo(const std::string& question) { return AskYesNoBox(this, question); }

// The run's thread hands each event to the page on the window's thread; events still queued
// when the page is gone are dropped with it.
void ProfilePageView::StartRun(const durchsatz::toolbox::ProfileRequest& request) {
  // The earlier thread must have ended before the reset, or its stop request could be wiped out
  // before it was noticed.
  WaitForRun();
  stop_.Reset();
  durchsatz::toolbox::ProfileCallbacks callbacks;
  callbacks.PhaseStarted = [this](int slot) {
    QMetaObject::invokeMethod(
        this, [this, slot] { page_.PhaseStarted(slot); }, Qt::QueuedConnection);
  };
  callbacks.Paused = [this] {
    QMetaObject::invokeMethod(
        this, [this] { page_.Paused(); }, Qt::QueuedConnection);
  };
  // The result is copied into the event, because the reference may no longer be valid when the
  // window's thread gets to it.
  callbacks.Measured = [this](int slot, const durchsatz::TimedPhaseResult& result) {
    QMetaObject::invokeMethod(
        this, [this, slot, result] { page_.Measured(slot, result); }, Qt::QueuedConnection);
  };
  thread_ = QThread::create([this, request, callbacks] {
    durchsatz::toolbox::ProfileOutcome outcome =
        durchsatz::toolbox::RunProfilePage(request, callbacks, stop_);
    // Posted last from the same thread to the same object, this event is handled after the run's
    // progress events.
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome)]() mutable {
          // The thread may still be returning from its function when this event arrives. Waiting
          // here deletes it and clears `thread_`, so Running() is already false when the page
          // handles the outcome.
          WaitForRun();
          page_.Finished(std::move(outcome));
        },
        Qt::QueuedConnection);
  });
  thread_->start();
}

// Only asks the run to stop and returns at once; the end still arrives through the queued outcome.
void ProfilePageView::RequestStop() { stop_.Request(); }

void ProfilePageView::ShowTable(const durchsatz::toolbox::ProfileTable& shown) {
  auto* table = static_cast<QTableWidget*>(Widget(ProfileControl::Table));
  QStringList header;
  for (const std::string& head : shown.Header) header << QString::fromStdString(head);
  // The column count comes first, since header labels are set only for columns that exist.
  table->setColumnCount(static_cast<int>(header.size()));
  table->setHorizontalHeaderLabels(header);
  table->setRowCount(static_cast<int>(shown.Rows.size()));
  for (std::size_t row = 0; row < shown.Rows.size(); ++row) {
    for (std::size_t cell = 0; cell < shown.Rows[row].size(); ++cell) {
      const durchsatz::toolbox::ProfileCell& value = shown.Rows[row][cell];
      auto* item = new QTableWidgetItem(QString::fromStdString(value.Text));
      // The first column is aligned left, the others right, so that their digits line up.
      item->setTextAlignment(cell == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignRight | Qt::AlignVCenter);
      if (value.Running) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(palette().highlight().color().lighter(170));
      }
      // The table takes ownership of the item and deletes the one it replaces, so repeated calls
      // do not pile up items.
      table->setItem(static_cast<int>(row), static_cast<int>(cell), item);
    }
  }
  table->resizeColumnsToContents();
}

void ProfilePageView::ShowResults(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  QWidget* results = Widget(ProfileControl::Results);
  static_cast<QPlainTextEdit*>(results)->setPlainText(text.join('\n'));
  AnnounceInName(results, QString::fromUtf8(SpecOf(ProfileControl::Results).AccessibleName),
                 text.join(' '));
}

void ProfilePageView::CopyText(const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

// The file dialog asks before it replaces a file.
std::optional<std::string> ProfilePageView::ChoosePicturePath() {
  QString chosen = QFileDialog::getSaveFileName(
      this, "Bild speichern", QDir::homePath() + "/durchsatz-profil.png", "PNG-Bild (*.png)");
  // An empty name means that the user cancelled the dialog.
  if (chosen.isEmpty()) return std::nullopt;
  if (!chosen.endsWith(".png", Qt::CaseInsensitive)) chosen += ".png";
  return chosen.toStdString();
}

std::string ProfilePageView::PicturePng(const std::vector<std::string>& lines) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A buffer has no file name from which Qt could tell the format, so it is named here. The
  // returned string holds raw bytes, zeros included, and must not be treated as text.
  LinesPicture(lines).save(&buffer, "PNG");
  return bytes.toStdString();
}

QImage LinesPicture(const std::vector<std::string>& lines) {
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFontMetrics metrics(font);
  constexpr int kMargin = 16;
  int width = 0;
  for (const std::string& line : lines) {
    width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(line)));
  }
  const int lineHeight = metrics.lineSpacing();
  // The margin counts on both sides: three lines, the widest 400 pixels, at a line height of 20
  // give 432 by 92. Without lines a white square of 32 by 32 remains.
  QImage picture(width + 2 * kMargin, static_cast<int>(lines.size()) * lineHeight + 2 * kMargin,
                 QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setFont(font);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  // drawText takes the baseline, not the top of the text. With an ascent of 15 the first line is
  // drawn at 31, the next at 51.
  int y = kMargin + metrics.ascent();
  for (const std::string& line : lines) {
    painter.drawText(kMargin, y, QString::fromStdString(line));
    y += lineHeight;
  }
  return picture;
}
