/*
 * Reads and writes widgets whose concrete type the caller need not know, by trying a qobject_cast
 * for each supported type; a widget of another type is left alone or reads as empty or false.
 */
#include "ui/table_widgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

std::string WidgetText(const QWidget* widget) {
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* spin = qobject_cast<const QSpinBox*>(widget)) return spin->text().toStdString();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text().toStdString();
  return {};
}

QLabel* SetWidgetText(QWidget* widget, const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(value);
  // Text that is not a whole number converts to 0, which setValue() then clamps: in a range of 1
  // to 32, "abc" shows 1.
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) spin->setValue(value.toInt());
  auto* label = qobject_cast<QLabel*>(widget);
  if (label != nullptr) label->setText(value);
  return label;
}

bool WidgetChecked(const QWidget* widget) {
  auto* box = qobject_cast<const QCheckBox*>(widget);
  return box != nullptr && box->isChecked();
}

void SetWidgetChecked(QWidget* widget, bool checked) {
  if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(checked);
}

bool AskYesNoBox(QWidget* parent, const std::string& question) {
  QMessageBox box(QMessageBox::Warning, parent->window()->windowTitle(),
                  QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No, parent);
  // Only the caption changes; the button stays the standard Yes, which exec() returns below.
  box.button(QMessageBox::Yes)->setText("&Ja");
  box.button(QMessageBox::No)->setText("&Nein");
  box.setDefaultButton(QMessageBox::No);
  // Closing the box from its title bar counts as No too.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
