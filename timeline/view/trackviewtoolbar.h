// The strip toolbar (pane 8): a row of transport and editing buttons drawn by
// the strip, with the time boxes at its right end. Presses become WM_COMMAND
// messages to the strip window, which its host handles.
#pragma once

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "timeline/view/layout/trackviewtypes.h"

// Toolbar definitions.
enum : int32_t {
  kToolbarMainTimeline = 102,
  kToolbarTrimmer = 103,
  kToolbarKeyframeStrip = 104,
  kToolbarPreviewTransport = 105,
};

// Button state and style bits.
enum : uint8_t {
  kButtonChecked = 0x1,
  kButtonEnabled = 0x4,
  kButtonHidden = 0x8,
  kButtonSeparator = 0x1,
  kButtonRepeats = 0x80,
};
constexpr int32_t kButtonDropDown = 0x1;

// Toolbar pane flags beside the time-box bits.
enum : uint32_t {
  kToolbarFlagFlat = 0x8,
  kToolbarFlagCentred = 0x10,
  kToolbarFlagNoSeparators = 0x20,
};

// Context help topics of the strip toolbars.
constexpr LRESULT kStripToolbarHelpTopic = 99104;    // main timeline and keyframe strips
constexpr LRESULT kTrimmerToolbarHelpTopic = 99105;  // the trimmer's

// The help topic of a toolbar definition (0: none, as for the preview
// transport strip's).
LRESULT TrackView_ToolbarHelpTopic(int32_t definitionId);

// Hit parts of pane 8 beside the time boxes 1 to 3.
constexpr uint32_t kToolbarPartButton = 0x80;  // + button index
constexpr uint32_t kToolbarPartDisabled = 0x7f;

// WM_COMMAND notifications a button sends.
enum : WORD {
  kButtonNotifyPress = 2,
  kButtonNotifyClick = 3,
  kButtonNotifyRepeat = 42,
};

const TrackViewPaneHandlers* TrackView_ToolbarHandlers();

// The command-state words of a strip's toolbar, in this order; each holds
// bit 0 enabled and bit 1 checked.
enum ToolbarStateWord : int {
  kToolbarWordLoop,
  kToolbarWordPlay,
  kToolbarWordRecord,
  kToolbarWordOverwrite,
  kToolbarWordAddFromCursor,
  kToolbarWordAddUpToCursor,
  kToolbarWordFitToFill,
  kToolbarWordCreateSubclip,
  kToolbarWordSaveMarkers,
  kToolbarWordInsertMarker,
  kToolbarWordInsertRegion,
  kToolbarWordSetIn,
  kToolbarWordSetOut,
  kToolbarWordFrameSteps,  // the frame steps, rewind and fast forward
  kToolbarStateWords
};
constexpr uint32_t kToolbarWordEnabled = 0x1;
constexpr uint32_t kToolbarWordChecked = 0x2;

// The state words: every command enabled, the loop and play buttons checked
// while the strip loops and plays (the enabled bits of the buttons' own
// states grey them beside these).
void TrackView_GetToolbarStates(const TrackViewContext* ctx, uint32_t words[kToolbarStateWords]);
// The state word a button's command shows, -1 for a command without one.
int TrackView_ToolbarStateWordOf(int32_t command);

// A right click on time box 1 to 3 of the toolbar (and of the time-box pane
// under a strip) opens the strip's `timeBoxMenu` (TrackViewContext).

int TrackView_ToolbarInit(TrackViewContext* ctx, TrackViewPane* pane, int phase);
void TrackView_ToolbarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
uint32_t TrackView_ToolbarHitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
LRESULT TrackView_ToolbarMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam,
                                 LPARAM lparam);
void TrackView_ToolbarPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
void TrackView_ToolbarRepeatTick(TrackViewContext* ctx);
// The image size of the program's toolbar images (the standard 16 x 16
// without them), unless the owner gave the toolbar lists of its own; the
// pane, when given, is repainted.
void TrackView_LoadToolbarImages(TrackViewContext* ctx, TrackViewPane* pane);
// The toolbar's own commands: the selection start, end and length keys
// (32977 to 32979) open the editor of that time box. 1 when handled.
int TrackView_ToolbarCommand(TrackViewContext* ctx, TrackViewPane* pane, int command);
HRESULT TrackView_GetToolbarButton(const TrackViewContext* ctx, int32_t command, int32_t out[4]);
// The commands of the buttons of `group` that have no room, in toolbar order.
int TrackView_FillMoreButtonsMenu(const TrackViewContext* ctx, int32_t group, HMENU menu);
