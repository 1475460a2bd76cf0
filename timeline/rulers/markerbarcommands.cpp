/*
 * Runs the commands of the marker, command, keyframe and CD bars. MarkerBar_OnCommand settles
 * which marker is meant, then hands over to the insert, delete, select or cursor code. List
 * changes run inside a ListStep: the list is recorded before it changes, success is reported with
 * Modified, and the end of the scope closes the undo step and sends the notices. Plain and command
 * markers join the list through MarkerBar_InsertRecord, which sorts it, so indices taken earlier
 * no longer hold. The selection bytes in the bar's state run parallel to the list and have to be
 * kept in step with it.
 */
#include "timeline/rulers/markerbarcommands.h"

#include <algorithm>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbardialogs.h"
#include "timeline/rulers/markerbarinput.h"
#include "model/core/commandmarker.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trimmerview.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// The length selected when the project or timeline length is zero or below, since there is then no
// extent to take it from.
constexpr int64_t kEmptyProjectSelection = 20000000;
bool g_doubleClicked = false;
// The built-in command of new command markers, while the preference names none.
constexpr UINT IDS_DEFAULT_MARKER_COMMAND = 16521;
// The last resort of MarkerBar_DefaultCommand, used when the string resource is missing or empty
// too.
constexpr const wchar_t* kBuiltInCommand = L"URL";
// The undo store's record of the project's own fields (its time format among them).
constexpr int kUndoPartProjectRecord = 23;

struct BarCodes {
  int insert;
  int deleteMarker;
  int deleteRegion;
  int recordKind;
};

// Undo codes and list record kinds of the bars.
bool CodesOf(int kind, BarCodes* codes) {
  // Only the marker bar tells marker and region deletion apart. The other bars repeat their one
  // delete code, so DeleteMarkers can choose by the region flag without looking at the kind.
  switch (kind) {
    case kBarMarkers: *codes = {kUndoMarkerInsert, kUndoMarkerDelete, kUndoRegionDelete, kUndoKindMarkers}; return true;
    case kBarCommands: *codes = {kUndoCommandInsert, kUndoCommandDelete, kUndoCommandDelete, kUndoKindCommandMarkers}; return true;
    case kBarKeyframes:
      *codes = {kUndoKeyframeInsert, kUndoKeyframeDelete, kUndoKeyframeDelete, kUndoKindKeyframeMarkers};
      return true;
    case kBarCd: *codes = {kUndoCdInsert, kUndoCdDelete, kUndoCdDelete, kUndoKindCdMarkers}; return true;
    // The codes stay unset here, so callers must stop on false before reading them.
    default: return false;
  }
}

// The list stores pointers, so an item is the address of a pointer and is dereferenced once to
// reach the marker.
_qzmarker* MarkerBarCommandsMarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }
bool HasSecondText(const _qzmarker* m) { return m->comment && m->comment[0]; }

// One undo step around a list change; nothing without a project.
class ListStep {
 public:
  // Construct this before touching the list, because the record has to hold the former state. If
  // UndoBegin fails, open_ stays false and the change still goes ahead, just without an undo
  // record.
  ListStep(TrackViewContext* ctx, int code, int recordKind) : ctx_(ctx), project_(ctx->project) {
    if (!project_) return;
    open_ = SUCCEEDED(UndoBegin(project_, code, nullptr));
    if (open_) UndoRecordMarker(project_, nullptr, recordKind);
  }
  // Call this after a change has succeeded. Without it the step closes unmarked and no change
  // notice goes out.
  void Modified() { modified_ = true; }
  // The undo step is marked and closed before the project is told of the change. The bar's own
  // edit notice comes first and is sent even when there is no project.
  ~ListStep() {
    if (modified_) MarkerBar_NotifyEdited(ctx_);
    if (!project_) return;
    if (open_) {
      if (modified_) UndoMarkModified(project_);
      UndoEnd(project_, FALSE);
    }
    if (modified_) Project_SetChanged(project_, kChangeMarkerList);
  }

 private:
  TrackViewContext* ctx_;
  QZPROJECT* project_;
  bool open_ = false;
  bool modified_ = false;
};

int64_t EditTime(TrackViewContext* ctx) {
  // While playback is being followed, new markers land at the play position; when stopped, or with
  // following suspended, they land at the cursor.
  const bool following = (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
  const int64_t t = following ? ctx->playPosition : ctx->cursor;
  return TrackView_QuantizeToFrame(ctx, t);
}

void Finish(TrackViewContext* ctx) {
  MarkerBar_RebuildSnapList(ctx);
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
}

}  // namespace

// Takes over the record whatever happens: it ends up in the list or is freed, so a caller must not
// use it after a negative result.
int MarkerBar_InsertRecord(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* m) {
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) {
    Marker_Free(m);
    return E_UNEXPECTED;
  }
  HRESULT hr = QzList_InsertList(list, list->count, &m, 1);
  if (FAILED(hr)) {
    Marker_Free(m);
    return hr;
  }
  const int kind = MarkerBar_PaneKind(ctx, pane);
  // The record was appended at the end and is now sorted into place. CD items have a comparison of
  // their own, and sorting them by the plain time one could break the order the CD code expects.
  QzList_Sort(list, nullptr, kind == kBarCd ? CDMarker_Compare : Marker_CompareTime);
  // Selection bytes go by list index, which the sort has shifted. They are resized to the new
  // count and cleared, with -1 standing for no focus and no anchor.
  if (MarkerBarState* state = MarkerBar_State(pane)) {
    state->selected.assign(list->count, 0);
    state->focusIndex = state->anchorIndex = -1;
  }
  MarkerBar_RebuildSnapList(ctx);
  // The index is looked up after the sort. A marker at 5 appended to a list holding 2 and 9 went
  // in at index 2 but is returned as index 1.
  return MarkerBar_IndexOf(ctx, pane, m);
}

namespace {

// The bars lay themselves out again: a bar that gained its first item appears.
void Relayout(TrackViewContext* ctx) {
  if (ctx->project && ctx->window) TrackView_RelayoutPanes(ctx);
}

// A CD track from the time selection (CMD_INSERT_AUDIO_CD_TRACK_REGION) or a CD index at the edit time;
// refused silently where the CD rules forbid it. The ruler then shows CD time.
void InsertCdItem(TrackViewContext* ctx, TrackViewPane* pane, UINT id) {
  const bool track = id == kCmdInsertCdTrack;
  if (track ? !CDLayout_CanInsertTrack(ctx) : !CDLayout_CanInsertIndex(ctx)) return;
  int index = -1;
  {
    // The inner block makes the step end, and so close its undo record, before the panes are laid
    // out again below.
    ListStep step(ctx, kUndoCdInsert, kUndoKindCdMarkers);
    if (track) {
      int64_t start = ctx->cursor, length = ctx->selectionLength;
      // A selection dragged leftwards has a negative length. Cursor 100 and length -30 become
      // start 70 and length 30; start must be moved first, while length is still negative.
      if (length < 0) start += length, length = -length;
      index = CDLayout_InsertMarker(ctx, pane, start, length, false);
    } else {
      index = CDLayout_InsertMarker(ctx, pane, TrackView_GetEditTime(ctx), 0, true);
    }
    if (index >= 0) {
      step.Modified();
      // The ruler's format is the project's: undo brings the former one back.
      if (ctx->project && ctx->timeFormat.timeFormat != kTimeFormatCdTime)
        UndoRecordProjectPart(ctx->project, kUndoPartProjectRecord, FALSE);
      if (TrackViewPane* ruler = ctx->panes[kPaneRuler]) TimeRuler_OnCommand(ctx, ruler, kCmdRulerFormatCdTime);
    }
  }
  if (index >= 0) Relayout(ctx);
}

void InsertAtEditTime(TrackViewContext* ctx, TrackViewPane* pane, int kind, UINT id) {
  if (kind == kBarCd) {
    InsertCdItem(ctx, pane, id);
    Finish(ctx);
    return;
  }
  const int64_t t = EditTime(ctx);
  // A second marker at exactly the same time is refused without a message. Regions starting there
  // do not count, as the region argument is false.
  if (MarkerBar_MarkerExistsAt(pane, ctx, false, t, 0)) return;
  BarCodes codes;
  if (!CodesOf(kind, &codes)) return;
  if (kind == kBarCommands) g_appPrefs.editing.commandBarShown = 1;
  if (kind == kBarKeyframes) g_appPrefs.editing.keyframeBarShown = 1;
  // A new command marker's texts come from its dialog, before the step opens.
  CommandMarkerDialogData asked;
  if (kind == kBarCommands) {
    asked.command = MarkerBar_DefaultCommand(), asked.position = t, asked.format = ctx->timeFormat;
    if (MarkerBar_AskCommandMarker(ctx->window, &asked) != S_OK) return;
  }
  int index = -1;
  {
    ListStep step(ctx, codes.insert, codes.recordKind);
    // All three texts are passed as non-null pointers, so MarkerBar_InsertCommandMarker does not
    // open its dialog a second time.
    index = kind == kBarCommands
                ? MarkerBar_InsertCommandMarker(ctx, pane, asked.position, asked.comment.c_str(),
                                                asked.command.c_str(), asked.parameter.c_str())
                : MarkerBar_InsertMarker(ctx, nullptr, pane, false, -1, t, 0, nullptr);
    if (index >= 0) step.Modified();
  }
  if (index >= 0 && kind != kBarMarkers) Relayout(ctx);
  Finish(ctx);
}

void InsertRegion(TrackViewContext* ctx, TrackViewPane* pane) {
  int64_t start = ctx->loopStart, length = ctx->loopLength;
  // The loop region takes precedence; the time selection serves only when the loop length is 0.
  if (length == 0) {
    start = ctx->cursor, length = ctx->selectionLength;
    if (length < 0) start += length, length = -length;
  }
  // Only the start is moved to a frame, the length stays as it was. This comes before the
  // duplicate test so that the test sees the time that will be stored.
  start = TrackView_QuantizeToFrame(ctx, start);
  if (MarkerBar_MarkerExistsAt(pane, ctx, true, start, length)) return;
  ListStep step(ctx, kUndoRegionInsert, kUndoKindMarkers);
  if (MarkerBar_InsertMarker(ctx, nullptr, pane, true, -1, start, length, nullptr) >= 0) step.Modified();
}

// Deletes the marker, or every selected marker when it is one of several selected.
void DeleteMarkers(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker, int kind) {
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  const int index = MarkerBar_IndexOf(ctx, pane, marker);
  BarCodes codes;
  if (index < 0 || !CodesOf(kind, &codes)) return;
  // Command markers keep their command in the second text, so protecting markers with such a text
  // would make them impossible to delete. In the other bars these markers stay.
  const bool keep = kind != kBarCommands;
  // The marker the command was given for decides the name of the step, even when the selection
  // mixes markers and regions.
  ListStep step(ctx, (marker->flags & QZMARKER_F_REGION) ? codes.deleteRegion : codes.deleteMarker, codes.recordKind);
  MarkerBarState* state = MarkerBar_State(pane);
  if (kind == kBarCd) {
    // A CD track takes its indices along; the selection is gone afterwards.
    std::vector<const _qzmarker*> doomed{marker};
    // The doomed items are gathered as pointers, not indices, because deleting a track can remove
    // several items at once and shift the rest.
    if (MarkerBar_IsSelected(pane, index) && MarkerBar_HasMultipleSelected(pane, ctx)) {
      doomed.clear();
      for (int i = 0; i < list->count; ++i)
        if (MarkerBar_IsSelected(pane, i)) doomed.push_back(MarkerBarCommandsMarkerAt(list, i));
    }
    for (const _qzmarker* m : doomed) {
      const int at = MarkerBar_IndexOf(ctx, pane, m);  // gone when an earlier track took it
      if (at >= 0 && CDLayout_DeleteItem(list, at, keep) > 0) step.Modified();
    }
    if (state) {
      state->selected.assign(list->count, 0);
      state->focusIndex = state->anchorIndex = -1;
    }
    Finish(ctx);
    return;
  }
  if (MarkerBar_IsSelected(pane, index) && MarkerBar_HasMultipleSelected(pane, ctx) && state) {
    // Works on a copy of the selection that shrinks together with the list. With selected {1, 0,
    // 1} item 0 goes, leaving {0, 1}; index 0 is then passed over and index 1 goes, leaving {0}. A
    // marker that is kept for its second text stays selected.
    std::vector<uint8_t> selected = state->selected;
    for (int i = 0; i < list->count;) {
      if (i < static_cast<int>(selected.size()) && (selected[i] & 1) &&
          MarkerBar_DeleteMarker(list, i, keep) == S_OK) {
        selected.erase(selected.begin() + i);
        step.Modified();
        // The next item has moved into this index, so i must not advance.
        continue;
      }
      ++i;
    }
    state->selected = selected;
  } else if (MarkerBar_DeleteMarker(list, index, keep) == S_OK) {
    // The selection may hold fewer bytes than the list has items, hence the test before erasing.
    if (state && index < static_cast<int>(state->selected.size())) state->selected.erase(state->selected.begin() + index);
    step.Modified();
  }
  // Keeps the focus inside the shortened list; when the list is empty this gives -1, no focus.
  if (state) state->focusIndex = std::min(state->focusIndex, list->count - 1);
  Finish(ctx);
}

void DeleteRange(TrackViewContext* ctx, TrackViewPane* pane, int kind, int64_t start, int64_t length) {
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  BarCodes codes;
  if (!list || !CodesOf(kind, &codes)) return;
  ListStep step(ctx, codes.deleteMarker, codes.recordKind);
  // The range is half open, so a marker exactly at end stays. The saturating sum keeps a very long
  // range from overflowing past the largest time.
  const int64_t end = TrackView_SaturatingAdd(start, length);
  // Runs backwards so that a removal does not shift the items still to be looked at.
  for (int i = list->count - 1; i >= 0; --i) {
    const _qzmarker* m = MarkerBarCommandsMarkerAt(list, i);
    const bool inside = m->position >= start && m->position < end;
    // The last time unit a region covers. For the range 100 to 200, a region at 50 with length 51
    // ends on 100 and is deleted, while length 50 ends on 99 and stays. A region that spans the
    // whole range with neither end inside it also stays.
    const int64_t last = m->position + m->length - 1;
    const bool endInside = (m->flags & QZMARKER_F_REGION) && m->length > 0 && last >= start && last < end;
    if ((inside || endInside) && MarkerBar_DeleteMarker(list, i, kind != kBarCommands) == S_OK) step.Modified();
  }
  // Cleared whether or not something was deleted, as the old bytes may no longer match the items.
  if (MarkerBarState* state = MarkerBar_State(pane)) {
    state->selected.assign(list->count, 0);
    state->focusIndex = state->anchorIndex = -1;
  }
  Finish(ctx);
}

// The loop region (or, linked, the time selection) becomes the project or
// the visible part of it. A double click on a range already set brings back
// the one it replaced.
void SelectProjectOrView(TrackViewContext* ctx, bool view) {
  const int64_t end = ctx->project ? Project_GetLength(ctx->project) : TrackView_GetTimelineLengthOf(ctx);
  int64_t start = 0, length = end;
  if (end <= 0) {
    length = kEmptyProjectSelection;
  } else if (view) {
    // The view may reach past the end of the project. With end 1000 and a view of 500 from 800,
    // this gives start 800 and length 200; a view wholly past the end gives length 0, which the
    // minimum below raises.
    start = std::clamp<int64_t>(ctx->visibleStart, 0, end);
    length = std::min<int64_t>(ctx->visibleDuration, end - start);
  }
  if (ctx->loopStart == start || ctx->loopLength == length) {
    if (g_doubleClicked) start = ctx->savedLoopStart, length = ctx->savedLoopLength;
  } else {
    ctx->savedLoopStart = ctx->loopStart, ctx->savedLoopLength = ctx->loopLength;
  }
  // The range is at least as long as the first grid step, and at least 1 where the grid gives
  // nothing.
  const int64_t minimum = std::max<int64_t>(TrackView_NextGridLine(ctx, 0), 1);
  length = std::max(length, minimum);
  // With 2 the range always goes to the time selection, with 1 only while there is a selection,
  // and otherwise to the loop region.
  const int link = g_appPrefs.editing.loopRegionLink;
  if (link == 2 || (link == 1 && ctx->selectionLength != 0)) TrackView_SetSelection(ctx, start, length);
  else TrackView_SetLoopRegion(ctx, start, length);
}

// Grid, snapping, quantizing, rendering and CD layout belong to the main frame.
bool FrameCommand(UINT id) {
  // The range tests depend on the grid ids, and likewise the snapping ids, being numbered without
  // foreign commands in between.
  return (id >= kCmdGridFirst && id <= kCmdGridLast) || id == kCmdQuantizeToFrames ||
         (id >= kCmdEnableSnapping && id <= kCmdSnapToAllEvents) || id == kCmdGridToRuler ||
         id == kCmdRenderToNewTrack || id == kCmdCdLayoutFromEvents || id == kCmdPrerenderVideo ||
         id == kCmdCleanPrerenderedVideo;
}

void SendToFrame(TrackViewContext* ctx, UINT id) {
  HWND frame = ctx->window ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
  // GetAncestor returns the window itself when it is top level. Sending the command there would
  // bring it straight back to this code.
  if (frame && frame != ctx->window) SendMessageW(frame, WM_COMMAND, id, 0);
}

}  // namespace

void MarkerBar_SetDoubleClicked(bool on) { g_doubleClicked = on; }

bool MarkerBar_MarkerExistsAt(const TrackViewPane* pane, const TrackViewContext* ctx, bool region, int64_t start,
                              int64_t length) {
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) return false;
  // Brings the length into the form in which regions are stored, so a leftward selection finds the
  // region it would create.
  if (region && length < 0) start += length, length = -length;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = MarkerBarCommandsMarkerAt(list, i);
    const bool isRegion = (m->flags & QZMARKER_F_REGION) != 0;
    if (isRegion != region || m->position != start) continue;
    // A marker matches on its time alone, a region needs the same length as well; two regions may
    // share a start.
    if (!region || m->length == length) return true;
  }
  return false;
}

HRESULT MarkerBar_DeleteMarker(tQZLIST* list, int index, bool keepTexted) {
  if (!list || index < 0 || index >= list->count) return E_INVALIDARG;
  _qzmarker* m = MarkerBarCommandsMarkerAt(list, index);
  // A marker that stays answers S_FALSE, which SUCCEEDED accepts, so callers compare with S_OK to
  // learn whether it went.
  if (keepTexted && HasSecondText(m)) return S_FALSE;
  const HRESULT hr = QzList_DeleteList(list, index, 1, 0);
  // Freed only once it is out of the list; after a failed removal the list still points to it.
  // Selection bytes are left to the caller.
  if (SUCCEEDED(hr)) Marker_Free(m);
  return hr;
}

int MarkerBar_InsertMarker(TrackViewContext* ctx, _qzmarker** created, TrackViewPane* pane, bool region,
                           int number, int64_t start, int64_t length, const wchar_t* name) {
  // Cleared first, so a caller sees null on each failure path.
  if (created) *created = nullptr;
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) return E_UNEXPECTED;
  if (region && length < 0) start += length, length = -length;
  _qzmarker* m = nullptr;
  // A plain marker is stored with length 0 whatever the caller passed, which lets range and
  // end-of-region arithmetic treat both kinds alike.
  HRESULT hr = Marker_Create(&m, start, region ? length : 0, static_cast<uint16_t>(region ? QZMARKER_F_REGION : 0u), name, nullptr);
  if (FAILED(hr)) return hr;
  // The free number is sought before the record joins the list, so the record's own number cannot
  // get in the way.
  if (!(pane->flags & kBarNumberedFlags)) m->number = 0;
  else m->number = number < 0 ? MarkerList_FindFreeNumber(list) : static_cast<uint32_t>(number);
  const int index = MarkerBar_InsertRecord(ctx, pane, m);
  if (index >= 0 && created) *created = m;
  return index;
}

const wchar_t* MarkerBar_DefaultCommand() {
  const wchar_t* stored = g_appPrefs.editing.defaultMarkerCommand;
  // A stored command of a single character counts as unset. The bound keeps the scan from running
  // far beyond the preference's buffer.
  if (wcsnlen(stored, kDefaultMarkerCommandChars + 1) > 1) return stored;
  const wchar_t* text = QzGetString(nullptr, IDS_DEFAULT_MARKER_COMMAND);
  return text && text[0] ? text : kBuiltInCommand;
}

int MarkerBar_InsertCommandMarker(TrackViewContext* ctx, TrackViewPane* pane, int64_t position, const wchar_t* name,
                                  const wchar_t* command, const wchar_t* parameter) {
  CommandMarkerDialogData data;
  // A null and an empty command both become the default, but only a null one leads to the dialog
  // below.
  data.command = command && command[0] ? command : MarkerBar_DefaultCommand();
  data.parameter = parameter ? parameter : L"";
  data.comment = name ? name : L"";
  data.position = position;
  // What the caller left out is asked for.
  if (!name || !command || !parameter) {
    data.format = ctx->timeFormat;
    const HRESULT asked = MarkerBar_AskCommandMarker(ctx->window, &data);
    if (asked != S_OK) return asked;
  }
  // Texts the caller gave that do not fit are stored cut short, after the
  // box: what was joined before the limit (nothing when they do not fit at all).
  wchar_t stored[kCommandTextCapacity] = {};
  // The buffer starts zeroed, so if the join writes nothing the marker gets an empty text rather
  // than garbage.
  const HRESULT joined =
      CommandMarker_JoinText(stored, kCommandTextCapacity, data.command.c_str(), data.parameter.c_str());
  if (FAILED(joined)) {
    if (!name || !command || !parameter) return joined;  // the dialog asks until they fit
    MarkerBar_ShowCommandTooLong(ctx->window);
  }
  // Cut to 259 characters, the same limit the dialog puts on this field.
  const std::wstring shortName = data.comment.substr(0, kCommandNameCapacity);
  _qzmarker* m = nullptr;
  const HRESULT hr = Marker_Create(&m, data.position, 0, 0, shortName.c_str(), stored);
  if (FAILED(hr)) return hr;
  return MarkerBar_InsertRecord(ctx, pane, m);
}

LRESULT MarkerBar_OnCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id, const POINT*, _qzmarker* marker) {
  const int kind = MarkerBar_PaneKind(ctx, pane);
  if (!marker) marker = MarkerBar_GetFocusedMarker(ctx, pane);
  // A menu or dialog may hold on to a marker that has been deleted since. Commands that need one
  // then do nothing.
  if (marker && MarkerBar_IndexOf(ctx, pane, marker) < 0) marker = nullptr;  // left the list
  switch (id) {
    case kCmdLoopPlayback: TrackView_ToggleLoop(ctx); return 0;
    case kCmdSelectProject: SelectProjectOrView(ctx, false); return 0;
    case kCmdSelectView: SelectProjectOrView(ctx, true); return 0;
    case kCmdZoomSelection: TrackView_ZoomToSelection(ctx); return 0;
    case kCmdEditMarker:
      if (marker && kind == kBarCommands) MarkerBar_EditCommandMarker(ctx, pane, marker);
      else if (marker && kind == kBarCd) MarkerBar_EditCdItem(ctx, pane, marker);
      return 0;
    case kCmdGoToMarker:
    case kCmdGoToRegionStart:
      if (marker) TrackView_MoveCursor(ctx, marker->position, 1);
      return 0;
    case kCmdGoToRegionEnd:
      // For a region at 40 with length 10 the cursor goes to 50.
      if (marker) TrackView_MoveCursor(ctx, marker->position + marker->length, 1);
      return 0;
    case kCmdInsertMarker:
    case kCmdInsertCommandMarker:
    case kCmdInsertKeyframeMarker:
    case kCmdInsertCdTrack:
    // The kind of bar decides what is inserted, not the command; the id matters only in the CD
    // bar, to tell a track from an index.
    case kCmdInsertCdIndex: InsertAtEditTime(ctx, pane, kind, id); return 0;
    case kCmdInsertRegion: InsertRegion(ctx, pane); return 0;
    case kCmdDeleteMarker:
      if (marker) DeleteMarkers(ctx, pane, marker, kind);
      return 0;
    case kCmdDeleteAllMarkers: DeleteRange(ctx, pane, kind, 0, kAllMarkersLength); return 0;
    case kCmdDeleteMarkersInSelection: {
      int64_t start = ctx->cursor, length = ctx->selectionLength;
      if (length < 0) start += length, length = -length;
      // With an empty selection nothing is deleted and no undo step is opened.
      if (length > 0) DeleteRange(ctx, pane, kind, start, length);
      return 0;
    }
    case kCmdSelectRegion:
      if (marker && (marker->flags & QZMARKER_F_REGION))
        TrackView_SetCursorAndSelection(ctx, marker->position, marker->length, 0);
      return 0;
    case kCmdSelectLoopRegion:
      TrackView_SetCursorAndSelection(ctx, ctx->loopStart, ctx->loopLength, 0);
      return 0;
    case kCmdSelectAllMedia:
      if (ctx == Trimmer_GetView()) Trimmer_SelectAll(ctx, true);
      return 0;
    case kCmdCreateSubclip: {
      // The trimmer's window makes the sub-clip of its media; a window that
      // hands the command back here is not asked twice.
      static bool forwarding = false;
      if (Trimmer_GetView() && ctx->window && !forwarding) {
        forwarding = true;
        SendMessageW(ctx->window, WM_COMMAND, kCmdCreateSubclip, 0);
        forwarding = false;
      }
      return 0;
    }
    default:
      // Returning 1 leaves an unknown command to the caller.
      if (!FrameCommand(id)) return 1;
      SendToFrame(ctx, id);
      return 0;
  }
}
