#include "ui/window_accessibility.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <map>

#include "ui/link_label.h"
#include "ui/main_window.h"
#include "ui/status_label.h"

namespace {

// Qt would show the scroll area that is the window as a nameless pane.
class TWindowAccessible : public QAccessibleWidget {
 public:
  explicit TWindowAccessible(TForm1* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// The text is read when asked for, so the name is right whichever way the line was drawn.
class TStatusLineAccessible : public QAccessibleWidget {
 public:
  explicit TStatusLineAccessible(TStatusLabel* line)
      : QAccessibleWidget(line, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
    return static_cast<const TStatusLabel*>(widget())->text();
  }

  void announce() {
    const QString& text = static_cast<const TStatusLabel*>(widget())->text();
    if (text == announced_) return;
    announced_ = text;
    QAccessibleEvent event(widget(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }

 private:
  QString announced_;
};

// A label takes no focus, so the action is the keyboard's way to the address.
class TLinkAccessible : public QAccessibleWidget {
 public:
  explicit TLinkAccessible(TLinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
    return link()->text();
  }

  QStringList actionNames() const override { return {pressAction()}; }

  void doAction(const QString& name) override {
    if (name == pressAction()) link()->click();
  }

 private:
  TLinkLabel* link() const { return static_cast<TLinkLabel*>(widget()); }
};

// Qt asks once for each class the object is of, most derived first; the object's own type
// decides, so a renamed class cannot silently lose its description.
QAccessibleInterface* WindowAccessible(const QString&, QObject* object) {
  if (auto* window = qobject_cast<TForm1*>(object)) return new TWindowAccessible(window);
  if (auto* line = qobject_cast<TStatusLabel*>(object)) return new TStatusLineAccessible(line);
  if (auto* link = qobject_cast<TLinkLabel*>(object)) return new TLinkAccessible(link);
  return nullptr;
}

struct PacedValue {
  QPointer<QWidget> Widget;
  qint64 Milliseconds = 0;
  QElapsedTimer SinceLast;
};

std::map<const QObject*, PacedValue>& PacedValues() {
  static std::map<const QObject*, PacedValue> paced;
  return paced;
}

bool AtAnEnd(QAccessibleEvent* event) {
  QAccessibleInterface* accessible = event->accessibleInterface();
  QAccessibleValueInterface* value = accessible ? accessible->valueInterface() : nullptr;
  if (value == nullptr) return true;
  const QVariant now = static_cast<QAccessibleValueChangeEvent*>(event)->value();
  return now == value->minimumValue() || now == value->maximumValue();
}

bool Paced(QAccessibleEvent* event) {
  if (event->type() != QAccessible::ValueChanged) return false;
  const auto found = PacedValues().find(event->object());
  if (found == PacedValues().end() || found->second.Widget.isNull()) return false;
  PacedValue& paced = found->second;
  if (!AtAnEnd(event) && paced.SinceLast.isValid() &&
      paced.SinceLast.elapsed() < paced.Milliseconds) {
    return true;
  }
  paced.SinceLast.start();
  return false;
}

QAccessible::UpdateHandler previousHandler = nullptr;

// Qt calls the update handler instead of the platform's bridge, so it passes on what it keeps.
void PacingUpdateHandler(QAccessibleEvent* event) {
  if (Paced(event)) return;
  if (previousHandler != nullptr) return previousHandler(event);
  QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
  if (QPlatformAccessibility* bridge = platform ? platform->accessibility() : nullptr) {
    bridge->notifyAccessibilityUpdate(event);
  }
}

}  // namespace

void PaceValueAnnouncements(QWidget* widget, int seconds) {
  static bool installed = false;
  if (!installed) previousHandler = QAccessible::installUpdateHandler(PacingUpdateHandler);
  installed = true;
  auto& paced = PacedValues();
  std::erase_if(paced, [](const auto& entry) { return entry.second.Widget.isNull(); });
  paced[widget] = {widget, seconds * 1000LL, {}};
}

void AnnounceInName(QWidget* region, const QString& name, const QString& text) {
  region->setAccessibleName(text.isEmpty() ? name : name + ": " + text);
}

void InstallWindowAccessibility() { QAccessible::installFactory(WindowAccessible); }

// Qt's accessibility stays inactive unless the desktop has assistive technology enabled;
// then this costs one check per call.
void AnnounceStatusText(TStatusLabel* line) {
  if (!QAccessible::isActive()) return;
  auto* accessible =
      dynamic_cast<TStatusLineAccessible*>(QAccessible::queryAccessibleInterface(line));
  if (accessible != nullptr) accessible->announce();
}
