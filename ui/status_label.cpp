#include "ui/status_label.h"

#include <QEvent>
#include <QPainter>

#include "ui/wayland_line.h"
#include "ui/x11_blit.h"

TStatusLabel::TStatusLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  // Every pixel is painted by paintEvent, so Qt need not clear or compose the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TStatusLabel::~TStatusLabel() = default;

void TStatusLabel::setText(const QString& text) {
  text_ = text;
  update();
}

// Qt's paint replaces what the window showed of the line. The line's own Wayland surface lies
// over this paint and must not keep an older text; Qt commits the window after this paint.
void TStatusLabel::paintEvent(QPaintEvent*) {
  onScreen_ = false;
  const QRect changed = drawPicture(devicePixelRatioF());
  QPainter(this).drawImage(QPoint(0, 0), picture_.Picture());
  if (wayland_ != nullptr && showOnWayland(changed, false)) wayland_->WindowCommitted();
}

QRect TStatusLabel::drawPicture(qreal pixelRatio) {
  picture_.SetLook(font(), palette(), size(), pixelRatio);
  return picture_.Draw(text_);
}

// A line cut by the window's edge waits for a later paint to find its way to the screen.
void TStatusLabel::findOutput() {
  if (outputTried_ || !isVisible() || !fullyVisible()) return;
  outputTried_ = true;
  blit_ = TX11Blit::For(window());
  if (blit_ != nullptr) return;
  wayland_ = TWaylandLine::For(this);
  if (wayland_ == nullptr) return;
  // Scrolling moves the line in the window; its surface must not stay behind.
  for (QWidget* widget = parentWidget(); !widget->isWindow(); widget = widget->parentWidget()) {
    widget->installEventFilter(this);
  }
}

void TStatusLabel::paintNow() {
  findOutput();
  if (wayland_ != nullptr) {
    if (!showOnWayland(drawPicture(devicePixelRatioF()), true)) repaint();
    return;
  }
  putOnX11();
}

void TStatusLabel::putOnX11() {
  // The picture's pixels must be the window's.
  const qreal pixelRatio = devicePixelRatioF();
  if (blit_ == nullptr || pixelRatio != 1 || !fullyVisible()) return repaint();
  const QPoint at = mapTo(window(), QPoint(0, 0));
  if (!blit_->ReadEvents()) return fallBack();
  QRect part = drawPicture(pixelRatio);
  // Mostly only the block number's digits change, and only they go to the window; after
  // Qt's paint, an exposure or a move, the whole line.
  if (!onScreen_ || blit_->Exposures() != exposures_ || at != shownAt_) {
    part = picture_.Picture().rect();
  }
  const QImage& line = picture_.Picture();
  const std::uint64_t exposures = blit_->Exposures();
  if (!part.isEmpty() && !blit_->Put(line, part, at)) return fallBack();
  if (!blit_->ReadEvents()) return fallBack();
  // Uncovered while this went out: the whole line again.
  if (blit_->Exposures() != exposures && !blit_->Put(line, line.rect(), at)) return fallBack();
  exposures_ = blit_->Exposures();
  onScreen_ = true;
  shownAt_ = at;
}

void TStatusLabel::fallBack() {
  blit_.reset();
  repaint();
}

// `changed` is what the picture's last drawing changed. False when the line had to leave its
// surface; Qt's paint must show it then. A line cut by the window's edge, or on a screen of
// another scale, may come back to a surface later; a failed surface is left for good.
bool TStatusLabel::showOnWayland(QRect changed, bool commitWindow) {
  if (!fullyVisible() || !wayland_->Fits(picture_.Picture().devicePixelRatio())) {
    forgetOutput();
    return false;
  }
  if (!wayland_->Show(picture_.Picture(), changed, mapTo(window(), QPoint(0, 0)))) {
    return leaveWayland();
  }
  // Qt's next commit of the window brings the line's surface to its place.
  if (commitWindow && wayland_->NeedsWindowCommit()) {
    wayland_->WindowCommitted();
    repaint();
  }
  return true;
}

bool TStatusLabel::leaveWayland() {
  wayland_.reset();
  return false;
}

// Once the line has moved in the window, or the window around it has changed its size, a
// Wayland surface goes, as it would stay behind or lie outside the window; the next run
// makes one at the new place. Qt's own paint beneath shows the same text by then: a run ends
// before the event loop can scroll or resize, and Qt repaints the lines whose text the run
// changed. X11 puts the line where it is at every block.
void TStatusLabel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (blit_ == nullptr) forgetOutput();
}

bool TStatusLabel::eventFilter(QObject* watched, QEvent* event) {
  const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
  if (moved && blit_ == nullptr) forgetOutput();
  return QWidget::eventFilter(watched, event);
}

QImage TStatusLabel::SentToWayland() const {
  return wayland_ != nullptr ? wayland_->Sent() : QImage();
}

// A line partly scrolled out of view would be drawn over its neighbours; Qt clips it. Only
// the parents clip here: no sibling lies over a status line.
bool TStatusLabel::fullyVisible() const {
  QRect area = rect();
  for (const QWidget* widget = this; !widget->isWindow(); widget = widget->parentWidget()) {
    area.translate(widget->pos());
    if (!widget->parentWidget()->rect().contains(area)) return false;
  }
  return true;
}

// A window shown again may be another X window or Wayland surface; ask anew then.
void TStatusLabel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  forgetOutput();
}

void TStatusLabel::forgetOutput() {
  blit_.reset();
  wayland_.reset();
  outputTried_ = false;
  onScreen_ = false;
}
