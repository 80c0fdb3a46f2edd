#include "ui/main_window.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/handler_failure.h"
#include "ui/link_label.h"
#include "ui/status_label.h"
#include "ui/window_accessibility.h"
#include "ui/window_font.h"

namespace {

using durchsatz::form::Control;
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
    controls_.push_back({&control, widget});
  }
  Button1 = control<QPushButton>("Button1");
  Label1 = control<TStatusLabel>("Label1");
  Label2 = control<TStatusLabel>("Label2");
  Edit1 = control<QLineEdit>("Edit1");
  Button2 = control<QPushButton>("Button2");
  Label3 = control<QLabel>("Label3");
  Label4 = control<QLabel>("Label4");
  Edit2 = control<QLineEdit>("Edit2");
  Label5 = control<QLabel>("Label5");
  Label6 = control<TLinkLabel>("Label6");
  Label7 = control<QLabel>("Label7");
  QPalette blue = Label6->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label6->setPalette(blue);
}

void TForm1::placeControls() {
  std::vector<std::pair<int, QWidget*>> tabOrder;
  for (const auto& [control, widget] : controls_) {
    PlaceControl(*control, widget);
    if (control->TabOrder >= 0) tabOrder.emplace_back(control->TabOrder, widget);
  }
  std::sort(tabOrder.begin(), tabOrder.end());
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
  }
  if (!tabOrder.empty()) tabOrder.front().second->setFocus();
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

// A status line's text is announced once its phase is over: the write line when the read
// phase begins, both when the run ends, also when it fails. The progress texts before every
// block only rename the lines; spoken one by one they would drown the results, and nobody can
// ask for them anyway while the run holds up the event loop.
void TForm1::Button1Click() {
  struct AnnounceAtEnd {
    TForm1* window;
    ~AnnounceAtEnd() {
      AnnounceStatusText(window->Label1);
      AnnounceStatusText(window->Label2);
    }
  } announceAtEnd{this};
  durchsatz::RunTest(*this, TimeStamp);
}

// A cancelled dialog leaves the path field as the user left it.
void TForm1::Button2Click() {
  if (OpenDialog1.Execute(this)) Edit1->setText(OpenDialog1.FileName);
}

// The address goes straight to the desktop's browser, never through a shell; a desktop
// without one simply shows nothing.
void TForm1::Label6Click() {
  QPalette navy = Label6->palette();
  navy.setColor(QPalette::WindowText, kNavy);
  Label6->setPalette(navy);
  QDesktopServices::openUrl(QUrl(FromUtf8(durchsatz::form::WebAddress())));
}

std::string TForm1::PathText() { return QFile::encodeName(Edit1->text()).toStdString(); }

std::string TForm1::SizeText() { return Edit2->text().toStdString(); }

void TForm1::SetSizeText(const std::string& text) { Edit2->setText(QString::fromStdString(text)); }

void TForm1::SetStatusText(durchsatz::Phase line, const std::string& text) {
  if (line == durchsatz::Phase::Read) AnnounceStatusText(Label1);
  statusLabel(line)->setText(QString::fromStdString(text));
}

void TForm1::RepaintStatus(durchsatz::Phase line) { statusLabel(line)->paintNow(); }

TStatusLabel* TForm1::statusLabel(durchsatz::Phase line) const {
  return line == durchsatz::Phase::Write ? Label1 : Label2;
}
