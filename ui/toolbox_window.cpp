#include "ui/toolbox_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <utility>

#include "os/mount_changes.h"
#include "os/stop_signals.h"
#include "session/plan/test_plan.h"
#include "toolbox/kept_runs.h"
#include "ui/chart_widget.h"
#include "ui/compare_page_view.h"
#include "ui/profile_page_view.h"
#include "ui/table_widgets.h"
#include "ui/toolbox_worker.h"
#include "ui/window_accessibility.h"

namespace {

using durchsatz::toolbox::Control;
using durchsatz::toolbox::ControlEntry;
using durchsatz::toolbox::ControlKind;
using durchsatz::toolbox::SpecOf;

// Client size in device-independent pixels; at a scale factor of 2 that is 1720 × 1280
// pixels, more than many screens have.
constexpr QSize kWantedSize(860, 640);

// More than the frames window managers draw, in device-independent pixels.
constexpr QMargins kFrameAllowance(8, 40, 8, 8);

// A screen reader speaks the run's progress this often, not at every step the bar takes.
constexpr int kProgressAnnouncementSeconds = 3;

QWidget* CreateControl(const ControlEntry& entry, QWidget* parent) {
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
      spin->setRange(durchsatz::kQueueLimit.Least, durchsatz::kQueueLimit.Most);
      return spin;
    }
    case ControlKind::Check:
      return new QCheckBox(label, parent);
    case ControlKind::Note:
      return new QLabel(parent);
    case ControlKind::ProgressBar:
      return new QProgressBar(parent);
    case ControlKind::Chart:
      return new ChartWidget(parent);
    case ControlKind::Lines: {
      auto* lines = new QPlainTextEdit(parent);
      lines->setReadOnly(true);
      lines->setTabChangesFocus(true);
      return lines;
    }
  }
  return nullptr;
}

}  // namespace

ToolboxWindow::ToolboxWindow(QWidget* parent, std::string settingsFile)
    : QWidget(parent), behaviour_(*this, QDir::homePath().toStdString(), std::move(settingsFile)) {
  setWindowTitle(QString::fromUtf8(durchsatz::toolbox::kWindowTitle));
  createControls();
  placeControls();
  connectHandlers();
  behaviour_.Open();
  watchMounts();
}

// The worker is a child of this window, so its thread must have ended before the base class
// deletes it.
ToolboxWindow::~ToolboxWindow() { WaitForRun(); }

void ToolboxWindow::createControls() {
  BuildFromTable(durchsatz::toolbox::Controls(), this, CreateControl, widgets_, labels_);
  static_cast<QLabel*>(Widget(Control::MemoryNote))->setStyleSheet("color: #a05000;");
  static_cast<QPushButton*>(Widget(Control::Start))->setDefault(true);
  PaceValueAnnouncements(Widget(Control::Progress), kProgressAnnouncementSeconds);
  static_cast<QPlainTextEdit*>(Widget(Control::Results))
      ->setMaximumHeight(fontMetrics().height() * 8);
  // Their values are short; at a line edit's usual width the row would not fit a small screen.
  for (const Control control :
       {Control::Block, Control::Threads, Control::Seconds, Control::Mix, Control::Runs}) {
    Widget(control)->setMaximumWidth(fontMetrics().horizontalAdvance("0000000"));
  }
}

void ToolboxWindow::placeControls() {
  auto* fields = new QGridLayout;
  fields->addWidget(labels_[Control::Drive], 0, 0);
  fields->addWidget(Widget(Control::Drive), 0, 1, 1, 2);
  fields->addWidget(labels_[Control::File], 1, 0);
  fields->addWidget(Widget(Control::File), 1, 1);
  fields->addWidget(Widget(Control::ChooseFile), 1, 2);
  fields->addWidget(Widget(Control::MemoryNote), 2, 1, 1, 2);
  fields->setColumnStretch(1, 1);

  auto* options = new QHBoxLayout;
  for (const Control control : {Control::Size, Control::Queue}) {
    options->addWidget(labels_[control]);
    options->addWidget(Widget(control));
  }
  options->addWidget(Widget(Control::Direct));
  options->addWidget(Widget(Control::Verify));
  options->addStretch();

  // The time-based phases' settings under the run's, then the buttons: a row each, in the tab
  // order, so that the window still fits a small screen.
  auto* access = new QHBoxLayout;
  for (const Control control : {Control::Access, Control::Block, Control::Threads,
                                Control::Seconds, Control::Mix, Control::Runs}) {
    access->addWidget(labels_[control]);
    access->addWidget(Widget(control));
  }
  access->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (const Control control : {Control::Start, Control::Stop, Control::Save}) {
    buttons->addWidget(Widget(control));
  }

  auto* test = new QWidget;
  auto* window = new QVBoxLayout(test);
  window->addLayout(fields);
  window->addLayout(options);
  window->addLayout(access);
  window->addLayout(buttons);
  window->addWidget(Widget(Control::Progress));
  window->addWidget(Widget(Control::Chart), 1);
  window->addWidget(Widget(Control::Results));

  // The profile measures on the test file that "Datei" names.
  tabs_ = new QTabWidget(this);
  tabs_->addTab(test, QString::fromUtf8(durchsatz::toolbox::kTestTabKeyedLabel));
  profile_ = new ProfilePageView([this] { return Text(Control::File); });
  tabs_->addTab(profile_, QString::fromUtf8(durchsatz::toolbox::kProfileTabKeyedLabel));
  keptRuns_ =
      std::make_unique<durchsatz::toolbox::HistoryRuns>(durchsatz::history::History::OfThisUser());
  compare_ = new ComparePageView(*keptRuns_);
  tabs_->addTab(compare_, QString::fromUtf8(durchsatz::toolbox::kCompareTabKeyedLabel));
  // One test at a time: both would take the same file. Stopp is enabled exactly while a run goes.
  connect(profile_, &ProfilePageView::RunningChanged, this,
          [this](bool running) { tabs_->setTabEnabled(0, !running); });
  // The tabs come after the controls, and the focus starts on "Laufwerk" as before.
  setTabOrder(Widget(Control::Results), tabs_->tabBar());
  (new QVBoxLayout(this))->addWidget(tabs_);
  Widget(Control::Drive)->setFocus();
  fitToScreen(kFrameAllowance);
}

// Before the window manager frames the window its frame is unknown, so room is left for a
// large one; it is fitted once more when the frame is known, if the window moves then.
void ToolboxWindow::fitToScreen(const QMargins& frame) {
  const QScreen* shown = screen();
  if (shown == nullptr) return resize(kWantedSize);
  setGeometry(WithinScreen(kWantedSize, frame, shown->availableGeometry()));
}

void ToolboxWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (fittedToFrame_) return;
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  if (frame.isNull()) return;
  fittedToFrame_ = true;
  fitToScreen(frame);
}

QRect WithinScreen(const QSize& wanted, const QMargins& frame, const QRect& available) {
  QRect outer(QPoint(), wanted.grownBy(frame).boundedTo(available.size()));
  outer.moveCenter(available.center());
  return outer.marginsRemoved(frame);
}

void ToolboxWindow::connectHandlers() {
  auto& behaviour = behaviour_;
  connect(static_cast<QComboBox*>(Widget(Control::Drive)), &QComboBox::activated, this,
          [&behaviour](int index) { behaviour.DriveChosen(index); });
  connect(static_cast<QLineEdit*>(Widget(Control::File)), &QLineEdit::textEdited, this,
          [&behaviour] { behaviour.FileEdited(); });
  const std::pair<Control, void (durchsatz::toolbox::ToolboxBehaviour::*)()> buttons[] = {
      {Control::ChooseFile, &durchsatz::toolbox::ToolboxBehaviour::ChooseFileClicked},
      {Control::Start, &durchsatz::toolbox::ToolboxBehaviour::StartClicked},
      {Control::Stop, &durchsatz::toolbox::ToolboxBehaviour::StopClicked},
      {Control::Save, &durchsatz::toolbox::ToolboxBehaviour::SaveClicked},
  };
  for (const auto& [control, handler] : buttons) {
    connect(static_cast<QPushButton*>(Widget(control)), &QPushButton::clicked, this,
            [&behaviour, handler = handler] { (behaviour.*handler)(); });
  }
  // Enter presses the button that has the focus, elsewhere Start, the default button; Escape
  // stops wherever the focus is.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
      auto* focused = qobject_cast<QPushButton*>(focusWidget());
      if (focused != nullptr && focused->isEnabled()) return focused->click();
      if (profile_->isVisible()) return profile_->StartAll();
      behaviour_.StartClicked();
    });
  }
  connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, [this] {
    if (profile_->isVisible()) return profile_->Stop();
    behaviour_.StopClicked();
  });
}

// A stick plugged in or a file system mounted while the window is open appears in the list.
void ToolboxWindow::watchMounts() {
  mountTable_ = durchsatz::os::OpenMountChanges();
  if (!mountTable_.IsOpen()) return;
  mountWatch_ = std::make_unique<QSocketNotifier>(mountTable_.Get(), QSocketNotifier::Exception);
  connect(mountWatch_.get(), &QSocketNotifier::activated, this,
          [this] { behaviour_.DrivesChanged(); });
}

// Turns false as soon as the thread ends, though thread_ stays set until WaitForRun collects it.
bool ToolboxWindow::Running() const { return thread_ != nullptr && thread_->isRunning(); }

// The run removes its file before its thread ends, so waiting is all a close needs.
void ToolboxWindow::WaitForRun() {
  if (thread_ == nullptr) return;
  stop_.Request();
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
}

void ToolboxWindow::CloseOnStopSignals() {
  const int descriptor = durchsatz::os::StopSignalsDescriptor();
  if (descriptor < 0) return;
  auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
    notifier->setEnabled(false);
    close();
  });
}

// The window waits for the run's end, which may take a large file's removal: it says so first.
void ToolboxWindow::closeEvent(QCloseEvent* event) {
  behaviour_.StopClicked();
  repaint();
  WaitForRun();
  profile_->WaitForRun();
  behaviour_.Closed();
  event->accept();
}

std::string ToolboxWindow::Text(Control control) const { return WidgetText(Widget(control)); }

void ToolboxWindow::SetText(Control control, const std::string& text) {
  if (QLabel* label = SetWidgetText(Widget(control), text)) {
    // A screen reader reads the note's name, which the table fixes, not its text.
    AnnounceInName(label, QString::fromUtf8(SpecOf(control).AccessibleName),
                   QString::fromStdString(text));
  }
}

bool ToolboxWindow::Checked(Control control) const { return WidgetChecked(Widget(control)); }

void ToolboxWindow::SetChecked(Control control, bool checked) {
  SetWidgetChecked(Widget(control), checked);
}

void ToolboxWindow::SetEnabled(Control control, bool enabled) {
  Widget(control)->setEnabled(enabled);
  if (control == Control::Stop) tabs_->setTabEnabled(1, !enabled);
}

void ToolboxWindow::Focus(Control control) { Widget(control)->setFocus(); }

void ToolboxWindow::ShowDrives(const std::vector<std::string>& entries, int chosen) {
  auto* box = static_cast<QComboBox*>(Widget(Control::Drive));
  QStringList items;
  for (const std::string& entry : entries) items << QString::fromStdString(entry);
  // Made again for every change of mounts: an unchanged list is left as it is, unspoken.
  QStringList shown;
  for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
  if (items != shown) {
    box->clear();
    box->addItems(items);
  }
  box->setCurrentIndex(chosen);
}

void ToolboxWindow::ShowChoices(Control control, const std::vector<std::string>& entries,
                                int chosen) {
  auto* box = static_cast<QComboBox*>(Widget(control));
  box->clear();
  for (const std::string& entry : entries) box->addItem(QString::fromStdString(entry));
  box->setCurrentIndex(chosen);
}

int ToolboxWindow::Chosen(Control control) const {
  return static_cast<QComboBox*>(Widget(control))->currentIndex();
}

std::optional<std::string> ToolboxWindow::ChooseFile(const std::string& current) {
  // A save dialog, so that a file that does not exist yet can be named; Qt's own overwrite
  // question is switched off. Cancelling gives an empty name.
  const QString chosen =
      QFileDialog::getSaveFileName(this, "Testdatei wählen", QString::fromStdString(current),
                                   QString(), nullptr, QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

std::optional<std::string> ToolboxWindow::ChooseSaveBase() {
  // No question of the dialog's own: the window asks once about all three files it replaces.
  const QString chosen = QFileDialog::getSaveFileName(
      this, "Verlauf, Bild und Ergebnis speichern", QDir::homePath() + "/durchsatz",
      "Verlauf (*.csv *.svg *.json)", nullptr, QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return std::nullopt;
  QString base = chosen;
  for (const char* extension : {".csv", ".svg", ".json"}) {
    if (base.endsWith(extension)) base.chop(static_cast<int>(qstrlen(extension)));
  }
  return base.toStdString();
}

bool ToolboxWindow::AskYesNo(const std::string& question) { return AskYesNoBox(this, question); }

void ToolboxWindow::StartRun(const durchsatz::TestPlan& options) {
  WaitForRun();
  stop_.Reset();
  auto* worker = new ToolboxWorker(options, stop_, this);
  connect(
      worker, &ToolboxWorker::Progressed, this,
      [this](const durchsatz::toolbox::RunProgress& progress) { behaviour_.Progress(progress); },
      Qt::QueuedConnection);
  connect(
      worker, &ToolboxWorker::Finished, this,
      [this, worker](durchsatz::toolbox::RunOutcome outcome) {
        WaitForRun();
        worker->deleteLater();
        behaviour_.Finished(std::move(outcome));
      },
      Qt::QueuedConnection);
  thread_ = QThread::create([worker] { worker->Run(); });
  thread_->start();
}

void ToolboxWindow::RequestStop() { stop_.Request(); }

void ToolboxWindow::ShowProgress(int percent, const std::string& text) {
  auto* bar = static_cast<QProgressBar*>(Widget(Control::Progress));
  bar->setValue(percent);
  // Qt replaces %p with the percentage, so without a text a value of 42 shows as "42 %".
  bar->setFormat(text.empty() ? QString("%p %") : QString::fromStdString(text));
}

void ToolboxWindow::ShowChart(const durchsatz::ChartModel& chart) {
  static_cast<ChartWidget*>(Widget(Control::Chart))->SetChart(chart);
}

void ToolboxWindow::ShowResults(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  QWidget* results = Widget(Control::Results);
  static_cast<QPlainTextEdit*>(results)->setPlainText(text.join('\n'));
  AnnounceInName(results, QString::fromUtf8(SpecOf(Control::Results).AccessibleName),
                 text.join(' '));
}
