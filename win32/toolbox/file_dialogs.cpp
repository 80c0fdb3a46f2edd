/*
 * Asks the user for file names through the system's save dialog and gives them back as UTF-8. The
 * three choosers differ in title, suggested name, filter and flags and share SaveDialog; two of
 * them suggest a name in the folder HomeFolder reads from the environment.
 */
#include "win32/toolbox/file_dialogs.h"

#include <commdlg.h>

#include "win32/toolbox/wide_text.h"

namespace {

std::optional<std::string> SaveDialog(HWND owner, const wchar_t* title, std::wstring name,
                                      const wchar_t* filter, DWORD flags,
                                      const wchar_t* extension = nullptr) {
  // The string is both the suggestion and the buffer for the answer, so it is padded with nulls to
  // the room the dialog may write to; c_str() below cuts the answer at its first null.
  name.resize(32768);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = title;
  dialog.lpstrDefExt = extension;
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | flags;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return Utf8Text(name.c_str());
}

}  // namespace

std::string HomeFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", folder, MAX_PATH);
  // Zero means the variable is unset or empty; a value too long for the buffer gives the size it
  // would need, so the buffer holds no usable text then.
  return length == 0 || length >= MAX_PATH ? "" : Utf8Text(folder);
}

std::optional<std::string> ChooseTestFile(HWND owner, const std::string& current) {
  return SaveDialog(owner, L"Testdatei wählen", WideText(current), L"Alle Dateien\0*.*\0", 0);
}

std::optional<std::string> ChooseSaveBase(HWND owner) {
  const std::string home = HomeFolder();
  // No question of the dialog's own: the window asks once about all three files it replaces.
  auto chosen = SaveDialog(owner, L"Verlauf, Bild und Ergebnis speichern",
                           WideText(home.empty() ? "durchsatz" : home + "\\durchsatz"),
                           L"Verlauf (*.csv;*.svg;*.json)\0*.csv;*.svg;*.json\0", 0);
  if (!chosen) return std::nullopt;
  for (const std::string extension : {".csv", ".svg", ".json"}) {
    // "messung.csv" has 11 characters, more than the 4 of ".csv", and ends in them, so "messung"
    // is left.
    if (chosen->size() > extension.size() &&
        chosen->compare(chosen->size() - extension.size(), extension.size(), extension) == 0) {
      chosen->resize(chosen->size() - extension.size());
    }
  }
  return chosen;
}

// The dialog adds the extension before it asks whether to replace a file of that name.
std::optional<std::string> ChooseProfilePicture(HWND owner) {
  const std::string home = HomeFolder();
  return SaveDialog(
      owner, L"Bild speichern",
      WideText(home.empty() ? "durchsatz-profil.png" : home + "\\durchsatz-profil.png"),
      L"PNG-Bild (*.png)\0*.png\0", OFN_OVERWRITEPROMPT, L"png");
}
