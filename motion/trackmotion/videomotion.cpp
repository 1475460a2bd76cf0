/*
 * Loads, saves, copies, retimes and rescales a VideoMotionRecord, whose keyframes sit in a list of
 * row lists and are handled as raw bytes. A keyframe has its length at offset 0, its time at 4,
 * its flags at 20 and, in row 0, its placement at 24. The record owns both guide lists, the outer
 * list and the row lists, and VideoMotion_Release frees them. Loading and saving walk the same
 * order: header, vertical guides, horizontal guides, row count, then each row's count and
 * keyframes. Moving and retiming take a row to be in rising time order.
 */
#include "motion/trackmotion/videomotion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/streampeek.h"
#include "kernel/base/qzlist.h"
#include "model/core/videomotionform.h"

namespace {

constexpr uint32_t kTransientFlags = 0x6;
// The larger of the two record sizes, so that one work buffer serves every row.
constexpr size_t kLargestKeyframe = kVideoMotionEffectKeyframeSize;
constexpr int kRowCount = 3;

uint32_t RowRecordSize(int row) { return row == 0 ? kVideoMotionKeyframeSize : kVideoMotionEffectKeyframeSize; }

// Copied with memcpy because the 8-byte time starts at offset 4 and may not be aligned for a
// direct read.
int64_t TimeOf(const tQZLIST* list, int i) {
  int64_t t;
  std::memcpy(&t, QzList_Item<uint8_t>(list, i) + 4, 8);
  return t;
}

void SetTime(tQZLIST* list, int i, int64_t t) { std::memcpy(QzList_Item<uint8_t>(list, i) + 4, &t, 8); }

HRESULT ReadU32(IStream* stream, uint32_t* v) { return Stream_ReadExact(stream, v, 4, QZ_E_VIDEOMOTION_SHORT); }

// The list is made with the first guide, so a count of 0 leaves it null.
HRESULT ReadGuides(IStream* stream, tQZLIST** list) {
  uint32_t count = 0;
  HRESULT hr = ReadU32(stream, &count);
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    VideoMotionGuide g{};
    hr = Stream_ReadExact(stream, &g, sizeof(g), QZ_E_VIDEOMOTION_SHORT);
    if (SUCCEEDED(hr) && !*list) hr = QzList_CreateExZ(list, sizeof(g), -1, -1, 0, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = QzList_InsertList(*list, -1, &g, 1);
  }
  return hr;
}

// A null list is written as a count of 0, which ReadGuides turns back into null.
HRESULT WriteGuides(IStream* stream, const tQZLIST* list) {
  uint32_t count = list ? static_cast<uint32_t>(list->count) : 0;
  HRESULT hr = Stream_WriteAll(stream, &count, 4);
  if (SUCCEEDED(hr) && count) hr = Stream_WriteAll(stream, list->items, count * sizeof(VideoMotionGuide));
  return hr;
}

HRESULT CopyGuides(const tQZLIST* src, tQZLIST** dst) {
  if (!src || src->count == 0) return S_OK;
  HRESULT hr = QzList_CreateExZ(dst, sizeof(VideoMotionGuide), -1, -1, 0, nullptr, nullptr, nullptr);
  return SUCCEEDED(hr) ? QzList_InsertList(*dst, -1, src->items, src->count) : hr;
}

// On success the new list belongs to `rows`, and *out is only a borrowed pointer for filling it.
// If it cannot be inserted it is destroyed here, as nothing else would hold it.
HRESULT NewRow(tQZLIST* rows, int row, tQZLIST** out) {
  tQZLIST* list = nullptr;
  HRESULT hr = QzList_CreateExZ(&list, static_cast<int>(RowRecordSize(row)), -1, -1, 0, nullptr, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  hr = QzList_InsertList(rows, -1, &list, 1);
  if (FAILED(hr)) {
    QzList_Destroy(list);
    return hr;
  }
  *out = list;
  return S_OK;
}

tQZLIST* RowAt(const tQZLIST* rows, int i) { return *QzList_Item<tQZLIST*>(rows, i); }

}  // namespace

PanCropQuad VideoMotion_FrameQuad(int width, int height) {
  PanCropQuad q{};
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  q.corner[0] = {0, 0, 0, 0}, q.corner[1] = {w, 0, 0, 0}, q.corner[2] = {w, h, 0, 0}, q.corner[3] = {0, h, 0, 0};
  q.centre = {w / 2, h / 2, 0, 0};
  return q;
}

// The row lists go before the outer list, which holds the only pointers to them. The record is
// left empty with `kind` intact, so it can be filled again or released twice.
void VideoMotion_Release(VideoMotionRecord* record) {
  if (!record) return;
  if (record->rows) {
    for (int i = 0; i < record->rows->count; ++i)
      if (tQZLIST* row = RowAt(record->rows, i)) QzList_Destroy(row);
    QzList_Destroy(record->rows);
  }
  if (record->verticalGuides) QzList_Destroy(record->verticalGuides);
  if (record->horizontalGuides) QzList_Destroy(record->horizontalGuides);
  const uint32_t kind = record->kind;
  std::memset(record, 0, sizeof(*record));
  record->kind = kind;
}

HRESULT VideoMotionData_LoadRecord(IStream* stream, VideoMotionRecord* record, void* owner) {
  if (!stream || !record) return E_POINTER;
  std::vector<uint8_t> work;
  try {
    work.assign(kLargestKeyframe, 0);
  } catch (...) {
    return 0;
  }
  VideoMotionHeaderForm header{};
  HRESULT hr = ReadU32(stream, &header.size);
  if (FAILED(hr)) return hr;
  // Only the header's known bytes are taken; a longer one is refused.
  if (header.size < 4 || header.size > sizeof(header)) return QZ_E_VIDEOMOTION_SHORT;
  hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&header) + 4, header.size - 4, QZ_E_VIDEOMOTION_SHORT);
  if (FAILED(hr)) return hr;
  // The old contents are released only once the whole header has been read, so a bad header leaves
  // the record as it was. A failure further on leaves the part read so far in the record, which
  // still owns it.
  VideoMotion_Release(record);
  VideoMotionForm_ToRecord(header, record);
  record->owner = owner;
  hr = ReadGuides(stream, &record->verticalGuides);
  if (SUCCEEDED(hr)) hr = ReadGuides(stream, &record->horizontalGuides);
  uint32_t rowCount = 0;
  if (SUCCEEDED(hr)) hr = ReadU32(stream, &rowCount);
  if (FAILED(hr)) return hr;
  if (rowCount > kRowCount) return QZ_E_VIDEOMOTION_SHORT;
  if (rowCount) hr = QzList_CreateExZ(&record->rows, sizeof(tQZLIST*), -1, -1, 0, nullptr, nullptr, nullptr);
  for (uint32_t r = 0; SUCCEEDED(hr) && r < rowCount; ++r) {
    const uint32_t m = RowRecordSize(static_cast<int>(r));
    uint32_t count = 0;
    tQZLIST* row = nullptr;
    hr = ReadU32(stream, &count);
    if (SUCCEEDED(hr)) hr = NewRow(record->rows, static_cast<int>(r), &row);
    for (uint32_t k = 0; SUCCEEDED(hr) && k < count; ++k) {
      // Cleared for each keyframe, so a short one has zeros in the fields it lacks instead of the
      // previous keyframe's values.
      std::fill(work.begin(), work.end(), 0);
      uint32_t stored = 0;
      hr = ReadU32(stream, &stored);
      if (FAILED(hr)) break;
      // The stored length counts its own 4 bytes. In row 0 (m = 124) a stored 100 reads 96 bytes
      // and leaves the last 24 zero, while a stored 140 reads 120 here and skips 16 below. A
      // length under 4 is read as a full record.
      const uint32_t body = stored < 4 ? m - 4 : std::min(stored - 4, m - 4);
      hr = Stream_ReadExact(stream, work.data() + 4, body, QZ_E_VIDEOMOTION_SHORT);
      if (FAILED(hr)) break;
      uint32_t flags;
      std::memcpy(&flags, work.data() + 20, 4);
      flags &= ~kTransientFlags;
      std::memcpy(work.data() + 20, &flags, 4);
      // The length becomes the row's full size whatever was stored, since VideoMotion_Persist
      // takes the number of bytes to write from this word.
      std::memcpy(work.data(), &m, 4);
      hr = QzList_InsertList(row, -1, work.data(), 1);
      // A stored keyframe longer than the record: its extra bytes are skipped.
      if (SUCCEEDED(hr) && stored > m) hr = Stream_SkipWithin(stream, stored - m, QZ_E_SHORTRECORD);
    }
  }
  return hr;
}

HRESULT VideoMotion_Persist(const VideoMotionRecord* record, IStream* stream) {
  if (!record || !stream) return E_POINTER;
  VideoMotionHeaderForm header = VideoMotionForm_FromRecord(*record);
  HRESULT hr = Stream_WriteAll(stream, &header, sizeof(header));
  if (SUCCEEDED(hr)) hr = WriteGuides(stream, record->verticalGuides);
  if (SUCCEEDED(hr)) hr = WriteGuides(stream, record->horizontalGuides);
  uint32_t rowCount = record->rows ? static_cast<uint32_t>(record->rows->count) : 0;
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, &rowCount, 4);
  for (uint32_t r = 0; SUCCEEDED(hr) && r < rowCount; ++r) {
    const tQZLIST* row = RowAt(record->rows, static_cast<int>(r));
    uint32_t count = row ? static_cast<uint32_t>(row->count) : 0;
    hr = Stream_WriteAll(stream, &count, 4);
    for (uint32_t k = 0; SUCCEEDED(hr) && k < count; ++k) {
      const uint8_t* item = QzList_Item<uint8_t>(row, static_cast<int>(k));
      uint32_t size;
      std::memcpy(&size, item, 4);
      // The keyframe's own length decides how much is written, capped at the item size so that the
      // write never runs past the item.
      hr = Stream_WriteAll(stream, item, std::min(size, static_cast<uint32_t>(row->itemSize)));
    }
  }
  return hr;
}

// Gives 1 and leaves the destination alone when the source is not marked valid. The copy is deep
// for guides and rows, but `owner` is the same pointer as in the source.
HRESULT VideoMotion_CopyRecord(VideoMotionRecord* dst, const VideoMotionRecord* src) {
  if (!dst || !src) return E_INVALIDARG;
  if (!(src->flags & kVideoMotionValid)) return 1;
  // Must come before the release, which would otherwise free the very lists to be copied.
  if (dst == src) return S_OK;
  VideoMotion_Release(dst);
  // Built in a local record and assigned at the end even after a failure, so the lists made so far
  // belong to the destination and its next release frees them.
  VideoMotionRecord out{};
  out.kind = src->kind, out.flags = src->flags;
  out.zoom = src->zoom, out.offsetX = src->offsetX, out.offsetY = src->offsetY;
  out.workspaceWidth = src->workspaceWidth, out.workspaceHeight = src->workspaceHeight;
  out.optionBits = src->optionBits, out.gridSpacing = src->gridSpacing;
  std::memcpy(out.sourceRect, src->sourceRect, sizeof(out.sourceRect));
  out.pixelAspect = src->pixelAspect;
  out.owner = src->owner;
  out.currentRow = src->currentRow;
  HRESULT hr = CopyGuides(src->verticalGuides, &out.verticalGuides);
  if (SUCCEEDED(hr)) hr = CopyGuides(src->horizontalGuides, &out.horizontalGuides);
  if (SUCCEEDED(hr) && src->rows) hr = QzList_CreateExZ(&out.rows, sizeof(tQZLIST*), -1, -1, 0, nullptr, nullptr, nullptr);
  for (int i = 0; SUCCEEDED(hr) && src->rows && i < src->rows->count; ++i) {
    tQZLIST* row = nullptr;
    hr = NewRow(out.rows, i, &row);
    const tQZLIST* from = RowAt(src->rows, i);
    if (SUCCEEDED(hr) && from && from->count) hr = QzList_InsertList(row, -1, from->items, from->count);
  }
  *dst = out;
  return hr;
}

tQZLIST* VideoMotion_GetRowKeyframes(const VideoMotionRecord* record, int row) {
  if (!record || !record->rows) return nullptr;
  if (row < 0) row = record->currentRow;
  return row < record->rows->count ? RowAt(record->rows, row) : nullptr;
}

// Rows 1 and 2 go by their off flags alone, without a look at their keyframes. Row 0 has motion
// with two or more keyframes, even equal ones; a single keyframe counts only if its placement
// differs in any byte from the source rectangle.
int VideoMotion_RowHasMotion(const VideoMotionRecord* r, int row) {
  if (!r || !(r->flags & kVideoMotionValid)) return 0;
  if (row == 1) return r->flags & kVideoMotionShadowOff ? 0 : 1;
  if (row == 2) return r->flags & kVideoMotionGlowOff ? 0 : 1;
  if (row != 0) return 0;
  const tQZLIST* list = VideoMotion_GetRowKeyframes(r, 0);
  if (!list || list->count == 0) return 0;
  if (list->count > 1) return 1;
  return std::memcmp(QzList_Item<uint8_t>(list, 0) + 24, r->sourceRect, sizeof(r->sourceRect)) ? 1 : 0;
}

// Keeps the row in order in one of two ways. A time between the neighbours, or at most `spacing`
// beyond them, is clamped to stay `spacing` away from both and the index holds. A time further off
// takes the keyframe out and inserts it at its new place. With times 0, 100, 200 and spacing 1,
// moving index 1 to 200 gives 199 and index 1; moving it to 300 gives index 2. A limit of 0 or
// less leaves the time unbounded.
int VideoMotion_MoveKeyframe(VideoMotionRecord*, int64_t limit, tQZLIST* list, int index, int64_t newTime,
                             int64_t spacing) {
  if (!list || index < 0 || index >= list->count) return index;
  if (limit > 0) newTime = std::clamp<int64_t>(newTime, 0, limit);
  const int64_t prev = index == 0 ? TimeOf(list, 0) - spacing : TimeOf(list, index - 1);
  // The last keyframe has no right neighbour, so one is assumed far enough out that the new time
  // itself passes the clamp.
  const int64_t next = index + 1 < list->count ? TimeOf(list, index + 1) : std::max(limit + spacing, newTime + spacing);
  if (newTime >= prev - spacing && newTime <= next + spacing) {
    SetTime(list, index, std::clamp(newTime, prev + spacing, std::max(prev + spacing, next - spacing)));
    return index;
  }
  std::vector<uint8_t> copy(static_cast<size_t>(list->itemSize));
  std::memcpy(copy.data(), QzList_Item<uint8_t>(list, index), copy.size());
  std::memcpy(copy.data() + 4, &newTime, 8);
  QzList_DeleteList(list, index, 1, 0);
  int at = list->count;
  // The first later keyframe marks the place, so the moved one lands after any with an equal time.
  for (int i = 0; i < list->count; ++i)
    if (TimeOf(list, i) > newTime) {
      at = i;
      break;
    }
  QzList_InsertList(list, at, copy.data(), 1);
  return at;
}

HRESULT VideoMotion_Retime(VideoMotionRecord* record, double factor) {
  if (!record) return E_POINTER;
  if (factor == 0) return E_INVALIDARG;
  for (int r = 0; record->rows && r < record->rows->count; ++r) {
    tQZLIST* list = RowAt(record->rows, r);
    if (!list) break;
    const int n = list->count;
    for (int k = 0; k < n; ++k) {
      // Shrinking runs from the first keyframe and growing from the last, so each moves into space
      // already cleared. With factor 2 and times 100, 200, going upward would stop the first at
      // 199 because 200 had not moved yet.
      int i = factor < 1 ? k : n - 1 - k;
      VideoMotion_MoveKeyframe(record, 0, list, i, static_cast<int64_t>(factor * static_cast<double>(TimeOf(list, i))), 1);
    }
  }
  return S_OK;
}

// Stretches the row 0 placements from the old source size to the new one: 720x480 to 1440x480
// doubles x and keeps y. A zero old width or height gives factor 1 on that axis, and a zero pixel
// aspect keeps the present one.
HRESULT VideoMotion_Rescale(VideoMotionRecord* record, int width, int height, double pixelAspect) {
  if (!record) return E_POINTER;
  if (!(record->flags & kVideoMotionValid)) return S_OK;
  PanCropQuad source;
  std::memcpy(&source, record->sourceRect, sizeof(source));
  const float ow = PanCropQuad_GetWidth(&source), oh = PanCropQuad_GetHeight(&source);
  const float sx = ow != 0 ? static_cast<float>(width / static_cast<double>(ow)) : 1.0f;
  const float sy = oh != 0 ? static_cast<float>(height / static_cast<double>(oh)) : 1.0f;
  if (pixelAspect != 0) record->pixelAspect = pixelAspect;
  PanCropQuad frame = VideoMotion_FrameQuad(width, height);
  // Replaced only after the factors were taken from the old rectangle; the next rescale starts
  // from this size.
  std::memcpy(record->sourceRect, &frame, sizeof(frame));
  tQZLIST* list = VideoMotion_GetRowKeyframes(record, 0);
  for (int i = 0; list && i < list->count; ++i) {
    PanCropQuad q;
    uint8_t* item = QzList_Item<uint8_t>(list, i);
    std::memcpy(&q, item + 24, sizeof(q));
    // The angle is saved first because the quad is rotated in place. Scaling works on the upright
    // quad, since unequal factors would skew a rotated one, and then the angle is put back.
    const double a = q.angle;
    PanCropQuad_Rotate(&q, &q, -a, nullptr);
    for (PanCropPoint& p : q.corner) p.x *= sx, p.y *= sy;
    q.centre.x *= sx, q.centre.y *= sy;
    PanCropQuad_Rotate(&q, &q, a, nullptr);
    std::memcpy(item + 24, &q, sizeof(q));
  }
  return S_OK;
}
