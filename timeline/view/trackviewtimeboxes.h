// Time boxes of a strip: the selection start (or cursor or play position),
// end and length with an icon each, laid out in a band of the toolbar or of
// the time-box pane (pane 16). Typing into a box moves the cursor or changes
// the selection.
#pragma once

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

// Boxes, 1-based as the hit parts.
enum : int { kTimeBoxStart = 1, kTimeBoxEnd = 2, kTimeBoxLength = 3 };
constexpr int kTimeBoxCount = 3;

// Pane flags of a time-box band.
enum : uint32_t {
  kTimeBoxFlagNoStart = 0x1,  // each clear bit of 0x7 adds one box
  kTimeBoxFlagNoEnd = 0x2,
  kTimeBoxFlagNoLength = 0x4,
  kTimeBoxFlagSpread = 0x40,
};

constexpr int32_t kTimeBoxIconWidth = 16;
// Commands that edit box 1 to 3 of the time-box pane.
constexpr int kCommandEditPaneBoxFirst = CMD_TRIMMER_SELECTION_START;

const TrackViewPaneHandlers* TrackView_TimeBoxPaneHandlers();
// Box 1 to 3's tooltip: what it shows (the start box names the play
// position while playing and following, the selection start or the cursor),
// with the keys of its editing command (`firstCommand` edits box 1) from the
// key lists.
void TrackView_SetTimeBoxTooltip(TrackViewContext* ctx, int box, int firstCommand, const struct tQZLIST* const* keyLists,
                                 int listCount);
// The pane's own commands: 33407 to 33409 open the editor of box 1 to 3 of
// the pane. 1 when handled.
int TrackView_TimeBoxPaneCommand(TrackViewContext* ctx, TrackViewPane* pane, int command);

// Lays out the boxes in the band; returns the x where they begin (the band's
// right edge when none is shown).
int32_t TrackView_LayoutTimeBoxes(TrackViewContext* ctx, uint32_t flags, const RECT* band, RECT boxes[3],
                                  RECT icons[3]);
// The text a box shows; false when it shows none.
bool TrackView_GetTimeBoxText(const TrackViewContext* ctx, int box, wchar_t* out, size_t capacity, bool* grey);
void TrackView_DrawTimeBoxTexts(TrackViewContext* ctx, HDC dc, const RECT boxes[3]);
// Both sets' texts, with their icons.
void TrackView_DrawAllTimeBoxTexts(TrackViewContext* ctx, HDC dc);
// The image of box 1 to 3's icon among the program's toolbar images: the
// start box's names the selection start while a selection exists (and the
// strip does not follow a play), else the cursor.
int TrackView_TimeBoxIconImage(const TrackViewContext* ctx, int box);
// Draws the icons left of the boxes (none where a box is not shown) with the
// strip's toolbar images, else the program's; a null dc draws on the window.
void TrackView_DrawTimeBoxIcons(TrackViewContext* ctx, HDC dc, const RECT icons[3]);
// Applies what was typed into a box: a time, or "+t" / "-t" relative to the
// box's value. S_FALSE when nothing changes (no time, or the same value).
HRESULT TrackView_ApplyTimeBoxText(TrackViewContext* ctx, int box, const wchar_t* text);
// Opens the in-place editor over the box; Enter applies, Escape cancels.
HRESULT TrackView_EditTimeBox(TrackViewContext* ctx, const RECT boxes[3], int box);
void TrackView_CloseTimeBoxEditor(TrackViewContext* ctx, bool apply);
