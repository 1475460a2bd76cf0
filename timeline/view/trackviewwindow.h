// The strip window: its class, initialising and creating a context, laying
// the panes out, hit testing, the focus among the panes, edit tools and the
// routing of window messages to panes and owner tables.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

extern const wchar_t kTrackViewClassName[];
// Right margins of the main timeline and of keyframe strips.
constexpr int32_t kMainTimelineRightMargin = 24;
constexpr int32_t kKeyframeStripRightMargin = 16;
constexpr int kEditToolCount = 5;

// Registers the window class (counted: every call needs a TrackView_ModuleShutdown).
ATOM TrackView_RegisterClass(HINSTANCE instance);
// Unregisters the class when the last registration goes; returns 1.
int TrackView_ModuleShutdown(HINSTANCE instance);

// The pane table every pane starts with.
const TrackViewPaneHandlers* TrackView_DefaultPaneHandlers();

void TrackView_InitContext(TrackViewContext* ctx, void* owner);
// A zeroed context of the program-wide allocator (E_OUTOFMEMORY), and its release.
HRESULT TrackView_AllocContext(TrackViewContext** out);
void TrackView_FreeContext(TrackViewContext* ctx);
// Creates the strip window over an initialised, configured context; null on failure.
HWND TrackView_CreateWindow(TrackViewContext* ctx, HWND parent, int id, DWORD extraStyle);

LRESULT CALLBACK TrackView_ClassWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT TrackView_WndProc(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void TrackView_OnSize(TrackViewContext* ctx, UINT sizeType, int cx, int cy);

uint32_t TrackView_HitTest(TrackViewContext* ctx, int x, int y);
uint32_t TrackView_HitTestPoint(TrackViewContext* ctx, int x, int y);
uint32_t TrackView_UpdateHitTest(TrackViewContext* ctx);
void TrackView_InvalidateHitTest(TrackViewContext* ctx);
// The pane index of a hit code, or -1 for a code that addresses no pane.
int TrackView_HitPane(uint32_t hitCode);

void TrackView_SetFocusPane(TrackViewContext* ctx, int pane);
int TrackView_GetFocusPane(const TrackViewContext* ctx);
void TrackView_ShowContextMenu(TrackViewContext* ctx, int x, int y, uint32_t hitCode, int fromMouse);

void TrackView_SetEditTool(TrackViewContext* ctx, int tool);
void TrackView_CycleEditTool(TrackViewContext* ctx, int forward);
int TrackView_GetEditTool(const TrackViewContext* ctx);

int TrackView_IsHorizontalScrollEnabled(const TrackViewContext* ctx);
void TrackView_StartHostTimer(TrackViewContext* ctx, void (*callback)(TrackViewContext*));
int TrackView_StopHostTimer(TrackViewContext* ctx);
struct QZTRACK* TrackView_GetFocusTrackRecord(const TrackViewContext* ctx);
// Tells the panes that keep markers (the marker bars) that the strip's
// marker lists were changed from outside: they sort them again and rebuild
// the snap points and the marker times the project's length reaches to.
void TrackView_RebuildMarkerLists(TrackViewContext* ctx);
// Rebuilds the marker lists, repaints the whole strip and lays its panes out again.
void TrackView_Refresh(TrackViewContext* ctx);
void TrackView_RelayoutPanes(TrackViewContext* ctx);
HFONT TrackView_GetDefaultFont(HWND control);
// The WM_SETCURSOR handler; 0 lets DefWindowProc act.
LRESULT TrackView_SetCursorForHit(TrackViewContext* ctx, HWND window, UINT hitTest, UINT message);
