#include "ui/status_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <utility>

#include "ui/wayland_line.h"
#include "ui/x11_blit.h"

namespace {

// The smallest rectangle that holds every pixel in which two pictures of one size differ.
QRect ChangedPart(const QImage& before, const QImage& after) {
  QRect part;
  const auto rowBytes = static_cast<std::size_t>(after.width()) * 4;
  for (int y = 0; y < after.height(); ++y) {
    const auto* old = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* now = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    if (std::memcmp(old, now, rowBytes) == 0) continue;
    int left = 0;
    while (old[left] == now[left]) ++left;
    int right = after.width() - 1;
    while (old[right] == now[right]) --right;
    part |= QRect(left, y, right - left + 1, 1);
  }
  return part;
}

}  // namespace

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
  shown_ = QImage();
  render(this);
  // The line's own surface lies over this paint: it must not keep an older text. Qt commits
  // the window after this paint anyway.
  if (wayland_ != nullptr && sentText_ != text_) showOnWayland(false);
}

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

void TStatusLabel::findOutput() {
  if (blitTried_ || !isVisible()) return;
  blitTried_ = true;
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
    if (!showOnWayland(true)) repaint();
    return;
  }
  if (blit_ == nullptr || !fullyVisible()) return repaint();
  const QPoint at = mapTo(window(), QPoint(0, 0));
  if (!blit_->ReadEvents()) return fallBack();
  if (blit_->Exposures() != exposures_ || at != shownAt_ || shown_.size() != size()) {
    shown_ = QImage();
  }
  // Label1 keeps its text while the read phase counts in Label2.
  if (!shown_.isNull() && shownText_ == text_) return;
  if (line_.size() != size()) line_ = QImage(size(), QImage::Format_RGB32);
  render(&line_);
  // Mostly only the block number's digits change: only the rectangle that holds the changes
  // goes to the window, and the screen shows what a whole repaint would show.
  const QRect part = shown_.isNull() ? line_.rect() : ChangedPart(shown_, line_);
  const std::uint64_t exposures = blit_->Exposures();
  if (!part.isEmpty() && !blit_->Put(line_, part, at)) return fallBack();
  if (!blit_->ReadEvents()) return fallBack();
  // Uncovered while this went out: the whole line again.
  if (blit_->Exposures() != exposures && !blit_->Put(line_, line_.rect(), at)) return fallBack();
  exposures_ = blit_->Exposures();
  std::swap(line_, shown_);
  shownText_ = text_;
  shownAt_ = at;
}

// False when the line had to leave its surface; Qt's paint must show it then.
bool TStatusLabel::showOnWayland(bool commitWindow) {
  if (!fullyVisible()) return leaveWayland();
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  if (line_.size() != pixels || line_.devicePixelRatio() != ratio) {
    line_ = QImage(pixels, QImage::Format_RGB32);
    line_.setDevicePixelRatio(ratio);
  }
  render(&line_);
  if (!wayland_->Show(line_, line_.rect(), mapTo(window(), QPoint(0, 0)))) return leaveWayland();
  sentText_ = text_;
  // Qt's next commit of the window brings the line's surface to its place.
  if (commitWindow && wayland_->NeedsWindowCommit()) {
    wayland_->WindowCommitted();
    repaint();
  }
  return true;
}

bool TStatusLabel::leaveWayland() {
  wayland_.reset();
  sentText_.reset();
  return false;
}

// Once the line has moved in the window, its surface goes; the next run makes one at the new
// place. Qt's own paint beneath shows the same text by then: a run ends before the event loop
// can scroll, and Qt repaints the lines whose text the run changed.
void TStatusLabel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (wayland_ != nullptr) forgetOutput();
}

bool TStatusLabel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move && wayland_ != nullptr) forgetOutput();
  return QWidget::eventFilter(watched, event);
}

QImage TStatusLabel::SentToWayland() const {
  return wayland_ != nullptr ? wayland_->Sent() : QImage();
}

void TStatusLabel::fallBack() {
  blit_.reset();
  repaint();
}

void TStatusLabel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    rawFont_ = QRawFont();
    shown_ = QImage();
    sentText_.reset();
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

// A window shown again may be another X window or Wayland surface; ask anew then.
void TStatusLabel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  forgetOutput();
}

void TStatusLabel::forgetOutput() {
  blit_.reset();
  wayland_.reset();
  sentText_.reset();
  blitTried_ = false;
  shown_ = QImage();
}
