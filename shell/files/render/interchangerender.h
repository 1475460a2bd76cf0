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

// Queues the export of the project to the target's path by its kind; with
// `wait` returns once the job manager is idle (the command line's EXIT
// follows it). E_INVALIDARG for a target of another kind, else the export
// queue's result.
HRESULT InterchangeRender_Start(QZPROJECT* project, const RenderTarget* target, HWND owner, BOOL wait);

// Shows a written file in the explorer (its folder's listing refreshed).
void InterchangeRender_AnnounceWritten(const wchar_t* path);
