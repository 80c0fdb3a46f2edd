/*
 * Runs one test on the calling thread, passing on progress and outcome as signals.
 */
#include "ui/toolbox_worker.h"

#include "os/os.h"

ToolboxWorker::ToolboxWorker(durchsatz::TestPlan options, const durchsatz::StopToken& stop,
                             QObject* parent)
    : QObject(parent), options_(std::move(options)), stop_(stop) {
  // Queued delivery copies the arguments, which needs both types registered.
  qRegisterMetaType<durchsatz::toolbox::RunProgress>();
  qRegisterMetaType<durchsatz::toolbox::RunOutcome>();
}

void ToolboxWorker::Run() {
  durchsatz::toolbox::RunOutcome outcome = durchsatz::toolbox::RunToolboxTest(
      options_,
      [this](durchsatz::toolbox::RunProgress progress) { emit Progressed(std::move(progress)); },
      stop_, durchsatz::os::MonotonicSeconds);
  // The window's handler then blocks until this thread ends, so nothing slow may follow.
  emit Finished(std::move(outcome));
}
