/*
 * One interlocked flag, shared across threads without a lock; exchanging 0 for 0 only reads it.
 */
#include "preview/trimmerpreview.h"

namespace {
volatile LONG g_trimmerVideoInPreview;
}

BOOL TrimmerPreview_IsVideoShown() { return InterlockedCompareExchange(&g_trimmerVideoInPreview, 0, 0) != 0; }

void Shell_SetTrimmerVideoInPreview(BOOL shown) { InterlockedExchange(&g_trimmerVideoInPreview, shown ? 1 : 0); }
