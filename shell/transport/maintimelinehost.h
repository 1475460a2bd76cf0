// The program's slots of the main timeline's host table: context help, media
// keys, tooltips of the strip's buttons, the palette, the focus pane, the
// windows that follow the cursor (time display, video preview, video FX,
// track motion and pan/crop windows, the transport position), the loop that
// restarts playback and the position text's display state. Installed at
// start-up over the timeline's own slots (timeline/edit/timelinerouting.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Installs the slots (TRUE) or takes them back (FALSE).
void MainTimelineHost_Install(BOOL on);
// The table of the program's slots (the ones MainTimelineHost_Install puts over the timeline's).
const TrackViewHost* MainTimelineHost_Slots();

// The slots, one per concern.
LRESULT MainTimelineHost_OnAppCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam);
LRESULT MainTimelineHost_OnNotify(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam);
LRESULT MainTimelineHost_OnPalette(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
void MainTimelineHost_OnFocusPane(TrackViewContext* ctx, int pane, int phase);
void MainTimelineHost_OnCursorChanged(TrackViewContext* ctx, uint32_t flags);
void MainTimelineHost_OnLoopChanged(TrackViewContext* ctx, int force);
void MainTimelineHost_GetDisplayState(TrackViewContext* ctx, int64_t time, uint32_t* word);

// Display state bits of the position text (slot 12): the strip shows CD
// track positions, and the time lies past the project's end.
enum : uint32_t {
  kPositionTextCdLayout = 0x1,
  kPositionTextPastEnd = 0x2,
};
// The ruler time format of CD track positions.
constexpr int32_t kTimeFormatCdPosition = 17;
// Media keys of the strip when the key maps bind none of them.
UINT MainTimelineHost_AppCommandToCommand(UINT appCommand);
