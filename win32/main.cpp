#include <windows.h>

#include <exception>

#include "bench/texts.h"
#include "os/standard_streams.h"
#include "win32/application.h"
#include "win32/extended_argument.h"
#include "win32/last_resort.h"
#include "win32/main_window.h"
#include "win32/toolbox/toolbox_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showState) {
  durchsatz::os::OpenMissingStandardStreams();
  try {
    durchsatz::LoadRegionalTimeSettings();
    if (AsksForExtendedWindow(GetCommandLineW())) {
      ToolboxWindow window(instance);
      return window.Run(showState);
    }
    TApplication application(instance);
    TForm1 form(application);
    return application.Run(form, showState);
  } catch (const std::exception& failure) {
    return ReportStartupFailure(failure);
  }
}
