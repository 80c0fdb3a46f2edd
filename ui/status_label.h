#pragma once

#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class TX11Blit;
class TWaylandLine;

// A status line: one left-aligned line of text, cut at the right edge, never wrapped. Each
// paint fills the whole rectangle with the window colour first, so a new text wholly
// replaces the old one.
//
// The run repaints both lines before every block, so drawing must cost little next to a
// cached block transfer (some 40 µs): the text is set as a plain glyph run (no line
// breaking, no shaping; the status texts are plain Latin), and on X11 the line goes
// straight to the window.
class TStatusLabel : public QWidget {
  Q_OBJECT

 public:
  TStatusLabel(const QString& text, QWidget* parent);
  ~TStatusLabel() override;

  const QString& text() const { return text_; }
  // Shown at the next ordinary paint, unless paintNow() draws it at once.
  void setText(const QString& text);

  // Draws the current text on the screen before it returns, without the event loop. On X11
  // what changed goes straight to the window, on Wayland to a surface of the line's own;
  // elsewhere the line goes through Qt's repaint().
  void paintNow();

  // What the line's own Wayland surface was last given; null when it has none. For tests.
  QImage SentToWayland() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render(QPaintDevice* device);
  QGlyphRun glyphRun();
  bool fullyVisible() const;
  void fallBack();
  void findOutput();
  bool showOnWayland(bool commitWindow);
  bool leaveWayland();
  void forgetOutput();

  QString text_;
  QRawFont rawFont_;      // the font's glyphs, looked up once per font
  qreal fontHeight_ = 0;  // rawFont_'s line height and ascent as Qt's text layout
  qreal fontAscent_ = 0;  // sees them
  QImage line_;           // the line drawn anew, to compare with shown_
  QImage shown_;          // what the window shows of the line, when it came from blit_; else null
  QString shownText_;     // the text shown_ shows
  QPoint shownAt_;        // where in the window
  std::uint64_t exposures_ = 0;            // of the window, as blit_ counted them when shown_ went
  std::shared_ptr<TX11Blit> blit_;         // made at the first paintNow() on a shown window
  std::unique_ptr<TWaylandLine> wayland_;  // on Wayland, made with blit_
  std::optional<QString> sentText_;        // the text wayland_ shows, if still true
  bool blitTried_ = false;
};
