// The subsystems that start-up brings up in order, one row each. A row
// without a start function is a subsystem that is not built yet: start-up
// skips it here and nowhere else.
#pragma once

#include <windows.h>

struct StartupStep {
  const wchar_t* name;
  UINT statusStringId;    // splash status before the step (0: none)
  HRESULT (*start)();     // null: not built yet
  void (*stop)();         // run at shutdown when the start succeeded
};

// The steps before the main frame, and after it.
const StartupStep* StartupSequence_BeforeFrame(int* count);
const StartupStep* StartupSequence_AfterFrame(int* count);
