#pragma once

#include <QString>
#include <QWidget>

// A status line: one left-aligned line of text, cut at the right edge, never wrapped. Each
// paint fills the whole rectangle with the window colour first, so a new text wholly
// replaces the old one; repaint() draws it at once, without the event loop.
class TStatusLabel : public QWidget {
  Q_OBJECT

 public:
  TStatusLabel(const QString& text, QWidget* parent);

  const QString& text() const { return text_; }
  // Shown at the next ordinary paint, unless repaint() draws it at once.
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};
