#pragma once

#include <QWidget>

#include "chart/chart_model.h"

// The run's chart drawn with QPainter: it only maps the model's numbers to its pixels.
class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ChartWidget(QWidget* parent = nullptr);

  void SetChart(durchsatz::ChartModel chart);
  const durchsatz::ChartModel& Chart() const { return chart_; }

  QSize sizeHint() const override { return {640, 300}; }
  QSize minimumSizeHint() const override { return {320, 180}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  durchsatz::ChartModel chart_;
};
