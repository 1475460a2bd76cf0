#include "preview/videocache.h"

#include <windows.h>

namespace {
volatile LONG g_pauseCount = 0;
}

void VideoCacheWorker_Pause() { InterlockedIncrement(&g_pauseCount); }

void VideoCacheWorker_Resume() {
  if (InterlockedDecrement(&g_pauseCount) < 0) InterlockedIncrement(&g_pauseCount);
}

long VideoCache_PauseCount() { return g_pauseCount; }
