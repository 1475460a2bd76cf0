/*
 * Writes and reads envelope lists as a header, a count and one record per envelope with its points
 * behind it. Loading picks the current or an older layout from the leading size word of the list
 * and again of each envelope, and converts both to the same in-memory points. Envelopes are
 * collected in a local list that replaces the target once the whole read has succeeded, so their
 * owner pointers must be set again after the move. The stream carries no mark for a shallow list,
 * so the reader has to pass the same deep value as the writer.
 */
#include "model/storage/envelopestream.h"

#include <cstring>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "model/storage/records/enveloperecords.h"
#include "framework/streampeek.h"

namespace {

// The one point flag kept on disk. It is masked on writing and again on reading, so other bits in
// a stored record do not reach the model.
constexpr uint32_t kStoredPointFlags = 0x4;
// Points are read in pieces so that a false count in a damaged record fails at the end of the data
// instead of first allocating room for the whole count. For example, 10000 points are read as
// 4096, 4096 and 1808.
constexpr int32_t kReadChunkPoints = 4096;

// Reads `count` stored points of `Rec` form, converting each with `convert`.
template <typename Rec, typename Convert>
HRESULT ReadPoints(IStream* stream, int64_t count, std::vector<tQZENVELOPE_PT>& out,
                   Convert convert) {
  std::vector<Rec> chunk;
  while (count > 0) {
    const int32_t n = count > kReadChunkPoints ? kReadChunkPoints : static_cast<int32_t>(count);
    chunk.resize(n);
    HRESULT hr = Stream_ReadExact(stream, chunk.data(), static_cast<ULONG>(n * sizeof(Rec)),
                                  QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    for (const Rec& r : chunk) out.push_back(convert(r));
    count -= n;
  }
  return S_OK;
}

tQZENVELOPE_PT FromRecord(const EnvelopePointRecord& r) {
  tQZENVELOPE_PT p{};
  p.time = r.time;
  p.value = r.value;
  p.curve = r.curve;
  p.flags = r.flags & kStoredPointFlags;
  return p;
}

// The older point has no flags, so they stay zero.
tQZENVELOPE_PT FromOldRecord(const EnvelopePointRecordOld& r) {
  tQZENVELOPE_PT p{};
  p.time = r.time;
  p.value = r.value;
  p.curve = r.curve;
  return p;
}

// Creates the envelope from its points and adds it to the list; the lane
// words are applied when given and the envelope was added.
HRESULT AddLoadedEnvelope(EnvelopeList* list, int32_t typeKey, uint32_t flags, float minimum,
                          float maximum, float defaultValue,
                          const std::vector<tQZENVELOPE_PT>& points, const EnvelopeRecord* lanes) {
  Envelope* e = nullptr;
  HRESULT hr = Envelope_Create(&e, 0.0f, 0.0f, 0.0f, typeKey, static_cast<int32_t>(points.size()),
                               points.data());
  if (FAILED(hr)) return hr;
  // The stored words are set directly on the new envelope, replacing what it was created with.
  e->flags = flags;
  e->minimum = minimum;
  e->maximum = maximum;
  e->defaultValue = defaultValue;
  hr = EnvelopeList_Insert(list, e, -1);
  // Only S_OK means that the list took the envelope. A key the list already holds gives S_FALSE,
  // which is a success code: the new envelope is destroyed, the first one stays, and the caller's
  // loop goes on to the next record.
  if (hr != S_OK) {
    Envelope_Destroy(e);
    return hr;
  }
  if (lanes) EnvelopeList_SetDisplayState(e, lanes->paramIndex, lanes->effectSlot, lanes->classId);
  return S_OK;
}

// The size is read alone, then the stream steps back over it so that the header is read from its
// start with exactly that many bytes. A shorter header leaves the remaining fields zero, and a
// larger one is refused because it would not fit rec.
HRESULT LoadCurrentForm(IStream* stream, EnvelopeList* list) {
  uint32_t size = 0;
  HRESULT hr = Stream_ReadExact(stream, &size, sizeof(size), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<LONGLONG>(sizeof(size));
  hr = stream->Seek(back, STREAM_SEEK_CUR, nullptr);
  if (FAILED(hr)) return hr;
  if (size > kEnvelopeRecordSize) return QZ_E_SHORTRECORD;
  EnvelopeRecord rec{};
  hr = Stream_ReadExact(stream, &rec, size, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // A full header names its point size; a shorter one predates other sizes.
  if (size == kEnvelopeRecordSize && rec.pointSize != sizeof(EnvelopePointRecord))
    return QZ_E_SHORTRECORD;
  // An envelope without points is passed over as a success. Its header is consumed, so the next
  // record is found.
  if (rec.pointCount <= 0) return S_OK;
  std::vector<tQZENVELOPE_PT> points;
  hr = ReadPoints<EnvelopePointRecord>(stream, rec.pointCount, points, FromRecord);
  if (FAILED(hr)) return hr;
  return AddLoadedEnvelope(list, rec.typeKey, rec.flags, rec.minimum, rec.maximum,
                           rec.defaultValue, points, &rec);
}

// The older form holds its first point inside the fixed part, even when the count is zero. A count
// of 3 means one point here and two behind it.
HRESULT LoadOldForm(IStream* stream, EnvelopeList* list) {
  struct {
    EnvelopeRecordOld header;
    EnvelopePointRecordOld first;
  } rec{};
  static_assert(sizeof(rec) == kEnvelopeRecordSizeOld);
  HRESULT hr = Stream_ReadExact(stream, &rec, sizeof(rec), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (rec.header.pointCount <= 0) return S_OK;
  std::vector<tQZENVELOPE_PT> points;
  points.push_back(FromOldRecord(rec.first));
  hr = ReadPoints<EnvelopePointRecordOld>(stream, rec.header.pointCount - 1, points, FromOldRecord);
  if (FAILED(hr)) return hr;
  return AddLoadedEnvelope(list, rec.header.typeKey, rec.header.flags, rec.header.minimum,
                           rec.header.maximum, rec.header.defaultValue, points, nullptr);
}

// The display words hold the rectangle in 0 to 3, two 64-bit times in 4 to 5 and 6 to 7, and the
// current envelope in 8. The times go through memcpy because an array of 32-bit words need not be
// aligned for them. ListFromHeader must use the same slots.
void HeaderFromList(const EnvelopeList* list, EnvelopeListRecord* h) {
  std::memset(h, 0, sizeof(*h));
  h->size = kEnvelopeListRecordSize;
  h->ownerStart = list->start;
  h->ownerLength = list->length;
  int32_t* w = h->displayWords;
  w[0] = list->displayRect.left;
  w[1] = list->displayRect.top;
  w[2] = list->displayRect.right;
  w[3] = list->displayRect.bottom;
  std::memcpy(&w[4], &list->viewStart, sizeof(int64_t));
  std::memcpy(&w[6], &list->viewDuration, sizeof(int64_t));
  w[8] = list->currentEnvelope;
  h->shownLane = list->shownLane;
  h->state = list->state;
  h->finalWord = list->hotEnvelope;
}

// Leaves out the stored state, which EnvelopeList_Load sets itself once the envelopes are in.
void ListFromHeader(const EnvelopeListRecord& h, EnvelopeList* list) {
  list->start = h.ownerStart;
  list->length = h.ownerLength;
  const int32_t* w = h.displayWords;
  list->displayRect = RECT{w[0], w[1], w[2], w[3]};
  std::memcpy(&list->viewStart, &w[4], sizeof(int64_t));
  std::memcpy(&list->viewDuration, &w[6], sizeof(int64_t));
  list->currentEnvelope = w[8];
  list->shownLane = h.shownLane;
  list->hotEnvelope = h.finalWord;
}

}  // namespace

HRESULT Envelope_Persist(const Envelope* e, IStream* stream) {
  if (!e || !stream) return E_POINTER;
  const int32_t n = Envelope_PointCount(e);
  if (!QzList_IsListFast(e->editPoints) || n <= 0) return E_UNEXPECTED;
  // Header and points are gathered in one buffer and written with a single call; point i starts at
  // the header size plus i point sizes.
  std::vector<uint8_t> bytes(kEnvelopeRecordSize + static_cast<size_t>(n) * sizeof(EnvelopePointRecord));
  EnvelopeRecord rec{};
  rec.size = kEnvelopeRecordSize;
  rec.flags = e->flags;
  rec.typeKey = e->typeKey;
  rec.minimum = e->minimum;
  rec.maximum = e->maximum;
  rec.defaultValue = e->defaultValue;
  rec.pointCount = n;
  rec.paramIndex = e->paramIndex;
  rec.effectSlot = e->effectSlot;
  std::memcpy(rec.classId, &e->classId, sizeof(rec.classId));
  rec.pointSize = sizeof(EnvelopePointRecord);
  std::memcpy(bytes.data(), &rec, sizeof(rec));
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  for (int32_t i = 0; i < n; ++i) {
    EnvelopePointRecord p{};
    p.time = pts[i].time;
    p.value = pts[i].value;
    p.curve = pts[i].curve;
    p.flags = pts[i].flags & kStoredPointFlags;
    std::memcpy(bytes.data() + kEnvelopeRecordSize + static_cast<size_t>(i) * sizeof(p), &p, sizeof(p));
  }
  return Stream_WriteAll(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

HRESULT Envelope_Load(IStream* stream, BOOL /*deep*/, QZPROJECT* /*project*/, EnvelopeList* list) {
  if (!stream || !list) return E_POINTER;
  // The older sizes do not exceed kEnvelopeRecordSizeOld, so one comparison of the size word
  // separates the two layouts.
  if (Stream_PeekDword(stream) <= kEnvelopeRecordSizeOld) return LoadOldForm(stream, list);
  return LoadCurrentForm(stream, list);
}

HRESULT EnvelopeList_Persist(const EnvelopeList* list, IStream* stream, BOOL deep) {
  if (!list || !stream) return E_POINTER;
  EnvelopeListRecord header;
  HeaderFromList(list, &header);
  HRESULT hr = Stream_WriteAll(stream, &header, sizeof(header));
  if (FAILED(hr) || !deep) return hr;
  const uint32_t count = static_cast<uint32_t>(EnvelopeList_Count(list));
  hr = Stream_WriteAll(stream, &count, sizeof(count));
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i)
    hr = Envelope_Persist(EnvelopeList_At(list, static_cast<int32_t>(i)), stream);
  return hr;
}

HRESULT EnvelopeList_Load(IStream* stream, BOOL deep, QZPROJECT* project, EnvelopeList* list,
                          void* owner) {
  if (!stream || !list) return E_POINTER;
  // Read into a fresh list; the target changes only when the whole load succeeded.
  EnvelopeList loaded{};
  loaded.kind = kEnvelopeListKind;
  EnvelopeList_Init(&loaded, owner);
  // The view services are not part of the stored form, so they are carried over from the target
  // before it is replaced.
  if (list->viewServices) loaded.viewServices = list->viewServices;
  HRESULT hr = S_OK;
  const DWORD size = Stream_PeekDword(stream);
  // The older header is shorter and leaves the tail of the record zero. With another size word
  // nothing is read, and the target becomes an empty list.
  if (size == kEnvelopeListRecordSize || size == kEnvelopeListRecordSizeOld) {
    EnvelopeListRecord header{};
    hr = Stream_ReadExact(stream, &header, size, QZ_E_SHORTRECORD);
    if (SUCCEEDED(hr)) {
      ListFromHeader(header, &loaded);
      loaded.ownerRecord = owner;
      // The state is held at 1 while envelopes are added and takes its stored value afterwards, so
      // adding them does not show in it.
      loaded.state = 1;
      if (deep) {
        uint32_t count = 0;
        hr = Stream_ReadExact(stream, &count, sizeof(count), QZ_E_SHORTRECORD);
        for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i)
          hr = Envelope_Load(stream, deep, project, &loaded);
      }
      loaded.state = header.state;
    }
  }
  if (FAILED(hr)) {
    EnvelopeList_Clear(&loaded);
    return hr;
  }
  EnvelopeList_Clear(list);
  // The envelope array is taken out of the local list before the struct copy, so that the target
  // is its one owner.
  tQZLIST* envelopes = loaded.envelopes;
  loaded.envelopes = nullptr;
  *list = loaded;
  list->envelopes = envelopes;
  // The envelopes were added to the local list, which ends with this function. Their owner has to
  // be the target from here on.
  for (int32_t i = 0; i < EnvelopeList_Count(list); ++i)
    if (Envelope* e = EnvelopeList_At(list, i)) e->owner = list;
  return hr;
}
