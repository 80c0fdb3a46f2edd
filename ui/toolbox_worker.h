#pragma once

#include <QObject>

#include "bench/stop_token.h"
#include "session/plan/test_plan.h"
#include "toolbox/toolbox_run.h"

Q_DECLARE_METATYPE(durchsatz::toolbox::RunProgress)
Q_DECLARE_METATYPE(durchsatz::toolbox::RunOutcome)

// One run of the extended window, on a thread of its own. It lives in the window's thread, so
// that its signals, sent from the run's thread, arrive there queued; it never touches a widget.
class ToolboxWorker : public QObject {
  Q_OBJECT

 public:
  ToolboxWorker(durchsatz::TestPlan options, const durchsatz::StopToken& stop,
                QObject* parent = nullptr);

  // The whole run; called on the run's thread.
  void Run();

 signals:
  void Progressed(durchsatz::toolbox::RunProgress progress);
  void Finished(durchsatz::toolbox::RunOutcome outcome);

 private:
  durchsatz::TestPlan options_;
  const durchsatz::StopToken& stop_;
};
