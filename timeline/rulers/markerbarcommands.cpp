#include "timeline/rulers/markerbarcommands.h"

#include <algorithm>
#include <cwchar>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markercommandtext.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewmapping.h"
#include "timeline/view/trackviewpaint.h"

namespace {

constexpr uint32_t kBandsRulerAndBars = 5;
constexpr int64_t kEmptyProjectSelection = 20000000;

struct BarCodes {
  int insert;
  int deleteMarker;
  int deleteRegion;
  int recordKind;
};

// Undo codes and list record kinds of the bars; CD lists have none yet.
bool CodesOf(int kind, BarCodes* codes) {
  switch (kind) {
    case kBarMarkers: *codes = {kUndoMarkerInsert, kUndoMarkerDelete, kUndoRegionDelete, kUndoKindMarkers}; return true;
    case kBarCommands: *codes = {kUndoCommandInsert, kUndoCommandDelete, kUndoCommandDelete, kUndoKindCommandMarkers}; return true;
    case kBarKeyframes:
      *codes = {kUndoKeyframeInsert, kUndoKeyframeDelete, kUndoKeyframeDelete, kUndoKindKeyframeMarkers};
      return true;
    default: return false;
  }
}

_qzmarker* MarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }
bool HasSecondText(const _qzmarker* m) { return m->comment && m->comment[0]; }

// One undo step around a list change; nothing without a project.
class ListStep {
 public:
  ListStep(TrackViewContext* ctx, int code, int recordKind) : project_(ctx->project) {
    if (!project_) return;
    open_ = SUCCEEDED(UndoBegin(project_, code, nullptr));
    if (open_) UndoRecordMarker(project_, nullptr, recordKind);
  }
  void Modified() { modified_ = true; }
  ~ListStep() {
    if (!project_) return;
    if (open_) {
      if (modified_) UndoMarkModified(project_);
      UndoEnd(project_, FALSE);
    }
    if (modified_) Project_SetChanged(project_, kChangeMarkerList);
  }

 private:
  QZPROJECT* project_;
  bool open_ = false;
  bool modified_ = false;
};

int64_t EditTime(TrackViewContext* ctx) {
  const bool following = (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
  const int64_t t = following ? ctx->playPosition : ctx->cursor;
  return TrackView_QuantizeToFrame(ctx, t);
}

void Finish(TrackViewContext* ctx) {
  MarkerBar_RebuildSnapList(ctx);
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
}

int InsertRecord(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* m) {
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
  QzList_Sort(list, nullptr, kind == kBarCd ? CDMarker_Compare : Marker_CompareTime);
  if (MarkerBarState* state = MarkerBar_State(pane)) {
    state->selected.assign(list->count, 0);
    state->focusIndex = state->anchorIndex = -1;
  }
  MarkerBar_RebuildSnapList(ctx);
  return MarkerBar_IndexOf(ctx, pane, m);
}

void InsertAtEditTime(TrackViewContext* ctx, TrackViewPane* pane, int kind) {
  const int64_t t = EditTime(ctx);
  if (MarkerBar_MarkerExistsAt(pane, ctx, false, t, 0)) return;
  BarCodes codes;
  if (!CodesOf(kind, &codes)) return;
  if (kind == kBarCommands) g_markerBarSettings.commandBarShown = 1;
  if (kind == kBarKeyframes) g_markerBarSettings.keyframeBarShown = 1;
  ListStep step(ctx, codes.insert, codes.recordKind);
  const int index = kind == kBarCommands ? MarkerBar_InsertCommandMarker(ctx, pane, t, nullptr, nullptr, nullptr)
                                         : MarkerBar_InsertMarker(ctx, nullptr, pane, false, -1, t, 0, nullptr);
  if (index >= 0) step.Modified();
}

void InsertRegion(TrackViewContext* ctx, TrackViewPane* pane) {
  int64_t start = ctx->loopStart, length = ctx->loopLength;
  if (length == 0) {
    start = ctx->cursor, length = ctx->selectionLength;
    if (length < 0) start += length, length = -length;
  }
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
  const bool keep = kind != kBarCommands;
  ListStep step(ctx, (marker->flags & QZMARKER_F_REGION) ? codes.deleteRegion : codes.deleteMarker, codes.recordKind);
  MarkerBarState* state = MarkerBar_State(pane);
  if (MarkerBar_IsSelected(pane, index) && MarkerBar_HasMultipleSelected(pane, ctx) && state) {
    std::vector<uint8_t> selected = state->selected;
    for (int i = 0; i < list->count;) {
      if (i < static_cast<int>(selected.size()) && (selected[i] & 1) &&
          MarkerBar_DeleteMarker(list, i, keep) == S_OK) {
        selected.erase(selected.begin() + i);
        step.Modified();
        continue;
      }
      ++i;
    }
    state->selected = selected;
  } else if (MarkerBar_DeleteMarker(list, index, keep) == S_OK) {
    if (state && index < static_cast<int>(state->selected.size())) state->selected.erase(state->selected.begin() + index);
    step.Modified();
  }
  if (state) state->focusIndex = std::min(state->focusIndex, list->count - 1);
  Finish(ctx);
}

void DeleteRange(TrackViewContext* ctx, TrackViewPane* pane, int kind, int64_t start, int64_t length) {
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  BarCodes codes;
  if (!list || !CodesOf(kind, &codes)) return;
  ListStep step(ctx, codes.deleteMarker, codes.recordKind);
  const int64_t end = TrackView_SaturatingAdd(start, length);
  for (int i = list->count - 1; i >= 0; --i) {
    const _qzmarker* m = MarkerAt(list, i);
    const bool inside = m->position >= start && m->position < end;
    const int64_t last = m->position + m->length - 1;
    const bool endInside = (m->flags & QZMARKER_F_REGION) && m->length > 0 && last >= start && last < end;
    if ((inside || endInside) && MarkerBar_DeleteMarker(list, i, kind != kBarCommands) == S_OK) step.Modified();
  }
  if (MarkerBarState* state = MarkerBar_State(pane)) {
    state->selected.assign(list->count, 0);
    state->focusIndex = state->anchorIndex = -1;
  }
  Finish(ctx);
}

void SelectProject(TrackViewContext* ctx) {
  const int64_t end = ctx->project ? Project_GetLength(ctx->project) : TrackView_GetTimelineLengthOf(ctx);
  int64_t length = end > 0 ? end : kEmptyProjectSelection;
  const int link = g_markerBarSettings.loopLinkMode;
  if (link == 2 || (link == 1 && ctx->selectionLength != 0)) TrackView_SetSelection(ctx, 0, length);
  else TrackView_SetLoopRegion(ctx, 0, length);
}

}  // namespace

bool MarkerBar_MarkerExistsAt(const TrackViewPane* pane, const TrackViewContext* ctx, bool region, int64_t start,
                              int64_t length) {
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) return false;
  if (region && length < 0) start += length, length = -length;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = MarkerAt(list, i);
    const bool isRegion = (m->flags & QZMARKER_F_REGION) != 0;
    if (isRegion != region || m->position != start) continue;
    if (!region || m->length == length) return true;
  }
  return false;
}

HRESULT MarkerBar_DeleteMarker(tQZLIST* list, int index, bool keepTexted) {
  if (!list || index < 0 || index >= list->count) return E_INVALIDARG;
  _qzmarker* m = MarkerAt(list, index);
  if (keepTexted && HasSecondText(m)) return S_FALSE;
  const HRESULT hr = QzList_DeleteList(list, index, 1, 0);
  if (SUCCEEDED(hr)) Marker_Free(m);
  return hr;
}

int MarkerBar_InsertMarker(TrackViewContext* ctx, _qzmarker** created, TrackViewPane* pane, bool region,
                           int number, int64_t start, int64_t length, const wchar_t* name) {
  if (created) *created = nullptr;
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) return E_UNEXPECTED;
  if (region && length < 0) start += length, length = -length;
  _qzmarker* m = nullptr;
  HRESULT hr = Marker_Create(&m, start, region ? length : 0, static_cast<uint16_t>(region ? QZMARKER_F_REGION : 0u), name, nullptr);
  if (FAILED(hr)) return hr;
  if (!(pane->flags & kBarNumberedFlags)) m->number = 0;
  else m->number = number < 0 ? MarkerList_FindFreeNumber(list) : static_cast<uint32_t>(number);
  const int index = InsertRecord(ctx, pane, m);
  if (index >= 0 && created) *created = m;
  return index;
}

int MarkerBar_InsertCommandMarker(TrackViewContext* ctx, TrackViewPane* pane, int64_t position, const wchar_t* name,
                                  const wchar_t* command, const wchar_t* parameter) {
  wchar_t stored[kCommandTextCapacity];
  const HRESULT joined = CommandMarker_JoinText(stored, kCommandTextCapacity, command && command[0] ? command : L"URL",
                                                parameter);
  if (FAILED(joined)) return joined;
  wchar_t shortName[kCommandNameCapacity + 1] = L"";
  if (name) wcsncpy(shortName, name, kCommandNameCapacity);
  _qzmarker* m = nullptr;
  const HRESULT hr = Marker_Create(&m, position, 0, 0, shortName, stored);
  if (FAILED(hr)) return hr;
  return InsertRecord(ctx, pane, m);
}

LRESULT MarkerBar_OnCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id, const POINT*, _qzmarker* marker) {
  const int kind = MarkerBar_PaneKind(ctx, pane);
  if (!marker) marker = MarkerBar_GetFocusedMarker(ctx, pane);
  if (marker && MarkerBar_IndexOf(ctx, pane, marker) < 0) marker = nullptr;  // left the list
  switch (id) {
    case kCmdLoopPlayback: TrackView_ToggleLoop(ctx); return 0;
    case kCmdSelectProject: SelectProject(ctx); return 0;
    case kCmdGoToMarker:
    case kCmdGoToRegionStart:
      if (marker) TrackView_MoveCursor(ctx, marker->position, 1);
      return 0;
    case kCmdGoToRegionEnd:
      if (marker) TrackView_MoveCursor(ctx, marker->position + marker->length, 1);
      return 0;
    case kCmdInsertMarker:
    case kCmdInsertCommandMarker:
    case kCmdInsertKeyframeMarker: InsertAtEditTime(ctx, pane, kind); return 0;
    case kCmdInsertRegion: InsertRegion(ctx, pane); return 0;
    case kCmdDeleteMarker:
      if (marker) DeleteMarkers(ctx, pane, marker, kind);
      return 0;
    case kCmdDeleteAllMarkers: DeleteRange(ctx, pane, kind, 0, kAllMarkersLength); return 0;
    case kCmdDeleteMarkersInSelection: {
      int64_t start = ctx->cursor, length = ctx->selectionLength;
      if (length < 0) start += length, length = -length;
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
    default: return 1;
  }
}
