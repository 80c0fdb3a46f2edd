#include "ui/line_picture.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr qreal kTabStop = 80;  // logical pixels, as Qt's text layout sets tabs
// Rasterising may put a glyph's pixels a little beside its outline's box: hinting moves
// edges, antialiasing blurs them, positions are rounded.
constexpr int kInkMargin = 3;                                       // logical pixels
constexpr qreal kNowhere = std::numeric_limits<qreal>::infinity();  // where no ink reaches

bool Integral(qreal ratio) { return ratio >= 1 && ratio == std::floor(ratio); }

}  // namespace

void TLinePicture::SetLook(const QFont& font, const QPalette& palette, QSize size,
                           qreal pixelRatio) {
  if (font != font_) {
    font_ = font;
    rawFont_ = QRawFont();
    metrics_.clear();
    whole_ = true;
  }
  // The colours of the palette's current group: a window that loses the focus may turn to
  // other colours with the same palette.
  if (palette.window() != background_ || palette.windowText().color() != ink_) {
    background_ = palette.window();
    ink_ = palette.windowText().color();
    whole_ = true;
  }
  if (size != size_ || pixelRatio != pixelRatio_) {
    size_ = size;
    pixelRatio_ = pixelRatio;
    whole_ = true;
  }
}

QRect TLinePicture::Draw(const QString& text) {
  if (!whole_ && text == text_) return QRect();
  prepareFont();
  layOut(text, next_);
  QRect changed;
  if (whole_ || !Integral(pixelRatio_)) {
    drawWhole();
    changed = picture_.rect();
  } else {
    const QRect columns = changedColumns();
    if (!columns.isEmpty()) drawColumns(columns);
    changed = inPixels(columns);
  }
  std::swap(shown_, next_);
  text_ = text;
  whole_ = false;
  return changed;
}

void TLinePicture::prepareFont() {
  if (rawFont_.isValid()) return;
  rawFont_ = QRawFont::fromFont(font_);
  const QFontMetricsF metrics(font_);
  fontHeight_ = metrics.height();
  fontAscent_ = metrics.ascent();
}

// Glyphs side by side at their advances; a tab moves on to the next stop, as Qt's text
// layout would.
void TLinePicture::layOut(const QString& text, Layout& layout) {
  int count = static_cast<int>(text.size());
  layout.glyphs.resize(static_cast<std::size_t>(count));
  rawFont_.glyphIndexesForChars(text.constData(), count, layout.glyphs.data(), &count);
  const auto glyphs = static_cast<std::size_t>(count);
  layout.glyphs.resize(glyphs);
  layout.positions.resize(glyphs);
  layout.reachLeft.resize(glyphs);
  layout.reachRight.resize(glyphs);
  qreal x = 0;
  for (std::size_t i = 0; i < glyphs; ++i) {
    layout.positions[i] = QPointF(x, 0);
    const Metrics& glyph = metricsOf(layout.glyphs[i]);
    layout.reachLeft[i] = glyph.empty ? kNowhere : x + glyph.left;
    layout.reachRight[i] = glyph.empty ? -kNowhere : x + glyph.right;
    const bool tab = static_cast<qsizetype>(i) < text.size() && text[i] == u'\t';
    x = tab ? (std::floor(x / kTabStop) + 1) * kTabStop : x + glyph.advance;
  }
}

// Asking the font for a glyph's advance and box costs more than the rest of the layout.
// Advances are taken each on its own, without kerning, as the run sets them.
const TLinePicture::Metrics& TLinePicture::metricsOf(quint32 glyph) {
  if (glyph >= metrics_.size()) metrics_.resize(glyph + 1);
  Metrics& metrics = metrics_[glyph];
  if (!metrics.known) {
    QPointF advance;
    rawFont_.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::SeparateAdvances);
    const QRectF box = rawFont_.boundingRect(glyph);
    metrics.known = true;
    metrics.advance = advance.x();
    metrics.empty = box.isEmpty();
    metrics.left = box.left() - kInkMargin;
    metrics.right = box.right() + kInkMargin;
  }
  return metrics;
}

// The columns whose pixels may differ: where the glyphs that changed, old and new, may have
// ink. The same glyph at the same place draws the same pixels, so the texts are compared
// from the front and from the back.
QRect TLinePicture::changedColumns() const {
  const std::size_t before = shown_.glyphs.size();
  const std::size_t after = next_.glyphs.size();
  const auto same = [this](std::size_t old, std::size_t now) {
    return shown_.glyphs[old] == next_.glyphs[now] && shown_.positions[old] == next_.positions[now];
  };
  std::size_t front = 0;
  while (front < before && front < after && same(front, front)) ++front;
  std::size_t back = 0;
  while (back < before - front && back < after - front &&
         same(before - 1 - back, after - 1 - back)) {
    ++back;
  }
  qreal left = kNowhere;
  qreal right = -kNowhere;
  const auto widen = [&](const Layout& layout, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      left = std::min(left, layout.reachLeft[i]);
      right = std::max(right, layout.reachRight[i]);
    }
  };
  widen(shown_, front, before - back);
  widen(next_, front, after - back);
  left = std::max<qreal>(std::floor(left), 0);
  right = std::min<qreal>(std::ceil(right), size_.width());
  if (left >= right) return QRect();
  return QRect(static_cast<int>(left), 0, static_cast<int>(right - left), size_.height());
}

void TLinePicture::drawWhole() {
  const QSize pixels(static_cast<int>(std::ceil(size_.width() * pixelRatio_)),
                     static_cast<int>(std::ceil(size_.height() * pixelRatio_)));
  if (painter_.isActive()) painter_.end();
  if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_RGB32);
  picture_.setDevicePixelRatio(pixelRatio_);
  // Centred in the line as a label centres its text: a font taller than the line loses
  // only the empty room above its capitals and below its descenders, never the letters.
  baseline_ = (size_.height() - fontHeight_) / 2 + fontAscent_;
  // Opening a painter costs as much as drawing a digit, so it stays open between texts. A
  // copy of the picture taken meanwhile is a deep one: Qt copies a picture being painted.
  painter_.begin(&picture_);
  painter_.setPen(ink_);
  painter_.fillRect(QRect(QPoint(0, 0), size_), background_);
  drawGlyphs(0, next_.glyphs.size());
}

// Every glyph whose ink reaches into the columns is drawn again, in the order of the text,
// so that where two glyphs' edges overlap the later one blends over the earlier as before.
void TLinePicture::drawColumns(QRect columns) {
  std::size_t first = 0;
  const std::size_t count = next_.glyphs.size();
  const auto reaches = [&](std::size_t i) {
    return next_.reachLeft[i] < columns.right() + 1 && next_.reachRight[i] > columns.left();
  };
  while (first < count && !reaches(first)) ++first;
  std::size_t end = count;
  while (end > first && !reaches(end - 1)) --end;
  painter_.setClipRect(columns);
  painter_.fillRect(columns, background_);
  drawGlyphs(first, end);
}

void TLinePicture::drawGlyphs(std::size_t first, std::size_t end) {
  if (first >= end) return;
  QGlyphRun run;
  run.setRawFont(rawFont_);
  run.setRawData(&next_.glyphs[first], &next_.positions[first], static_cast<int>(end - first));
  painter_.drawGlyphRun(QPointF(0, baseline_), run);
}

QRect TLinePicture::inPixels(QRect logical) const {
  const int ratio = static_cast<int>(pixelRatio_);
  return QRect(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio,
               logical.height() * ratio);
}
