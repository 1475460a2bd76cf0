/*
 * Turns keys pressed over the timeline into commands and runs them. TrackView_EventAreaNotify
 * decodes the notification into a KeyId and offers it in a fixed order: to the event that has the
 * key focus, to UpperTable and, when no drag runs, to LowerTable with its helpers. The first taker
 * ends the search, so an id that fits two tables belongs to the earlier one. A key command that
 * nothing took is offered to the track list, unless that pane has the focus.
 * TrackView_SelectEdgeForKeys chooses the edge that FocusEventKey later trims through
 * TrackView_KeyTrimEdge.
 */
#include "timeline/edit/eventkeys.h"
#include "kernel/base/qzservice.h"
#include "timeline/edit/openers/eventopeners.h"

#include <algorithm>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/services/recordarm.h"
#include "model/services/transport.h"
#include "timeline/edit/trims/edgetrim.h"
#include "timeline/edit/trims/editcontext.h"
#include "timeline/edit/edittools.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/multicamswitch.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/timelinerouting.h"
#include "timeline/edit/trimdrag.h"
#include "timeline/edit/wheelnudge.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/trackviewtoolbar.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keydefaults.h"
#include "ui/keymap/keytranslate.h"

namespace {

constexpr int kPaneCommandMarkerBar = 10;
constexpr int kPaneCdLayoutBar = 12;
constexpr uint32_t kCursorFlagJump = 0x1;
constexpr int kGridStep = 100;

// The First and Last names are bounds of ranges tested with In, so the ids between them must stay
// contiguous and in order.
enum : UINT {
  kCmdCursorToCdTrackFirst = CMD_CURSOR_TO_LEFT_BY_CD_TRACK,  // left, left extending, right, right extending
  kCmdCursorToCdTrackLast = CMD_CURSOR_TO_RIGHT_BY_CD_TRACK_EXTEND,
  kCmdCursorToCdIndexFirst = CMD_CURSOR_TO_LEFT_BY_CD_INDEX,
  kCmdCursorToCdIndexLast = CMD_CURSOR_TO_RIGHT_BY_CD_INDEX_EXTEND,
  kCmdRecord = CMD_TRANSPORT_RECORD,
  kCmdSetPathAndRecord = CMD_TRANSPORT_SET_PATH_AND_RECORD,
  kCmdSetMarkerTime = CMD_EDIT_SET_MARKER_TIME,
  kCmdMulticamTakeLast = CMD_MULTICAM_TAKE_LAST,
  kCmdViewTrackVolume = CMD_VIEW_ENVELOPE_TRACK_VOLUME,
  kCmdViewTrackPan = CMD_VIEW_ENVELOPE_TRACK_PAN,
  kCmdViewMuteEnvelope = CMD_VIEW_ENVELOPE_TRACK_MUTE,
  kCmdViewMuteEnvelopeAlt = CMD_VIEW_ENVELOPE_VIDEO_MUTE,
  kCmdInsertTrackVolume = CMD_INSERT_ENVELOPE_TRACK_VOLUME,
  kCmdInsertTrackPan = CMD_INSERT_ENVELOPE_TRACK_PAN,
  kCmdInsertMuteEnvelope = CMD_INSERT_ENVELOPE_TRACK_MUTE,
  kCmdInsertMuteEnvelopeAlt = CMD_INSERT_ENVELOPE_VIDEO_MUTE,
};

// A key after decoding. The id is a command id or, for keys such as Space and the digits, a plain
// virtual key code, which is why the tables test for both. An id of 0 stands for no command.
struct KeyId {
  UINT id;
  bool shift, ctrl, alt, repeat;
};

// Installed through EventKeys_SetMarkerTimeTarget. While it is empty, the marker time key is still
// taken but does nothing.
QzService<IEventKeysMarkerTime> g_markerTime;  // GUI thread only

HWND MarkerTimeWindow() { return g_markerTime ? g_markerTime->Window() : nullptr; }

// The high bit of GetKeyState is the down state. The low bit is the toggle state and has to be
// masked out, or Caps Lock style toggling would read as a held key.
bool EventKeysDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }
bool In(UINT id, UINT first, UINT last) { return id >= first && id <= last; }

// The bindings keys are translated through: the loaded key map's, else the
// factory bindings of the timeline.
const tQZLIST* TimelineBindings() {
  if (const tQZLIST* live = KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW)) return live;
  // Built on the first key that finds no live list and then kept for later keys. A failed build
  // leaves null, so the next key tries again and this caller gets no bindings.
  static tQZLIST* factory = nullptr;
  if (!factory && FAILED(KeyMap_CreateDefaultList(g_TrackViewDefaults, &factory))) factory = nullptr;
  return factory;
}

// Drops the return value of TrackView_GetFocusEvent, which is the focused edge (-1 start, 1 end).
// Code that needs the edge calls it with a null out pointer instead.
QZEVENT* FocusEvent(TrackViewContext* ctx) {
  QZEVENT* event = nullptr;
  TrackView_GetFocusEvent(ctx, &event);
  return event;
}

// Clamps negative times to 0 and passes a selection length of 0. Callers that want to extend the
// selection hand in kSelectExtend through the flags.
void MoveCursorTo(TrackViewContext* ctx, int64_t time, uint32_t flags) {
  TrackView_SetCursorAndSelection(ctx, std::max<int64_t>(time, 0), 0, flags);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
}

// Callers allow for null here, since the focus index need not name a track.
QZTRACK* FocusTrack(TrackViewContext* ctx) { return TrackView_TrackAt(ctx, ctx->focusTrack); }

int EventCount(const QZTRACK* track) { return track && track->events ? track->events->count : 0; }
// An index outside the list gives null, so callers may step one past either end: the neighbour
// before event 0 is asked for as index -1.
QZEVENT* EventAt(const QZTRACK* track, int i) {
  return i >= 0 && i < EventCount(track) ? *QzList_Item<QZEVENT*>(track->events, i) : nullptr;
}

void SelectOnly(TrackViewContext* ctx, QZEVENT* event) {
  TrackView_ClearSelection(ctx);
  TrackView_AddToSelection(ctx, event);
  MainTimeline_InvalidateEvents(ctx);
}

// The event a focus move starts from: the first selected event, else the one
// under the cursor on the focus track, else the nearest one in the direction.
QZEVENT* FocusCandidate(TrackViewContext* ctx, int direction) {
  if (QZEVENT* selected = TrackView_SelectedEventAt(ctx, 0)) return selected;
  const QZTRACK* track = FocusTrack(ctx);
  const int count = EventCount(track);
  QZEVENT* best = nullptr;
  for (int i = 0; i < count; ++i) {
    QZEVENT* e = EventAt(track, i);
    // The end is exclusive. With events at 100 to 200 and 200 to 300, a cursor at 200 finds the
    // second one.
    if (e->start <= ctx->cursor && ctx->cursor < e->start + e->length) return e;
    if (direction > 0 && e->start >= ctx->cursor && (!best || e->start < best->start)) best = e;
    // To the left the latest start wins among the events that have already ended, not the latest
    // end. With events at 0 to 90 and 50 to 60 and the cursor at 100, the one starting at 50 is
    // taken.
    if (direction < 0 && e->start + e->length <= ctx->cursor && (!best || e->start > best->start)) best = e;
  }
  return best;
}

// The neighbour that shares the event's start (before) or end (after) edge, for a roll.
QZEVENT* SharedNeighbour(QZEVENT* event, int edge) {
  const QZTRACK* track = event->track;
  const int index = Track_IndexOfEvent(event->track, event);
  // Takes the next entry of the track's list as the neighbour in time, so it relies on the list
  // being ordered by time.
  QZEVENT* other = EventAt(track, index + (edge < 0 ? -1 : 1));
  if (!other) return nullptr;
  // Touching or overlapping neighbours count and a gap does not. For an event starting at 100, a
  // neighbour at 40 to 100 qualifies, while one at 40 to 99 gives null and so no roll.
  if (edge < 0) return other->start + other->length >= event->start ? other : nullptr;
  return other->start <= event->start + event->length ? other : nullptr;
}

int TrimMode(int edge, bool ctrl, bool alt) {
  // Both modifiers together must be tested first, because the lines below look at Ctrl before Alt
  // and would turn the pair into a stretch. A roll has one mode for either edge.
  if (ctrl && alt) return kEdgeModeRoll;
  if (edge < 0) return ctrl ? kEdgeModeStretchStart : alt ? kEdgeModeSlipTrimStart : kEdgeModeTrimStart;
  return ctrl ? kEdgeModeStretchEnd : alt ? kEdgeModeSlipTrimEnd : kEdgeModeTrimEnd;
}

// Keys that leave the key focus as it is. The play keys among them (Space
// reaches the frame's play commands unbound here): a play sets the chosen
// edge aside itself and gives it back at its stop.
bool KeepsFocus(UINT id) {
  // The modifier keys arrive here as keys of their own. If they ended the focus, pressing Ctrl or
  // Alt to choose a stretch, slip trim or roll would drop the edge before the nudge key came.
  return id == VK_SHIFT || id == VK_SPACE || In(id, CMD_TRANSPORT_PLAY, CMD_TRANSPORT_PLAY_FROM_START) ||
         id == CMD_TRANSPORT_PLAY_TOGGLE || id == CMD_TRANSPORT_TOGGLE_PLAY_FROM_START || id == VK_CONTROL || id == VK_MENU || id == VK_NUMLOCK || id == CMD_TRANSPORT_CURSOR_PREVIEW || id == CMD_TRACK_VIEW_SHUTTLE_JOG_REVERSE ||
         id == CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD || In(id, CMD_EDIT_RIPPLE_ALL, CMD_EDIT_RIPPLE_AFFECTED_TRACKS);
}

// 1 when the key belonged to edge trimming of the focus event.
int FocusEventKey(TrackViewContext* ctx, QZEVENT* event, const KeyId& key) {
  // Results of -1 and 0 both let the key go on to the tables. The difference is the focus: -1
  // leaves the chosen edge in place, while the default case drops it and returns 0, so an ordinary
  // command ends edge trimming and still runs.
  if (KeepsFocus(key.id)) return -1;
  switch (key.id) {
    case kKeyExitEventTrimMode:
      TrackView_SelectEdgeForKeys(ctx, 0);
      return 1;
    case kCmdNudgeLeftByPixels:
    case kCmdNudgeRightByPixels:
    case kCmdNudgeLeftByFrames:
    case kCmdNudgeRightByFrames: {
      const int amount = key.id == kCmdNudgeLeftByPixels || key.id == kCmdNudgeLeftByFrames ? -1 : 1;
      const BOOL frames = key.id == kCmdNudgeLeftByFrames || key.id == kCmdNudgeRightByFrames;
      TrackView_KeyTrimEdge(ctx, event, TrackView_GetFocusEvent(ctx, nullptr), amount, key.ctrl, key.alt, frames);
      return 1;
    }
    case kKeySelectEventStart:
    case kKeySelectEventEnd:
      TrackView_SelectEdgeForKeys(ctx, key.id == kKeySelectEventStart ? -1 : 1);
      return 1;
    default:
      TrackView_SelectEdgeForKeys(ctx, 0);
      return 0;
  }
}

// Forward goes from track list to event area to bus rows and back to the track list; backward is
// the reverse. When the bus rows have no height, both directions just swap the track list and the
// event area, so the focus never lands on a hidden pane.
void CycleFocusPane(TrackViewContext* ctx, bool next) {
  const bool busRowsShown = ctx->panes[kPaneBusRows]->height > 0;
  switch (ctx->focusPane) {
    case kPaneTrackList:
      if (!busRowsShown || next) TrackView_SetFocusPane(ctx, kPaneEventArea);
      else TrackView_SetFocusPane(ctx, kPaneBusRows);
      return;
    case kPaneBusRows:
      TrackView_SetFocusPane(ctx, next ? kPaneTrackList : kPaneEventArea);
      return;
    default:
      if (!busRowsShown || !next) {
        TrackView_SetFocusPane(ctx, kPaneTrackList);
        TrackView_SetFocusTrack(ctx, ctx->focusTrack, kFocusKeepSelected);
      } else {
        TrackView_SetFocusPane(ctx, kPaneBusRows);
      }
      return;
  }
}

// Waits for the window to finish, so the edit is done by the time the key is reported as taken.
void Send(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ctx->window) SendMessageW(ctx->window, message, wparam, lparam);
}

// Rows of the table allowed during a drag (the upper part).
int UpperTable(TrackViewContext* ctx, const KeyId& key) {
  const UINT id = key.id;
  if (In(id, CMD_TRANSPORT_PLAY, CMD_TRANSPORT_PLAY_FROM_START) || id == CMD_TRANSPORT_LOOP_PLAYBACK || id == CMD_TRANSPORT_PLAY_IN_REVERSE) {
    TrackView_PostFrameCommand(ctx, id);
    return 1;
  }
  switch (id) {
    case CMD_TRANSPORT_PLAY_TOGGLE:
    case CMD_TRANSPORT_TOGGLE_PLAY_FROM_START:
      // The stop is tried first and its result decides. Only when it reports false does the key
      // start playback, with 1 for a play from the start, which Shift also asks for.
      if (!TrackView_HostStop(ctx, g_trackViewSettings.spacebarPauses))
        TrackView_HostPlay(ctx, id == CMD_TRANSPORT_TOGGLE_PLAY_FROM_START || key.shift ? 1 : 0);
      return 1;
    case CMD_OPTIONS_AUTO_CROSSFADE:
    case CMD_OPTIONS_DO_AUTO_RIPPLE:
      TrackView_RunFrameCommand(ctx, id);
      return 1;
    case CMD_OPTIONS_QUANTIZE_TO_FRAMES:
    case CMD_OPTIONS_ENABLE_SNAPPING:
    case CMD_OPTIONS_SNAP_TO_GRID:
    case CMD_OPTIONS_SNAP_TO_MARKERS:
    case CMD_OPTIONS_SNAP_TO_ALL_EVENTS:
      // A held key would flip the option back and forth, so repeats do nothing. They still count
      // as taken and do not reach the later tables.
      if (!key.repeat) TrackView_RunFrameCommand(ctx, id);
      return 1;
    case CMD_TRACK_VIEW_SELECT_LOOP:
      TrackView_SetCursorAndSelection(ctx, ctx->loopStart, ctx->loopLength, 0);
      return 1;
    case kCmdMarkIn:
      TrackView_SelectMarkIn(ctx);
      return 1;
    case kCmdMarkOut:
      TrackView_SelectMarkOut(ctx);
      return 1;
    case kCmdScrubLeft:
    case kCmdScrubRight:
      TrackView_ShuttleStep(ctx, id == kCmdScrubLeft ? -1 : 1);
      return 1;
    case kCmdScrubPause:
      Shuttle_OnCommand(ctx, id);
      return 1;
    default:
      return 0;
  }
}

// The cursor rows; ids come in pairs whose odd member extends the selection.
int CursorTable(TrackViewContext* ctx, const KeyId& key) {
  const UINT id = key.id;
  const bool extend = (id & 1) != 0 || key.shift;
  if (In(id, CMD_CURSOR_TO_LEFT_BY_PIXEL, CMD_CURSOR_TO_RIGHT_BY_FRAME_EXTEND)) {
    const int n = id < CMD_CURSOR_TO_RIGHT_BY_PIXEL ? -1 : 1;
    // The offset from the first id, modulo 4, picks the unit: 0 and 1 are pixel steps, 2 and 3 are
    // frame steps. Offset 6, a step to the right, gives 2 and so a frame step. Ids put into the
    // middle of this range would break the arithmetic.
    const bool frames = (id - CMD_CURSOR_TO_LEFT_BY_PIXEL) % 4 >= 2;
    TrackView_NudgeCursor(ctx, n, extend, frames);
    return 1;
  }
  if (In(id, CMD_CURSOR_TO_LEFT_BY_GRID, CMD_CURSOR_TO_RIGHT_BY_GRID_EXTEND)) {
    TrackView_StepCursor(ctx, id < CMD_CURSOR_TO_RIGHT_BY_GRID ? -kGridStep : kGridStep, extend, 1);
    return 1;
  }
  if (In(id, CMD_CURSOR_TO_HOME, CMD_CURSOR_TO_END_EXTEND)) {
    // Without a project the end is 0, so the end keys go to the start of the timeline.
    const int64_t end = ctx->project ? Project_GetLength(ctx->project) : 0;
    MoveCursorTo(ctx, id < CMD_CURSOR_TO_END ? 0 : end, kCursorFlagJump | (extend ? uint32_t{kSelectExtend} : 0u));
    return 1;
  }
  if (In(id, CMD_CURSOR_TO_LOOP_HOME, CMD_CURSOR_TO_LOOP_END_EXTEND)) {
    TrackView_CursorToEdge(ctx, id < CMD_CURSOR_TO_LOOP_END ? -1 : 1, extend, 0);
    return 1;
  }
  if (In(id, CMD_CURSOR_TO_LEFT_BY_MARKER, CMD_CURSOR_TO_RIGHT_BY_MARKER_EXTEND)) {
    int found = 0;
    const int64_t t = TrackView_SnapTimeToTargets(ctx, ctx->cursor, id < CMD_CURSOR_TO_RIGHT_BY_MARKER ? -1 : 1, &found);
    // With no target in that direction the cursor stays where it is, but the key still counts as
    // taken.
    if (found) MoveCursorTo(ctx, t, extend ? uint32_t{kSelectExtend} : 0u);
    return 1;
  }
  if (In(id, CMD_CURSOR_TO_LEFT_BY_EDIT, CMD_CURSOR_TO_RIGHT_BY_EDIT_EXTEND)) {
    const QZTRACK* track = FocusTrack(ctx);
    if (track) MoveCursorTo(ctx, TrackView_EventEdgeNear(ctx, track, ctx->cursor, id < CMD_CURSOR_TO_RIGHT_BY_EDIT ? -1 : 1),
                            extend ? uint32_t{kSelectExtend} : 0u);
    return 1;
  }
  if (In(id, kCmdCursorToCdTrackFirst, kCmdCursorToCdTrackLast) || In(id, kCmdCursorToCdIndexFirst, kCmdCursorToCdIndexLast)) {
    // Works because In has already limited the id to the two ranges; it needs the track ids to lie
    // below the index ids.
    const bool tracks = id <= kCmdCursorToCdTrackLast;
    const UINT first = tracks ? kCmdCursorToCdTrackFirst : kCmdCursorToCdIndexFirst;
    // In each group of four, offsets 0 and 1 go left and 2 and 3 go right. Ctrl makes the index
    // keys pass the same last argument as the track keys.
    TrackView_CursorToCDMarker(ctx, id < first + 2 ? -1 : 1, extend, tracks || key.ctrl);
    return 1;
  }
  switch (id) {
    case CMD_CURSOR_TO_CENTER:
      TrackView_ResumeFollowingPlayback(ctx);
      return 1;
    case CMD_TRACK_VIEW_SELECT_SWAP_CURSOR:
      if (ctx->selectionLength != 0) {
        // Moves the cursor to the other end and flips the sign, so the same range stays selected.
        // A cursor at 100 with length 50 becomes 150 with length -50, and a second press restores
        // the first state.
        TrackView_SetCursorAndSelection(ctx, ctx->cursor + ctx->selectionLength, -ctx->selectionLength, 0);
        TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
      }
      return 1;
    default:
      return 0;
  }
}

// Alt with the record keys: the focus track's record arm and that of the
// other selected tracks follow the focus track's new state.
void ToggleRecordArm(TrackViewContext* ctx) {
  QZTRACK* focus = FocusTrack(ctx);
  // The focus track decides for the group, so nothing happens when it is not an audio track, even
  // if selected audio tracks exist.
  if (!ctx->project || !focus || focus->type != QZTRACK_AUDIO) return;
  // Read once, before any track changes, and then given to all the tracks instead of toggling
  // each. If the focus track is armed and a selected one is not, both end up disarmed.
  const BOOL arm = (focus->flags & QZTRACK_F_ARMED) ? FALSE : TRUE;
  Track_SetRecordArm(ctx->project, focus, arm);
  tQZLIST* tracks = Project_GetTrackList(ctx->project);
  for (int i = 0; tracks && i < tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    if (track != focus && track->type == QZTRACK_AUDIO && (track->flags & QZTRACK_F_SELECTED)) {
      Track_SetRecordArm(ctx->project, track, arm);
    }
  }
  TrackView_Invalidate(ctx, 0);
}

// The envelope keys: the view commands without Shift show or hide the type
// on every track (the dispatcher's visibility switches); with Shift, and the
// insert commands, they toggle the type on the selected tracks.
void ToggleEnvelopeKey(TrackViewContext* ctx, const KeyId& key) {
  const UINT id = key.id;
  const bool view = id == kCmdViewTrackVolume || id == kCmdViewTrackPan || id == kCmdViewMuteEnvelope ||
                    id == kCmdViewMuteEnvelopeAlt;
  if (view && !key.shift) {
    TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], id, nullptr);
    return;
  }
  if (!ctx->project) return;
  // Mute is the starting value, so the mute ids of the view and insert commands need no test of
  // their own.
  int32_t type = kEnvMute;
  if (id == kCmdViewTrackVolume || id == kCmdInsertTrackVolume) type = kEnvVolume;
  if (id == kCmdViewTrackPan || id == kCmdInsertTrackPan) type = kEnvPan;
  Track_ToggleEnvelope(ctx->project, nullptr, type, 0);
  TrackView_Invalidate(ctx, 0);
}

// CommandRangeKeys asks this list first, then IsFrameCommand, then IsTrackCommand. An id added to
// two of them would reach only the first one's handler.
bool IsEventCommand(UINT id) {
  static constexpr UINT kIds[] = {CMD_EDIT_TRIM, CMD_EDIT_PASTE_REPEAT, CMD_EDIT_SELECT_EVENTS_TO_END, CMD_EDIT_TAKE_RENAME_ACTIVE, CMD_EDIT_TAKE_NEXT_TAKE, CMD_EDIT_TAKE_PREVIOUS_TAKE, CMD_EDIT_SELECT_EVENT_START, CMD_EDIT_SELECT_EVENT_END, CMD_EDIT_GROUP_COPY_ALL, CMD_EDIT_TOOL_NORMAL,
                                  CMD_EDIT_TOOL_ENVELOPE, CMD_EDIT_TOOL_SELECTION, CMD_EDIT_TOOL_ZOOM, CMD_EDIT_TOOL_NEXT, CMD_EDIT_TOOL_PREV, CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER, CMD_EDIT_GROUP_DELETE_ALL, CMD_EDIT_GROUP_CUT_ALL};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

bool IsFrameCommand(UINT id) {
  static constexpr UINT kIds[] = {CMD_INSERT_AUDIO_TRACK, CMD_INSERT_VIDEO_TRACK, CMD_OPTIONS_IGNORE_EVENT_GROUPING, CMD_EDIT_RIPPLE_ALL, CMD_EDIT_RIPPLE_ALL_AFFECTED, CMD_EDIT_RIPPLE_AFFECTED_TRACKS, CMD_EDIT_UNDO_ALL, CMD_OPTIONS_SLIP_ALL_TAKES, CMD_EDIT_GROUP_SELECT_ALL, CMD_EDIT_GROUP_CREATE_NEW,
                                  CMD_EDIT_GROUP_REMOVE_FROM, CMD_EDIT_GROUP_CLEAR, CMD_TOOLS_RENDER_TO_NEW, CMD_TOOLS_PREVIEW_IN_PLAYER, CMD_TOOLS_PRERENDER_VIDEO, CMD_TOOLS_BUILD_RAM_PREVIEW, CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, CMD_OPTIONS_MULTICAM_SHOW_TAKE_NAMES, CMD_OPTIONS_MULTICAM_SHOW_TAKE_NUMBERS, CMD_OPTIONS_MULTICAM_AUDIO_WITH_VIDEO, CMD_OPTIONS_EXTERNAL_MONITOR_FULL_FRAME};
  // The pitch and script commands are ranges, so an id placed between their bounds is sent to the
  // frame without a change to the list.
  return In(id, CMD_TRACK_VIEW_EVENT_PITCH_CENT_UP, CMD_TRACK_VIEW_EVENT_PITCH_RESET) || In(id, CMD_SCRIPT_FIRST, CMD_SCRIPT_LAST) ||
         std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

bool IsTrackCommand(UINT id) {
  static constexpr UINT kIds[] = {CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO, CMD_TRACK_VIEW_TRACK_RENAME, CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE, CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE, CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS, CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE, CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE, CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE};
  return In(id, CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF, CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH) || In(id, CMD_TRACK_VIEW_TRACK_INPUT_OFF, CMD_TRACK_VIEW_TRACK_INPUT_AUTO) ||
         std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// The named track-height commands.
bool IsTrackHeightCommand(UINT id) { return In(id, CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT, CMD_TRACK_VIEW_ZOOM_DEFAULT_TRACK_HEIGHT) || In(id, CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT, CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT_BY_1); }

// The pane index picks which bar gets the command. The result is 1 even for a repeat, so holding
// the key neither runs the command again nor lets the key fall through to another handler.
int MarkerBarCommand(TrackViewContext* ctx, int pane, const KeyId& key) {
  if (!key.repeat) MarkerBar_OnCommand(ctx, ctx->panes[pane], key.id, nullptr, nullptr);
  return 1;
}

// The shuttle's, nudges', record and jog keys (true: the key was one).
bool TransportKeys(TrackViewContext* ctx, const KeyId& key, LPARAM lparam) {
  const UINT id = key.id;
  switch (id) {
    // The left and right nudges come here only when no event has the key focus, because
    // FocusEventKey takes them first to trim an edge. Here they act on the selected events.
    case kCmdNudgeLeftByPixels:
      TrackView_NudgeSelectedEvents(ctx, -1, kNudgePixels);
      return true;
    case kCmdNudgeRightByPixels:
      TrackView_NudgeSelectedEvents(ctx, 1, kNudgePixels);
      return true;
    case kCmdNudgeLeftByFrames:
      TrackView_NudgeSelectedEvents(ctx, -1, kNudgeFrames);
      return true;
    case kCmdNudgeRightByFrames:
      TrackView_NudgeSelectedEvents(ctx, 1, kNudgeFrames);
      return true;
    case kCmdNudgeDown:
    case kCmdNudgeUp:
      TrackView_NudgeEventsToRow(ctx, id == kCmdNudgeDown ? 1 : -1);
      return true;
    case CMD_TRACK_VIEW_TRACK_EDIT_TO_PLAY_CURSOR:
      // While nothing plays there is no play position to go to, so the key is taken without moving
      // the cursor.
      if (TransportClient_IsPlaying()) MoveCursorTo(ctx, TransportClient_GetPosition(0), 0);
      return true;
    case kCmdRecord:
    case kCmdSetPathAndRecord:
      if (key.alt) ToggleRecordArm(ctx);
      else TrackView_HostRecord(ctx, id == kCmdSetPathAndRecord ? 1 : 0);
      return true;
    case kCmdCursorPreview:
    case kCmdShuttleStop:
      Shuttle_OnCommand(ctx, id);
      return true;
    case kCmdJogReverse:
    case kCmdJogForward:
      // The low word of a key message's lparam is its repeat count, so several key downs merged
      // into one jog by that many steps. The floor of 1 keeps the key working when the word is 0.
      TrackView_JogKey(ctx, std::max<int>(1, LOWORD(lparam)), id == kCmdJogReverse, key.ctrl, key.alt, key.shift, true);
      return true;
    case kCmdSetMarkerTime:
      if (HWND details = MarkerTimeWindow()) SendMessageW(details, WM_COMMAND, id, 0);
      return true;
    default:
      return false;
  }
}

// The envelope, clipboard, selection, refresh, split, marker and bus-track keys.
bool EditKeys(TrackViewContext* ctx, const KeyId& key) {
  const UINT id = key.id;
  switch (id) {
    case kCmdViewTrackVolume:
    case kCmdViewTrackPan:
    case kCmdViewMuteEnvelope:
    case kCmdViewMuteEnvelopeAlt:
    case kCmdInsertTrackVolume:
    case kCmdInsertTrackPan:
    case kCmdInsertMuteEnvelope:
    case kCmdInsertMuteEnvelopeAlt:
      ToggleEnvelopeKey(ctx, key);
      return true;
    case CMD_EDIT_OPEN_IN_IMAGE_EDITOR:
    case CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR:
      Send(ctx, WM_COMMAND, id, 0);
      return true;
    case CMD_EDIT_UNDO:
    case CMD_EDIT_REDO:
      // Shift turns undo into redo. TrackView_OnEditMessage reads the 1 in wparam as redo and
      // passes the matching command to the main frame.
      Send(ctx, WM_UNDO, id == CMD_EDIT_REDO || key.shift ? 1 : 0, 0);
      return true;
    case CMD_EDIT_CUT:
      // The clipboard keys go out as window messages instead of calling the edits directly, so
      // they meet the same waiting, drag cancelling and envelope tool checks as an edit message
      // from elsewhere.
      Send(ctx, WM_CUT, 0, 0);
      return true;
    case CMD_EDIT_COPY:
      Send(ctx, WM_COPY, 0, 0);
      return true;
    case CMD_EDIT_PASTE:
      Send(ctx, WM_PASTE, 0, 0);
      return true;
    case CMD_EDIT_DELETE:
      Send(ctx, WM_CLEAR, 0, 0);
      return true;
    case CMD_EDIT_SELECT_ALL:
    case CMD_EDIT_SELECT_NONE:
      // Select none, or select all with Shift, sends 1; a plain select all sends 0.
      Send(ctx, kMsgSelectAll, id == CMD_EDIT_SELECT_NONE || key.shift ? 1 : 0, 0);
      return true;
    case CMD_EDIT_PASTE_INSERT:
      Send(ctx, kMsgPasteInsert, 0, 0);
      return true;
    case CMD_EDIT_SELECTION_START:
    case CMD_EDIT_SELECTION_END:
    case CMD_EDIT_SELECTION_LENGTH:
      // Typed times: the editor of the toolbar's box.
      TrackView_ToolbarCommand(ctx, ctx->panes[kPaneBottomToolbar], static_cast<int>(id));
      return true;
    case kKeySelectEventStart:
    case kKeySelectEventEnd:
      // The event command dispatcher has no row for these yet; its row moves the focus edge.
      TrackView_SelectEdgeForKeys(ctx, id == kKeySelectEventStart ? -1 : 1);
      return true;
    case kCmdTimelineRefresh:
    case kCmdTimelineRecheckMedia:
      // Shift, or the rebuild command, rechecks the media files on disk first.
      TrackView_RefreshCommand(ctx, id == kCmdTimelineRecheckMedia || key.shift);
      if (ctx->project) Project_UpdateLength(ctx->project, TRUE, FALSE);
      return true;
    case CMD_EDIT_SPLIT:
      // One press gives one split. Without the repeat test a held key would go on issuing splits.
      if (!key.repeat) TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], id, nullptr);
      return true;
    case CMD_INSERT_MARKER:
    case CMD_INSERT_REGION:
      MarkerBarCommand(ctx, kPaneMarkerBar, key);
      return true;
    case CMD_INSERT_AUDIO_CD_TRACK_REGION:
    case CMD_INSERT_AUDIO_CD_TRACK_INDEX:
      MarkerBarCommand(ctx, kPaneCdLayoutBar, key);
      return true;
    case CMD_INSERT_COMMAND:
      MarkerBarCommand(ctx, kPaneCommandMarkerBar, key);
      return true;
    case CMD_VIEW_AUDIO_BUS_TRACKS:
    case CMD_VIEW_VIDEO_BUS_TRACK:
      if (!key.repeat) TrackView_RunFrameCommand(ctx, id);
      return true;
    default:
      return false;
  }
}

// The keys of command ranges and lists: the trimmer's, the transition
// slots, the multicamera takes, the event, frame and track commands.
bool CommandRangeKeys(TrackViewContext* ctx, const KeyId& key) {
  const UINT id = key.id;
  if (id == CMD_EDIT_TRIMMER_OVERWRITE || In(id, CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, CMD_EDIT_TRIMMER_FIT_TO_FILL)) {
    // The trimmer's commands go to the trimmer window; without one the key does nothing.
    if (ITrackViewTrimmerOpener* trimmer = TrackView_TrimmerOpener(); trimmer && !key.repeat) trimmer->RunCommand(id);
    return true;
  }
  if (In(id, CMD_EDIT_CONVERT_TRANSITION_TO_CUT, CMD_EVENT_TRANSITION_SLOT_LAST)) {
    // The transition slots at the cursor on the focus track.
    if (!key.repeat) TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], id, nullptr);
    return true;
  }
  if (In(id, kCmdMulticamTakeFirst, kCmdMulticamTakeLast)) {
    // Takes are counted from 0 here. Decode turns the digit 3 into the first take id plus 2, which
    // this line turns back into take 2.
    TrackView_MulticamSelectTake(ctx, static_cast<int>(id - kCmdMulticamTakeFirst), key.ctrl ? TRUE : FALSE);
    return true;
  }
  if (IsEventCommand(id)) {
    TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], id, nullptr);
    return true;
  }
  if (IsFrameCommand(id)) {
    TrackView_RunFrameCommand(ctx, id);
    return true;
  }
  if (IsTrackCommand(id)) {
    // Without a focus track no command runs, yet the key is taken all the same.
    if (QZTRACK* track = FocusTrack(ctx)) TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], id, 0, track);
    return true;
  }
  return false;
}

// The nudge keys while a drag runs: they move the pointer, which the drag follows.
bool DragNudgeKey(TrackViewContext* ctx, const KeyId& key) {
  switch (key.id) {
    case kCmdNudgeDown:
    case kCmdNudgeUp: TrackView_NudgePointerToRow(ctx, key.id == kCmdNudgeDown ? 1 : -1); return true;
    case kCmdNudgeLeftByPixels:
    // The pixel and the frame keys both ask for kNudgePixels here, unlike in TransportKeys, so the
    // frame keys lose their own step size during a drag.
    case kCmdNudgeLeftByFrames: TrackView_NudgeSelectedEvents(ctx, -1, kNudgePixels); return true;
    case kCmdNudgeRightByPixels:
    case kCmdNudgeRightByFrames: TrackView_NudgeSelectedEvents(ctx, 1, kNudgePixels); return true;
    default: return false;
  }
}

// The rows not taken while a drag runs.
int LowerTable(TrackViewContext* ctx, TrackViewPane* pane, const KeyId& key, WPARAM, LPARAM lparam) {
  const UINT id = key.id;
  // In includes both bounds, hence the -1. A block of 4 commands starting at 100 would cover 100
  // to 103.
  if (In(id, kCmdStepReverseFirst, kCmdStepReverseFirst + kShuttleStepCommands - 1) ||
      In(id, kCmdStepForwardFirst, kCmdStepForwardFirst + kShuttleStepCommands - 1)) {
    Shuttle_OnCommand(ctx, id);
    return 1;
  }
  if (In(id, '0', '9') || In(id, CMD_CURSOR_TO_MARKER_0, CMD_CURSOR_TO_MARKER_9)) {
    // The marker bar takes the key as a key command: the translated id with its modifier bits.
    TrackViewPane* bar = ctx->panes[kPaneMarkerBar];
    // Packs the key in the form that Decode unpacks. Decode takes the id from the low word, so the
    // modifier bits must lie above it.
    const WPARAM command = id | (key.shift ? kKeyIdShift : 0) | (key.ctrl ? kKeyIdCtrl : 0) | (key.alt ? kKeyIdAlt : 0);
    // The bar's own result is returned. On 0 the key counts as not taken, and a key command can
    // still go on to the track list.
    return bar->handlers->OnNotify ? bar->handlers->OnNotify(ctx, bar, kNotifyKeyCommand, command, lparam) : 0;
  }
  if (id == CMD_TRACK_VIEW_FOCUS_TO_NEXT || id == CMD_TRACK_VIEW_FOCUS_TO_PREV) {
    // The comparison works as an exclusive or: Shift turns next into previous and previous into
    // next.
    CycleFocusPane(ctx, (id == CMD_TRACK_VIEW_FOCUS_TO_NEXT) != key.shift);
    return 1;
  }
  if (CursorTable(ctx, key)) return 1;
  if (TransportKeys(ctx, key, lparam) || EditKeys(ctx, key) || CommandRangeKeys(ctx, key)) return 1;
  // TrackView_OnTrackCommand is read the other way round from the tables: its 0 means the command
  // was handled, and the comparison turns that into 1.
  if (IsTrackHeightCommand(id)) return TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], id, 0, nullptr) == 0;
  (void)pane;
  return 0;
}

// Accepts two forms of input. A key command comes already translated, with the modifiers packed
// into wparam; a key down carries a virtual key, which is looked up in the bindings here. The
// result is false only for the first key of a chord, and the caller then reports the key as
// handled so that nothing acts on it.
bool Decode(TrackViewContext* ctx, UINT code, WPARAM wparam, LPARAM lparam, KeyId* key) {
  if (code == kNotifyKeyCommand) {
    *key = KeyId{LOWORD(wparam), (wparam & kKeyIdShift) != 0, (wparam & kKeyIdCtrl) != 0, (wparam & kKeyIdAlt) != 0,
                 (lparam & kKeyIdRepeat) != 0};
    return true;
  }
  const UINT vk = static_cast<UINT>(wparam);
  // Tested before the bindings, so that in multicamera editing 1 to 9 choose takes instead of
  // reaching the marker bar through LowerTable. The digit 0 is not in the range and is translated
  // as usual.
  if (ctx->project && Project_IsMulticamEditing(ctx->project) && (In(vk, '1', '9') || In(vk, VK_NUMPAD1, VK_NUMPAD9))) {
    // The top row and the number pad give the same result: either 1 becomes digit 0. The modifiers
    // are read from the keyboard on the next line because no translation has reported them.
    const UINT digit = In(vk, '1', '9') ? vk - '1' : vk - VK_NUMPAD1;
    *key = KeyId{kCmdMulticamTakeFirst + digit, EventKeysDown(VK_SHIFT), EventKeysDown(VK_CONTROL), EventKeysDown(VK_MENU), (lparam & kKeyIdRepeat) != 0};
    return true;
  }
  // The pending first key of a chord goes in with this key. A nonzero prefix after the call means
  // that this key has only opened a chord and there is no command yet.
  DWORD prefix = KeyMap_GetPendingChord();
  UINT command = 0;
  int shift = 0, ctrl = 0, alt = 0, repeat = 0;
  const tQZLIST* bindings = TimelineBindings();
  KeyMap_TranslateKey(bindings, vk, lparam, &prefix, &command, &shift, &ctrl, &alt, &repeat);
  if (prefix) {
    // The first key of a chord: the key map waits for the second.
    KeyMap_SetActiveContext(prefix, bindings, ctx->window, nullptr);
    *key = KeyId{};
    return false;
  }
  *key = KeyId{command, shift != 0, ctrl != 0, alt != 0, (lparam & kKeyIdRepeat) != 0};
  return true;
}

}  // namespace

LRESULT TrackView_EventAreaNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam, LPARAM lparam) {
  if (code == kNotifyFocusTrackChanged) {
    TrackView_EnvelopeToolFollowFocusTrack(ctx);
    return 0;
  }
  if (code == kNotifyWheelNudge) return TrackView_WheelNudge(ctx, static_cast<int>(wparam), lparam != 0);
  if (code != kNotifyKeyCommand && code != kNotifyKeyDown) return 0;
  KeyId key;
  if (!Decode(ctx, code, wparam, lparam, &key)) return 1;
  // No command came out of decoding. The key is reported as handled and not offered to the tables,
  // whose range tests expect a real id.
  if (key.id == 0) return 1;
  if (QZEVENT* focus = FocusEvent(ctx)) {
    const int handled = FocusEventKey(ctx, focus, key);
    if (handled > 0) return 1;
  }
  if (UpperTable(ctx, key)) return 1;
  // During a drag only the nudge keys get past this point, so the edit rows in LowerTable cannot
  // start while events are being moved. UpperTable has to come before this test because its
  // transport and snapping keys are meant to work in mid-drag.
  if (ctx->dragMode != kModeIdle) return DragNudgeKey(ctx, key) ? 1 : 0;
  if (LowerTable(ctx, pane, key, wparam, lparam)) return 1;
  if (code == kNotifyKeyCommand) {
    // The parameters go on as they came, still packed, and not as the decoded KeyId.
    TrackViewPane* list = ctx->panes[kPaneTrackList];
    return list->handlers->OnNotify && ctx->focusPane != kPaneTrackList
               ? list->handlers->OnNotify(ctx, list, code, wparam, lparam)
               : 0;
  }
  return 0;
}

void EventKeys_SetMarkerTimeTarget(IEventKeysMarkerTime* target) { g_markerTime.Install(target); }

// The direction is -1 for a start edge, 1 for an end edge and 0 to give up the key focus. A result
// of 0 means that no edge was chosen.
int TrackView_SelectEdgeForKeys(TrackViewContext* ctx, int direction) {
  if (!ctx) return 0;
  // Handled before the drag test, so the focus can be given up even while a drag runs.
  if (direction == 0) {
    TrackView_ClearKeyFocus(ctx);
    return 0;
  }
  if (ctx->dragMode != kModeIdle) return 0;
  QZEVENT* event = FocusCandidate(ctx, direction);
  if (!event) return 0;
  int edge = direction;
  // Pressing the same direction again walks along the track. With event A selected and B after it,
  // the right key first picks the end of A, then the start of B, then the end of B. At the last
  // event the focus stays put and the result is still 1.
  if (FocusEvent(ctx) == event && TrackView_GetFocusEvent(ctx, nullptr) == direction) {
    // The same edge again: on to the neighbouring edge of the next event.
    QZEVENT* next = EventAt(event->track, Track_IndexOfEvent(event->track, event) + direction);
    if (!next) return 1;
    event = next;
    edge = -direction;
  }
  // Selecting the event is what lets the next press go on from it, because FocusCandidate looks at
  // the selection before the cursor.
  SelectOnly(ctx, event);
  TrackView_SetKeyFocus(ctx, event, edge);
  MoveCursorTo(ctx, edge < 0 ? event->start : event->start + event->length, 0);
  return 1;
}

// Runs a whole mouse trim in one call: it fills in a press at the edge, begins the trim, steps it
// once by the computed distance and ends it. Nothing is done and 0 is returned for an edge or
// amount of 0, during a drag, or for a roll without a touching neighbour.
int TrackView_KeyTrimEdge(TrackViewContext* ctx, QZEVENT* event, int edge, int amount, BOOL ctrl, BOOL alt,
                          BOOL inFrames) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !event || edge == 0 || amount == 0 || ctx->dragMode != kModeIdle) return 0;
  const int mode = TrimMode(edge, ctrl != FALSE, alt != FALSE);
  QZEVENT* trimmed = event;
  QZEVENT* partner = nullptr;
  if (mode == kEdgeModeRoll) {
    QZEVENT* neighbour = SharedNeighbour(event, edge);
    if (!neighbour) return 0;
    // For a roll the trimmed event is the later of the two and the partner the earlier one,
    // whichever edge has the focus. Rolling the end of A against B therefore trims B with A as
    // partner.
    if (edge < 0) {
      partner = neighbour;
    } else {
      trimmed = neighbour;
      partner = event;
    }
  }
  // A frame duration of 1.0 or less counts as unknown and becomes 0. That turns off both the frame
  // step and the rounding to whole frames, and the pixel distance is used instead.
  const double frame = ctx->frameDuration > 1.0 ? ctx->frameDuration : 0.0;
  int64_t delta;
  // The cast cuts toward zero, so the half is added in the direction of the step. With a frame of
  // 333.6 and an amount of -1, -334.1 becomes -334; without the half it would be -333.
  if (inFrames && frame > 0.0) delta = static_cast<int64_t>(amount * frame + (amount < 0 ? -0.5 : 0.5));
  else delta = TrackView_PixelsToDuration(ctx, amount);
  if (ctx->frameQuantum != 0.0 && frame > 0.0) {
    // Whole frames, at least one.
    int64_t frames = static_cast<int64_t>(static_cast<double>(delta) / frame + (delta < 0 ? -0.5 : 0.5));
    // A step of less than half a frame rounds to 0 and the key would seem dead. With a frame of
    // 400 and a delta of -100, the count is cut from -0.75 to 0, is raised to -1 and gives a delta
    // of -400.
    if (frames == 0) frames = delta < 0 ? -1 : 1;
    delta = static_cast<int64_t>(frames * frame + (frames < 0 ? -0.5 : 0.5));
  }
  const int64_t edgeTime = edge < 0 ? event->start : event->start + event->length;
  // Takes the place of the mouse press, with the edge itself as the press time. It is cleared
  // first so nothing from the last real press remains, and it must be filled in before the trim
  // begins. In a roll at the end edge the hit event is the neighbour, not the focused event.
  timeline->press = EventPressState{};
  timeline->press.time = edgeTime;
  timeline->press.hit.event = trimmed;
  // The same nudge of the same event right after the last one continues its
  // undo step: it marks nothing modified and extends the ripple range.
  const bool continued = EditContext_Continues(ctx->project, trimmed, mode);
  // Must be read before the trim begins, because the comparison after it tells whether this trim
  // changed the project's stamp.
  const int32_t stampBefore = EditContext_Stamp(ctx->project);
  const uint32_t flags = continued ? kEdgeTrimContinuedKeyFlags : kEdgeTrimKeyFlags;
  if (!TrackView_BeginEdgeTrim(ctx, mode, trimmed, partner, FALSE, flags)) {
    // A drag mode left behind here would make later edge keys return 0 at their own drag test.
    ctx->dragMode = kModeIdle;
    return 0;
  }
  EdgeTrimRecord* record = timeline->trim;
  EdgeTrim_Step(ctx->project, record, mode, delta, 0, 0);
  TrackView_EndEdgeTrim(ctx, FALSE);
  // The event and mode are remembered only if this press extended an earlier step or changed the
  // stamp. Otherwise the context is forgotten, so the next press starts an undo step of its own
  // instead of joining one that does not exist.
  if (continued || EditContext_Stamp(ctx->project) != stampBefore) EditContext_Record(ctx->project, trimmed, mode);
  else EditContext_Forget();
  ctx->dragMode = kModeIdle;
  // Read again from the focused event instead of adding delta to the old time, so the cursor lands
  // where the edge really is if the trim moved it by a different distance.
  const int64_t moved = edge < 0 ? event->start : event->start + event->length;
  MoveCursorTo(ctx, moved, 0);
  MainTimeline_InvalidateEvents(ctx);
  return 1;
}
