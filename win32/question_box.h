#pragma once

#include <windows.h>

#include <string>

// The system's message box as a question with the warning icon and the buttons "Ja" and
// "Nein", whatever the system's language; "Nein" is the default, and Escape answers "Nein",
// which the system's own yes-no box would ignore. True for "Ja".
struct AnswerTexts {
  const char* Yes = "Ja";
  const char* No = "Nein";  // '&' before a letter makes it the button's access key
};
bool AskYesNoBox(HWND owner, const std::string& caption, const std::string& question,
                 AnswerTexts answers = {});
