/*
 * Paints a ChartModel onto a widget. SetChart stores the model and asks for a repaint; paintEvent
 * then measures the text, works out the plot box, builds the ChartFrame that turns values into
 * pixels and has PlaceLabels find room for the labels. The helpers draw in stacking order: axes
 * first, then bands, rate lines, curves and marks clipped to the plot, then labels and legend on
 * top. They share one painter, so a helper sets the pen and brush it needs instead of counting on
 * what the last one left.
 */
#include "ui/chart_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "chart/chart_layout.h"

namespace {

using durchsatz::ChartFrame;
using durchsatz::ChartLayout;
using durchsatz::ChartModel;
using durchsatz::Phase;
using durchsatz::PixelBox;

// QColor ignores the alpha byte of a QRgb, so the colour comes out opaque; DrawBand sets its
// transparency afterwards.
QColor ColourOf(std::uint32_t rgb) { return QColor(static_cast<QRgb>(rgb)); }
QColor ColourOf(Phase phase) { return ColourOf(durchsatz::PhaseColour(phase)); }
const QColor kMarkColour(0xc8102e);

QRectF Rect(const PixelBox& box) { return {box.Left, box.Top, box.Width(), box.Height()}; }

void DrawAxes(QPainter& painter, const ChartModel& chart, const ChartFrame& map) {
  const QRectF area = Rect(map.Plot());
  painter.setPen(QColor(0xe4e4e4));
  for (const auto& tick : chart.X.Ticks) {
    painter.drawLine(QPointF(map.X(tick.Value), area.top()),
                     QPointF(map.X(tick.Value), area.bottom()));
  }
  for (const auto& tick : chart.Y.Ticks) {
    painter.drawLine(QPointF(area.left(), map.Y(tick.Value)),
                     QPointF(area.right(), map.Y(tick.Value)));
  }
  painter.setPen(QColor(0x333333));
  painter.drawLine(area.bottomLeft(), area.bottomRight());
  painter.drawLine(area.bottomLeft(), area.topLeft());
  const QFontMetrics metrics = painter.fontMetrics();
  // On a narrow plot every other label gives way rather than run into its neighbour.
  double free = area.left() - metrics.height();
  for (const auto& tick : chart.X.Ticks) {
    const QString label = QString::fromStdString(tick.Label);
    // Say the font is 16 high and labels are 30 wide: one centred on 100 starts at 85 and sets
    // free to 85 + 30 + 8 = 123. A label centred on 130 would start at 115 and is skipped, leaving
    // free as it is; one on 160 starts at 145 and is drawn.
    const double left = map.X(tick.Value) - metrics.horizontalAdvance(label) / 2.0;
    if (left < free) continue;
    painter.drawText(QPointF(left, area.bottom() + metrics.height()), label);
    free = left + metrics.horizontalAdvance(label) + metrics.height() / 2.0;
  }
  for (const auto& tick : chart.Y.Ticks) {
    const QString label = QString::fromStdString(tick.Label);
    // The point is the text's baseline: half the ascent below the tick brings the text level with
    // it.
    painter.drawText(QPointF(area.left() - 6 - metrics.horizontalAdvance(label),
                             map.Y(tick.Value) + metrics.ascent() / 2.0),
                     label);
  }
  const QString xTitle = QString::fromStdString(chart.XTitle);
  painter.drawText(QPointF(area.center().x() - metrics.horizontalAdvance(xTitle) / 2.0,
                           area.bottom() + 2 * metrics.height() + 2),
                   xTitle);
  // The turn would apply to everything drawn later, so restore undoes it. Once turned, local x
  // runs up the widget, and a start at minus half the width centres the title on the plot's
  // height.
  painter.save();
  painter.translate(metrics.height(), area.center().y());
  painter.rotate(-90);
  const QString yTitle = durchsatz::kChartYTitle;
  painter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2.0, 0), yTitle);
  painter.restore();
}

void DrawBand(QPainter& painter, const durchsatz::ChartSeries& series, const ChartFrame& map) {
  if (series.Points.empty()) return;
  QColor band = ColourOf(series.Colour);
  band.setAlphaF(0.15);
  // Runs along the upper bounds and back along the lower ones in reverse, so the polygon goes
  // round the band instead of crossing itself.
  QPolygonF outline;
  for (const auto& point : series.Points)
    outline << QPointF(map.X(point.Position), map.Y(point.High));
  for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
    outline << QPointF(map.X(point->Position), map.Y(point->Low));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(band);
  painter.drawPolygon(outline);
}

void DrawRateLine(QPainter& painter, const durchsatz::ChartRateLine& line, const ChartFrame& map) {
  painter.setPen(QPen(ColourOf(line.Traced), 1.5, Qt::DashLine));
  painter.drawLine(QPointF(map.Plot().Left, map.Y(line.Rate)),
                   QPointF(map.Plot().Right, map.Y(line.Rate)));
}

void DrawCurve(QPainter& painter, const durchsatz::ChartSeries& series, const ChartFrame& map) {
  if (series.Points.empty()) return;
  QPolygonF line;
  for (const auto& point : series.Points) line << QPointF(map.X(point.Position), map.Y(point.Rate));
  painter.setPen(QPen(ColourOf(series.Colour), 2, series.Dashed ? Qt::DashLine : Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(line);
  if (!series.Dots) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(ColourOf(series.Colour));
  for (const QPointF& point : line) painter.drawEllipse(point, 4, 4);
}

void DrawMark(QPainter& painter, const durchsatz::ChartMark& mark, const ChartFrame& map) {
  const double x = map.X(mark.Position);
  painter.setPen(QPen(kMarkColour, 1.5, Qt::DashLine));
  painter.drawLine(QPointF(x, map.Plot().Top), QPointF(x, map.Plot().Bottom));
  painter.setPen(Qt::NoPen);
  painter.setBrush(kMarkColour);
  painter.drawEllipse(QPointF(x, map.Y(mark.RateAfter)), 5, 5);
}

// A label's text on a white ground, in the box the layout gave it.
void DrawLabel(QPainter& painter, const PixelBox& box, const ChartLayout& layout,
               const std::string& text, const QColor& colour) {
  painter.fillRect(Rect(box), QColor(255, 255, 255, 220));
  painter.setPen(colour);
  painter.drawText(Rect(box).adjusted(layout.Padding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(text));
}

void DrawLegend(QPainter& painter, const ChartLayout& layout) {
  if (!layout.Legend) return;
  painter.setPen(QColor(0xcccccc));
  painter.setBrush(QColor(255, 255, 255, 220));
  painter.drawRect(Rect(*layout.Legend));
  double top = layout.Legend->Top + layout.Padding;
  const double left = layout.Legend->Left + layout.Padding;
  for (const durchsatz::LegendEntry& entry : layout.LegendEntries) {
    // With a legend top of 10, padding 4 and line height 16, the first row spans 14 to 30 with its
    // sample line at 22, and the second starts at 30.
    const double middle = top + layout.LineHeight / 2;
    painter.setPen(QPen(ColourOf(entry.Colour), 3, entry.Dashed ? Qt::DashLine : Qt::SolidLine));
    painter.drawLine(QPointF(left, middle), QPointF(left + layout.Swatch, middle));
    painter.setPen(QColor(0x222222));
    painter.drawText(QRectF(left + layout.Swatch + layout.Padding, top,
                            layout.Legend->Right - left - layout.Swatch, layout.LineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(entry.Name));
    top += layout.LineHeight;
  }
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background before a paint, so paintEvent must cover the whole widget
  // itself, even when it then returns early.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartWidget::SetChart(durchsatz::ChartModel chart) {
  chart_ = std::move(chart);
  update();
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics = painter.fontMetrics();
  // The layout functions measure text through this, with the metrics of the font the painter draws
  // with; any other font would make their boxes misfit.
  const auto textWidth = [&metrics](const std::string& text) -> double {
    return metrics.horizontalAdvance(QString::fromStdString(text));
  };
  double left = 0;
  for (const auto& tick : chart_.Y.Ticks) left = std::max(left, textWidth(tick.Label));
  const double line = metrics.height();
  // Room is left for the tick labels and the turned title on the left, and for labels and title
  // below. With a line height of 16 and labels up to 30 wide, the plot starts at 30 + 32 + 8 = 70
  // and ends 48 above the widget's bottom.
  const PixelBox plot{left + 2 * line + 8, line,
                      width() - durchsatz::RightMargin(chart_, line, textWidth),
                      height() - 3.0 * line};
  // A widget this small shows only the white ground, and a plot of negative size never reaches the
  // frame or the layout.
  if (plot.Width() < 20 || plot.Height() < 20) return;
  const ChartFrame map(chart_, plot);
  const ChartLayout layout = durchsatz::PlaceLabels(map, chart_, line, textWidth);
  DrawAxes(painter, chart_, map);
  painter.save();
  // The clip keeps curves and marks inside the axes, and restore lifts it before the labels. All
  // bands come before the curves, so no band tints another series' line.
  painter.setClipRect(Rect(plot));
  for (const auto& series : chart_.Series) DrawBand(painter, series, map);
  for (const auto& rate : chart_.Rates) DrawRateLine(painter, rate, map);
  for (const auto& series : chart_.Series) DrawCurve(painter, series, map);
  for (const auto& mark : chart_.Marks) DrawMark(painter, mark, map);
  painter.restore();
  // Boxes are matched to rates, and below to marks, by index without a check: PlaceLabels must
  // give one for each.
  for (std::size_t i = 0; i < chart_.Rates.size(); ++i) {
    DrawLabel(painter, layout.RateLabels[i], layout, chart_.Rates[i].Label,
              ColourOf(chart_.Rates[i].Traced));
  }
  for (std::size_t i = 0; i < chart_.Marks.size(); ++i) {
    DrawLabel(painter, layout.MarkLabels[i], layout, chart_.Marks[i].Label, kMarkColour);
  }
  DrawLegend(painter, layout);
  if (chart_.Empty()) {
    painter.setPen(QColor(0x666666));
    painter.drawText(Rect(plot), Qt::AlignCenter, durchsatz::kChartNoData);
  }
}
