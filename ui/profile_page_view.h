#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "bench/stop_token.h"
#include "toolbox/profile_page.h"

class QImage;
class QLabel;
class QThread;

// The profile page on Qt widgets, every decision left to ProfilePage. The run goes on a
// QThread; destroying the page stops it and waits. `testFile` gives the window's test file.
class ProfilePageView : public QWidget, private durchsatz::toolbox::ProfilePageView {
  Q_OBJECT

 public:
  ProfilePageView(std::function<std::string()> testFile, QWidget* parent = nullptr);
  ~ProfilePageView() override;

  QWidget* Widget(durchsatz::toolbox::ProfileControl control) const { return widgets_.at(control); }
  bool Running() const;
  // Stops a run and waits for its end, which removes its file.
  void WaitForRun();
  // Enter and Escape of the window while the page is shown.
  void StartAll() { page_.StartAllClicked(); }
  void Stop() { page_.StopClicked(); }

 signals:
  void RunningChanged(bool running);

 private:
  void createControls();
  void placeControls();
  void connectHandlers();

  std::string Text(durchsatz::toolbox::ProfileControl control) const override;
  void SetText(durchsatz::toolbox::ProfileControl control, const std::string& text) override;
  bool Checked(durchsatz::toolbox::ProfileControl control) const override;
  void SetChecked(durchsatz::toolbox::ProfileControl control, bool checked) override;
  void SetEnabled(durchsatz::toolbox::ProfileControl control, bool enabled) override;
  void ShowRowStarts(const std::vector<std::string>& keyedLabels) override;
  void Focus(durchsatz::toolbox::ProfileControl control) override;
  void ShowChoices(durchsatz::toolbox::ProfileControl control,
                   const std::vector<std::string>& entries, int chosen) override;
  int Chosen(durchsatz::toolbox::ProfileControl control) const override;
  std::string TestFilePath() const override;
  bool AskYesNo(const std::string& question) override;
  void StartRun(const durchsatz::toolbox::ProfileRequest& request) override;
  void RequestStop() override;
  void ShowTable(const durchsatz::toolbox::ProfileTable& table) override;
  void ShowResults(const std::vector<std::string>& lines) override;
  void CopyText(const std::string& text) override;
  std::optional<std::string> ChoosePicturePath() override;
  std::string PicturePng(const std::vector<std::string>& lines) override;

  std::function<std::string()> testFile_;
  std::map<durchsatz::toolbox::ProfileControl, QWidget*> widgets_;
  std::map<durchsatz::toolbox::ProfileControl, QLabel*> labels_;
  durchsatz::toolbox::ProfilePage page_;
  durchsatz::StopToken stop_;
  QThread* thread_ = nullptr;
};

// The lines in the system's fixed-width font, dark on white, as people post a table.
QImage LinesPicture(const std::vector<std::string>& lines);
