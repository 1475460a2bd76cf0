// A panel's mouse handling in the scope view: hit testing, hover state, the
// drop-down mode menu, the read-out of the value under the cursor (drawn on
// the window and restored from the scope image), selecting a mode, and the
// histogram's statistics line.
#pragma once

#include <windows.h>

#include "preview/scopes/scopepanel.h"

struct ScopesWindow;

bool ScopeReadout_HitTest(ScopePanel* panel, POINT point, bool leftHeld);
// Returns true while the panel keeps the mouse (any state bit set). `point` null: the mouse left.
bool ScopeReadout_MouseMove(ScopesWindow* w, ScopePanel* panel, HDC dc, const POINT* point);
void ScopeReadout_Click(ScopesWindow* w, ScopePanel* panel, POINT point);
void ScopeReadout_Draw(ScopesWindow* w, ScopePanel* panel, HDC dc);
void ScopeReadout_Restore(ScopesWindow* w, ScopePanel* panel, HDC dc);
// Selects a mode: redraws the panel's graticule, captures its overlay and asks for a frame.
void ScopeReadout_SelectMode(ScopesWindow* w, ScopePanel* panel, int32_t command);
// The mean and deviation texts below a single histogram (into the scope image).
void ScopeReadout_DrawStatistics(ScopesWindow* w, ScopePanel* panel, int64_t pixelCount);
