#include "ui/status_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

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

void TStatusLabel::paintEvent(QPaintEvent*) { render(this); }

void TStatusLabel::render(QPaintDevice* device) {
  QPainter painter(device);
  painter.fillRect(rect(), palette().window());
  painter.setPen(palette().windowText().color());
  const QGlyphRun run = glyphRun();
  painter.drawGlyphRun(QPointF(0, (height() - fontHeight_) / 2 + fontAscent_), run);
}

// Glyphs side by side at their advances; a tab moves on to the next 80-pixel stop, as Qt's
// text layout would.
QGlyphRun TStatusLabel::glyphRun() {
  constexpr qreal kTabStop = 80;
  if (!rawFont_.isValid()) {
    rawFont_ = QRawFont::fromFont(font());
    // Centred in the line as a label centres its text: a font taller than the line loses
    // only the empty room above its capitals and below its descenders, never the letters.
    const QFontMetricsF metrics(font());
    fontHeight_ = metrics.height();
    fontAscent_ = metrics.ascent();
  }
  const QList<quint32> glyphs = rawFont_.glyphIndexesForString(text_);
  const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs);
  QList<QPointF> positions(glyphs.size());
  qreal x = 0;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    positions[i] = QPointF(x, 0);
    const bool tab = i < text_.size() && text_[i] == u'\t';
    x = tab ? (std::floor(x / kTabStop) + 1) * kTabStop : x + advances[i].x();
  }
  QGlyphRun run;
  run.setRawFont(rawFont_);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  return run;
}

void TStatusLabel::paintNow() {
  if (!blitTried_ && isVisible()) {
    blitTried_ = true;
    blit_ = TX11Blit::For(window());
  }
  if (blit_ == nullptr || !fullyVisible()) return repaint();
  if (line_.size() != size()) {
    line_ = QImage(size(), QImage::Format_RGB32);
    lineText_ = QString();
  }
  // The same text is drawn again from the picture already made (Label1 during reading).
  if (lineText_.isNull() || lineText_ != text_) {
    render(&line_);
    lineText_ = text_;
  }
  if (!blit_->Put(line_, mapTo(window(), QPoint(0, 0)))) {
    blit_.reset();
    repaint();
  }
}

void TStatusLabel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    rawFont_ = QRawFont();
    lineText_ = QString();
  }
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
}
