// The keys of the main timeline's event area: a key message is translated
// through the timeline's key bindings (the factory bindings until the key map
// is loaded), a key command arrives with its modifier bits, and the command id
// then moves the cursor, nudges or trims, edits through the strip's own
// messages, or goes to the event and track command dispatchers, the marker
// bars, the track list or the main frame. One event edge can hold the key
// focus; the nudge keys then trim that edge.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/eventkeyfocus.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;

// Modifier bits of a key command's first parameter and the repeat bit of its second.
constexpr uint32_t kKeyIdShift = 0x20000;
constexpr uint32_t kKeyIdCtrl = 0x40000;
constexpr uint32_t kKeyIdAlt = 0x80000;
constexpr LPARAM kKeyIdRepeat = 0x40000000;

// Key command ids with a meaning beyond the plain table.
enum : UINT {
  kKeyExitEventTrimMode = CMD_TRACK_VIEW_EXIT_EVENT_TRIM_MODE,
  kKeySelectEventStart = CMD_EDIT_SELECT_EVENT_START,
  kKeySelectEventEnd = CMD_EDIT_SELECT_EVENT_END,
};

// The OnNotify handler of every edit tool: 1 when the key was handled.
LRESULT TrackView_EventAreaNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam, LPARAM lparam);

// Moves the key focus to the start (-1) or end (+1) of the next event edge,
// or clears it (0); 1 when a focus was set.
int TrackView_SelectEdgeForKeys(TrackViewContext* ctx, int direction);
// Trims the edge (-1 start, +1 end) of the event by `amount` frames (inFrames)
// or pixels; Ctrl stretches, Alt slip-trims, both roll. One undo step; the
// cursor follows the edge. 1 when the trim ran.
int TrackView_KeyTrimEdge(TrackViewContext* ctx, QZEVENT* event, int edge, int amount, BOOL ctrl, BOOL alt,
                          BOOL inFrames);

// Where the Set Marker Time key goes: the Edit Details window
// (timeline/edit/details/) installs this when it is made; until then the key
// has no window to go to.
struct IEventKeysMarkerTime {
  // The window that takes the key as WM_COMMAND; null while it is closed.
  virtual HWND Window() = 0;

 protected:
  ~IEventKeysMarkerTime() = default;
};
void EventKeys_SetMarkerTimeTarget(IEventKeysMarkerTime* target);
