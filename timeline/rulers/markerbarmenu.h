// The marker bars' context menus (built for the spot under the mouse and
// tracked as real popups), their tooltips (a marker's name or position, the
// loop region's span) and renaming a marker in place as one undo step.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

enum : UINT {
  kCmdRenameMarker = CMD_MARKER_RENAME,
  kCmdEditCommandMarker = CMD_MARKER_EDIT,
};

// Undo codes of a rename by bar (marker, region, command bar, keyframe markers).
enum : int {
  kUndoCommandRename = 76,
  kUndoKeyframeRename = 85,
};

constexpr UINT IDS_LOOP_REGION_TIP = 16021;
// The menu texts of the bars: this id plus the index of kMarkerMenuTexts.
constexpr UINT IDS_MARKER_MENU_FIRST = 46770;
constexpr size_t kMarkerNameCapacity = 260;

// The popup for a hit part of the pane (and the marker under it), null when
// the spot has none. The caller destroys it.
HMENU MarkerBar_BuildMenu(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, const _qzmarker* hovered);
// WM_CONTEXTMENU of a bar: builds, tracks and runs the chosen command.
void MarkerBar_ShowContextMenu(TrackViewContext* ctx, TrackViewPane* pane, POINT screen);
// Runs a menu command on the bar (rename in place beside the bar commands).
void MarkerBar_RunMenuCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id, POINT client,
                              _qzmarker* marker);

// The tooltip of a hit part: true when it has one.
bool MarkerBar_TooltipText(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, const _qzmarker* marker,
                           wchar_t* text, size_t capacity);

// Gives the marker a new name as one undo step; S_FALSE when the name is the
// same, E_INVALIDARG when the marker is not in the bar's list.
HRESULT MarkerBar_RenameMarker(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker, const wchar_t* name);
// The in-place edit over the marker's label.
void MarkerBar_RenameInPlace(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker);
