#include "form/window_behaviour.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bench/test_file.h"
#include "bench/test_path.h"
#include "os/os.h"

namespace durchsatz::form {
namespace {

ControlId LineOf(Phase phase) {
  return phase == Phase::Write ? ControlId::Label1 : ControlId::Label2;
}

}  // namespace

// The write result is final once the read phase begins, both lines once the run has ended,
// also when it failed.
void WindowBehaviour::Button1Click() {
  RunOptions run;
  if (!mayOverwrite(run)) return;
  struct SettleAtEnd {
    WindowView& view;
    ~SettleAtEnd() {
      view.Settled(ControlId::Label1);
      view.Settled(ControlId::Label2);
    }
  } settleAtEnd{view_};
  reading_ = false;
  RunTest(*this, run, TimeStamp);
}

// The open dialog offers existing files, and a test truncates its file: someone's document
// picked there would be lost unasked. An empty file holds nothing to lose, a missing one is
// created, and anything that is no regular file the run refuses anyway, a link among them
// (its error box says why), so no question comes before those. The run takes over only the
// file that was asked about: whatever has come to the path since stays as it is.
bool WindowBehaviour::mayOverwrite(RunOptions& run) {
  const std::string path = view_.FileName(ControlId::Edit1);
  if (os::IsLink(path)) return true;
  run.Existing = TakeoverSeen(path);
  const std::uint64_t bytes = run.Existing.Bytes;
  if (run.Existing.What != os::Takeover::Kind::FileOfSize || bytes == 0) return true;
  return view_.AskYesNo(OverwriteQuestion(view_.Text(ControlId::Edit1), bytes));
}

// A cancelled dialog leaves the path field as the user left it.
void WindowBehaviour::Button2Click() {
  if (const std::optional<std::string> chosen = view_.ChooseFile()) {
    view_.SetText(ControlId::Edit1, *chosen);
  }
}

void WindowBehaviour::Label6Click() {
  view_.ShowVisited(ControlId::Label6);
  view_.OpenWebAddress(WebAddress());
}

std::string WindowBehaviour::PathText() { return view_.FileName(ControlId::Edit1); }

std::string WindowBehaviour::SizeText() { return view_.Text(ControlId::Edit2); }

void WindowBehaviour::SetSizeText(const std::string& text) {
  view_.SetText(ControlId::Edit2, text);
}

void WindowBehaviour::SetStatusText(Phase line, const std::string& text) {
  if (line == Phase::Read && !reading_) {
    reading_ = true;
    view_.Settled(ControlId::Label1);
  }
  view_.SetText(LineOf(line), text);
}

void WindowBehaviour::RepaintStatus(Phase line) { view_.PaintNow(LineOf(line)); }

}  // namespace durchsatz::form
