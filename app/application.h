#pragma once

#include <QApplication>
#include <exception>

// The application object: fixes the title and icon at start, shows every failure that
// leaves an event handler in an error box, and reads the regional time settings again when
// the system's locale changes.
class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The caption of the task list entry and of every error box.
  static QString Title();

 protected:
  bool event(QEvent* event) override;

 private:
  void ShowException(const std::exception& failure);
};
