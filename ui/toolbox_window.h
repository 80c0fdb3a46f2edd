#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <map>
#include <memory>

#include "os/owned_file.h"
#include "toolbox/compare_page.h"
#include "toolbox/toolbox_behaviour.h"

class ChartWidget;
class ComparePageView;
class ProfilePageView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSocketNotifier;
class QTabWidget;
class QThread;

// The extended window: the controls of the toolbox table on Qt widgets, every decision left
// to ToolboxBehaviour. The run goes on a QThread; closing the window stops it and waits, and
// keeps the fields in settingsFile for the next start.
class ToolboxWindow : public QWidget, private durchsatz::toolbox::ToolboxView {
  Q_OBJECT

 public:
  explicit ToolboxWindow(QWidget* parent = nullptr,
                         std::string settingsFile = durchsatz::toolbox::SettingsFile());
  ~ToolboxWindow() override;

  QWidget* Widget(durchsatz::toolbox::Control control) const { return widgets_.at(control); }
  QTabWidget* Tabs() const { return tabs_; }
  ProfilePageView* Profile() const { return profile_; }
  ComparePageView* Comparison() const { return compare_; }
  // Whether a run's thread is still going.
  bool Running() const;
  // SIGINT, SIGTERM and SIGHUP close the window as a user would, so that a run stops and its
  // file goes; os::StopSignalExitCode() then tells the process's exit code.
  void CloseOnStopSignals();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void createControls();
  void placeControls();
  void connectHandlers();
  void watchMounts();
  void fitToScreen(const QMargins& frame);
  void WaitForRun();

  std::string Text(durchsatz::toolbox::Control control) const override;
  void SetText(durchsatz::toolbox::Control control, const std::string& text) override;
  bool Checked(durchsatz::toolbox::Control control) const override;
  void SetChecked(durchsatz::toolbox::Control control, bool checked) override;
  void SetEnabled(durchsatz::toolbox::Control control, bool enabled) override;
  void Focus(durchsatz::toolbox::Control control) override;
  void ShowDrives(const std::vector<std::string>& entries, int chosen) override;
  void ShowChoices(durchsatz::toolbox::Control control, const std::vector<std::string>& entries,
                   int chosen) override;
  int Chosen(durchsatz::toolbox::Control control) const override;
  std::optional<std::string> ChooseFile(const std::string& current) override;
  std::optional<std::string> ChooseSaveBase() override;
  bool AskYesNo(const std::string& question) override;
  void StartRun(const durchsatz::TestPlan& options) override;
  void RequestStop() override;
  void ShowProgress(int percent, const std::string& text) override;
  void ShowChart(const durchsatz::ChartModel& chart) override;
  void ShowResults(const std::vector<std::string>& lines) override;

  std::map<durchsatz::toolbox::Control, QWidget*> widgets_;
  std::map<durchsatz::toolbox::Control, QLabel*> labels_;
  QTabWidget* tabs_ = nullptr;
  ProfilePageView* profile_ = nullptr;
  std::unique_ptr<durchsatz::toolbox::KeptRunSource> keptRuns_;  // outlives its page
  ComparePageView* compare_ = nullptr;
  durchsatz::toolbox::ToolboxBehaviour behaviour_;
  durchsatz::StopToken stop_;
  QThread* thread_ = nullptr;
  durchsatz::os::OwnedFile mountTable_;
  std::unique_ptr<QSocketNotifier> mountWatch_;
  bool fittedToFrame_ = false;  // goes before the descriptor it watches
};

// Where a window of the wanted client size goes, given its frame and the screen's available
// area: as wanted where the framed window fits, else as large as the area allows; centred in
// the area either way. The client geometry.
QRect WithinScreen(const QSize& wanted, const QMargins& frame, const QRect& available);
