/*
 * Turns a header drag into new row positions for the selected buses. While the drag runs, only the
 * marker fields of BusRowsState change; the release hides the marker and, if committed, moves the
 * selection inside one undo step. Each single move renumbers the buses between the old and the new
 * place, so the positions stay a gapless sequence if they were one before. Targets are positions
 * among the audio buses, whereas dropRow and anchorRow are shown rows, which are one higher while
 * the video row is visible.
 */
#include "timeline/edit/busrows/busrowreorder.h"

#include <algorithm>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/busundokinds.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "timeline/edit/busrows/busheaderarea.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/edit/busrows/busrowspane.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr uint32_t kChangeBusOrder = 0x400000;
constexpr uint32_t kRefreshBusOrder = 0x1000;
constexpr int kMarkerHeight = 2;

std::vector<MixerChannel*> AudioBuses(const QZPROJECT* project) {
  std::vector<MixerChannel*> out;
  const tQZLIST* list = project ? Project_GetBusList(project) : nullptr;
  for (int32_t i = 0; list && i < list->count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(list, i);
    if (bus && bus->GetKind() != kMixerVideoBus) out.push_back(bus);
  }
  return out;
}

// A kind without a mask gives 0, and Place then sends no notification to the control surfaces.
uint32_t SurfaceMask(int32_t kind) {
  switch (kind) {
    case kMixerMaster: return 0x106;
    case kMixerBus: return 0x206;
    case kMixerFxSend: return 0x406;
    case kMixerSoftSynth: return 0x806;
    case kMixerInputBus: return 0x1006;
    default: return 0;
  }
}

// Stores a position; true when it changed.
bool Place(MixerChannel* bus, int32_t position) {
  // A refused position counts as unchanged, so neither case notifies the surfaces.
  if (bus->GetTimelinePosition() == position || FAILED(bus->SetTimelinePosition(position))) return false;
  if (const uint32_t mask = SurfaceMask(bus->GetKind()))
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, mask, bus);
  return true;
}

void ShowMarker(TrackViewContext* ctx, int target, bool show) {
  BusRowsState* s = BusRows_State(ctx);
  // Hiding a marker that is not shown returns early and saves a repaint.
  if (!s || (!show && !s->dropShown)) return;
  s->dropShown = show ? TRUE : FALSE;
  s->dropRow = target + (BusRows_ShowVideo() ? 1 : 0);
  TrackView_Invalidate(ctx, kBandTrackList);
}

}  // namespace

int BusHeader_DropTarget(TrackViewContext* ctx, int y) {
  const int target = BusRowsPane_BusIndexAtY(ctx, y);
  if (target == -1) return 0;
  if (target == -2) return BusRows_AudioCount(ctx);
  return target;
}

BOOL BusHeader_BeginReorder(TrackViewContext* ctx, int, int y) {
  const int n = BusRows_AudioCount(ctx);
  const int target = BusHeader_DropTarget(ctx, y);
  // The target may equal n, which is the slot after the last bus.
  if (n <= 0 || target < 0 || target > n) return FALSE;
  ShowMarker(ctx, target, true);
  return TRUE;
}

void BusHeader_TrackReorder(TrackViewContext* ctx, int, int y) { ShowMarker(ctx, BusHeader_DropTarget(ctx, y), true); }

void BusHeader_EndReorder(TrackViewContext* ctx, int, int y, BOOL commit) {
  ShowMarker(ctx, 0, false);
  if (!commit) return;
  BusRowsState* s = BusRows_State(ctx);
  // Read before the move so that the same bus can be selected again afterwards, wherever it lands.
  MixerChannel* focused = TrackView_GetFocusedBus(ctx);
  const int target = BusHeader_DropTarget(ctx, y);
  // A drop on the anchor's own position moves nothing; the subtraction turns the anchor's shown
  // row into a position.
  if (!s || target != s->anchorRow - (BusRows_ShowVideo() ? 1 : 0)) BusHeader_MoveSelectedBusses(ctx, target);
  if (focused) TrackView_SelectBus(ctx, focused, 0);
}

int BusHeader_MoveBusToRow(TrackViewContext* ctx, MixerChannel* bus, int target) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !bus || bus->GetKind() == kMixerVideoBus) return 1;
  const std::vector<MixerChannel*> buses = AudioBuses(project);
  const int n = static_cast<int>(buses.size());
  const int c = bus->GetTimelinePosition();
  if (target == -2 || target >= n) target = n - 1;
  else if (c < target) --target;
  target = std::max(target, 0);
  bool changed = false;
  Project_Lock(project, QZLOCK_MODIFY);
  for (MixerChannel* other : buses) {
    if (other == bus) continue;
    const int p = other->GetTimelinePosition();
    // Only buses between the two places shift, each by one. Moving position 3 to 1 turns 1 into 2
    // and 2 into 3; moving 1 to 2 turns 2 into 1.
    const int q = p < c && p >= target ? p + 1 : p > c && p <= target ? p - 1 : p;
    changed |= Place(other, q);
  }
  changed |= Place(bus, target);
  Project_Unlock(project, QZLOCK_MODIFY);
  // The anchor follows the moved bus, even when its position stayed the same.
  if (BusRowsState* s = BusRows_State(ctx)) s->anchorRow = bus->GetTimelinePosition() + (BusRows_ShowVideo() ? 1 : 0);
  ctx->interaction |= kInteractHitStale;
  if (!changed) return 1;
  Project_SetChanged(project, kChangeBusOrder);
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshBusOrder);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
  return 0;
}

int BusHeader_MoveSelectedBusses(TrackViewContext* ctx, int target) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project) return 1;
  // Buses above the target first in their order, then those below it from the nearest.
  std::vector<MixerChannel*> moving;
  for (MixerChannel* bus : AudioBuses(project)) {
    STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
    if (context && context->selected) moving.push_back(bus);
  }
  // Each move inserts at the same target, so the order of moves decides the final order. For A B C
  // D E with target 3, moving A then B gives C A B D E. Buses at or below the target go highest
  // position first: D and E with target 1 move as E, then D, giving A D E B C.
  std::stable_sort(moving.begin(), moving.end(), [target](MixerChannel* a, MixerChannel* b) {
    const int pa = a->GetTimelinePosition(), pb = b->GetTimelinePosition();
    const bool aboveA = pa < target, aboveB = pb < target;
    if (aboveA != aboveB) return aboveA;
    return aboveA ? pa < pb : pa > pb;
  });
  UndoBegin(project, kUndoOpReorderBuses, nullptr);
  // The mixer's properties carry the buses' row order.
  UndoRecordProjectPart(project, kUndoProjectMixerPart, FALSE);
  bool moved = false;
  // The |= runs every move, even after one has already reported a change.
  for (MixerChannel* bus : moving) moved |= BusHeader_MoveBusToRow(ctx, bus, target) == 0;
  if (moved) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return moved ? 0 : 1;
}

void BusHeader_PaintDropMarker(TrackViewContext* ctx, HDC dc) {
  const BusRowsState* s = BusRows_State(ctx);
  if (!s || !s->dropShown || !dc) return;
  const RECT area = BusHeaderArea_Rect(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  int y = area.top;
  if (count > 0) {
    // The row count can shrink while the marker is shown, so the stored row is limited to it.
    const int row = std::min(s->dropRow, count);
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row < count ? row : count - 1);
    if (!record) return;
    // For the slot after the last row the bar sits inside that row's bottom edge: with four rows
    // and dropRow 4, it is drawn 2 pixels above the bottom of row 3.
    y = row < count ? record->rowRect.top : record->rowRect.bottom - kMarkerHeight;
  }
  RECT bar = {area.left, y, area.right, y + kMarkerHeight};
  // The system owns this brush, so it must not be deleted.
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNTEXT));
}
