#include "timeline/edit/ghostdrop.h"

#include <algorithm>
#include <vector>

#include "kernel/qzlang.h"
#include "kernel/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/trackviewselection.h"

namespace {

constexpr int kMenuTextChars = 64;
constexpr uint32_t kChangeEvents = 0x2;

bool Locked(const QZEVENT* event) { return ((event->flags | event->flags2) & QZEVENT_F_LOCKED) != 0; }

void AppendItem(HMENU menu, UINT command, UINT stringId, const wchar_t* fallback, bool enabled) {
  wchar_t text[kMenuTextChars];
  if (QzLoadString(nullptr, stringId, text, kMenuTextChars) <= 0) lstrcpynW(text, fallback, kMenuTextChars);
  AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, text);
}

int RowOf(const TrackViewContext* ctx, const QZTRACK* track) {
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (TrackView_TrackAt(ctx, i) == track) return i;
  return -1;
}

}  // namespace

int TrackView_ChooseDropAction(TrackViewContext* ctx, bool shuffleAllowed) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return kDropCancel;
  AppendItem(menu, kDropMove, IDS_DROP_MOVE_HERE, L"&Move Here", true);
  AppendItem(menu, kDropCopy, IDS_DROP_COPY_HERE, L"&Copy Here", true);
  AppendItem(menu, kDropShuffle, IDS_DROP_SHUFFLE, L"&Shuffle Events", shuffleAllowed);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, kDropCancel, IDS_DROP_CANCEL, L"C&ancel", true);
  POINT at{ctx->lastDragX, ctx->lastDragY};
  ClientToScreen(ctx->window, &at);
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ctx->window, nullptr);
  DestroyMenu(menu);
  if (chosen == kDropShuffle && !shuffleAllowed) return kDropCancel;
  return chosen == kDropMove || chosen == kDropCopy || chosen == kDropShuffle ? chosen : kDropCancel;
}

bool TrackView_ShuffleTarget(TrackViewContext* /*ctx*/, const QZEVENT* grabbed, int64_t time) {
  if (!grabbed || !grabbed->track || !grabbed->track->events) return false;
  const tQZLIST* events = grabbed->track->events;
  for (int i = 0; i < events->count; ++i) {
    const QZEVENT* e = *QzList_Item<QZEVENT*>(events, i);
    if (e != grabbed && e->start <= time && time < e->start + e->length) return true;
  }
  return false;
}

HRESULT TrackView_CopyEventsMapped(TrackViewContext* ctx, int64_t delta, int rows) {
  QZPROJECT* project = ctx->project;
  const int count = TrackView_GetSelectedEventCount(ctx);
  if (!project || count == 0) return S_FALSE;
  std::vector<QZEVENT*> sources;
  for (int i = 0; i < count; ++i) {
    QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (!Locked(e)) sources.push_back(e);
  }
  for (QZEVENT* e : sources) delta = std::max(delta, -e->start);
  const int trackCount = TrackView_TrackCount(ctx);
  // Every target must be a track of the source's kind, or a new row below.
  for (QZEVENT* e : sources) {
    const int target = RowOf(ctx, e->track) + rows;
    if (target < 0) return E_INVALIDARG;
    if (target < trackCount && TrackView_TrackAt(ctx, target)->type != e->track->type) return E_FAIL;
  }
  std::vector<std::pair<int, QZTRACK*>> made;  // target row, new track
  std::vector<QZEVENT*> copies;
  HRESULT hr = S_OK;
  for (QZEVENT* e : sources) {
    const int row = RowOf(ctx, e->track) + rows;
    QZTRACK* target = nullptr;
    if (row < trackCount) {
      target = TrackView_TrackAt(ctx, row);
    } else {
      for (auto& m : made)
        if (m.first == row && m.second->type == e->track->type) target = m.second;
      if (!target) {
        hr = Project_AddTrack(&target, project, e->track->type, -1, nullptr, FALSE);
        if (FAILED(hr)) break;
        UndoRecordTrack(project, target, kUndoKindTrackAdded, 0);
        made.emplace_back(row, target);
      }
    }
    UndoRecordTrack(project, target, kUndoKindEventList, 0);
    QZEVENT* copy = nullptr;
    hr = Event_CopyToTrack(project, target, e, &copy);
    if (FAILED(hr)) break;
    copies.push_back(copy);
    hr = Event_Move(project, copy, e->start + delta, nullptr, FALSE);
    if (FAILED(hr)) break;
  }
  if (SUCCEEDED(hr)) {
    TrackView_ClearSelection(ctx);
    for (QZEVENT* copy : copies) TrackView_AddToSelection(ctx, copy);
    UndoMarkModified(project);
  }
  Project_SetChanged(project, kChangeEvents);
  MainTimeline_InvalidateEvents(ctx);
  return FAILED(hr) ? hr : S_OK;
}
