#include "form/window_behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "bench/failures.h"
#include "tests/support/recording_display.h"
#include "tests/support/temp_folder.h"

namespace {

using durchsatz::form::ControlId;
namespace fs = std::filesystem;

// A window without a toolkit: it notes each call in the words of the recording display, so
// that a click's trace compares with the run's own; what only the window does is noted
// besides ("settled", "ask").
class RecordingView : public durchsatz::form::WindowView {
 public:
  std::string Text(ControlId control) const override {
    calls.push_back(NameOf(control) + "?");
    return texts.at(control);
  }
  void SetText(ControlId control, const std::string& text) override {
    calls.push_back(NameOf(control) + "=" + text);
    texts[control] = text;
  }
  std::string FileName(ControlId field) const override {
    calls.push_back("path?");
    return texts.at(field);
  }
  void PaintNow(ControlId line) override { calls.push_back("repaint " + NameOf(line)); }
  void Settled(ControlId line) override { calls.push_back("settled " + NameOf(line)); }
  std::optional<std::string> ChooseFile() override { return std::nullopt; }
  void ShowVisited(ControlId) override {}
  void OpenWebAddress(std::string_view) override {}
  bool AskYesNo(const std::string& question) override {
    calls.push_back("ask " + question);
    return answer;
  }

  mutable std::vector<std::string> calls;
  std::map<ControlId, std::string> texts;
  bool answer = false;

 private:
  static std::string NameOf(ControlId control) {
    if (control == ControlId::Edit1) return "path";
    if (control == ControlId::Edit2) return "size";
    return std::string(durchsatz::form::ControlOf(control).Name);
  }
};

std::string ContentsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class WindowBehaviour : public ::testing::Test {
 protected:
  // The run's own calls for these fields, as the run makes them on any display.
  static std::vector<std::string> RunAlone(const std::string& path) {
    durchsatz::testing::RecordingDisplay display(path, "3");
    durchsatz::RunTest(display, durchsatz::testing::Clock({0, 2, 3, 5}));
    return display.calls;
  }

  // The same run from a click: the window reads the path once before it, says when the write
  // result is final, and at the end that both lines are.
  static std::vector<std::string> FromClick(std::vector<std::string> run) {
    std::vector<std::string> calls{"path?"};
    bool reading = false;
    for (const std::string& call : run) {
      if (!reading && call.starts_with("Label2=")) {
        reading = true;
        calls.push_back("settled Label1");
      }
      calls.push_back(call);
    }
    calls.push_back("settled Label1");
    calls.push_back("settled Label2");
    return calls;
  }

  void Click(const std::string& path) {
    view_.texts = {{ControlId::Edit1, path},
                   {ControlId::Edit2, "3"},
                   {ControlId::Label1, "Label1"},
                   {ControlId::Label2, "Label2"}};
    view_.calls.clear();
    behaviour_.TimeStamp = durchsatz::testing::Clock({0, 2, 3, 5});
    behaviour_.Button1Click();
  }

  durchsatz::testing::TempFolder folder_;
  RecordingView view_;
  durchsatz::form::WindowBehaviour behaviour_{view_};
};

TEST_F(WindowBehaviour, NewAndEmptyFilesRunWithTheRunsOwnCallsAndNoQuestion) {
  const std::string empty = folder_ / "leer.dat";
  std::ofstream(empty).close();
  for (const std::string& path : {folder_ / "neu.dat", empty}) {
    SCOPED_TRACE(path);
    const std::vector<std::string> run = RunAlone(path);
    std::ofstream(empty).close();  // the run alone deleted it
    Click(path);
    EXPECT_EQ(view_.calls, FromClick(run));
    EXPECT_FALSE(fs::exists(path));
  }
}

#ifndef _WIN32
// The command line and the extended window keep their runs in the user's data folder; this
// window keeps nothing anywhere but its test file, which the run removes. (Its Windows twin's
// profile is watched whole by the real window's test.)
TEST_F(WindowBehaviour, ItsRunKeepsNothingInTheUsersFolders) {
  const durchsatz::testing::TempFolder home;
  const std::string data = home / "daten";
  fs::create_directory(data);
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", home.Path().c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  Click(folder_ / "test.dat");
  Click(folder_ / "test.dat");
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(fs::is_empty(data));
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(home.Path()), {}), 1);
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
}
#endif

// "Nein" ends the click before the run reads a field: nothing is set, painted or opened.
TEST_F(WindowBehaviour, AFileWithDataIsAskedAboutAndNeinTouchesNothing) {
  const std::string path = folder_ / "wichtig.txt";
  std::ofstream(path, std::ios::binary) << "Brief an die Bank\n";
  const std::string question = "ask Die Datei „" + path +
                               "“ enthält bereits Daten (18 Byte). Der Test überschreibt sie und "
                               "löscht sie danach. Fortfahren?";
  view_.answer = false;
  Click(path);
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"path?", "path?", question}));
  EXPECT_EQ(ContentsOf(path), "Brief an die Bank\n");

  const std::vector<std::string> run = RunAlone(folder_ / "neu.dat");
  view_.answer = true;
  Click(path);
  std::vector<std::string> expected = FromClick(run);
  expected.insert(expected.begin() + 1, {"path?", question});
  EXPECT_EQ(view_.calls, expected);
  EXPECT_FALSE(fs::exists(path));
}

// A link leads wherever someone pointed it, which the window's run does not follow: it ends in
// the error box with the command line's words, unasked, and neither the file a link leads to
// nor the name of a link to nothing is written.
TEST_F(WindowBehaviour, ALinkIsRefusedUnaskedInTheErrorBox) {
  const std::string work = folder_ / "wichtig.txt";
  std::ofstream(work, std::ios::binary) << "Brief an die Bank\n";
  const std::string nowhere = folder_ / "nirgends.dat";
  for (const std::string& target : {work, nowhere}) {
    SCOPED_TRACE(target);
    const std::string link = folder_ / "verweis.dat";
    fs::remove(link);
    std::error_code error;
    fs::create_symlink(target, link, error);
    if (error) GTEST_SKIP() << "no symbolic links here (Wine): " << error.message();
    view_.answer = true;
    try {
      Click(link);
      ADD_FAILURE() << "the run followed the link";
    } catch (const durchsatz::EInOutError& failure) {
      EXPECT_EQ(durchsatz::ErrorBoxText(failure.Message()),
                "Die Datei ist eine Verknüpfung; Durchsatz folgt keiner Verknüpfung.");
    }
    EXPECT_TRUE(std::none_of(view_.calls.begin(), view_.calls.end(),
                             [](const std::string& call) { return call.starts_with("ask"); }));
  }
  EXPECT_EQ(ContentsOf(work), "Brief an die Bank\n");
  EXPECT_FALSE(fs::exists(nowhere));
}

// A folder or a device holds no document of the user's; the run refuses it, unasked. So does
// a file of the kernel's settings, although sysfs gives it a size of 4096 bytes: a question
// about its data would offer a "Ja" that cannot help.
TEST_F(WindowBehaviour, WhatIsNoRegularFileIsNotAskedAbout) {
#ifdef _WIN32
  const std::vector<std::string> others = {"NUL"};
#else
  const std::vector<std::string> others = {"/dev/null",
                                           "/sys/kernel/mm/transparent_hugepage/enabled"};
#endif
  std::vector<std::string> paths = {folder_.Path().string()};
  paths.insert(paths.end(), others.begin(), others.end());
  for (const std::string& path : paths) {
    if (!fs::exists(path)) continue;
    SCOPED_TRACE(path);
    view_.answer = true;
    EXPECT_THROW(Click(path), durchsatz::EInOutError);
    EXPECT_EQ(std::count(view_.calls.begin(), view_.calls.end(), "path?"), 2);
    EXPECT_TRUE(std::none_of(view_.calls.begin(), view_.calls.end(),
                             [](const std::string& call) { return call.starts_with("ask"); }));
  }
}

}  // namespace
