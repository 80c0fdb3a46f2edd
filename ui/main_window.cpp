#include "ui/main_window.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <vector>

#include "ui/handler_failure.h"
#include "ui/link_label.h"
#include "ui/status_label.h"
#include "ui/window_accessibility.h"
#include "ui/window_font.h"

namespace {

using durchsatz::form::Control;
using durchsatz::form::ControlId;
using durchsatz::form::ControlKind;

constexpr QColor kNavy(0, 0, 128);

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString TextOf(const Control& control) { return FromUtf8(control.Text); }

QPoint OuterPlace() { return {durchsatz::form::kWindow.Left, durchsatz::form::kWindow.Top}; }

QSize OuterSize() { return {durchsatz::form::kWindow.Width, durchsatz::form::kWindow.Height}; }

QWidget* CreateControl(const Control& control, QWidget* parent) {
  switch (control.Kind) {
    case ControlKind::Button:
      return new QPushButton(TextOf(control), parent);
    case ControlKind::Edit:
      return new QLineEdit(TextOf(control), parent);
    case ControlKind::Label:
      return new QLabel(TextOf(control), parent);
    case ControlKind::StatusLine:
      return new TStatusLabel(TextOf(control), parent);
    case ControlKind::Link:
      return new TLinkLabel(TextOf(control), parent);
  }
  return nullptr;
}

// Labels sized to their text keep their corner; every other control has its stored size.
void PlaceControl(const Control& control, QWidget* widget) {
  if (control.Kind == ControlKind::Label || control.Kind == ControlKind::Link) {
    widget->move(control.Left, control.Top);
    widget->adjustSize();
  } else {
    widget->setGeometry(control.Left, control.Top, control.Width, control.Height);
  }
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QScrollArea(parent) {
  InstallWindowAccessibility();
  createControls();
  placeControls();
  connectHandlers();
  placeWindow();
}

void TForm1::createControls() {
  content_ = new QWidget;
  content_->setFont(WindowFont());
  for (const Control& control : durchsatz::form::Controls()) {
    QWidget* widget = CreateControl(control, content_);
    widget->setObjectName(FromUtf8(control.Name));
    controls_[static_cast<std::size_t>(control.Id)] = widget;
  }
  // A screen reader names a field by the label that is its buddy.
  for (const Control& control : durchsatz::form::Controls()) {
    if (control.Caption)
      this->control<QLabel>(*control.Caption)->setBuddy(this->control(control.Id));
  }
  Button1 = control<QPushButton>(ControlId::Button1);
  Label1 = control<TStatusLabel>(ControlId::Label1);
  Label2 = control<TStatusLabel>(ControlId::Label2);
  Edit1 = control<QLineEdit>(ControlId::Edit1);
  Button2 = control<QPushButton>(ControlId::Button2);
  Label3 = control<QLabel>(ControlId::Label3);
  Label4 = control<QLabel>(ControlId::Label4);
  Edit2 = control<QLineEdit>(ControlId::Edit2);
  Label5 = control<QLabel>(ControlId::Label5);
  Label6 = control<TLinkLabel>(ControlId::Label6);
  Label7 = control<QLabel>(ControlId::Label7);
  QPalette blue = Label6->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label6->setPalette(blue);
}

QWidget* TForm1::control(ControlId id) const { return controls_[static_cast<std::size_t>(id)]; }

void TForm1::placeControls() {
  for (const Control& control : durchsatz::form::Controls()) {
    PlaceControl(control, this->control(control.Id));
  }
  const std::vector<ControlId> tabOrder = durchsatz::form::TabOrder();
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    setTabOrder(control(tabOrder[i - 1]), control(tabOrder[i]));
  }
  if (!tabOrder.empty()) control(tabOrder.front())->setFocus();
  content_->setMinimumSize(durchsatz::form::ContentWidth(), durchsatz::form::ContentHeight());
  setWidget(content_);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setBackgroundRole(QPalette::Window);
  // Qt turns the whole program right to left under a Hebrew or Arabic translation of its own
  // texts; this window's texts are German and its layout is fixed.
  setLayoutDirection(Qt::LeftToRight);
}

void TForm1::connectHandlers() {
  connect(Button1, &QPushButton::clicked, this, Handler([this] { Button1Click(); }));
  connect(Button2, &QPushButton::clicked, this, Handler([this] { Button2Click(); }));
  connect(Label6, &TLinkLabel::clicked, this, Handler([this] { Label6Click(); }));
}

// The caption is the application title, which is what the desktop's task list shows.
void TForm1::placeWindow() {
  setWindowTitle(QGuiApplication::applicationDisplayName());
  move(OuterPlace());
  resize(OuterSize());
}

// The frame's size is known only once the window manager has framed the window; until then
// the client area stands in for the outer size.
void TForm1::moveEvent(QMoveEvent* event) {
  QScrollArea::moveEvent(event);
  if (!outerSizeFitted_) fitOuterSize();
}

void TForm1::fitOuterSize() {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  if (frame.isNull()) return;
  outerSizeFitted_ = true;
  resize(OuterSize().shrunkBy(frame));
  move(OuterPlace());
}

std::string TForm1::Text(ControlId control) const {
  switch (durchsatz::form::ControlOf(control).Kind) {
    case ControlKind::Button:
      return this->control<QPushButton>(control)->text().toStdString();
    case ControlKind::Edit:
      return this->control<QLineEdit>(control)->text().toStdString();
    case ControlKind::StatusLine:
      return this->control<TStatusLabel>(control)->text().toStdString();
    case ControlKind::Label:
    case ControlKind::Link:
      break;
  }
  return this->control<QLabel>(control)->text().toStdString();
}

void TForm1::SetText(ControlId control, const std::string& text) {
  const QString qtText = QString::fromStdString(text);
  switch (durchsatz::form::ControlOf(control).Kind) {
    case ControlKind::Button:
      return this->control<QPushButton>(control)->setText(qtText);
    case ControlKind::Edit:
      return this->control<QLineEdit>(control)->setText(qtText);
    case ControlKind::StatusLine:
      return this->control<TStatusLabel>(control)->setText(qtText);
    case ControlKind::Label:
    case ControlKind::Link:
      break;
  }
  this->control<QLabel>(control)->setText(qtText);
}

std::string TForm1::FileName(ControlId field) const {
  return QFile::encodeName(control<QLineEdit>(field)->text()).toStdString();
}

void TForm1::PaintNow(ControlId line) { control<TStatusLabel>(line)->paintNow(); }

// Spoken one by one, the progress texts before every block would drown the results, and
// nobody can ask for them anyway while the run holds up the event loop.
void TForm1::Settled(ControlId line) { AnnounceStatusText(control<TStatusLabel>(line)); }

std::optional<std::string> TForm1::ChooseFile() {
  if (!OpenDialog1.Execute(this)) return std::nullopt;
  return OpenDialog1.FileName.toStdString();
}

void TForm1::ShowVisited(ControlId link) {
  QWidget* label = control(link);
  QPalette navy = label->palette();
  navy.setColor(QPalette::WindowText, kNavy);
  label->setPalette(navy);
}

// The address goes straight to the desktop's browser, never through a shell; a desktop
// without one simply shows nothing.
void TForm1::OpenWebAddress(std::string_view address) {
  QDesktopServices::openUrl(QUrl(FromUtf8(address)));
}

bool TForm1::AskYesNo(const std::string& question) {
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                  QString::fromStdString(question), QMessageBox::NoButton, this);
  QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}
