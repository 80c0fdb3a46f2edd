#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "ui/line_picture.h"

class TX11Blit;
class TWaylandLine;

// A status line: one left-aligned line of text, cut at the right edge, never wrapped; a new
// text wholly replaces the old one.
//
// The run repaints both lines before every block, so drawing must cost little next to a
// cached block transfer (some 40 µs): the line's picture redraws only what changed, and on
// X11 only that goes straight to the window; on Wayland the picture goes to a surface of the
// line's own.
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
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect drawPicture(qreal pixelRatio);
  bool fullyVisible() const;
  void findOutput();
  void putOnX11();
  void fallBack();
  bool showOnWayland(QRect changed, bool commitWindow);
  bool leaveWayland();
  void forgetOutput();

  QString text_;
  TLinePicture picture_;
  bool onScreen_ = false;           // the window shows picture_ as blit_ sent it, not Qt's paint
  QPoint shownAt_;                  // where in the window
  std::uint64_t exposures_ = 0;     // of the window, as blit_ counted them when it was sent
  std::shared_ptr<TX11Blit> blit_;  // made at the first paintNow() on a shown window
  // On Wayland, made with blit_; it takes every change of picture_, so that it always shows
  // the picture as it is.
  std::unique_ptr<TWaylandLine> wayland_;
  bool outputTried_ = false;
};
