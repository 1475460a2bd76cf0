#include "timeline/edit/eventcommands.h"

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/eventops.h"
#include "timeline/edit/multicamswitch.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "model/edit/takeedit.h"

namespace {

constexpr UINT kErrorBoxStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kErrorBoxKind = 8;
constexpr uint32_t kRefreshSelectionViews = REFRESH_UI_COMMAND_STATE;
constexpr uint32_t kChangeEventSwitches = 0x10000;

// Commands that need no target.
enum : UINT {
  kCmdCopyWithGroups = CMD_EDIT_GROUP_COPY_ALL,
  kCmdCut = CMD_EDIT_CUT,
  kCmdCopy = CMD_EDIT_COPY,
  kCmdPaste = CMD_EDIT_PASTE,
  kCmdTrim = CMD_EDIT_TRIM,
  kCmdPasteRepeat = CMD_EDIT_PASTE_REPEAT,
  kCmdDelete = CMD_EDIT_DELETE,
  kCmdToolFirst = CMD_EDIT_TOOL_NORMAL,
  kCmdToolLast = CMD_EDIT_TOOL_ZOOM,
  kCmdSplit = CMD_EDIT_SPLIT_AT_CURSOR,
  kCmdInsertTime = CMD_INSERT_TIME,
  kCmdPasteAttributes = CMD_EDIT_PASTE_EVENT_ATTRIBUTES,
  kCmdPasteInsert = CMD_EDIT_PASTE_INSERT,
  kCmdNextTool = CMD_EDIT_TOOL_NEXT,
  kCmdPreviousTool = CMD_EDIT_TOOL_PREV,
  kCmdSelectToEnd = CMD_EDIT_SELECT_EVENT_TO_END,
  kCmdSplitAlternative = CMD_EDIT_SPLIT,
  kCmdTrimAlternative = CMD_EDIT_TRIM_ALTERNATIVE,
  kCmdDeleteWithGroups = CMD_EDIT_GROUP_DELETE_ALL,
  kCmdCutWithGroups = CMD_EDIT_GROUP_CUT_ALL,
};
// Commands on one event: its take n.
constexpr UINT kCmdTakeFirst = 1000;
constexpr UINT kCmdTakeLast = 1100;

// The switches of the selected events.
struct EventSwitch {
  UINT id;
  uint32_t flag;
  bool fromUnion;  // switched on unless any event has it (else unless all have it)
  bool recorded;   // the undo step records the events first
  bool touch;      // the tracks are marked dirty for playback
};
constexpr EventSwitch kEventSwitches[] = {
    {CMD_EDIT_EVENT_LOOP, QZEVENT_F_LOOP, false, true, true},           // loop
    {CMD_EDIT_EVENT_LOCK_POSITION, QZEVENT_F_POSITION_LOCK, false, true, false},  // lock position only
    {CMD_EDIT_EVENT_MUTE, QZEVENT_F_MUTE, false, true, true},           // mute
    {CMD_EDIT_EVENT_SWITCH_4, QZEVENT_F_SWITCH4, false, false, false},
    {CMD_EDIT_EVENT_LOCK, QZEVENT_F_LOCKED, true, true, false},         // lock: any locked event unlocks all
    {CMD_EDIT_EVENT_SWITCH_20, QZEVENT_F_SWITCH20, false, false, true},
};

const EventSwitch* FindSwitch(UINT id) {
  for (const EventSwitch& s : kEventSwitches)
    if (s.id == id) return &s;
  return nullptr;
}

bool IsNoTargetCommand(UINT id) {
  switch (id) {
    case kCmdCopyWithGroups:
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdPasteRepeat:
    case kCmdPasteInsert:
    case kCmdTrim:
    case kCmdDelete:
    case kCmdSplit:
    case kCmdInsertTime:
    case kCmdPasteAttributes:
    case kCmdNextTool:
    case kCmdPreviousTool:
    case kCmdSelectToEnd:
    case kCmdSplitAlternative:
    case kCmdTrimAlternative:
    case kCmdDeleteWithGroups:
    case kCmdCutWithGroups:
      return true;
    default:
      return id >= kCmdToolFirst && id <= kCmdToolLast;
  }
}

// The clipboard and range commands act on events; with the envelope tool
// they belong to the envelope points, which this dispatcher leaves alone.
bool NeedsEventTool(UINT id) {
  switch (id) {
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdPasteRepeat:
    case kCmdPasteInsert:
    case kCmdDelete:
    case kCmdPasteAttributes:
      return true;
    default:
      return false;
  }
}

// While the takes of a recording that ended are added to the project, only
// these commands go on (views, track inserts, envelope toggles); every other
// one waits and is reported as not handled.
struct CommandRange {
  UINT first, last;
};
constexpr CommandRange kCommandsWhileAddingTakes[] = {
    {CMD_CANCEL_JOB, CMD_CANCEL_JOB}, {CMD_FILE_OPEN, CMD_FILE_OPEN}, {CMD_INSERT_AUDIO_TRACK, CMD_INSERT_VIDEO_TRACK}, {CMD_TIMELINE_THUMBNAILS_READY, CMD_TIMELINE_THUMBNAILS_READY}, {CMD_TRIMMER_ZOOM_SELECTION, CMD_TRIMMER_ZOOM_SELECTION}, {CMD_OPTIONS_PREFERENCES, CMD_OPTIONS_PREFERENCES},
    {CMD_VIEW_SCROLL_TO_FOCUS_TRACK, CMD_VIEW_SCROLL_TO_FOCUS_TRACK}, {CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO}, {CMD_TRACK_INVERT_PHASE, CMD_TRACK_INVERT_PHASE}, {CMD_INSERT_ENVELOPE_TRACK_VOLUME, CMD_INSERT_ENVELOPE_BUS_LAST}, {CMD_INSERT_ENVELOPE_VIDEO_MUTE, CMD_INSERT_ENVELOPE_VIDEO_MUTE},
};
bool WaitsWhileAddingTakes(UINT id) {
  if (!App_IsAddingRecordedTakes()) return false;
  for (const CommandRange& r : kCommandsWhileAddingTakes)
    if (id >= r.first && id <= r.last) return false;
  return true;
}

// The time a command works at: the click that opened the menu, else the cursor.
int64_t CommandTime(TrackViewContext* ctx, const TrackViewCommandTarget* target) {
  return target ? TrackView_XToTime(ctx, ctx->menuPoint.x) : ctx->cursor;
}

// Runs a command that needs no target; false when it is not one.
bool RunNoTarget(TrackViewContext* ctx, UINT id, const TrackViewCommandTarget* target, HRESULT* result) {
  if (!IsNoTargetCommand(id)) return false;
  if (NeedsEventTool(id) && TrackView_GetEditTool(ctx) == kToolEnvelope) return false;
  const int ripple = g_appPrefs.editing.autoRipple ? 1 : 0;
  switch (id) {
    case kCmdCopyWithGroups: *result = TrackView_Copy(ctx, 1); break;
    case kCmdCut: *result = TrackView_Cut(ctx, 0, ripple); break;
    case kCmdCutWithGroups: *result = TrackView_Cut(ctx, 1, ripple); break;
    case kCmdCopy: *result = TrackView_Copy(ctx, 0); break;
    case kCmdPaste: *result = TrackView_Paste(ctx, 0, 1); break;
    case kCmdPasteRepeat: *result = TrackView_Paste(ctx, 0, 0); break;  // asks how many and how far apart
    case kCmdPasteInsert: *result = TrackView_Paste(ctx, 1, 1); break;
    case kCmdInsertTime:
      // The length is asked; selected events limit it to their tracks.
      if (TrackView_InsertTimeCommand(ctx, -1, -1, 0) < 0) *result = E_FAIL;
      break;
    case kCmdPasteAttributes: *result = TrackView_PasteEventAttributes(ctx); break;
    case kCmdTrim:
    case kCmdTrimAlternative: TrackView_TrimCommand(ctx); break;
    case kCmdDelete: TrackView_Delete(ctx, 0, ripple); break;
    case kCmdDeleteWithGroups: TrackView_Delete(ctx, 1, ripple); break;
    case kCmdSplit:
    case kCmdSplitAlternative: TrackView_Split(ctx, CommandTime(ctx, target)); break;
    case kCmdNextTool:
    case kCmdPreviousTool:
      TrackView_CycleEditTool(ctx, id == kCmdNextTool);
      RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
      break;
    case kCmdSelectToEnd: TrackView_SelectToEnd(ctx); break;
    default:
      TrackView_SetEditTool(ctx, static_cast<int>(id - kCmdToolFirst));
      RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
      break;
  }
  return true;
}

// Flips one switch over the selected events as one undo step.
HRESULT RunSwitch(TrackViewContext* ctx, const EventSwitch& s) {
  QZPROJECT* project = ctx->project;
  const int count = TrackView_GetSelectedEventCount(ctx);
  if (!project || count == 0) return S_FALSE;
  uint32_t any = 0, all = ~0u;
  for (int i = 0; i < count; ++i) {
    const QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    any |= e->flags;
    all &= e->flags;
  }
  const bool on = !((s.fromUnion ? any : all) & s.flag);
  HRESULT hr = UndoBegin(project, kUndoOpEventSwitches, nullptr);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (s.recorded) hr = UndoRecordEvent(project, e, kUndoKindEvent, 0);
    if (SUCCEEDED(hr)) hr = Event_ChangeFlags(e, on ? s.flag : 0, s.flag);
    if (SUCCEEDED(hr) && s.touch && e->track) {
      e->track->flags |= QZTRACK_F_DIRTY;
      Project_SetChanged(project, kChangeEventSwitches);
    }
  }
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

bool TrackView_EventCommandIsBuilt(UINT id) {
  // The menu's Trim stays with the frame until its menu state knows whether
  // a time selection exists; the dispatcher runs it for menus and keys.
  if (id == kCmdTrim || id == kCmdTrimAlternative) return false;
  return IsNoTargetCommand(id) || FindSwitch(id) != nullptr || (id >= kCmdTakeFirst && id <= kCmdTakeLast) ||
         TrackView_EventOperationIsBuilt(id) || (id >= kCmdMulticamTakeFirst && id <= kCmdMulticamTakeLast) ||
         TrackView_CommandTablesRun(id);
}

LRESULT TrackView_OnEventCommand(TrackViewContext* ctx, TrackViewPane* /*pane*/, UINT id,
                                 const TrackViewCommandTarget* target) {
  if (!ctx) return 1;
  if (WaitsWhileAddingTakes(id)) {
    RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
    return 1;
  }
  QZEVENT* event = target && target->event ? target->event : TrackView_SelectedEventAt(ctx, 0);
  HRESULT result = S_OK;
  bool handled = false;
  bool repaintHits = false;
  if (id >= kCmdTakeFirst && id <= kCmdTakeLast) {
    // Choosing a take is no undo step, and reported as not handled.
    if (event && ctx->project) result = Event_SetActiveTake(ctx->project, event, static_cast<int>(id - kCmdTakeFirst));
  } else if (RunNoTarget(ctx, id, target, &result)) {
    handled = true;
  } else if (id >= kCmdMulticamTakeFirst && id <= kCmdMulticamTakeLast) {
    handled = true;
    TrackView_MulticamSelectTake(ctx, static_cast<int>(id - kCmdMulticamTakeFirst), GetKeyState(VK_CONTROL) < 0);
  } else if (TrackView_RunEventOperation(ctx, id, event, target, &result)) {
    handled = true;
  } else if (const EventSwitch* s = FindSwitch(id)) {
    if (TrackView_GetSelectedEventCount(ctx) > 0) {
      handled = true;
      result = RunSwitch(ctx, *s);
    }
  } else if (TrackView_RunCommandTables(ctx, id, event, target, &result, &repaintHits)) {
    handled = true;
  }
  if (repaintHits) ctx->interaction |= kInteractHitStale;
  if (FAILED(result) && ctx->window)
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxStyle, 0, result, nullptr, kErrorBoxKind);
  if (handled || id >= kCmdTakeFirst && id <= kCmdTakeLast) TrackView_Invalidate(ctx, 0);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
  return handled ? 0 : 1;
}
