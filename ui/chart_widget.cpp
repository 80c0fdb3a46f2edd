/*
 * Paints a chart model onto a widget in one pass per paint event. SetChart stores the model and
 * asks for a repaint; paintEvent then measures the labels, fixes the plot area and builds a
 * Mapping that the drawing helpers share, so ticks, curves and marks land on the same scale. The
 * helpers run back to front: axes, series, legend, marks. Each sets the pen or brush it needs,
 * because the one painter carries its state from helper to helper.
 */
#include "ui/chart_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

using durchsatz::ChartModel;
using durchsatz::Phase;

QColor ColourOf(Phase phase) { return phase == Phase::Write ? QColor(0x1f5fbf) : QColor(0xe07000); }
const QColor kMarkColour(0xc8102e);

// The plot's area inside the widget, room left for the tick labels and titles.
class Mapping {
 public:
  Mapping(const ChartModel& chart, const QRectF& area) : chart_(chart), area_(area) {}
  double X(double position) const { return area_.left() + area_.width() * position / chart_.X.Max; }
  // Pixel y grows downward, so rates are subtracted from the bottom. With bottom 250, height 200
  // and Max 400, a rate of 100 gives 200; a rate of 500 is cut to 400 and gives 50, the top edge.
  // X has no such limit.
  double Y(double rate) const {
    return area_.bottom() - area_.height() * std::min(rate, chart_.Y.Max) / chart_.Y.Max;
  }
  const QRectF& Area() const { return area_; }

 private:
  // Held by reference, so the model must outlive the mapping; paintEvent builds one per paint from
  // its own member.
  const ChartModel& chart_;
  QRectF area_;
};

void DrawAxes(QPainter& painter, const ChartModel& chart, const Mapping& map) {
  const QRectF& area = map.Area();
  painter.setPen(QColor(0xe4e4e4));
  for (const auto& tick : chart.X.Ticks) {
    painter.drawLine(QPointF(map.X(tick.Value), area.top()),
                     QPointF(map.X(tick.Value), area.bottom()));
  }
  for (const auto& tick : chart.Y.Ticks) {
    painter.drawLine(QPointF(area.left(), map.Y(tick.Value)),
                     QPointF(area.right(), map.Y(tick.Value)));
  }
  // Drawn after the pale grid so that the dark axes cover grid lines at the same place.
  painter.setPen(QColor(0x333333));
  painter.drawLine(area.bottomLeft(), area.bottomRight());
  painter.drawLine(area.bottomLeft(), area.topLeft());
  const QFontMetrics metrics = painter.fontMetrics();
  for (const auto& tick : chart.X.Ticks) {
    const QString label = QString::fromStdString(tick.Label);
    painter.drawText(QPointF(map.X(tick.Value) - metrics.horizontalAdvance(label) / 2.0,
                             area.bottom() + metrics.height()),
                     label);
  }
  for (const auto& tick : chart.Y.Ticks) {
    const QString label = QString::fromStdString(tick.Label);
    painter.drawText(QPointF(area.left() - 6 - metrics.horizontalAdvance(label),
                             map.Y(tick.Value) + metrics.ascent() / 2.0),
                     label);
  }
  const QString xTitle = durchsatz::kChartXTitle;
  painter.drawText(QPointF(area.center().x() - metrics.horizontalAdvance(xTitle) / 2.0,
                           area.bottom() + 2 * metrics.height() + 2),
                   xTitle);
  // After the turn, the text's x axis points up the widget, so moving back by half its width
  // centres the title on the plot's height. Without the restore, later drawing would be turned
  // too.
  painter.save();
  painter.translate(metrics.height(), area.center().y());
  painter.rotate(-90);
  const QString yTitle = durchsatz::kChartYTitle;
  painter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2.0, 0), yTitle);
  painter.restore();
}

void DrawSeries(QPainter& painter, const durchsatz::ChartSeries& series, const Mapping& map) {
  if (series.Points.empty()) return;
  QColor band = ColourOf(series.Traced);
  band.setAlphaF(0.15);
  QPolygonF outline;
  for (const auto& point : series.Points)
    outline << QPointF(map.X(point.Position), map.Y(point.High));
  // The lower edge is walked backwards so that the outline closes as a band: two points give
  // High0, High1, Low1, Low0. Walking it forwards would make the polygon cross itself.
  for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
    outline << QPointF(map.X(point->Position), map.Y(point->Low));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(band);
  painter.drawPolygon(outline);
  QPolygonF line;
  for (const auto& point : series.Points) line << QPointF(map.X(point.Position), map.Y(point.Rate));
  painter.setPen(QPen(ColourOf(series.Traced), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(line);
}

void DrawLegend(QPainter& painter, const Mapping& map) {
  const QFontMetrics metrics = painter.fontMetrics();
  const QRectF& area = map.Area();
  double y = area.top() + metrics.height();
  for (const Phase phase : {Phase::Write, Phase::Read}) {
    const QString name = durchsatz::SeriesName(phase);
    const double x = area.right() - metrics.horizontalAdvance(name) - 40;
    painter.setPen(QPen(ColourOf(phase), 3));
    painter.drawLine(QPointF(x, y - metrics.ascent() / 3.0),
                     QPointF(x + 28, y - metrics.ascent() / 3.0));
    painter.setPen(QColor(0x222222));
    painter.drawText(QPointF(x + 34, y), name);
    y += metrics.height() + 2;
  }
}

void DrawMarks(QPainter& painter, const ChartModel& chart, const Mapping& map) {
  const QFontMetrics metrics = painter.fontMetrics();
  const QRectF& area = map.Area();
  int entry = 0;
  for (const auto& mark : chart.Marks) {
    const double x = map.X(mark.Position);
    painter.setPen(QPen(kMarkColour, 1.5, Qt::DashLine));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMarkColour);
    painter.drawEllipse(QPointF(x, map.Y(mark.RateAfter)), 5, 5);
    const QString label = QString::fromStdString(mark.Label);
    const double width = metrics.horizontalAdvance(label);
    double at = x + 8;
    if (at + width > area.right()) at = std::max(area.left() + 4, x - 8 - width);
    // Each mark gets a row of its own, below the two legend rows, so labels of close marks don't
    // overlap. With a font height of 16, the first baselines lie 62 and 80 below the top.
    const double y = area.top() + (3 + entry++) * (metrics.height() + 2) + 8;
    painter.fillRect(QRectF(at - 2, y - metrics.ascent(), width + 4, metrics.height()),
                     QColor(255, 255, 255, 220));
    painter.setPen(kMarkColour);
    painter.drawText(QPointF(at, y), label);
  }
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background before painting, so paintEvent must fill the whole widget,
  // even when it draws no chart.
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
  double left = 0;
  for (const auto& tick : chart_.Y.Ticks) {
    left = std::max<double>(left, metrics.horizontalAdvance(QString::fromStdString(tick.Label)));
  }
  // The margins must match the offsets in DrawAxes. With a font height of 16 and labels 30 wide, a
  // 640 by 300 widget gets a plot from x 70 to 624 and y 16 to 252, leaving 48 below for tick
  // labels and title.
  const QRectF area(left + 2 * metrics.height() + 8, metrics.height(),
                    width() - left - 3 * metrics.height() - 8, height() - 4 * metrics.height());
  if (area.width() < 20 || area.height() < 20) return;
  const Mapping map(chart_, area);
  DrawAxes(painter, chart_, map);
  for (const auto& series : chart_.Series) DrawSeries(painter, series, map);
  DrawLegend(painter, map);
  DrawMarks(painter, chart_, map);
  if (chart_.Empty()) {
    painter.setPen(QColor(0x666666));
    painter.drawText(area, Qt::AlignCenter, durchsatz::kChartNoData);
  }
}
