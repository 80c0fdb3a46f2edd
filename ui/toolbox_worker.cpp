#include "ui/toolbox_worker.h"

#include <chrono>

ToolboxWorker::ToolboxWorker(durchsatz::TestPlan options, const durchsatz::StopToken& stop,
                             QObject* parent)
    : QObject(parent), options_(std::move(options)), stop_(stop) {
  qRegisterMetaType<durchsatz::toolbox::RunProgress>();
  qRegisterMetaType<durchsatz::toolbox::RunOutcome>();
}

void ToolboxWorker::Run() {
  const auto seconds = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  durchsatz::toolbox::RunOutcome outcome = durchsatz::toolbox::RunToolboxTest(
      options_,
      [this](durchsatz::toolbox::RunProgress progress) { emit Progressed(std::move(progress)); },
      stop_, seconds);
  emit Finished(std::move(outcome));
}
