#include "app/application.h"

#include <QIcon>
#include <QMessageBox>
#include <QSettings>

#include "app/application_title.h"
#include "app/qt_translation.h"
#include "bench/failure_report.h"
#include "bench/texts.h"
#include "ui/handler_failure.h"

namespace {

// Qt's widget file dialog keeps its history, last folder, sidebar and column layout in the
// user's QtProject.conf and reads the system's, and Qt has no switch to stop it. No folder
// can ever be made below /dev/null, not even by root: there every settings file of Qt is
// read from nowhere and written nowhere. The window's memory of the last confirmed path is
// its own, for the life of the process.
void KeepNoQtSettings() {
  const QString nowhere = QStringLiteral("/dev/null/durchsatz");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, nowhere);
    }
  }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  KeepNoQtSettings();
  setApplicationDisplayName(ApplicationTitle(applicationFilePath()));
  setWindowIcon(QIcon(QStringLiteral(":/mainicon.xpm")));
  // Lets the desktop match the window to its menu entry and icon.
  setDesktopFileName(QStringLiteral(DURCHSATZ_APP_ID));
  LoadQtTranslation(*this);
}

QString TApplication::Title() { return applicationDisplayName(); }

// The one place where failures are caught: around the dispatch of each event, so that a
// failed run ends in its box and the window goes on.
bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    const bool handled = QApplication::notify(receiver, event);
    if (std::exception_ptr failure = TakeHandlerFailure()) std::rethrow_exception(failure);
    return handled;
  } catch (const std::exception& failure) {
    ShowException(failure);
    return true;
  }
}

bool TApplication::event(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) durchsatz::LoadRegionalTimeSettings();
  return QApplication::event(event);
}

void TApplication::ShowException(const std::exception& failure) {
  QMessageBox box(QMessageBox::Critical, Title(),
                  QString::fromStdString(durchsatz::DescribeFailure(failure).BoxText()),
                  QMessageBox::Ok, activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
