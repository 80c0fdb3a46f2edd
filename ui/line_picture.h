#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstddef>
#include <vector>

// The picture of a status line: one left-aligned line of text on the window colour, cut at
// the right edge, never wrapped. The text is set as a plain glyph run (no line breaking, no
// shaping; the status texts are plain Latin).
//
// A run changes the line before every block, mostly in a digit or two, so a new text redraws
// only the columns whose glyphs changed; the picture stays pixel for pixel what a whole
// redraw would give. Whoever puts the picture on a screen sends only the rectangle Draw
// returns.
class TLinePicture {
 public:
  // How the line looks; any change makes the next Draw draw the whole picture.
  void SetLook(const QFont& font, const QPalette& palette, QSize size, qreal pixelRatio = 1);

  // Shows `text` in the picture and returns the rectangle, in the picture's pixels, that
  // holds every pixel that changed (empty when none did).
  QRect Draw(const QString& text);

  // Format_RGB32, the line's size times its pixel ratio. Best read in place: the picture
  // stays open for painting, and Qt copies such a picture whole.
  const QImage& Picture() const { return picture_; }

 private:
  // One text laid out: each glyph, where it stands, and the columns its ink may touch.
  struct Layout {
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    std::vector<qreal> reachLeft;  // logical pixels; infinite for a glyph without ink
    std::vector<qreal> reachRight;
  };
  // What a glyph needs of the font: its advance and its ink, widened by a safety margin,
  // from its origin.
  struct Metrics {
    qreal advance = 0;
    qreal left = 0;
    qreal right = 0;
    bool empty = true;
    bool known = false;
  };

  void prepareFont();
  void layOut(const QString& text, Layout& layout);
  const Metrics& metricsOf(quint32 glyph);
  QRect changedColumns() const;
  void drawWhole();
  void drawColumns(QRect columns);
  void drawGlyphs(std::size_t first, std::size_t end);
  QRect inPixels(QRect logical) const;

  QFont font_;
  QBrush background_;
  QColor ink_;
  QSize size_;
  qreal pixelRatio_ = 1;
  QRawFont rawFont_;              // the font's glyphs, looked up once per font
  qreal fontHeight_ = 0;          // rawFont_'s line height and ascent as Qt's text layout sees
  qreal fontAscent_ = 0;          // them
  qreal baseline_ = 0;            // of the text, from the line's top
  std::vector<Metrics> metrics_;  // by glyph index, found as the glyphs turn up
  QImage picture_;
  QPainter painter_;   // on picture_ from its first whole drawing on
  QString text_;       // the text the picture shows
  Layout shown_;       // its layout
  Layout next_;        // the new text's, swapped with shown_ once drawn
  bool whole_ = true;  // the picture must be drawn whole: new, resized or restyled
};
