/*
 * Declares a QWidget that is also the view its ComparePage talks to. The view interface is
 * inherited privately, so outside code cannot use the widget as one; the constructor itself passes
 * it on when it creates page_. Other code goes through Widget and Page.
 */
#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "toolbox/compare_page.h"

class ChartWidget;
class QLabel;

// The comparison page on Qt widgets, every decision left to ComparePage; it reads the runs
// anew each time it is shown.
class ComparePageView : public QWidget, private durchsatz::toolbox::ComparePageView {
  Q_OBJECT

 public:
  explicit ComparePageView(durchsatz::toolbox::KeptRunSource& source, QWidget* parent = nullptr);

  // Throws std::out_of_range for a control that has no widget in the map.
  QWidget* Widget(durchsatz::toolbox::CompareControl control) const { return widgets_.at(control); }
  durchsatz::toolbox::ComparePage& Page() { return page_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void createControls();
  void placeControls();
  void connectHandlers();

  void ShowChoices(durchsatz::toolbox::CompareControl control,
                   const std::vector<std::string>& entries, int chosen) override;
  int Chosen(durchsatz::toolbox::CompareControl control) const override;
  void SetEnabled(durchsatz::toolbox::CompareControl control, bool enabled) override;
  void ShowLines(durchsatz::toolbox::CompareControl control,
                 const std::vector<std::string>& lines) override;
  void ShowChart(const durchsatz::ChartModel& chart) override;
  bool AskYesNo(const std::string& question) override;
  void CopyText(const std::string& text) override;
  std::optional<std::string> ChoosePicturePath() override;
  std::string PicturePng(const durchsatz::ChartModel& chart,
                         const std::vector<std::string>& lines) override;

  // Both maps hold plain pointers and free nothing themselves.
  std::map<durchsatz::toolbox::CompareControl, QWidget*> widgets_;
  std::map<durchsatz::toolbox::CompareControl, QLabel*> labels_;
  // Declared after the maps, so it is built once they exist and destroyed before they are.
  durchsatz::toolbox::ComparePage page_;
};
