// Operations on one event or on the selected events that the event command
// dispatcher runs: choosing, cycling and deleting takes, the event colours,
// pitch shifts, reversing, synchronising grouped events and sub-clips. Each
// runs inside its own undo step.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;
struct QZEVENT;
struct QZMEDIA;

// Undo steps.
constexpr int kUndoOpSubclip = 52;
constexpr int kUndoOpChooseTake = 62;
constexpr int kUndoOpDeleteActiveTake = 63;
constexpr int kUndoOpDeleteTakes = 64;
constexpr int kUndoOpEventColour = 72;
constexpr int kUndoOpPitchShift = 73;
constexpr int kUndoOpReverse = 74;
constexpr int kUndoOpSyncGroup = 75;

// Commands.
enum : UINT {
  kCmdTakeMenuFirst = CMD_EVENT_TAKE_FIRST,  // the take submenu, up to ten items
  kCmdTakeMenuLast = CMD_EVENT_TAKE_LAST,
  kCmdDeleteActiveTake = CMD_EDIT_TAKE_DELETE_ACTIVE,
  kCmdEventColourFirst = CMD_EVENT_COLOUR_FIRST,  // colour values 1 to 3 (kinds 2 to 4)
  kCmdEventColourLast = CMD_EVENT_COLOUR_LAST,
  kCmdDeleteTakes = CMD_EDIT_TAKE_DELETE,
  kCmdChooseTake = CMD_EDIT_TAKE_CHOOSE_ACTIVE,
  kCmdNextTake = CMD_EDIT_TAKE_NEXT_TAKE,
  kCmdPreviousTake = CMD_EDIT_TAKE_PREVIOUS_TAKE,
  kCmdPitchFirst = CMD_TRACK_VIEW_EVENT_PITCH_CENT_UP,  // +1, -1, +100, -100, +400, -400, +1200, -1200 cents, reset
  kCmdPitchLast = CMD_TRACK_VIEW_EVENT_PITCH_RESET,
  kCmdCreateSubclip = CMD_EVENT_CREATE_SUBCLIP,
  kCmdReverse = CMD_EVENT_REVERSE,
  kCmdSyncByMoving = CMD_EVENT_SYNC_BY_MOVING,
  kCmdSyncBySlipping = CMD_EVENT_SYNC_BY_SLIPPING,
  kCmdRenameEvent = CMD_EVENT_RENAME,
  kCmdRenameTake = CMD_EDIT_TAKE_RENAME_ACTIVE,
  kCmdStreamFirst = CMD_EVENT_STREAM_FIRST,  // stream n of the active take's media
  kCmdStreamLast = CMD_EVENT_STREAM_LAST,
  kCmdInsertAudioTrack = CMD_INSERT_AUDIO_TRACK,
  kCmdInsertVideoTrack = CMD_INSERT_VIDEO_TRACK,
};
constexpr int kUndoOpInsertTrack = 23;
constexpr int kUndoOpRename = 61;
constexpr int kUndoOpEventStream = 66;
constexpr int kRenameMaxChars = 260;

// The in-place edit box the renames run over the event: 1 when the text was
// accepted (copied back into `text`), else not. The shell's box is installed
// at start-up (null takes it back); without one nothing is renamed.
class ITimelineInPlaceEditor {
 public:
  virtual int Edit(HWND parent, const RECT* rect, wchar_t* text, int maxChars) = 0;

 protected:
  ~ITimelineInPlaceEditor() = default;
};
void TrackView_InstallInPlaceEditor(ITimelineInPlaceEditor* editor);
// The take submenu shows at most this many takes, the last ones of longer lists.
constexpr int kTakeMenuItems = 10;

// Runs the id when it is one of these operations (result set); false otherwise.
bool TrackView_RunEventOperation(TrackViewContext* ctx, UINT id, QZEVENT* event,
                                 const TrackViewCommandTarget* target, HRESULT* result);
bool TrackView_EventOperationIsBuilt(UINT id);

// The chooser of the active take, opened at the menu point; the other
// selected events follow to the take of the same media.
HRESULT TrackView_ChooseActiveTakeDialog(TrackViewContext* ctx, QZEVENT* event);
HRESULT TrackView_DeleteTakesDialog(TrackViewContext* ctx, QZEVENT* event);
// Makes the chosen take (index of the event) the active take of the event
// and of the other selected events that hold its media; into the open step.
HRESULT TrackView_MatchTakesOfSelection(TrackViewContext* ctx, QZEVENT* event, int takeIndex);
HRESULT TrackView_CycleActiveTake(TrackViewContext* ctx, BOOL forward);
// Kinds 2, 3, 4: the first, second or third colour of a video event.
// 0 when the dialog ended with OK, 1 otherwise.
int TrackView_PickEventColor(TrackViewContext* ctx, QZEVENT* event, int kind);
// 1 when applied, 0 when refused; a shift of the same events as the newest
// pitch step joins that step.
int TrackView_ShiftEventPitch(TrackViewContext* ctx, int cents);
HRESULT TrackView_ReverseSelectedEvents(TrackViewContext* ctx);
bool Event_CanSyncWithGroup(const QZEVENT* event, const TrackViewContext* ctx, int targetType);
HRESULT TrackView_SyncGroupedEvents(TrackViewContext* ctx, const QZEVENT* target, UINT command);
HRESULT TrackView_CreateSubclips(TrackViewContext* ctx, BOOL stereo);
// An existing sub-clip of the media's range (within 10 units), else a new one.
HRESULT Subclip_FindOrCreateSingle(QZPROJECT* project, QZMEDIA* media, int64_t start, int64_t length,
                                   QZMEDIA** out);
// Renames the event or its active take through the edit box over its label,
// as one undo step; an unchanged text changes nothing.
HRESULT TrackView_RenameEvent(TrackViewContext* ctx, QZEVENT* event);
HRESULT TrackView_RenameActiveTake(TrackViewContext* ctx, QZEVENT* event);
// The streams of the event's type in its active take's media.
int Event_TakeStreamCount(const QZEVENT* event);
// Every selected event whose active take plays another stream of its media
// plays stream `index` (of the event's type), one undo step.
HRESULT TrackView_ChooseStream(TrackViewContext* ctx, int index);
// Inserts a track of the type (2 audio, 3 video) at the index (-1 the end; a
// video track goes to the top when the project adds them there) as one undo
// step and makes it the only selected and the focus track. S_FALSE when the
// project holds its limit of tracks of the type.
HRESULT TrackView_InsertTrack(TrackViewContext* ctx, int type, int index);
// The length of the stream the active take plays, in 100-ns units; 0 without one.
int64_t Event_ActiveTakeStreamLength(const QZEVENT* event);
