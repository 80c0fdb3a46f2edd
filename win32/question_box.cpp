#include "win32/question_box.h"

#include <commctrl.h>

namespace {

constexpr UINT_PTR kSubclassId = 1;

thread_local HHOOK activateHook = nullptr;
thread_local AnswerTexts activateAnswers;

// Escape sends IDCANCEL, which a box without a cancel button would not end on.
LRESULT CALLBACK EscapeAnswersNo(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(box, IDNO);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(box, EscapeAnswersNo, kSubclassId);
  return DefSubclassProc(box, message, wParam, lParam);
}

// The box is the first window this thread activates after the hook is set: it gets its
// German buttons before it is first drawn.
LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = activateHook;
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    SetDlgItemTextA(box, IDYES, activateAnswers.Yes);
    SetDlgItemTextA(box, IDNO, activateAnswers.No);
    SetWindowSubclass(box, EscapeAnswersNo, kSubclassId, 0);
    UnhookWindowsHookEx(hook);
    activateHook = nullptr;
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

bool AskYesNoBox(HWND owner, const std::string& caption, const std::string& question,
                 AnswerTexts answers) {
  activateAnswers = answers;
  activateHook = SetWindowsHookExA(WH_CBT, OnActivate, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxA(owner, question.c_str(), caption.c_str(),
                                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  if (activateHook != nullptr) {
    UnhookWindowsHookEx(activateHook);
    activateHook = nullptr;
  }
  return answer == IDYES;
}
