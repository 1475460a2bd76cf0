// The frame's tool windows: its main dock area with the arrangement restored
// from the stored window set (the default set when that is missing or
// damaged), the toolbar-style windows in the band, and the splitter between
// dock area and main pane (placing the two: shell/docking/dockframeops.h).
#pragma once

#include <windows.h>

struct FrameContext;

// Creates the main dock area and restores the stored arrangement. False when the area cannot be made.
bool FrameDocks_Create(FrameContext* context);
// Places the toolbar-style windows of the band after the toolbar panes and
// grows the band's height to hold them.
void FrameDocks_LayoutBand(FrameContext* context);
// WM_PARENTNOTIFY of the main pane: a button pressed in the timeline
// minimises the dock area while it minimises itself (View, CMD_VIEW_DOCK_AUTO_MINIMIZE); activating
// a docked window brings it back.
void FrameDocks_OnMainPaneNotify(FrameContext* context, UINT event);
// Mouse messages on the frame's own surface: the dock splitter. True when handled.
bool FrameDocks_OnMouse(FrameContext* context, UINT message, LPARAM lParam);
// WM_SETCURSOR over the frame's own surface; true when it set the cursor.
bool FrameDocks_OnSetCursor(FrameContext* context);
// Start-up, while the frame is still hidden behind the splash: from this call
// until the frame shows, the floating tool windows are held hidden (those
// open now, and those the stored arrangement opens when the frame is made
// after the call; context is null before the frame exists). When the frame
// shows (its WM_SHOWWINDOW), the held windows show again, above it.
void FrameDocks_HoldFloatingWindows(FrameContext* context);
void FrameDocks_OnFrameShown(FrameContext* context);
// The frame's three layout switches: the dock area minimises itself, lies
// above the main pane, shows its tabs above its panes.
struct FrameLayoutSwitches {
  bool dockAutoMinimize;
  bool dockAtTop;
  bool tabsAbovePanes;
};
FrameLayoutSwitches FrameDocks_LayoutSwitches(const FrameContext* context);
// New switches: a dock area minimised while it minimised itself comes back
// when that stops, and the frame is laid out again when the dock area moves
// or its tabs do. Kept with the window arrangement when the frame closes.
void FrameDocks_SetLayoutSwitches(FrameContext* context, const FrameLayoutSwitches& switches);
// Stores the arrangement and closes every tool window.
void FrameDocks_Destroy(FrameContext* context);
