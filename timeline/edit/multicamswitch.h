// Multicamera take switching on the main timeline: a take key cuts the
// multicamera event at the play position or cursor and activates another
// camera from there on (through the pieces that follow without a gap), or
// gives the time selection one camera; with "audio with video" the audio
// event on the track below follows. Each switch is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;

constexpr int kUndoOpMulticamTake = 1186;
// The take keys: take n is key id kCmdMulticamTakeFirst + n.
constexpr UINT kCmdMulticamTakeFirst = CMD_MULTICAM_TAKE_FIRST;
constexpr UINT kCmdMulticamTakeLast = CMD_MULTICAM_TAKE_FIRST + 8;
// Event flag of the pieces of one switch run.
constexpr uint32_t kMulticamPieceFlag = 0x20000;
// How far after the switch time the audio event below is looked up.
constexpr int64_t kAudioFollowProbe = 30;

enum : UINT {
  IDS_MULTICAM_CHANGE_TAKE = 33212,
};

// The take key: switches at the frame at or before the play position (while
// playing) or the cursor; stopped with a time selection, gives it the take.
void TrackView_MulticamSelectTake(TrackViewContext* ctx, int takeIndex, BOOL withTransition);
// Gives every piece of the multicamera track inside the time selection the take.
void TrackView_MulticamApplyToSelection(TrackViewContext* ctx, int takeIndex);
// Splits at the time and activates the take from there, continuing through
// the following pieces; records into the open undo step.
HRESULT TrackView_SwitchTakeAt(TrackViewContext* ctx, QZEVENT* event, int64_t time, int takeIndex,
                               BOOL withTransition);
// The main timeline's refresh (commands CMD_TRACK_VIEW_REFRESH, and CMD_VIEW_REBUILD_AUDIO_PEAKS or Shift to re-check
// every media of the project first): the scroll extent shrinks back to the
// project, the selected-event list is rebuilt from the events' flags, and the
// cursor and the selection end are limited to the timeline.
constexpr UINT kCmdTimelineRefresh = CMD_TRACK_VIEW_REFRESH;
constexpr UINT kCmdTimelineRecheckMedia = CMD_VIEW_REBUILD_AUDIO_PEAKS;
void TrackView_RefreshCommand(TrackViewContext* ctx, BOOL recheckMedia);
void TrackView_RecheckAllMedia(TrackViewContext* ctx);
// A "No Camera" take: no media or generated media, named as such.
bool TrackView_IsEmptyCameraTake(int takeIndex, const QZEVENT* event);
// The index of the event's take whose media is the media of the other
// event's take *takeIndex; -1 (and *takeIndex unchanged) when none.
int TrackView_FindTakeWithSameMedia(const QZEVENT* event, const QZEVENT* other, int* takeIndex);
