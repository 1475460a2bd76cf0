/*
 * Holds a busy counter and three on/off flags behind interlocked calls, so threads can set and
 * read them without a lock.
 */
#include "framework/appstate.h"

namespace {
volatile LONG g_busy;
volatile LONG g_prefsDialogOpen;
volatile LONG g_startupComplete;
volatile LONG g_addingRecordedTakes;
}  // namespace

void App_RaiseBusy() { InterlockedIncrement(&g_busy); }

void App_LowerBusy() {
  // Retries when another thread changed the count between read and exchange; a plain check and
  // decrement could let two callers take 1 to -1.
  for (LONG n = g_busy; n > 0; n = g_busy)
    if (InterlockedCompareExchange(&g_busy, n - 1, n) == n) return;
}

// Swapping 0 for 0 changes nothing, so this is an atomic read.
LONG App_GetBusyCount() { return InterlockedCompareExchange(&g_busy, 0, 0); }

void App_SetPrefsDialogOpen(BOOL open) { InterlockedExchange(&g_prefsDialogOpen, open ? 1 : 0); }
BOOL App_IsPrefsDialogOpen() { return InterlockedCompareExchange(&g_prefsDialogOpen, 0, 0) ? TRUE : FALSE; }

void App_SetStartupComplete(BOOL complete) { InterlockedExchange(&g_startupComplete, complete ? 1 : 0); }
BOOL App_IsStartupComplete() { return InterlockedCompareExchange(&g_startupComplete, 0, 0) ? TRUE : FALSE; }

void App_SetAddingRecordedTakes(BOOL adding) { InterlockedExchange(&g_addingRecordedTakes, adding ? 1 : 0); }
BOOL App_IsAddingRecordedTakes() { return InterlockedCompareExchange(&g_addingRecordedTakes, 0, 0) ? TRUE : FALSE; }
