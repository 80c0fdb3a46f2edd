#include "ui/main_window.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "ui/handler_failure.h"
#include "ui/link_label.h"
#include "ui/status_label.h"
#include "ui/window_accessibility.h"
#include "ui/window_font.h"

namespace {

// The stored form, in pixels for a screen of 96 dots per inch.
constexpr QPoint kOuterPlace(204, 106);
constexpr QSize kOuterSize(336, 188);
constexpr QRect kLabel1(8, 104, 305, 13);
constexpr QRect kLabel2(8, 120, 305, 13);
constexpr QPoint kLabel3(8, 53);
constexpr QPoint kLabel4(8, 77);
constexpr QPoint kLabel5(200, 77);
constexpr QPoint kLabel6(152, 144);
constexpr QPoint kLabel7(8, 144);
constexpr QRect kButton1(8, 16, 145, 25);
constexpr QRect kEdit1(64, 48, 249, 21);
constexpr QRect kButton2(168, 16, 145, 25);
constexpr QRect kEdit2(64, 72, 121, 21);
constexpr QColor kNavy(0, 0, 128);

// Below this the window shows scroll bars instead of cutting its controls.
constexpr QSize kContentSize(kEdit1.right() + 1, kLabel6.y() + 13);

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
  Button1 = new QPushButton(QStringLiteral("Test starten"), content_);
  Label1 = new TStatusLabel(QStringLiteral("Label1"), content_);
  Label2 = new TStatusLabel(QStringLiteral("Label2"), content_);
  Edit1 = new QLineEdit(QStringLiteral("F:\\Temp.dat"), content_);
  Button2 = new QPushButton(QStringLiteral("Temporäre Datei auswählen"), content_);
  Label3 = new QLabel(QStringLiteral("Datei"), content_);
  Label4 = new QLabel(QStringLiteral("Größe"), content_);
  Edit2 = new QLineEdit(QStringLiteral("200"), content_);
  Label5 = new QLabel(QStringLiteral("MByte"), content_);
  Label6 = new TLinkLabel(QStringLiteral(DURCHSATZ_WEB_ADDRESS), content_);
  Label7 = new QLabel(QStringLiteral("Mehr auf meiner Website :"), content_);
  QPalette blue = Label6->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label6->setPalette(blue);
}

void TForm1::placeControls() {
  Label1->setGeometry(kLabel1);
  Label2->setGeometry(kLabel2);
  for (auto [label, place] : {std::pair{Label3, kLabel3},
                              {Label4, kLabel4},
                              {Label5, kLabel5},
                              {static_cast<QLabel*>(Label6), kLabel6},
                              {Label7, kLabel7}}) {
    label->move(place);
    label->adjustSize();
  }
  Button1->setGeometry(kButton1);
  Edit1->setGeometry(kEdit1);
  Button2->setGeometry(kButton2);
  Edit2->setGeometry(kEdit2);
  setTabOrder(Button1, Edit1);
  setTabOrder(Edit1, Button2);
  setTabOrder(Button2, Edit2);
  Button1->setFocus();
  content_->setMinimumSize(kContentSize);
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
  move(kOuterPlace);
  resize(kOuterSize);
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
  resize(kOuterSize.shrunkBy(frame));
  move(kOuterPlace);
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
  durchsatz::RunTest(*this);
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
  QDesktopServices::openUrl(QUrl(QStringLiteral(DURCHSATZ_WEB_ADDRESS)));
}

std::string TForm1::PathText() { return QFile::encodeName(Edit1->text()).toStdString(); }

std::string TForm1::SizeText() { return Edit2->text().toStdString(); }

void TForm1::SetSizeText(const std::string& text) { Edit2->setText(QString::fromStdString(text)); }

void TForm1::SetStatusText(durchsatz::StatusLine line, const std::string& text) {
  if (line == durchsatz::StatusLine::Read) AnnounceStatusText(Label1);
  statusLabel(line)->setText(QString::fromStdString(text));
}

void TForm1::RepaintStatus(durchsatz::StatusLine line) { statusLabel(line)->paintNow(); }

TStatusLabel* TForm1::statusLabel(durchsatz::StatusLine line) const {
  return line == durchsatz::StatusLine::Write ? Label1 : Label2;
}
