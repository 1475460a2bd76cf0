/*
 * Implements the callbacks through which a keyframe strip reads and edits a track's own or parent
 * motion set. Each callback finds the set afresh from the descriptor's owner and kind, so no set
 * pointer is kept between calls. An edit runs as BeginEdit, PrepareEdit to record the track, the
 * changes, then EndEdit and OnEdited. Cursor moves and changes are passed to the one installed
 * owner, which brings its views up to date.
 */
#include "motion/trackmotionwindow/trackmotionsource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel/base/qzservice.h"
#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/timelinelength.h"
#include "motion/common/motionrefresh.h"

namespace {

constexpr UINT kRowNames[kTrackMotionRows] = {17303, 17304, 17305};
constexpr UINT kUnknownRowName = 1955;
const wchar_t* const kRowFallbacks[kTrackMotionRows] = {L"Position", L"2D Shadow", L"2D Glow"};

QzService<ITrackMotionSourceOwner> g_trackMotionSourceOwner;

QZTRACK* TrackOf(const KeyframeSourceDesc* desc) { return desc ? static_cast<QZTRACK*>(desc->owner) : nullptr; }
// Reads the descriptor without a null test; TrackMotionSource_Set gets here only after TrackOf has
// found a track, which rules a null descriptor out.
bool IsParent(const KeyframeSourceDesc* desc) { return desc->kind == kKeyframeSourceParentMotion; }

TrackMotionData* SetOf(const KeyframeSourceDesc* desc) { return TrackMotionSource_Set(desc); }

// The row a callback means (-1 the set's selected row), clamped to the set's rows.
int RowOf(const KeyframeSourceDesc* desc, int row) {
  const TrackMotionData* set = SetOf(desc);
  return TrackMotion_GetRow(set, TrackMotion_GoverningMode(set), row);
}

// Null when the track has no present set; callers take that as an empty row.
tQZLIST* ListOf(const KeyframeSourceDesc* desc, int row) {
  TrackMotionData* set = SetOf(desc);
  return set ? TrackMotion_RowList(set, RowOf(desc, row)) : nullptr;
}

// Null for a missing list or an index outside it, so the header and data callbacks need just one
// test.
TrackMotionKeyframeHead* At(const KeyframeSourceDesc* desc, int row, int index) {
  tQZLIST* list = ListOf(desc, row);
  if (!list || index < 0 || index >= list->count) return nullptr;
  return QzList_Item<TrackMotionKeyframeHead>(list, index);
}

// A record's kind: Position (row 0) or a shadow or glow row.
bool SameKind(int a, int b) { return (a == kTrackMotionRowPosition) == (b == kTrackMotionRowPosition); }

// The row is ignored: all rows share one format name, which always ends in 0, and the kind of
// keyframe is checked at paste time.
void GetName(KeyframeSourceDesc*, int, wchar_t* buffer, int characters) {
  if (buffer && characters > 0) swprintf(buffer, static_cast<size_t>(characters), kTrackMotionClipboardFormat, 0);
}

void GetRowName(KeyframeSourceDesc* desc, int row, wchar_t* buffer, int characters) {
  if (!buffer || characters <= 0) return;
  // Only a negative row goes through the clamping RowOf. A row given outright is kept as it is, so
  // one past the end is named unknown rather than taking the name of a neighbour.
  const int r = row < 0 ? RowOf(desc, row) : row;
  // A 3D set has the Position row alone, so rows 1 and 2 are known only in 2D.
  const bool known = r >= 0 && r < kTrackMotionRows && r < (TrackMotion_Is3D(SetOf(desc)) ? 1 : kTrackMotionRows);
  const wchar_t* text = QzGetString(nullptr, known ? kRowNames[r] : kUnknownRowName);
  lstrcpynW(buffer, text && *text ? text : (known ? kRowFallbacks[r] : L"Unknown"), characters);
}

int GetRowButton(KeyframeSourceDesc* desc, int row) {
  const int r = RowOf(desc, row);
  return r == kTrackMotionRowShadow || r == kTrackMotionRowGlow ? kRowButtonCheck : kRowButtonNone;
}

int GetRowState(KeyframeSourceDesc* desc, int row) {
  const TrackMotionData* set = SetOf(desc);
  const int r = RowOf(desc, row);
  if (!set || (r != kTrackMotionRowShadow && r != kTrackMotionRowGlow)) return 0;
  return TrackMotion_IsRowOn(set, r) ? kRowStateChecked : kRowStateUnchecked;
}

// Switches a shadow or glow row on or off by its bit in the set's flags. The change is made at
// once, with no undo step opened here; the Position row has no switch and is left alone.
void SetRowState(KeyframeSourceDesc* desc, int row, int state) {
  TrackMotionData* set = SetOf(desc);
  const int r = RowOf(desc, row);
  if (!set || (r != kTrackMotionRowShadow && r != kTrackMotionRowGlow)) return;
  const uint32_t bit = r == kTrackMotionRowShadow ? kTrackMotionShadowOn : kTrackMotionGlowOn;
  set->flags = state == kRowStateChecked ? (set->flags | bit) : (set->flags & ~bit);
  TrackMotionSource_Refresh(desc);
}

// The main timeline's extent, at least 1.
int64_t GetExtent(KeyframeSourceDesc* desc, int64_t* start) {
  if (start) *start = 0;
  const QZTRACK* track = TrackOf(desc);
  int64_t length = TimelineLength_Get();
  // The longer of the timeline and the project counts, so the strip reaches the end of both.
  if (track && track->project) length = std::max(length, track->project->length);
  return std::max<int64_t>(length, 1);
}

int GetRowCount(KeyframeSourceDesc* desc) { return TrackMotion_Is3D(SetOf(desc)) ? 1 : kTrackMotionRows; }

int ClipItemSize(KeyframeSourceDesc*) { return static_cast<int>(sizeof(TrackMotionClipItem)); }

BOOL OnCursorMoved(KeyframeSourceDesc* desc, int64_t time, BOOL centre);

void SetCurrentRow(KeyframeSourceDesc* desc, int row) {
  TrackMotionData* set = SetOf(desc);
  if (!set) return;
  const int r = TrackMotion_GetRow(set, TrackMotion_GoverningMode(set), row);
  // Both places are written before the cursor call, because the owner answers it by reading the
  // row back from the set's selectedRow.
  desc->currentRow = r;
  set->selectedRow = r;
  OnCursorMoved(desc, set->cursor, FALSE);
}

// SetKeyframe can change times without reordering the list, so the row is sorted here afterwards.
void OnKeyframesChanged(KeyframeSourceDesc* desc, int row, int flag) {
  if (tQZLIST* list = ListOf(desc, row)) TrackMotion_SortRow(list, flag ? TRUE : FALSE);
}

BOOL HasList(KeyframeSourceDesc* desc, int row) { return ListOf(desc, row) ? TRUE : FALSE; }

int GetKeyframeCount(KeyframeSourceDesc* desc, int row) {
  const tQZLIST* list = ListOf(desc, row);
  return list ? list->count : 0;
}

HRESULT AddKeyframe(KeyframeSourceDesc* desc, int row, int64_t time) {
  TrackMotionData* set = SetOf(desc);
  if (!set) return E_UNEXPECTED;
  const int index = TrackMotion_InsertKeyframe(set, RowOf(desc, row), time, FALSE);
  return index < 0 ? E_OUTOFMEMORY : S_OK;
}

BOOL OnCursorMoved(KeyframeSourceDesc* desc, int64_t time, BOOL centre) {
  TrackMotionData* set = SetOf(desc);
  // A negative time leaves the set's cursor where it is but still reaches the owner, which then
  // only brings its display up to date.
  if (set && time >= 0) set->cursor = time;
  if (g_trackMotionSourceOwner) g_trackMotionSourceOwner->OnSourceCursor(desc, time, centre);
  return TRUE;
}

// A row keeps at least one keyframe: deleting its last leaves a default one at 0.
HRESULT DeleteKeyframe(KeyframeSourceDesc* desc, int row, int index) {
  TrackMotionData* set = SetOf(desc);
  tQZLIST* list = ListOf(desc, row);
  if (!set || !list) return E_INVALIDARG;
  if (index < 0 || index >= list->count) return E_INVALIDARG;
  HRESULT hr = QzList_DeleteList(list, index, 1, 0);
  // The replacement goes in only when the deletion emptied the row, so the lookups by time always
  // have something to find.
  if (SUCCEEDED(hr) && !list->count && TrackMotion_InsertKeyframe(set, RowOf(desc, row), 0, FALSE) < 0)
    hr = E_OUTOFMEMORY;
  return hr;
}

// The flag bits the strip may see and change; GetKeyframe masks the others out and SetKeyframe
// keeps them as they were.
constexpr uint32_t kStripFlags = kTrackMotionKeySelected | kTrackMotionKeyPinned | kTrackMotionKeyMoved;

HRESULT GetKeyframe(KeyframeRecord* out, KeyframeSourceDesc* desc, int row, int index) {
  const TrackMotionKeyframeHead* k = At(desc, row, index);
  if (!out || !k) return E_INVALIDARG;
  *out = KeyframeRecord{k->time, k->reserved, k->curve, k->flags & kStripFlags};
  return S_OK;
}

HRESULT SetKeyframe(const KeyframeRecord* in, KeyframeSourceDesc* desc, int row, int index) {
  TrackMotionKeyframeHead* k = At(desc, row, index);
  if (!in || !k) return E_INVALIDARG;
  // The time is written without sorting, so the list can be out of order until OnKeyframesChanged
  // runs.
  k->time = in->time;
  k->reserved = in->anchorTime;
  k->curve = in->interpolation;
  k->flags = (k->flags & ~kStripFlags) | (in->flags & kStripFlags);
  return S_OK;
}

HRESULT GetKeyframeData(void* buffer, int size, KeyframeSourceDesc* desc, int row, int index) {
  const TrackMotionKeyframeHead* k = At(desc, row, index);
  if (!buffer || !k || size < static_cast<int>(sizeof(TrackMotionClipItem))) return E_INVALIDARG;
  TrackMotionClipItem item{};
  item.row = RowOf(desc, row);
  // The item size depends on the row, so just that many bytes are copied; the rest of the clip
  // item stays zero.
  std::memcpy(&item.keyframe, k, static_cast<size_t>(TrackMotion_RowItemSize(item.row)));
  std::memcpy(buffer, &item, sizeof(item));
  return S_OK;
}

// Nothing to free: GetKeyframeData copies into the caller's buffer.
void ReleaseKeyframeData(void*, KeyframeSourceDesc*, int) {}

// Writes a 32-bit count and then one record for each item. A short write of the count is reported
// as a full medium, and the first failing record ends the loop.
HRESULT WriteClipboard(IStream* stream, tQZLIST* items, int) {
  if (!stream || !items) return E_POINTER;
  const uint32_t count = static_cast<uint32_t>(items->count);
  ULONG written = 0;
  HRESULT hr = stream->Write(&count, sizeof(count), &written);
  if (SUCCEEDED(hr) && written != sizeof(count)) hr = STG_E_MEDIUMFULL;
  for (int i = 0; i < items->count && SUCCEEDED(hr); ++i) {
    const auto* item = QzList_Item<TrackMotionClipItem>(items, i);
    hr = TrackMotion_WriteRecord(stream, &item->keyframe, item->row);
  }
  return hr;
}

// Reads what WriteClipboard wrote. Items read before a failing record stay in the list, so a
// caller must look at the result before using them.
HRESULT ReadClipboard(IStream* stream, tQZLIST* items, int) {
  if (!stream || !items) return E_POINTER;
  uint32_t count = 0;
  ULONG read = 0;
  HRESULT hr = stream->Read(&count, sizeof(count), &read);
  if (FAILED(hr)) return hr;
  if (read != sizeof(count)) return QZ_E_NOTPROJECTFILE;
  for (uint32_t i = 0; i < count; ++i) {
    TrackMotionClipItem item{};
    hr = TrackMotion_ReadRecord(stream, &item.keyframe, &item.row);
    if (FAILED(hr)) return hr;
    hr = QzList_InsertList(items, -1, &item, 1);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// A keyframe pasted at `time` (flags: kTrackMotionPaste*); the pasted
// keyframe's own time. A keyframe of another kind than the row's is not pasted.
int64_t PasteKeyframe(KeyframeSourceDesc* desc, int row, int64_t time, int flags, const void* data) {
  TrackMotionClipItem item{};
  std::memcpy(&item, data, sizeof(item));
  TrackMotionData* set = SetOf(desc);
  const int r = RowOf(desc, row);
  tQZLIST* list = set ? TrackMotion_RowList(set, r) : nullptr;
  if (!list || !SameKind(item.row, r)) return item.keyframe.head.time;
  // With the offset flag a keyframe copied at 250 and pasted at 1000 lands on 1250; without it, on
  // 1000.
  int64_t t = (flags & kTrackMotionPasteOffset) ? time + item.keyframe.head.time : time;
  int index = -1;
  if (flags & kTrackMotionPasteOverwrite) index = TrackMotion_FindKeyframe(list, t);
  // No keyframe is to be replaced, so the time moves on until it is free: if 1250 and 1251 are
  // taken, the new one goes to 1252.
  if (index < 0) {
    while (TrackMotion_FindKeyframe(list, t) >= 0) ++t;
    index = TrackMotion_InsertKeyframe(set, r, t, FALSE);
  }
  if (index < 0) return item.keyframe.head.time;
  auto* k = QzList_Item<TrackMotionKeyframeHead>(list, index);
  // The target's pinned bit is read before the copy overwrites it. Below, the copied keyframe's
  // own selected and pinned bits are dropped, and the paste flags decide what is set anew.
  const uint32_t pinned = k->flags & kTrackMotionKeyPinned;
  std::memcpy(k, &item.keyframe, static_cast<size_t>(TrackMotion_RowItemSize(r)));
  k->time = t;
  // The copy must not carry the script id of the keyframe it came from, or two keyframes would
  // share it.
  k->scriptId = 0;
  k->flags = (k->flags & ~(kTrackMotionKeySelected | kTrackMotionKeyPinned)) | pinned |
             ((flags & kTrackMotionPasteSelect) ? kTrackMotionKeySelected : 0u) |
             ((flags & kTrackMotionPastePin) ? kTrackMotionKeyPinned : 0u);
  // The copied time is returned, not the time it was pasted at, and the refused pastes above
  // return it too.
  return item.keyframe.head.time;
}

// Opens the undo step; an op of 0 falls back to the general keyframe operation.
int BeginEdit(KeyframeSourceDesc* desc, int op) {
  QZTRACK* track = TrackOf(desc);
  if (!track || !track->project) return E_UNEXPECTED;
  return UndoBegin(track->project, op ? op : kTrackMotionKeyframeUndoOp, nullptr);
}

// Records the track's state into the open step, so it has to come before the first change.
int PrepareEdit(KeyframeSourceDesc* desc) {
  QZTRACK* track = TrackOf(desc);
  if (!track || !track->project) return E_UNEXPECTED;
  return UndoRecordTrack(track->project, track, kUndoKindVideoTrackData, 0);
}

int EndEdit(KeyframeSourceDesc* desc, BOOL changed) {
  QZTRACK* track = TrackOf(desc);
  if (!track || !track->project) return E_UNEXPECTED;
  // An unchanged edit still closes its step, but neither marks the project modified nor raises the
  // revision.
  if (changed) {
    UndoMarkModified(track->project);
    // The own set's counter counts every committed edit of the track's motion.
    if (auto* own = static_cast<TrackMotionData*>(track->video.blocks[0].motion))
      Revision_Bump(own->revision);
  }
  return UndoEnd(track->project, FALSE);
}

void OnEdited(KeyframeSourceDesc* desc) { TrackMotionSource_Refresh(desc); }

// One filled table shared by all descriptors. TrackMotion_MakeKeyframeSource copies it whole and
// then sets the kind, owner and row, so a callback added here reaches each new descriptor.
const KeyframeSourceDesc kTable = [] {
  KeyframeSourceDesc d{};
  d.GetName = GetName;
  d.GetRowName = GetRowName;
  d.GetRowButton = GetRowButton;
  d.GetRowState = GetRowState;
  d.SetRowState = SetRowState;
  d.GetExtent = GetExtent;
  d.GetRowCount = GetRowCount;
  d.GetClipboardItemSize = ClipItemSize;
  d.SetCurrentRow = SetCurrentRow;
  d.OnKeyframesChanged = OnKeyframesChanged;
  d.GetRowEmphasis = HasList;
  d.GetKeyframeCount = GetKeyframeCount;
  d.GetKeyframeDataSize = [](KeyframeSourceDesc*, int) { return static_cast<int>(sizeof(TrackMotionClipItem)); };
  d.AddKeyframe = AddKeyframe;
  d.OnCursorMoved = OnCursorMoved;
  d.DeleteKeyframe = DeleteKeyframe;
  d.GetKeyframe = GetKeyframe;
  d.SetKeyframe = SetKeyframe;
  d.GetKeyframeData = GetKeyframeData;
  d.ReleaseKeyframeData = ReleaseKeyframeData;
  d.WriteClipboard = WriteClipboard;
  d.ReadClipboard = ReadClipboard;
  d.PasteKeyframe = PasteKeyframe;
  d.BeginEdit = BeginEdit;
  d.PrepareEdit = PrepareEdit;
  d.EndEdit = EndEdit;
  d.OnEdited = OnEdited;
  return d;
}();

}  // namespace

void TrackMotion_MakeKeyframeSource(KeyframeSourceDesc* desc, QZTRACK* track, BOOL parent) {
  if (!desc) return;
  *desc = kTable;
  desc->kind = parent ? kKeyframeSourceParentMotion : kKeyframeSourceTrackMotion;
  desc->owner = track;
  desc->currentRow = 0;
}

// Block 0 holds the track's own set and block 1 the parent set. A set that is not present is
// treated like a missing one.
TrackMotionData* TrackMotionSource_Set(const KeyframeSourceDesc* desc) {
  QZTRACK* track = TrackOf(desc);
  if (!track) return nullptr;
  auto* set = static_cast<TrackMotionData*>(track->video.blocks[IsParent(desc) ? 1 : 0].motion);
  return TrackMotion_IsPresent(set) ? set : nullptr;
}

void TrackMotionSource_SetOwner(ITrackMotionSourceOwner* owner) { g_trackMotionSourceOwner.Install(owner); }

// The owner is told first; the refresh bits are raised even when no owner is installed.
void TrackMotionSource_Refresh(const KeyframeSourceDesc* desc) {
  if (g_trackMotionSourceOwner) g_trackMotionSourceOwner->OnSourceChanged(desc);
  RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture | kMotionRefreshKeyframes);
}
