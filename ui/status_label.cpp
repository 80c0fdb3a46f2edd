#include "ui/status_label.h"

#include <QPainter>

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

// Qt's paint replaces what the window showed of the line.
void TStatusLabel::paintEvent(QPaintEvent*) {
  onScreen_ = false;
  drawPicture(devicePixelRatioF());
  QPainter(this).drawImage(QPoint(0, 0), picture_.Picture());
}

QRect TStatusLabel::drawPicture(qreal pixelRatio) {
  picture_.SetLook(font(), palette(), size(), pixelRatio);
  return picture_.Draw(text_);
}

void TStatusLabel::paintNow() {
  if (!blitTried_ && isVisible()) {
    blitTried_ = true;
    blit_ = TX11Blit::For(window());
  }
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

// A window shown again may be another X window; ask anew then.
void TStatusLabel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  blit_.reset();
  blitTried_ = false;
  onScreen_ = false;
}
