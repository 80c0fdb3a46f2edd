#include <exception>

#include "app/application.h"
#include "app/last_resort.h"
#include "bench/failures.h"
#include "bench/texts.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  try {
    durchsatz::RequireDisplay();
  } catch (const durchsatz::Exception& failure) {
    return durchsatz::ReportStartupFailure(failure);
  }
  durchsatz::LoadRegionalTimeSettings();
  TApplication application(argc, argv);
  try {
    TForm1 form;
    form.show();
    return application.exec();
  } catch (const std::exception& failure) {
    return durchsatz::ReportStartupFailure(failure);
  }
}
