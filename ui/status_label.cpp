#include "ui/status_label.h"

#include <QPainter>

TStatusLabel::TStatusLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  // Every pixel is painted by paintEvent, so Qt need not clear or compose the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStatusLabel::setText(const QString& text) {
  text_ = text;
  update();
}

void TStatusLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.setPen(palette().windowText().color());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs,
                   text_);
}
