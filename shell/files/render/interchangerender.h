// Render As's interchange outputs: a target whose chosen kind is the EDL
// table or the AAF file is written by that format's export job (playback
// stops first, the job shows its own progress and error box) instead of the
// render. The written EDL is announced to the explorer.
#pragma once

#include <windows.h>

#include "render/rendercore.h"

struct QZPROJECT;

// Whether the target is an EDL or AAF output.
bool RenderTarget_IsInterchange(const RenderTarget* target);

// The interchange kind of a path's extension: RENDER_KIND_EDL for ".txt" and
// ".edl", RENDER_KIND_AAF for ".aaf" (any letter case), else 0.
DWORD RenderTarget_InterchangeKindForPath(const wchar_t* path);

// Queues the export of the project to the target's path by its kind.
// E_INVALIDARG for a target of another kind, else the export queue's result.
// With `wait` (the command line, whose EXIT follows it) it returns once the
// job manager is idle, with the export's own result: a failed export is the
// caller's failure (QZ_E_WRITEFAILED for an AAF target left alone because it
// is read-only, QZ_E_CANCELLED when the user stopped it or the wait ended
// before the export did).
HRESULT InterchangeRender_Start(QZPROJECT* project, const RenderTarget* target, HWND owner, BOOL wait);

// How an export ended: a written file is shown in the explorer (its
// folder's listing refreshed), and a waiting caller takes the result.
void InterchangeRender_Ended(const wchar_t* path, HRESULT result);
