#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <map>
#include <span>
#include <string>

#include "toolbox/toolbox_controls.h"

// Both pages of the extended window build their widgets from a control table and read and
// fill them alike; what differs is only which widget each kind of control becomes.

// In the table's order, which is the tab order; each control is named by its label and
// described by the table's line, and a field's label carries the field's access key.
template <class Entry, class Id, class Create>
void BuildFromTable(std::span<const Entry> entries, QWidget* parent, Create create,
                    std::map<Id, QWidget*>& widgets, std::map<Id, QLabel*>& labels) {
  using durchsatz::toolbox::ControlKind;
  QWidget* previous = nullptr;
  for (const Entry& entry : entries) {
    QWidget* widget = create(entry, parent);
    widget->setAccessibleName(QString::fromUtf8(entry.AccessibleName));
    widget->setAccessibleDescription(QString::fromUtf8(entry.Description));
    widget->setFocusPolicy(entry.TabStop ? Qt::StrongFocus : Qt::NoFocus);
    const bool labelled = entry.Kind == ControlKind::Choice || entry.Kind == ControlKind::Edit ||
                          entry.Kind == ControlKind::Number;
    if (labelled) {
      auto* label = new QLabel(QString::fromUtf8(entry.KeyedLabel), parent);
      label->setBuddy(widget);
      labels[entry.Id] = label;
    }
    if (entry.TabStop && previous != nullptr) QWidget::setTabOrder(previous, widget);
    if (entry.TabStop) previous = widget;
    widgets[entry.Id] = widget;
  }
}

// The text of a field, a spin box or a note; empty for any other widget.
std::string WidgetText(const QWidget* widget);
// Sets it; a note's label is returned, so that the caller can announce its new words.
QLabel* SetWidgetText(QWidget* widget, const std::string& text);
bool WidgetChecked(const QWidget* widget);
void SetWidgetChecked(QWidget* widget, bool checked);

// "&Ja" and "&Nein", "Nein" the default and Escape's answer. True for "Ja".
bool AskYesNoBox(QWidget* parent, const std::string& question);
