#pragma once

#include <QScrollArea>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "form/stored_form.h"
#include "form/window_behaviour.h"
#include "ui/open_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TLinkLabel;
class TStatusLabel;

// The program's one window on Qt: the stored form's controls as Qt widgets. What the window
// does, the display of every test run included, is the shared behaviour; this class draws it.
class TForm1 : public QScrollArea, private durchsatz::form::WindowView {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The controls, in the order of the stored form.
  QPushButton* Button1;
  TStatusLabel* Label1;
  TStatusLabel* Label2;
  QLineEdit* Edit1;
  TOpenDialog OpenDialog1;
  QPushButton* Button2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* Edit2;
  QLabel* Label5;
  TLinkLabel* Label6;
  QLabel* Label7;

  durchsatz::form::WindowBehaviour Behaviour{*this};

  void Button1Click() { Behaviour.Button1Click(); }
  void Button2Click() { Behaviour.Button2Click(); }
  void Label6Click() { Behaviour.Label6Click(); }

 protected:
  void moveEvent(QMoveEvent* event) override;

 private:
  std::string Text(durchsatz::form::ControlId control) const override;
  void SetText(durchsatz::form::ControlId control, const std::string& text) override;
  std::string FileName(durchsatz::form::ControlId field) const override;
  void PaintNow(durchsatz::form::ControlId line) override;
  void Settled(durchsatz::form::ControlId line) override;
  std::optional<std::string> ChooseFile() override;
  void ShowVisited(durchsatz::form::ControlId link) override;
  void OpenWebAddress(std::string_view address) override;
  bool AskYesNo(const std::string& question) override;

  void createControls();
  void placeControls();
  void connectHandlers();
  void placeWindow();
  void fitOuterSize();
  QWidget* control(durchsatz::form::ControlId id) const;
  // The widget as the class the form's kind made it.
  template <typename T>
  T* control(durchsatz::form::ControlId id) const {
    return static_cast<T*>(control(id));
  }

  QWidget* content_;
  std::array<QWidget*, durchsatz::form::kControlCount> controls_{};
  bool outerSizeFitted_ = false;
};
