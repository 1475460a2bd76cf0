/*
 * Maps shown row numbers to audio buses and back, and keeps the scroll geometry of the bus area. A
 * lookup goes from the row to a position, then to the bus holding that position, then to its row
 * context, which carries the height, the minimised state and the header record; the video row
 * takes its own path to the project and the view's BusRowsState. The geometry functions add up the
 * row heights afresh and write their results to that state. Offsets are settled in
 * BusArea_SetView, which clamps against the stored extent, so the extent has to be set before it.
 */
#include "timeline/edit/busrows/busrowlookup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/video/videocontext.h"
#include "model/video/videooutputfx.h"
#include "timeline/busrows.h"
#include "timeline/edit/busrows/busheadermeter.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewtypes.h"

BusRowSettings g_busRowSettings;

namespace {

QZPROJECT* ProjectOf(const TrackViewContext* ctx) { return ctx ? ctx->project : nullptr; }

// The audio buses of the project's list (the video bus left out).
std::vector<MixerChannel*> AudioBuses(const QZPROJECT* project) {
  // List order need not be row order, so the lookups by row compare GetTimelinePosition instead of
  // using an index into this vector.
  std::vector<MixerChannel*> out;
  const tQZLIST* list = project ? Project_GetBusList(project) : nullptr;
  for (int32_t i = 0; list && i < list->count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(list, i);
    if (bus && bus->GetKind() != kMixerVideoBus) out.push_back(bus);
  }
  return out;
}

}  // namespace

void BusRowRecord::Free(void* record) {
  // The meter goes first because it is reached through the record; std::free then matches the
  // calloc in BusRows_RecordOfContext.
  BusHeaderMeter_Free(static_cast<BusRowRecord*>(record));
  std::free(record);
}

int32_t BusRows_RulerHeight() { return std::max(g_appPrefs.busTrackRulerHeight, 1); }

BOOL BusRows_ShowAudio() { return g_appPrefs.editing.showAudioBusTracks ? TRUE : FALSE; }
BOOL BusRows_ShowVideo() { return g_appPrefs.editing.showVideoBusTrack ? TRUE : FALSE; }
int BusRows_VideoOffset(BOOL shownOnly) { return !shownOnly || BusRows_ShowVideo() ? 1 : 0; }

int BusRows_AudioCount(const TrackViewContext* ctx) {
  return static_cast<int>(AudioBuses(ProjectOf(ctx)).size());
}

int BusRows_Count(const TrackViewContext* ctx, BOOL shownOnly) {
  const int n = BusRows_AudioCount(ctx);
  if (!shownOnly) return n + 1;
  return (BusRows_ShowAudio() ? n : 0) + (BusRows_ShowVideo() ? 1 : 0);
}

BOOL BusRows_IsVideoRow(const TrackViewContext* ctx, int row, int* index, BOOL shownOnly) {
  // The offset is 1 or 0, so only row 0 can pass, and no row does while the video track is hidden.
  // `index` is left untouched when the answer is FALSE.
  if (row < 0 || row >= BusRows_VideoOffset(shownOnly)) return FALSE;
  if (index) *index = Project_GetActiveVideoContext(ProjectOf(ctx), FALSE);
  return TRUE;
}

MixerChannel* BusRows_BusForRow(const TrackViewContext* ctx, int row, BOOL shownOnly) {
  if (shownOnly && !BusRows_ShowAudio()) return nullptr;
  // With the video row shown, row 3 is position 2; with it hidden, row 3 is position 3. A position
  // that no bus holds gives null even when it is in range.
  const int k = row - BusRows_VideoOffset(shownOnly);
  const std::vector<MixerChannel*> buses = AudioBuses(ProjectOf(ctx));
  if (k < 0 || k >= static_cast<int>(buses.size())) return nullptr;
  for (MixerChannel* bus : buses)
    if (bus->GetTimelinePosition() == k) return bus;
  return nullptr;
}

STrackViewBusContext* BusRows_ContextForBus(const TrackViewContext* ctx, MixerChannel* bus) {
  if (!bus) return nullptr;
  ChannelComponentFindArgs find{ProjectOf(ctx), bus, kContextBusTrack, TRUE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

STrackViewBusContext* BusRows_ContextForRow(const TrackViewContext* ctx, int row, BOOL shownOnly) {
  return BusRows_ContextForBus(ctx, BusRows_BusForRow(ctx, row, shownOnly));
}

int Bus_GetTrackRowIndex(const MixerChannel* bus) {
  // Does not look at whether the audio rows are shown, so the result is a valid shown row only
  // while they are.
  return (bus ? bus->GetTimelinePosition() : -1) + (BusRows_ShowVideo() ? 1 : 0);
}

MixerChannel* BusRows_FindBusByPosition(const TrackViewContext* ctx, int32_t position) {
  for (MixerChannel* bus : AudioBuses(ProjectOf(ctx)))
    if (bus->GetTimelinePosition() == position) return bus;
  return nullptr;
}

BusRowRecord* BusRows_RecordOfContext(STrackViewBusContext* context) {
  if (!context) return nullptr;
  // Made on first use and kept by the context together with the function that frees it. The calloc
  // leaves every field but the kind at zero, so zero has to be a valid start value for any field
  // added to the record.
  if (!context->headerRecord) {
    auto* record = static_cast<BusRowRecord*>(std::calloc(1, sizeof(BusRowRecord)));
    if (!record) return nullptr;
    record->kind = kRowRecordBus;
    context->headerRecord = record;
    context->freeHeaderRecord = &BusRowRecord::Free;
  }
  return static_cast<BusRowRecord*>(context->headerRecord);
}

BusRowRecord* BusRows_RecordForRow(const TrackViewContext* ctx, int row) {
  BusRowsState* state = BusRows_State(ctx);
  // The video row has no bus context; its record is part of the view's state and must not be
  // passed to BusRowRecord::Free.
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) return state ? &state->videoRecord : nullptr;
  return BusRows_RecordOfContext(BusRows_ContextForRow(ctx, row, TRUE));
}

BOOL BusRows_IsMinimized(const TrackViewContext* ctx, int row) {
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) return Project_IsVideoBusHeaderMinimized(ProjectOf(ctx));
  const STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
  return context && context->minimized;
}

int32_t BusRows_StoredHeight(const TrackViewContext* ctx, int row) {
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
    const QZPROJECT* project = ProjectOf(ctx);
    return project ? project->videoBusRow.height : kBusRowResetHeight;
  }
  const STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
  // A row without a context gives 0, which BusRows_RowHeight raises to the minimised height.
  return context ? context->rowHeight : 0;
}

int32_t BusRows_RowHeight(const TrackViewContext* ctx, int row) {
  const BusRowsState* state = BusRows_State(ctx);
  // Fill mode is tested first, so there even a minimised row takes the whole page.
  if (state && state->fillMode) return state->visibleHeight;
  if (BusRows_IsMinimized(ctx, row)) return kBusRowMinimized;
  return std::clamp(BusRows_StoredHeight(ctx, row), kBusRowMinimized, kBusRowMaximum);
}

void BusRows_Publish(TrackViewContext* ctx) {
  std::vector<STrackViewBusContext*> rows;
  int videoRow = -1;
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
      videoRow = row;
      // The null entry keeps the array index equal to the row number, so the bus rows after the
      // video row stay in step.
      rows.push_back(nullptr);
    } else {
      rows.push_back(BusRows_ContextForRow(ctx, row, TRUE));
    }
  }
  TrackView_SetBusRows(ctx, rows.data(), static_cast<int>(rows.size()), videoRow);
}

// ---- the area's geometry ----

int32_t BusArea_ComputeExtent(TrackViewContext* ctx) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return 0;
  // Done before the rows are measured, because in fill mode their height is the visible height.
  if (s->visibleHeight == 0) s->visibleHeight = s->areaHeight;
  int32_t total = 0, tallest = 0;
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    const int32_t h = BusRows_RowHeight(ctx, row);
    total += h;
    tallest = std::max(tallest, h);
  }
  s->totalHeight = total;
  s->tallestRow = tallest;
  // The room is scrollable space below the last row. With an area of 400, a visible height of 300
  // and rows totalling 200, the inner term truncates to 266, and 134 * 0.75 = 100.5 gives 100.
  double slack = 23.0;
  if (total > 0 && s->areaHeight > 0 && s->visibleHeight > total) {
    const double area = s->areaHeight, visible = s->visibleHeight;
    slack = std::trunc((area - std::trunc(area / visible * total)) * (visible / area));
  }
  int32_t room = static_cast<int32_t>(slack);
  // At least two of the tallest rows but no more than one page: with a tallest row of 60, the 100
  // above becomes 120 and the extent 320.
  room = std::max(room, 2 * tallest);
  room = std::min(room, s->visibleHeight);
  s->extent = room + total;
  return s->extent;
}

void BusArea_SetView(TrackViewContext* ctx, int32_t offset, int32_t height, uint32_t flags) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return;
  offset = std::max(offset, 0);
  height = std::max(height, 0);
  if (flags & kBusAreaSetHeight) {
    // The new height must be stored and the extent recomputed here, since the clamping below reads
    // the extent.
    s->visibleHeight = height;
    BusArea_ComputeExtent(ctx);
  }
  int32_t visible = 0;
  if (s->extent <= 0) {
    offset = 0;
  } else {
    // A height below the ruler height is raised to it. With an extent of 320 and a height of 300,
    // an offset of 100 is pulled back to 20.
    const int32_t page = BusRows_RulerHeight();
    visible = height >= page ? std::min(s->extent, height) : page;
    if (offset + visible > s->extent) offset = std::max(s->extent - visible, 0);
  }
  // The offset lands on the top of the row it falls in.
  const int count = BusRows_Count(ctx, TRUE);
  int32_t top = 0;
  int row = 0;
  // With rows of 60, an offset of 130 stops at row 2 with top 120, and an offset of 20 goes back
  // to 0.
  for (; row < count; ++row) {
    const int32_t h = BusRows_RowHeight(ctx, row);
    if (top + h > offset) break;
    top += h;
  }
  // The offset lies in the room below the rows, so the last row becomes the first visible one.
  if (row >= count && count > 0) {
    row = count - 1;
    top -= BusRows_RowHeight(ctx, row);
  }
  s->firstRow = std::max(row, 0);
  s->scrollOffset = std::max(top, 0);
  s->firstRowHeight = count > 0 ? BusRows_RowHeight(ctx, s->firstRow) : 0;
  s->visibleHeight = visible;
  // Recomputed last in this case, because the extent depends on the visible height just stored.
  if (!(flags & kBusAreaSetHeight)) BusArea_ComputeExtent(ctx);
  ctx->interaction |= kInteractHitStale;
  TrackView_Invalidate(ctx, kBandBusRows | kBandTrackList);
}

void BusArea_SetExtent(TrackViewContext* ctx, int32_t height) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s || height == s->extent) return;
  if (height <= 0) {
    s->visibleHeight = s->scrollOffset = 0;
  } else if (s->visibleHeight <= 0 || s->extent < s->visibleHeight) {
    // MulDiv rounds to the nearest integer and multiplies in 64 bits: an area of 400 and a
    // preference of 128 give 100.
    s->visibleHeight = MulDiv(s->areaHeight, g_appPrefs.defaultAudioTrackHeight, 512);
    s->scrollOffset = 0;
  } else if (height < s->visibleHeight + s->scrollOffset) {
    s->scrollOffset = std::max(height - s->visibleHeight, 0);
  }
  s->extent = std::clamp(height, 0, 0x70000000);
  // The flag 1 lacks the kBusAreaSetHeight bit, so BusArea_SetView clamps against the extent
  // stored above and afterwards replaces it with one computed from the rows.
  BusArea_SetView(ctx, s->scrollOffset, s->visibleHeight, 1);
}

BOOL BusArea_Scroll(TrackViewContext* ctx, int32_t delta) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return FALSE;
  int32_t offset = s->scrollOffset + delta;
  if (offset < 0) offset = 0;
  offset = std::min(offset, s->totalHeight);
  if (offset == s->scrollOffset) return FALSE;
  // BusArea_SetView rounds the offset down to a row top, so a downward delta smaller than the
  // first row's height ends on the same row.
  BusArea_SetView(ctx, offset, s->visibleHeight, 0);
  return TRUE;
}

BOOL BusArea_EnsureRowVisible(TrackViewContext* ctx, int row) {
  BusRowsState* s = BusRows_State(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  if (!s || count <= 0) return FALSE;
  if (row < 0 || row >= count) row = count - 1;
  // In fill mode each row is one page high, so the row's top is a plain product.
  if (s->fillMode) return row != s->firstRow ? BusArea_Scroll(ctx, row * s->visibleHeight - s->scrollOffset) : FALSE;
  int32_t top = 0;
  for (int r = 0; r < row; ++r) top += BusRows_RowHeight(ctx, r);
  const int32_t h = BusRows_RowHeight(ctx, row);
  // A row above the view, or one too tall to fit, is aligned by its top.
  if (top < s->scrollOffset || h >= s->visibleHeight) return BusArea_Scroll(ctx, top - s->scrollOffset);
  if (top + h <= s->scrollOffset + s->visibleHeight) return FALSE;
  int32_t by = 0;
  // Scrolls by whole rows, since an exact distance would be rounded down and cut off the row's
  // bottom. With rows of 60, a view of 150 and offset 0, row 3 ends at 240: the exact 90 would
  // snap to 60 and show up to 210, while two rows make 120 and show up to 270.
  for (int r = s->firstRow; r < count && top + h > s->scrollOffset + by + s->visibleHeight; ++r)
    by += BusRows_RowHeight(ctx, r);
  return BusArea_Scroll(ctx, by);
}

int BusArea_ToWindowY(const TrackViewContext* ctx, int y) {
  const BusRowsState* s = BusRows_State(ctx);
  if (!s || s->visibleHeight == 0) return -1;
  // Rows far outside the view are pinned to these limits, so the result is a true position only
  // between them.
  const TrackViewPane& pane = *ctx->panes[kPaneBusRows];
  return std::clamp<int>(pane.rect.top + y - s->scrollOffset + kBusRowsSplitter, -16384, 16383);
}
