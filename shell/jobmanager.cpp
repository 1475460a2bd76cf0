#include "shell/jobmanager.h"

#include "kernel/qzjobqueue.h"

namespace {
constexpr int kMessagesPerStep = 256;  // bounds one idle step
}

void IdleLoop_RunStep() {
  MSG msg;
  for (int i = 0; i < kMessagesPerStep && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void JobManager_RunUntilIdle() {
  while (QzJobQueue_PendingCount() > 0) {
    IdleLoop_RunStep();
    // No worker drains the queue while the waiter blocks: run the jobs here.
    if (QzJobQueue_RunPending(1) == 0) Sleep(1);
  }
}
