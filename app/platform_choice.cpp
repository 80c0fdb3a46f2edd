#include "app/platform_choice.h"

#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/failures.h"

namespace durchsatz {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool XReachable() {
  if (Variable("DISPLAY").empty()) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}

// libwayland reports a failed connection on stderr; the report of this program says it
// better, so the probe keeps quiet and everything later is printed as before.
bool quietWayland = false;

void WaylandLog(const char* format, va_list arguments) {
  if (!quietWayland) std::vfprintf(stderr, format, arguments);
}

struct WaylandScreens {
  bool reachable = false;
  int largestScale = 1;
};

void OnScale(void* data, wl_output*, int32_t factor) {
  auto* screens = static_cast<WaylandScreens*>(data);
  screens->largestScale = std::max(screens->largestScale, static_cast<int>(factor));
}

constexpr wl_output_listener kOutputListener = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
       int32_t) {},
    [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {},
    [](void*, wl_output*) {},
    OnScale,
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

struct Registry {
  WaylandScreens* screens;
  std::vector<wl_output*> outputs;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* state = static_cast<Registry*>(data);
  constexpr uint32_t kWithScale = 2;
  if (std::string(interface) != wl_output_interface.name || version < kWithScale) return;
  auto* output =
      static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, kWithScale));
  wl_output_add_listener(output, &kOutputListener, state->screens);
  state->outputs.push_back(output);
}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, [](void*, wl_registry*, uint32_t) {}};

// A compositor that answers, and the largest scale among its screens.
WaylandScreens ProbeWayland() {
  WaylandScreens screens;
  // A socket handed over by the compositor can be taken only once, and Qt needs it.
  if (!Variable("WAYLAND_SOCKET").empty()) {
    screens.reachable = true;
    return screens;
  }
  wl_log_set_handler_client(WaylandLog);
  quietWayland = true;
  wl_display* display = wl_display_connect(nullptr);
  quietWayland = false;
  if (display == nullptr) return screens;
  screens.reachable = true;
  Registry state{&screens, {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &state);
  // The first round trip announces the screens, the second brings their scales.
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  for (wl_output* output : state.outputs) wl_output_destroy(output);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return screens;
}

QStringList PluginFolders() {
  QStringList folders;
  for (const QString& folder : QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"))
                                   .split(u':', Qt::SkipEmptyParts)) {
    folders << folder;
  }
  for (const QString& folder :
       QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(u':', Qt::SkipEmptyParts)) {
    folders << folder + QStringLiteral("/platforms");
  }
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  folders << QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', 0, -2) +
                 QStringLiteral("/platforms");
  return folders;
}

// Whether one of Qt's platform plugins answers to this name, as Qt finds them: by the keys in
// their metadata, read without loading them.
bool HasPlugin(const QString& name) {
  for (const QString& folder : PluginFolders()) {
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
      const QJsonArray keys = QPluginLoader(file.filePath())
                                  .metaData()
                                  .value(QStringLiteral("MetaData"))
                                  .toObject()
                                  .value(QStringLiteral("Keys"))
                                  .toArray();
      for (const auto& key : keys) {
        if (key.toString().compare(name, Qt::CaseInsensitive) == 0) return true;
      }
    }
  }
  return false;
}

[[noreturn]] void NoPlugin(const std::string& name) {
  throw Exception("Kein Qt-Plattformmodul für " + name + " gefunden");
}

std::string WaylandName() {
  const std::string name = Variable("WAYLAND_DISPLAY");
  return name.empty() ? "wayland-0" : name;
}

[[noreturn]] void NoX() {
  if (Variable("DISPLAY").empty()) {
    throw Exception("Keine grafische Anzeige gefunden: DISPLAY ist nicht gesetzt");
  }
  throw Exception("Keine Verbindung zur Anzeige " + Variable("DISPLAY"));
}

[[noreturn]] void NoWayland() {
  throw Exception("Keine Verbindung zur Wayland-Anzeige " + WaylandName());
}

// Neither an X server nor a compositor answers; names what was tried.
[[noreturn]] void NoDisplay() {
  const std::string x = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty()) {
    throw Exception(
        "Keine grafische Anzeige gefunden: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt");
  }
  if (wayland.empty()) NoX();
  if (x.empty()) NoWayland();
  throw Exception("Keine Verbindung zur Anzeige " + x + " und zur Wayland-Anzeige " + wayland);
}

// The user's choice, as Qt reads it: names separated by ";", each tried in turn, options
// after a ":".
void CheckUsersChoice(const std::string& choice) {
  const QStringList names = QString::fromStdString(choice).split(u';', Qt::SkipEmptyParts);
  std::string firstName;
  for (const QString& entry : names) {
    const QString name = entry.section(u':', 0, 0);
    if (firstName.empty()) firstName = name.toStdString();
    if (!HasPlugin(name)) continue;
    if (name == u"xcb" && !XReachable()) continue;
    if (name.startsWith(u"wayland") && !ProbeWayland().reachable) continue;
    return;
  }
  const QString first = names.value(0).section(u':', 0, 0);
  if (!HasPlugin(first)) NoPlugin(first.toStdString());
  if (first == u"xcb") NoX();
  NoWayland();
}

}  // namespace

std::string ChoosePlatform() {
  const std::string choice = Variable("QT_QPA_PLATFORM");
  if (!choice.empty()) {
    CheckUsersChoice(choice);
    return "";
  }
  // An X server where one runs, Xwayland included: the window keeps its stored place there,
  // which Wayland ignores, and its status lines cost next to nothing. Only scaled Wayland
  // screens are better served natively, where Xwayland would show the window blurred.
  const bool x = XReachable() && HasPlugin(QStringLiteral("xcb"));
  const WaylandScreens screens = ProbeWayland();
  const bool wayland = screens.reachable && HasPlugin(QStringLiteral("wayland"));
  if (x && !(wayland && screens.largestScale > 1)) return "xcb";
  if (wayland) return "wayland";
  // A display answers, but Qt has no plugin for it.
  if (screens.reachable) NoPlugin("wayland");
  if (XReachable()) NoPlugin("xcb");
  NoDisplay();
}

}  // namespace durchsatz
