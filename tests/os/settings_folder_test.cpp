/*
 * Checks where settings and history are kept under the XDG rules: in the folder the XDG variable
 * names if that is an absolute path, otherwise in a fixed place below HOME. Each test points HOME
 * to a made-up folder and then runs its rows with the XDG variable set, unset, empty or relative.
 * A guard object restores each variable, since the environment belongs to the whole process and
 * would carry a row's value into later tests.
 */
#include "os/settings_folder.h"

#include <gtest/gtest.h>

#include "os/history_file.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace durchsatz::os {
namespace {

// Sets a variable for the life of the object, and puts back what was there.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    // Copied, because setenv or unsetenv below may invalidate the text getenv points to. An empty
    // optional means "not set", which keeps it apart from a variable set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~Variable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsFolder, FollowsXdgConfigHomeWhereItIsAnAbsolutePath) {
  struct Case {
    const char* configHome;
    const char* folder;
  };
  const Case cases[] = {
      {"/srv/konfig", "/srv/konfig/durchsatz"},
      {nullptr, "/home/jo/.config/durchsatz"},
      {"", "/home/jo/.config/durchsatz"},
      // A relative path is invalid, and to be ignored, by the XDG rules.
      {"konfig", "/home/jo/.config/durchsatz"},
  };
  const Variable home("HOME", "/home/jo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configHome == nullptr ? "unset" : c.configHome);
    const Variable configHome("XDG_CONFIG_HOME", c.configHome);
    EXPECT_EQ(SettingsFolder(), c.folder);
  }
}

TEST(HistoryFolder, FollowsXdgDataHomeWhereItIsAnAbsolutePath) {
  struct Case {
    const char* dataHome;
    const char* folder;
  };
  const Case cases[] = {
      {"/srv/daten", "/srv/daten/durchsatz"},
      {nullptr, "/home/jo/.local/share/durchsatz"},
      {"", "/home/jo/.local/share/durchsatz"},
      {"daten", "/home/jo/.local/share/durchsatz"},
  };
  const Variable home("HOME", "/home/jo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataHome == nullptr ? "unset" : c.dataHome);
    const Variable dataHome("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(HistoryFolder(), c.folder);
  }
}

}  // namespace
}  // namespace durchsatz::os
