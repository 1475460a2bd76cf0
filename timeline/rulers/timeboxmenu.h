// The menu a right click on a time box opens (a strip toolbar's, or one of
// the time-box pane under the trimmer's strip): the box's edit item on top
// (the default, as a double click on the box), then the time formats the
// ruler offers, the strip's own format checked.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

// Strings of the boxes' edit items: this id plus the box (1 to 3).
constexpr UINT IDS_EDIT_TIME_BOX_BASE = 16790;

// The menu for box 1 to 3 with the keys of its items named from `lists`
// (none when listCount is 0); null for another box or without memory. The
// edit items are firstEditCommand plus the box less one: the toolbar's
// selection keys, or the time-box pane's own.
HMENU TrackView_CreateTimeBoxMenu(TrackViewContext* ctx, int box, const tQZLIST* const* lists, int listCount,
                                  int firstEditCommand = CMD_EDIT_SELECTION_START);
// Shows the menu at the screen point and carries out the item chosen (a
// format through the ruler, an edit item through the toolbar's commands, or
// the time-box pane's when `pane` is that pane);
// the command chosen, 0 when none. The strips install it for their toolbars,
// the trimmer for its time-box pane.
int TrackView_ShowTimeBoxMenu(TrackViewContext* ctx, TrackViewPane* pane, int box, POINT screen,
                              const tQZLIST* const* lists, int listCount);
