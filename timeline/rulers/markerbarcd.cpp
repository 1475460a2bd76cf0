/*
 * Works out CD tracks and their indices in whole CD frames and writes the results back to the list
 * items as times. The two insert checks and the insert routine turn item times into frames,
 * compare those, and the insert turns the chosen frames back into times. Every routine that walks
 * the list relies on its order: items sorted by time, with a track standing before its own
 * indices. Labels take their numbers from the shared numbering, while insertion and deletion hand
 * the actual list change to the marker bar commands.
 */
#include "timeline/rulers/markerbarcd.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "kernel/text/qzlang.h"
#include "model/core/cdnumbering.h"
#include "model/core/projectaccessors.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

constexpr int64_t kUnitsPerCdFrameNumerator = 400000;  // 10,000,000 / 75 = 400,000 / 3
constexpr int64_t kUnitsPerCdFrameDenominator = 3;
// floor(x + 0.00001) of a time in frames is floor((3t + 4) / 400,000).
constexpr int64_t kFrameRoundingSlack = 4;
constexpr UINT IDS_CD_TRACK = 1791;
constexpr UINT IDS_CD_INVALID_TRACK = 1792;
constexpr UINT IDS_CD_INDEX = 1793;
constexpr UINT IDS_CD_INVALID_INDEX = 1794;
constexpr int kLabelChars = 64;

// C++ division truncates toward zero, so negative times need the correction: -1 / 3 gives 0 with
// remainder -1, and the result is lowered to -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

_qzmarker* ItemAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }
int64_t StartFrames(const _qzmarker* m) { return CDLayout_TimeToFrames(m->position); }
// The end time is converted as a whole, not the length on its own, so a track ending exactly where
// the next one starts gets the same frame number as that start.
int64_t EndFrames(const _qzmarker* m) { return CDLayout_TimeToFrames(m->position + m->length); }

void Load(UINT id, const wchar_t* fallback, wchar_t* out) {
  if (QzLoadString(nullptr, id, out, kLabelChars) <= 0) lstrcpynW(out, fallback, kLabelChars);
}

// The loaded string is never used as a printf format; only its "%d" is replaced. A translation
// without "%d" is returned unchanged.
std::wstring Format(UINT id, const wchar_t* fallback, int value) {
  wchar_t format[kLabelChars], text[kLabelChars];
  Load(id, fallback, format);
  // The format holds one "%d" and nothing else to convert.
  std::wstring f = format;
  const size_t at = f.find(L"%d");
  if (at == std::wstring::npos) return f;
  swprintf(text, kLabelChars, L"%d", value);
  return f.replace(at, 2, text);
}

}  // namespace

// The slack makes this the inverse of CDLayout_FramesToTime, which rounds down. Frame 1 starts at
// 133333; 3 * 133333 is 399999, which would fall into frame 0, but with 4 added it gives 400003
// and so frame 1.
int64_t CDLayout_TimeToFrames(int64_t time) {
  return FloorDiv(time * 3 + kFrameRoundingSlack, kUnitsPerCdFrameNumerator);
}

int64_t CDLayout_FramesToTime(int64_t frames) {
  return FloorDiv(frames * kUnitsPerCdFrameNumerator, kUnitsPerCdFrameDenominator);
}

// An exact tie goes to the later frame. Between 0 and 133333, time 66666 snaps to 0 and 66667 to
// 133333.
int64_t CDLayout_SnapToCDFrame(int64_t time) {
  const int64_t below = CDLayout_FramesToTime(CDLayout_TimeToFrames(time));
  const int64_t above = CDLayout_FramesToTime(CDLayout_TimeToFrames(time) + 1);
  return (time - below) * 2 < (above - below) ? below : above;
}

bool CDLayout_IsTrack(const _qzmarker* item) { return item && (item->flags & QZMARKER_F_REGION) != 0; }

HRESULT CDLayout_CountTracksAndIndexes(const tQZLIST* list, int32_t firstTrack, const _qzmarker* item, int* track,
                                       int* index) {
  // Both outputs become -1 before the other arguments are checked, so a caller may ignore the
  // result and test the numbers, as CDLayout_LabelText does.
  if (!track || !index) return E_POINTER;
  *track = -1, *index = -1;
  if (!list || !item) return E_INVALIDARG;
  CdLayout_Number(list, firstTrack, item, track, index);
  return *track < 1 || *index < 1 ? E_INVALIDARG : S_OK;
}

std::wstring CDLayout_LabelText(const tQZLIST* list, const _qzmarker* item, int32_t firstTrack) {
  int track = -1, index = -1;
  CDLayout_CountTracksAndIndexes(list, firstTrack, item, &track, &index);
  std::wstring text;
  if (!CdLayout_IsIndexMarker(item)) {
    if (track < 1) {
      wchar_t invalid[kLabelChars];
      Load(IDS_CD_INVALID_TRACK, L"Invalid Track", invalid);
      text = invalid;
    } else {
      text = Format(IDS_CD_TRACK, L"Track %d", track);
    }
  } else if (index < 1) {
    wchar_t invalid[kLabelChars];
    Load(IDS_CD_INVALID_INDEX, L"Invalid Index", invalid);
    text = invalid;
  } else {
    text = Format(IDS_CD_INDEX, L"Index %d", index);
  }
  if (item && item->name && item->name[0]) text += std::wstring(L" - ") + item->name;
  return text;
}

bool CDLayout_CanInsertTrack(const TrackViewContext* ctx) {
  if (!ctx || !ctx->panes[kPaneCdBar]) return false;
  const tQZLIST* list = MarkerBar_GetList(ctx, ctx->panes[kPaneCdBar]);
  int64_t start = ctx->cursor, length = ctx->selectionLength;
  // A selection made backwards has a negative length; it is turned round so that start is its
  // earlier edge.
  if (length < 0) start += length, length = -length;
  const int64_t s = CDLayout_TimeToFrames(start);
  const int64_t n = CDLayout_TimeToFrames(start + length) - s;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = ItemAt(list, i);
    const int64_t ms = StartFrames(m);
    if (!CDLayout_IsTrack(m)) {
      if (ms == s) return false;
      continue;
    }
    const int64_t me = EndFrames(m);
    // A track at the same start is split: the selection's length stays with the old track and the
    // rest becomes the new one, and both need 300 frames. With a track of 1000 frames, a selection
    // of 400 leaves 600 and passes, while 800 leaves 200 and is refused.
    if (ms == s) {
      if (n == 0 || n >= me - ms) return false;
      return n >= kCdMinimumTrackFrames && me - ms - n >= kCdMinimumTrackFrames;
    }
    // Starting inside a track splits it at that point, so the selection's length plays no part;
    // only the two pieces are measured.
    if (ms < s && me > s) return s - ms >= kCdMinimumTrackFrames && me - s >= kCdMinimumTrackFrames;
    // The first track that starts later settles the answer, as the list is in time order: the gap
    // before it must hold a minimum track.
    if (ms > s) return ms - s >= kCdMinimumTrackFrames;
  }
  return true;
}

bool CDLayout_CanInsertIndex(const TrackViewContext* ctx) {
  if (!ctx || !ctx->panes[kPaneCdBar]) return false;
  const tQZLIST* list = MarkerBar_GetList(ctx, ctx->panes[kPaneCdBar]);
  if (!list) return false;
  const int64_t p = CDLayout_TimeToFrames(TrackView_GetEditTime(ctx));
  int owner = -1;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = ItemAt(list, i);
    if (!CDLayout_IsTrack(m)) {
      // The edit time must lie strictly inside a track, and a frame that already carries an index
      // is refused.
      if (StartFrames(m) == p) return false;
    } else if (StartFrames(m) < p && p < EndFrames(m)) {
      owner = i;
    }
  }
  if (owner < 0) return false;
  const _qzmarker* track = ItemAt(list, owner);
  int indices = 0;
  // Counts the indices the track already has; the next track in the list ends its group.
  for (int i = owner + 1; i < list->count; ++i) {
    const _qzmarker* m = ItemAt(list, i);
    if (CDLayout_IsTrack(m)) break;
    if (m->position <= track->position + track->length) ++indices;
  }
  return indices < kCdMaximumIndices;
}

// An existing block is kept with its contents, and a new one starts zeroed. The tag is set in both
// cases, but not when the allocation fails.
QZCDTRACKEXTRA* CDLayout_EnsureExtra(_qzmarker* item) {
  if (!item) return nullptr;
  if (!item->extra) {
    item->extra = std::calloc(1, sizeof(QZCDTRACKEXTRA));
    if (!item->extra) return nullptr;
    item->extraSize = sizeof(QZCDTRACKEXTRA);
  }
  item->tag = QZMARKER_TAG_CDTRACK;
  return static_cast<QZCDTRACKEXTRA*>(item->extra);
}

int CDLayout_InsertMarker(TrackViewContext* ctx, TrackViewPane* pane, int64_t position, int64_t length, bool index) {
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) return E_UNEXPECTED;
  int64_t sf = CDLayout_TimeToFrames(position), ef = sf;
  if (!index) {
    int64_t limit = ctx->project ? Project_GetLength(ctx->project) : TrackView_GetTimelineLengthOf(ctx);
    if (list->count > 0) limit = std::max(limit, ItemAt(list, 0)->position);
    if (length == 0) length = limit - position;
    if (length < kCdMinimumTrackLength) length = kCdMinimumTrackLength;
    ef = CDLayout_TimeToFrames(position + length);
    // The walk ends at the first track that overlaps or follows the new one;
    // a track at the same start keeps the new length and the new track takes
    // its rest.
    for (int i = 0; i < list->count; ++i) {
      _qzmarker* m = ItemAt(list, i);
      if (!CDLayout_IsTrack(m)) continue;
      const int64_t ms = StartFrames(m), me = EndFrames(m);
      // The old track is cut at the insertion point and the new one runs to the old end, whatever
      // length was asked for. Inserting at frame 400 of a track 0 to 1000 gives 0 to 400 and 400
      // to 1000.
      if (ms < sf && me > sf) {
        m->length = CDLayout_FramesToTime(sf) - m->position;
        ef = me;
        break;
      }
      if (ms > sf) {
        ef = std::min(ef, ms);
        break;
      }
      if (ms == sf) {
        if (ef >= me) return kCdInsertRefused;  // the new track would cover the old one
        m->length = CDLayout_FramesToTime(ef) - m->position;
        // The new track now begins where the shortened one ends. The walk goes on, so a later
        // track can still limit its end.
        sf = ef, ef = me;
      }
    }
  }
  // A shortened neighbour's end comes from the same frame through the same conversion, so the two
  // tracks meet without a gap or overlap. Frame 400 gives 53333333 for both.
  const int64_t start = CDLayout_FramesToTime(sf);
  _qzmarker* m = nullptr;
  HRESULT hr = Marker_Create(&m, start, index ? 0 : CDLayout_FramesToTime(ef) - start,
                             static_cast<uint16_t>(index ? 0u : QZMARKER_F_REGION), nullptr, nullptr);
  if (FAILED(hr)) return hr;
  m->number = 0;
  if (index) {
    QZCDTRACKEXTRA* extra = CDLayout_EnsureExtra(m);
    if (!extra) {
      Marker_Free(m);
      return E_OUTOFMEMORY;
    }
    extra->flags = kCdItemIndex;
  }
  return MarkerBar_InsertRecord(ctx, pane, m);
}

int CDLayout_DeleteItem(tQZLIST* list, int index, bool keepTexted) {
  if (!list || index < 0 || index >= list->count) return 0;
  int removed = 0;
  const _qzmarker* item = ItemAt(list, index);
  if (CDLayout_IsTrack(item)) {
    const int64_t end = item->position + item->length;
    int next = index + 1;
    // Indices go before their track, while the track's end and list position still hold. A removal
    // brings the following item to the same position, so next advances only past a kept one. With
    // a track at 2 and indices at 3 and 4, position 3 is deleted twice, then 2, and the result is
    // 3.
    while (next < list->count && !CDLayout_IsTrack(ItemAt(list, next)) && ItemAt(list, next)->position <= end) {
      if (MarkerBar_DeleteMarker(list, next, keepTexted) == S_OK) ++removed;
      else ++next;  // a kept index stays and is stepped over
    }
  }
  if (MarkerBar_DeleteMarker(list, index, keepTexted) == S_OK) ++removed;
  return removed;
}

// The limits are offsets from the track's present place, and the caller must fill them in first,
// since they are only tightened here. With the previous track ending at 40, this one at 100 to 200
// and the next starting at 230, moving the whole track allows -60 to 30. When a single edge is
// dragged, only the neighbour on that side counts. A track not found in the list leaves both
// limits unchanged.
void CDLayout_LimitTrackDrag(const tQZLIST* list, const _qzmarker* track, bool regionEnd, bool whole,
                             int64_t* minimum, int64_t* maximum) {
  if (!list || !track || !minimum || !maximum) return;
  const _qzmarker* previous = nullptr;
  const _qzmarker* next = nullptr;
  int at = -1;
  for (int i = 0; i < list->count; ++i)
    if (ItemAt(list, i) == track) at = i;
  if (at < 0) return;
  for (int i = at - 1; i >= 0 && !previous; --i)
    if (CDLayout_IsTrack(ItemAt(list, i))) previous = ItemAt(list, i);
  for (int i = at + 1; i < list->count && !next; ++i)
    if (CDLayout_IsTrack(ItemAt(list, i))) next = ItemAt(list, i);
  const int64_t start = track->position, end = track->position + track->length;
  if (!regionEnd) {
    if (whole && next) *maximum = std::min(*maximum, next->position - end);
    if (previous) *minimum = std::max(*minimum, previous->position + previous->length - start);
  } else {
    if (whole && previous) *minimum = std::max(*minimum, previous->position + previous->length - start);
    if (next) *maximum = std::min(*maximum, next->position - end);
  }
}
