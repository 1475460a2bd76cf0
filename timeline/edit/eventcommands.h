// The event command dispatcher of the main timeline: commands that need no
// target (edit tools, clipboard and range edits of the selection), commands
// on one event (its active take) and the switches of the selected events
// (mute, loop, lock, lock position and the two plain flags), each switch run
// as one undo step. Negative results show the error box on the strip.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZTRACK;
struct QZEVENT;

// What a context menu or a header menu aims a command at.
struct TrackViewCommandTarget {
  uint32_t code;  // not read by the dispatcher
  QZTRACK* track;
  uint32_t reserved;
  QZEVENT* event;
};

// Undo step of the event switches.
constexpr int kUndoOpEventSwitches = 66;

// 0 when the id was carried out, 1 when it is none of the dispatcher's.
LRESULT TrackView_OnEventCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id,
                                 const TrackViewCommandTarget* target);
// Whether the dispatcher carries out the id.
bool TrackView_EventCommandIsBuilt(UINT id);
