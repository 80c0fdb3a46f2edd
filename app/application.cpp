#include "app/application.h"

#include <QIcon>
#include <QMessageBox>

#include "app/application_title.h"
#include "app/qt_translation.h"
#include "bench/failure_report.h"
#include "bench/texts.h"
#include "ui/handler_failure.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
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
