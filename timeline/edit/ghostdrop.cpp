/*
 * Asks by menu what a drop should do, tests whether the drop time falls on a neighbour, and copies
 * the selected events to other rows. The functions share no state of their own: they read the
 * selection and the last drag point from the context at the time of the call. The copy checks all
 * target rows before it makes the first copy, so a refused drop adds nothing.
 */
#include "timeline/edit/ghostdrop.h"

#include <algorithm>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/clipboard/pasteplace.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

constexpr int kGhostDropMenuTextChars = 64;
constexpr uint32_t kChangeEvents = 0x2;

// The lock may sit in either of the two flag words.
bool Locked(const QZEVENT* event) { return ((event->flags | event->flags2) & QZEVENT_F_LOCKED) != 0; }

void AppendItem(HMENU menu, UINT command, UINT stringId, const wchar_t* fallback, bool enabled) {
  wchar_t text[kGhostDropMenuTextChars];
  // A missing string resource falls back to the built-in text, cut to the buffer.
  if (QzLoadString(nullptr, stringId, text, kGhostDropMenuTextChars) <= 0) lstrcpynW(text, fallback, kGhostDropMenuTextChars);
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
  // A dismissed menu returns 0, which matches no action and so ends as kDropCancel below.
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
    // The end is exclusive: an event at 100 of length 50 is hit at 149 but not at 150, where the
    // next one may start.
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
    // Locked events are left out quietly; the others are still copied.
    if (!Locked(e)) sources.push_back(e);
  }
  if (sources.empty()) return S_FALSE;
  const int trackCount = TrackView_TrackCount(ctx);
  // Every target must be a track of the source's kind, or a new row below.
  for (QZEVENT* e : sources) {
    // With three tracks, a source on row 2 and rows = 2, the target is row 4: past the last track,
    // so there is no kind to compare. A target above the first row is refused.
    const int target = RowOf(ctx, e->track) + rows;
    if (target < 0) return E_INVALIDARG;
    if (target < trackCount && TrackView_TrackAt(ctx, target)->type != e->track->type) return E_FAIL;
  }
  // The copies are laid out by the drag mapper from the grabbed event, in one step with the drag's.
  const HRESULT hr = TrackView_DuplicateEvents(ctx, &sources, delta, rows);
  Project_SetChanged(project, kChangeEvents);
  MainTimeline_InvalidateEvents(ctx);
  return hr;
}
