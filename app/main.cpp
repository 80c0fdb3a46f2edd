/*
 * Picks a Qt platform, hands it to Qt as extra command line words and runs one of two windows
 * until its event loop ends. The platform must be settled before the application object is built,
 * because Qt reads the arguments in that constructor.
 */
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/last_resort.h"
#include "app/platform_choice.h"
#include "bench/failures.h"
#include "bench/texts.h"
#include "os/standard_streams.h"
#include "os/stop_signals.h"
#include "ui/main_window.h"
#include "ui/toolbox_window.h"

int main(int argc, char** argv) {
  durchsatz::os::OpenMissingStandardStreams();
  std::string platform;
  try {
    platform = durchsatz::ChoosePlatform();
  } catch (const durchsatz::Exception& failure) {
    return durchsatz::ReportStartupFailure(failure);
  }
  // Through the command line rather than QT_QPA_PLATFORM, which programs started from the
  // window (the web browser) would inherit.
  std::vector<char*> arguments(argv, argv + argc);
  const auto extended = std::find_if(arguments.begin(), arguments.end(), [](const char* word) {
    return std::string(word) == "--erweitert";
  });
  // Kept as a flag because the erase below invalidates the iterator.
  const bool toolbox = extended != arguments.end();
  if (toolbox) arguments.erase(extended);
  std::string option = "-platform";
  const bool chosenByUser =
      std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  if (!platform.empty() && !chosenByUser) {
    // The inserted pointers lead into option and platform, so both strings must outlive the
    // application and stay unchanged.
    arguments.insert(arguments.end(), {option.data(), platform.data()});
  }
  // Counted before the closing null is added, as argc leaves it out.
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  durchsatz::LoadRegionalTimeSettings();
  TApplication application(count, arguments.data());
  try {
    if (toolbox) {
      ToolboxWindow window;
      window.CloseOnStopSignals();
      window.show();
      const int code = application.exec();
      // A stop signal's exit code takes precedence over the event loop's own.
      return durchsatz::os::StopSignalExitCode() != 0 ? durchsatz::os::StopSignalExitCode() : code;
    }
    TForm1 form;
    form.show();
    return application.exec();
  } catch (const std::exception& failure) {
    return durchsatz::ReportStartupFailure(failure);
  }
}
