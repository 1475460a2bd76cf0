/*
 * Defines the program-wide preference block and shared state, with a zero-filling allocator that
 * counts its live blocks and a bounded string copy.
 */
#include "framework/appprefs.h"

volatile LONG RefreshFlags[4];
AppPrefs g_appPrefs;
wchar_t App_LastProjectPath[260];
DWORD App_GuiThreadId;
QZPROJECT* App_CurrentProject;
LONG App_SelectionCounter;

static volatile LONG g_liveBlocks;

void* App_AllocZeroed(size_t size) {
  // A zero size still allocates one byte, so null means failure.
  HGLOBAL block = GlobalAlloc(GPTR, size ? size : 1);
  if (block) InterlockedIncrement(&g_liveBlocks);
  return block;  // GPTR memory is fixed: the handle is the pointer
}

void App_FreeZeroed(void* block) {
  if (!block) return;
  GlobalFree(block);
  InterlockedDecrement(&g_liveBlocks);
}

LONG App_LiveBlockCount() { return InterlockedCompareExchange(&g_liveBlocks, 0, 0); }

void Str_CopyNLength(wchar_t* destination, const wchar_t* source, int size) {
  if (!destination || size <= 0) return;
  // Size 4 turns "abcdef" into "abc"; a null source gives an empty string.
  int i = 0;
  if (source)
    for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}
