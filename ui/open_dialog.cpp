#include "ui/open_dialog.h"

#include <QFileDialog>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>

namespace {

// Qt's own dialog rather than the desktop's: only this one can be placed, and it behaves the
// same on every desktop.
class PlacedFileDialog : public QFileDialog {
 public:
  explicit PlacedFileDialog(QWidget* owner) : QFileDialog(owner), owner_(owner) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowModality(Qt::ApplicationModal);
  }

 protected:
  // Centred across the owner's screen, with a third of the free height above it.
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    const QScreen* screen = owner_ != nullptr ? owner_->screen() : this->screen();
    const QRect area = screen->geometry();
    const QSize size = frameGeometry().size();
    move(area.left() + (area.width() - size.width()) / 2,
         area.top() + (area.height() - size.height()) / 3);
  }

 private:
  QWidget* owner_;
};

}  // namespace

bool TOpenDialog::Execute(QWidget* owner) {
  PlacedFileDialog dialog(owner);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  FileName = chosen.first();
  return true;
}
