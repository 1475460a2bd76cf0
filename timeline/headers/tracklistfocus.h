// The focus track, the track selection (track flag 0x10) and the keys of the
// track list.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/refreshflags.h"
#include "timeline/headers/tracklistlayout.h"

struct TrackViewContext;
struct TrackViewPane;

// Focus modes: 0 select the track alone (the anchor); 1 select the range
// from the anchor; 2 toggle the track; 3 add the range from the anchor;
// 4 select the track alone unless it is selected already.
enum : int {
  kFocusSelectAlone = 0,
  kFocusRange = 1,
  kFocusToggle = 2,
  kFocusAddRange = 3,
  kFocusKeepSelected = 4,
};

int TrackView_SetFocusTrack(TrackViewContext* ctx, int index, int mode, BOOL scroll = FALSE);
void TrackList_SelectRangeFromAnchor(TrackViewContext* ctx, int index, BOOL additive);
void TrackList_SelectRange(TrackViewContext* ctx, int start, int end, BOOL clearOthers, BOOL select);
void TrackView_DeselectAllTracks(TrackViewContext* ctx);
void TrackList_MoveFocus(TrackViewContext* ctx, int delta, BOOL extend);
// 1 when the key or key command was handled.
int TrackList_OnKey(TrackViewContext* ctx, UINT key, BOOL extend);
// The key notifications of the track list pane: a key down is translated
// through the track list's key table, taken by TrackList_OnKey or else
// handed to the event area; a key command of the event area goes to
// TrackList_OnKey alone.
LRESULT TrackList_OnKeyNotify(TrackViewContext* ctx, UINT code, WPARAM wparam, LPARAM lparam);
// Focuses the track of a typed number through the strip's two-key chord
// (TrackView_OnTypedDigit): a first digit waits the chord time-out for a
// second, the two naming the track first x 10 + second; a digit alone (its
// time-out passed) is track 1 to 9, 0 track 10.
void TrackList_FocusByDigit(TrackViewContext* ctx, int digit, BOOL extend);
// One step up or down of the track's first control (volume or level) or
// second (pan, or a video header's multipurpose slider); selected tracks of
// its type follow. Nothing for a track whose automation controls read the
// envelope. 1 when a slider took the step.
int TrackList_NudgeFocusControl(TrackViewContext* ctx, int index, BOOL second, BOOL up);
// Edits the name of the track's group in place at its header's group name,
// scrolled into view; E_FAIL when the track is in no group.
struct QZTRACK;
HRESULT TrackList_RenameGroup(TrackViewContext* ctx, QZTRACK* track);
// The tracks selected, in list order.
int TrackList_SelectedCount(const TrackViewContext* ctx);
// Selects exactly the tracks of the group holding the track at the index and
// marks the group selected as a whole.
void TrackList_SelectGroup(TrackViewContext* ctx, int index);
// A click on a group's header parts: Ctrl adds the group (or removes it when
// all of it is selected as a group), Ctrl+Shift adds it, Shift selects from
// the focus track through the group, a plain click selects the group alone.
void TrackList_OnGroupClick(TrackViewContext* ctx, int index, bool shift, bool ctrl);
// Selects every track, or only the given one (the others unselected).
void TrackView_SelectAllTracks(TrackViewContext* ctx);
void TrackView_SelectOnlyTrack(TrackViewContext* ctx, int index);
// The new index limited to the track list (0 when negative, the last when
// too large; -1 for a non-negative index without tracks); the focus track
// follows when it was at the old index.
int TrackView_ClampTrackIndex(TrackViewContext* ctx, int oldIndex, int newIndex);
