// The effect-automation menu of a track's (or a bus's) envelope list: an item
// per plug-in parameter envelope in chain order, "show all" and "hide all",
// then the automation chooser, with the lane the list shows checked; and the
// commands those items give. Showing a lane is a view setting, not an undo step.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"

struct EnvelopeList;
struct QZTRACK;
struct TrackViewContext;

enum : UINT {
  kCmdFxEnvelopeBase = 44049,  // + the envelope's type key
  kCmdFxLaneFirst = CMD_TRACK_FX_LANE_FIRST,
  kCmdFxLaneLast = CMD_TRACK_FX_LANE_LAST,
  kCmdShowAllFxEnvelopes = CMD_TRACK_FX_SHOW_ALL_ENVELOPES,
  kCmdHideAllFxEnvelopes = CMD_TRACK_FX_HIDE_ALL_ENVELOPES,
  kCmdShowTrackFxEnvelopes = CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE,   // the track's keys: every FX automation envelope shown
  kCmdHideTrackFxEnvelopes = CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE,   // or hidden
  kCmdFxAutomationChooser = CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION,
  kCmdFxAutomationEnvelopes = CMD_TRACK_FX_AUTOMATION_ENVELOPES,  // the item that carries the menu
};

// A new popup menu; null when none can be made.
HMENU EnvelopeList_BuildFxAutomationMenu(EnvelopeList* list);
// Item kCmdFxAutomationEnvelopes of `menu` gets the track's automation menu
// when its effects can be automated; otherwise it is greyed.
void TrackHeader_SetFxAutomationMenu(QZTRACK* track, HMENU menu);
// Carries out a command of the menu for `track`; false when the id is not one.
BOOL FxAutomationMenu_OnCommand(TrackViewContext* ctx, UINT command, QZTRACK* track, LRESULT* result);
