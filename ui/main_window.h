#pragma once

#include <QScrollArea>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/run.h"
#include "form/stored_form.h"
#include "ui/open_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TLinkLabel;
class TStatusLabel;

// The program's one window. It is the display of every test run: the run reads the two
// fields and writes the two status lines through it.
class TForm1 : public QScrollArea, public durchsatz::Display {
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

  // The clock of every run. Only a test replaces it: no real clock can be held still for a
  // phase that must measure no time.
  std::function<double()> TimeStamp = durchsatz::LocalTimeStamp;

  void Button1Click();
  void Button2Click();
  void Label6Click();

  std::string PathText() override;
  std::string SizeText() override;
  void SetSizeText(const std::string& text) override;
  void SetStatusText(durchsatz::Phase line, const std::string& text) override;
  void RepaintStatus(durchsatz::Phase line) override;

 protected:
  void moveEvent(QMoveEvent* event) override;

 private:
  void createControls();
  void placeControls();
  void connectHandlers();
  void placeWindow();
  void fitOuterSize();
  TStatusLabel* statusLabel(durchsatz::Phase line) const;
  template <typename T>
  T* control(const char* name) const {
    if (T* found = content_->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
      return found;
    }
    throw std::logic_error(std::string("Steuerelement fehlt im Formular: ") + name);
  }

  QWidget* content_;
  std::vector<std::pair<const durchsatz::form::Control*, QWidget*>> controls_;
  bool outerSizeFitted_ = false;
};
