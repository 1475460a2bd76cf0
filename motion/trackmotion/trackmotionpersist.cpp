/*
 * Converts track motion sets and single keyframes to and from packed, length-prefixed records.
 * Writing goes from TrackMotion_Persist through a header and a count per row to ToRecord; loading
 * runs the same order back through TrackMotion_Load, TrackMotion_ReadKeyframes and FromRecord.
 * Readers that accept short data fill a structure with defaults first and lay the stored bytes
 * over it, so absent fields keep usable values. The buffer-based pair and the single-record stream
 * pair share the same layout but insist on full-size records.
 */
#include "motion/trackmotion/trackmotionpersist.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/recordrepairs.h"
#include "framework/streampeek.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"

namespace {

#pragma pack(push, 1)
// Field order and packing are the stored format, so a field can be added only at the end, and only
// together with the size constant. The loader relies on a shorter header being a prefix of this
// one.
struct HeaderRecord {
  uint32_t size;
  uint32_t flags;
  int32_t revision;
  int64_t cursor;
  double aspect;
  uint32_t rowCount;
  int32_t selectedRow;
};
static_assert(sizeof(HeaderRecord) == kTrackMotionHeaderSize, "stored byte for byte");

// Both record kinds begin with these fields, which lets code handle the size, curve, time and box
// before it knows the row.
struct RecordStart {
  uint32_t size;
  int32_t curve;
  int64_t time;
  tBOUNDINGEDITBOX box;
};

struct PositionRecord : RecordStart {
  double smoothness;
  uint32_t mode;
  double vector[3];
  double last;
};
static_assert(sizeof(PositionRecord) == kTrackMotionPositionRecordSize, "stored byte for byte");

struct FxRecord : RecordStart {
  float colour[4];
  double blur;
  double intensity;
  double smoothness;
};
static_assert(sizeof(FxRecord) == kTrackMotionFxRecordSize, "stored byte for byte");

// Large enough for either kind; the row decides which member is valid and how many bytes count.
union AnyRecord {
  RecordStart start;
  PositionRecord position;
  FxRecord fx;
};
#pragma pack(pop)

uint32_t RecordSize(int row) {
  return row == kTrackMotionRowPosition ? kTrackMotionPositionRecordSize : kTrackMotionFxRecordSize;
}

const TrackMotionKeyframeHead* TrackMotionPersistHead(const tQZLIST* list, int i) {
  return reinterpret_cast<const TrackMotionKeyframeHead*>(static_cast<const uint8_t*>(list->items) +
                                                          static_cast<size_t>(i) * list->itemSize);
}

// Clears the whole union first so that no stray memory reaches the output. The keyframe's flags
// have no field in the record, so marks such as pinned are not stored.
void ToRecord(const TrackMotionKeyframeHead* k, int row, AnyRecord* r) {
  std::memset(r, 0, sizeof(*r));
  r->start.size = RecordSize(row);
  r->start.curve = k->curve;
  r->start.time = k->time;
  r->start.box = k->box;
  if (row == kTrackMotionRowPosition) {
    const auto& e = static_cast<const TrackMotionKeyframe*>(k)->extras;
    r->position.smoothness = k->smoothness;
    r->position.mode = e.mode;
    std::memcpy(r->position.vector, e.vector, sizeof(e.vector));
    r->position.last = e.last;
  } else {
    const auto& fx = static_cast<const TrackMotionFxKeyframe*>(k)->fx;
    std::memcpy(r->fx.colour, fx.colour, sizeof(fx.colour));
    r->fx.blur = fx.blur;
    r->fx.intensity = fx.intensity;
    r->fx.smoothness = k->smoothness;
  }
}

// Supplies the values for whatever a stored record lacks: a unit box with identity orientation,
// plus the row's own settings. The size, curve and time stay 0.
void DefaultRecord(int row, AnyRecord* r) {
  std::memset(r, 0, sizeof(*r));
  r->start.box.size = tQZBOXVECTOR{1, 1, 1, 0};
  r->start.box.orientation.SetToIdentity();
  if (row == kTrackMotionRowPosition) {
    r->position.smoothness = 1.0;
    r->position.vector[2] = -1.0;
    r->position.last = 1.0;
  } else {
    r->fx.colour[3] = 1.0f;
    r->fx.blur = 0.05;
    r->fx.smoothness = 1.0;
  }
}

// Clears the full item size of the row, so the destination must have room for that and not just
// for the head. Fields the record does not carry, the flags among them, end up 0.
void FromRecord(const AnyRecord& r, int row, TrackMotionKeyframeHead* k) {
  std::memset(k, 0, static_cast<size_t>(TrackMotion_RowItemSize(row)));
  k->curve = r.start.curve;
  k->time = r.start.time;
  k->box = r.start.box;
  if (row == kTrackMotionRowPosition) {
    auto& e = static_cast<TrackMotionKeyframe*>(k)->extras;
    k->smoothness = r.position.smoothness;
    e.mode = r.position.mode;
    std::memcpy(e.vector, r.position.vector, sizeof(e.vector));
    e.last = r.position.last;
  } else {
    auto& fx = static_cast<TrackMotionFxKeyframe*>(k)->fx;
    std::memcpy(fx.colour, r.fx.colour, sizeof(fx.colour));
    fx.blur = r.fx.blur;
    fx.intensity = r.fx.intensity;
    k->smoothness = r.fx.smoothness;
  }
}

// Every number of a record is finite: a box, colour, blur or smoothness that
// is not cannot be drawn or interpolated.
bool RecordIsFinite(const AnyRecord& r, int row) {
  // Reads the box as a flat run of doubles, which holds only while the box type consists of
  // nothing else.
  const auto* box = reinterpret_cast<const double*>(&r.start.box);
  for (size_t i = 0; i < sizeof(r.start.box) / sizeof(double); ++i)
    if (!std::isfinite(box[i])) return false;
  if (row == kTrackMotionRowPosition) {
    const double values[] = {r.position.smoothness, r.position.vector[0], r.position.vector[1], r.position.vector[2],
                             r.position.last};
    for (double v : values)
      if (!std::isfinite(v)) return false;
    return true;
  }
  for (float c : r.fx.colour)
    if (!std::isfinite(c)) return false;
  return std::isfinite(r.fx.blur) && std::isfinite(r.fx.intensity) && std::isfinite(r.fx.smoothness);
}

// A record with a number that is not finite takes the default record at its
// own time and curve.
void RepairRecord(AnyRecord* r, int row) {
  if (RecordIsFinite(*r, row)) return;
  const int32_t curve = r->start.curve;
  const int64_t time = r->start.time;
  // The default record zeroes the curve and time, so both are saved beforehand. Keeping the time
  // leaves the keyframe at its place in the row, and the number of keyframes does not change.
  DefaultRecord(row, r);
  r->start.curve = curve;
  r->start.time = time;
  RecordRepairs_Note();
}

// Leaves an existing list as it is, contents included, so it can be called again for the same row.
HRESULT CreateRow(TrackMotionData* set, int row) {
  if (set->rows[row]) return S_OK;
  return QzList_CreateExZ(&set->rows[row], TrackMotion_RowItemSize(row), -1, -1, kTrackMotionListFlags, nullptr,
                          nullptr, nullptr);
}

}  // namespace

HRESULT TrackMotion_WriteKeyframes(IStream* stream, const tQZLIST* list, int row, int first, int count) {
  if (!stream || !list) return E_POINTER;
  // An empty range is an error here, so a caller with an empty row has to skip the call, as
  // TrackMotion_Persist does. In a list of 5, first 3 with count 2 passes and count 3 is refused.
  if (count <= 0 || row < 0 || row >= kTrackMotionRows || first < 0 || first + count > list->count)
    return E_INVALIDARG;
  for (int i = first; i < first + count; ++i) {
    AnyRecord r;
    ToRecord(TrackMotionPersistHead(list, i), row, &r);
    HRESULT hr = Stream_WriteAll(stream, &r, RecordSize(row));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Fills the list from index 0, overwriting what is there. A count of zero or less succeeds without
// changing the list, and a failure part way leaves the keyframes read so far in it.
HRESULT TrackMotion_ReadKeyframes(tQZLIST* list, int row, IStream* stream, int count) {
  if (!stream || !list) return E_POINTER;
  if (row < 0 || row >= kTrackMotionRows) return E_INVALIDARG;
  const uint32_t limit = RecordSize(row);
  // Each record holds at least its length: a count the stream cannot hold is
  // refused before the list grows for it.
  uint64_t left = 0;
  HRESULT held = Stream_BytesLeft(stream, &left);
  if (FAILED(held)) return held;
  // A count of 1000 needs at least 4000 bytes left; the 64-bit product cannot overflow for any int
  // count.
  if (count > 0 && static_cast<uint64_t>(count) * sizeof(uint32_t) > left) return QZ_E_NOTPROJECTFILE;
  for (int i = 0; i < count; ++i) {
    AnyRecord r;
    DefaultRecord(row, &r);
    uint32_t size = 0;
    if (FAILED(Stream_ReadExact(stream, &size, sizeof(size), QZ_E_NOTPROJECTFILE))) return QZ_E_NOTPROJECTFILE;
    // The length includes its own four bytes. A record of exactly 4 is therefore valid and yields
    // a keyframe made of defaults, while one longer than the structure would overrun it and is
    // refused.
    if (size < sizeof(size) || size > limit) return QZ_E_NOTPROJECTFILE;
    if (size > sizeof(size) &&
        FAILED(Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&r) + sizeof(size), size - sizeof(size),
                                QZ_E_NOTPROJECTFILE)))
      return QZ_E_NOTPROJECTFILE;
    RepairRecord(&r, row);
    HRESULT hr = QzList_ArrayForceItemCount(list, i + 1, 0);
    if (FAILED(hr)) return hr;
    // The address is worked out after the list has grown, since growing may move the items.
    FromRecord(r, row, reinterpret_cast<TrackMotionKeyframeHead*>(static_cast<uint8_t*>(list->items) +
                                                                  static_cast<size_t>(i) * list->itemSize));
  }
  return S_OK;
}

uint32_t TrackMotion_RecordSize(int row) { return RecordSize(row); }

// The caller provides a valid row and a buffer of at least TrackMotion_RecordSize(row) bytes.
void TrackMotion_ToRecord(const void* keyframe, int row, void* record) {
  AnyRecord r;
  ToRecord(static_cast<const TrackMotionKeyframeHead*>(keyframe), row, &r);
  std::memcpy(record, &r, RecordSize(row));
}

// Unlike the stream reader, accepts only a record whose given and stored sizes both equal the
// row's full size. Otherwise the keyframe is still written, with the defaults at time 0, and
// E_FAIL tells the caller so.
HRESULT TrackMotion_FromRecord(const void* record, uint32_t size, int row, void* keyframe) {
  if (!record || !keyframe) return E_POINTER;
  if (row < 0 || row >= kTrackMotionRows) return E_INVALIDARG;
  AnyRecord r;
  DefaultRecord(row, &r);
  uint32_t stored = 0;
  if (size >= sizeof(stored)) std::memcpy(&stored, record, sizeof(stored));
  // The stored length is fetched only when at least four bytes are given; otherwise it stays 0 and
  // cannot match.
  const bool whole = size == RecordSize(row) && stored == RecordSize(row);
  if (whole) std::memcpy(&r, record, size);
  FromRecord(r, row, static_cast<TrackMotionKeyframeHead*>(keyframe));
  return whole ? S_OK : E_FAIL;
}

HRESULT TrackMotion_WriteRecord(IStream* stream, const void* keyframe, int row) {
  if (!stream || !keyframe) return E_POINTER;
  if (row < 0 || row >= kTrackMotionRows) return E_INVALIDARG;
  AnyRecord r;
  ToRecord(static_cast<const TrackMotionKeyframeHead*>(keyframe), row, &r);
  return Stream_WriteAll(stream, &r, RecordSize(row));
}

// Tells the kind from the record's length alone, which works because the two sizes differ. Shadow
// and glow records look the same, so either is reported as the shadow row. The kind is unknown
// before the call, so the keyframe buffer must fit both item types; the row is written only on
// success.
HRESULT TrackMotion_ReadRecord(IStream* stream, void* keyframe, int* row) {
  if (!stream || !keyframe || !row) return E_POINTER;
  uint32_t size = 0;
  if (FAILED(Stream_ReadExact(stream, &size, sizeof(size), QZ_E_NOTPROJECTFILE))) return QZ_E_NOTPROJECTFILE;
  if (size != kTrackMotionPositionRecordSize && size != kTrackMotionFxRecordSize) return QZ_E_NOTPROJECTFILE;
  const int kind = size == kTrackMotionPositionRecordSize ? kTrackMotionRowPosition : kTrackMotionRowShadow;
  AnyRecord r;
  DefaultRecord(kind, &r);
  if (FAILED(Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&r) + sizeof(size), size - sizeof(size),
                              QZ_E_NOTPROJECTFILE)))
    return QZ_E_NOTPROJECTFILE;
  r.start.size = size;
  FromRecord(r, kind, static_cast<TrackMotionKeyframeHead*>(keyframe));
  *row = kind;
  return S_OK;
}

// A row without a list is written as a count of 0, so the stream holds a count for each row and
// the loader can step through them by position.
HRESULT TrackMotion_Persist(const TrackMotionData* set, IStream* stream) {
  if (!set || !stream) return E_POINTER;
  HeaderRecord header{kTrackMotionHeaderSize, set->flags, set->revision, set->cursor, set->aspect,
                      kTrackMotionRows, set->selectedRow};
  HRESULT hr = Stream_WriteAll(stream, &header, sizeof(header));
  for (int row = 0; row < kTrackMotionRows && SUCCEEDED(hr); ++row) {
    const tQZLIST* list = set->rows[row];
    const uint32_t count = list ? static_cast<uint32_t>(list->count) : 0;
    hr = Stream_WriteAll(stream, &count, sizeof(count));
    if (SUCCEEDED(hr) && count) hr = TrackMotion_WriteKeyframes(stream, list, row, 0, static_cast<int>(count));
  }
  return hr;
}

HRESULT TrackMotion_Load(IStream* stream, TrackMotionData* set, QZTRACK* track) {
  if (!stream || !set) return E_POINTER;
  // These values stand in for the tail of a shorter header. A header of 20 bytes ends after the
  // cursor, leaving aspect 1.0, the full row count and selected row 0.
  HeaderRecord header{kTrackMotionHeaderSize, 0, 0, 0, 1.0, kTrackMotionRows, 0};
  uint32_t size = 0;
  if (FAILED(Stream_ReadExact(stream, &size, sizeof(size), QZ_E_NOTPROJECTFILE)) || size > kTrackMotionHeaderSize ||
      size < sizeof(size))
    return QZ_E_NOTPROJECTFILE;
  HRESULT hr = S_OK;
  if (size > sizeof(size))
    hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&header) + sizeof(size), size - sizeof(size),
                          QZ_E_NOTPROJECTFILE);
  if (FAILED(hr)) return hr;
  // Up to this check the set has not been touched. Failures further down return with it partly
  // filled.
  if (header.rowCount > kTrackMotionRows) return QZ_E_NOTPROJECTFILE;
  set->track = track;
  set->flags = header.flags;
  set->revision = header.revision > 1 ? header.revision : 1;
  set->cursor = header.cursor;
  // An aspect that is not a positive finite number (NaN, 0, -0, negative,
  // infinite) is the reader's default 1.0; a row that is not one of the three
  // is the position row.
  set->aspect = header.aspect;
  if (!std::isfinite(set->aspect) || !(set->aspect > 0)) set->aspect = 1.0, RecordRepairs_Note();
  set->selectedRow = header.selectedRow;
  if (set->selectedRow < 0 || set->selectedRow >= kTrackMotionRows) set->selectedRow = 0, RecordRepairs_Note();
  int row = 0;
  for (; row < static_cast<int>(header.rowCount) && SUCCEEDED(hr); ++row) {
    uint32_t count = 0;
    hr = Stream_ReadExact(stream, &count, sizeof(count), QZ_E_NOTPROJECTFILE);
    // A zero count has no records behind it, so reading moves straight on to the next row's count;
    // after a failed read the loop condition ends the loop.
    if (FAILED(hr) || !count) continue;
    if (count > static_cast<uint32_t>(INT32_MAX)) hr = QZ_E_NOTPROJECTFILE;
    if (SUCCEEDED(hr)) hr = CreateRow(set, row);
    if (SUCCEEDED(hr)) hr = TrackMotion_ReadKeyframes(set->rows[row], row, stream, static_cast<int>(count));
  }
  if (FAILED(hr)) return hr;
  // A present set must have at least one keyframe in each row, or evaluation would find nothing
  // there. After the loop, row equals the number of rows in the stream: with a row count of 1,
  // rows 1 and 2 get a default keyframe, as does a stored row with a count of 0.
  if (set->flags & kTrackMotionPresent)
    for (int r = 0; r < kTrackMotionRows; ++r) {
      const bool supplied = r < row && set->rows[r] && set->rows[r]->count;
      if (supplied) continue;
      HRESULT created = CreateRow(set, r);
      if (FAILED(created)) return created;
      // Deleting comes before the insert so that keyframes the list already held do not stay
      // beside the default one.
      QzList_DeleteList(set->rows[r], 0, -1, 0);
      TrackMotion_InsertKeyframe(set, r, 0, FALSE);
    }
  return S_OK;
}
