#include <windows.h>

#include <exception>

#include "bench/texts.h"
#include "win32/application.h"
#include "win32/last_resort.h"
#include "win32/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showState) {
  try {
    durchsatz::LoadRegionalTimeSettings();
    TApplication application(instance);
    TForm1 form(application);
    return application.Run(form, showState);
  } catch (const std::exception& failure) {
    return ReportStartupFailure(failure);
  }
}
