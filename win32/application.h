#pragma once

#include <windows.h>

#include <exception>
#include <string>

class TForm1;

// The application object: fixes the title and icon at start, runs the message loop, shows
// every failure that leaves a message handler in an error box, and reads the regional time
// settings again when the system's settings change.
class TApplication {
 public:
  explicit TApplication(HINSTANCE instance);

  HINSTANCE Instance() const { return instance_; }
  const std::string& Title() const { return title_; }
  HICON Icon() const { return icon_; }

  // Shows the main window as the start show state asks and serves it until it is closed;
  // returns the exit code, 0.
  int Run(TForm1& form, int showState);

  // The error box: the failure's text with a "." appended, the title as caption, modal to
  // the whole program.
  void ShowException(const std::exception& failure, HWND owner) const;

  void SettingsChanged() const;

 private:
  HINSTANCE instance_;
  std::string title_;
  HICON icon_;
};
