#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bench/clock.h"
#include "bench/run.h"
#include "form/stored_form.h"

namespace durchsatz::form {

// What a toolkit does for the main window: the Qt window and the Win32 window each implement
// it on their own controls. Texts are UTF-8.
class WindowView {
 public:
  virtual ~WindowView() = default;

  virtual std::string Text(ControlId control) const = 0;
  virtual void SetText(ControlId control, const std::string& text) = 0;
  // The field's text as the system names files with it.
  virtual std::string FileName(ControlId field) const = 0;
  // Draws the status line's current text before it returns, without serving other events.
  virtual void PaintNow(ControlId line) = 0;
  // The line holds a phase's last word: assistive technology may read it out, and an ordinary
  // paint shows it once the window is served again.
  virtual void Settled(ControlId line) = 0;
  // The file-open dialog; the chosen full path, or std::nullopt when it was cancelled.
  virtual std::optional<std::string> ChooseFile() = 0;
  virtual void ShowVisited(ControlId link) = 0;
  // Hands the address to the system's browser and returns at once, reporting nothing.
  virtual void OpenWebAddress(std::string_view address) = 0;
  // A question box captioned with the application title, with the warning icon and the
  // buttons "Ja" and "Nein"; "Nein" is the default and Escape answers it. True for "Ja".
  virtual bool AskYesNo(const std::string& question) = 0;
};

// What the main window does, whatever draws it: the display of every test run and the three
// click handlers.
class WindowBehaviour final : public Display {
 public:
  explicit WindowBehaviour(WindowView& view) : view_(view) {}

  // The clock of every run. Only a test replaces it: no real clock can be held still for a
  // phase that must measure no time.
  std::function<double()> TimeStamp = LocalTimeStamp;

  void Button1Click();
  void Button2Click();
  void Label6Click();

  std::string PathText() override;
  std::string SizeText() override;
  void SetSizeText(const std::string& text) override;
  void SetStatusText(Phase line, const std::string& text) override;
  void RepaintStatus(Phase line) override;

 private:
  // Looks at the path once, asks where a file holds data, and leaves in `run` what the
  // run may then take over.
  bool mayOverwrite(RunOptions& run);

  WindowView& view_;
  bool reading_ = false;  // the read phase has set its line in this run
};

}  // namespace durchsatz::form
