/*
 * Gives the program its title, icon and message loop, and turns exceptions into message boxes. The
 * form's window must exist before Run() is called, since the loop offers each message to that
 * window's dialog keys first.
 */
#include "win32/application.h"

#include "bench/failure_report.h"
#include "bench/texts.h"
#include "win32/application_title.h"
#include "win32/main_window.h"

TApplication::TApplication(HINSTANCE instance)
    : instance_(instance), title_(ProgramTitle()), icon_(LoadIconA(instance, "MAINICON")) {
  if (icon_ == nullptr) icon_ = LoadIcon(nullptr, IDI_APPLICATION);
}

int TApplication::Run(TForm1& form, int showState) {
  form.Show(showState);
  MSG message;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error, so the loop ends on both.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Tab, and Space or Enter on the focused button, as in a dialog.
    if (IsDialogMessageA(form.Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

void TApplication::ShowException(const std::exception& failure, HWND owner) const {
  const std::string text = durchsatz::DescribeFailure(failure).BoxText();
  MessageBoxA(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void TApplication::SettingsChanged() const {
  SetThreadLocale(LOCALE_USER_DEFAULT);
  durchsatz::LoadRegionalTimeSettings();
}
