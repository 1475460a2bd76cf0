/*
 * Creates a video filter object, keeps its saved states as a time-ordered list of keyframes, and
 * stores or reads both as one binary record. A state travels as a byte block: the filter saves
 * into a memory stream, the bytes are copied to a GlobalAlloc block owned by the keyframe, and
 * loading runs the other way. A cache made by Init has a live filter at once; one made by Read has
 * only its data until QzVideoFilterCache_MakeStored creates the filter. A filter without
 * IPersistStreamInit is allowed and has no keyframe list. Nothing here locks a cache, so callers
 * must not change one from two threads.
 */
#include "kernel/videofx/qzvideofiltercache.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

#pragma pack(push, 1)
// Written to the stream as raw bytes, so member order, widths and packing are the stored format;
// changing any of them makes existing records unreadable. The size covers this head, all keyframe
// heads and all state bytes.
struct RecordHead {
  uint32_t size;
  CLSID clsid;
  int32_t kind;
  uint32_t flags;
  int32_t mode;
  wchar_t name[kQzVideoFilterCacheNameChars];
  uint32_t keyframeCount;
};
// Packed, this takes 28 bytes, directly followed by stateLength bytes of state. The member order
// differs from QZVIDEOKEYFRAME, so the two are converted member by member and never copied whole.
struct KeyframeHead {
  int64_t time;
  uint32_t valueA;
  uint32_t valueB;
  int32_t curve;
  uint32_t flags;
  uint32_t stateLength;
};
#pragma pack(pop)

HRESULT CreateKeyframeList(tQZLIST** list) {
  return QzList_CreateEx(list, sizeof(QZVIDEOKEYFRAME), -1, -1, 0x40000000);
}

void FreeKeyframes(tQZLIST* list) {
  if (!list) return;
  // The state blocks belong to the keyframes and have to go while the items can still be reached,
  // before the list is destroyed.
  for (int i = 0; i < list->count; ++i) QzVideoKeyframe_FreeState(QzList_Item<QZVIDEOKEYFRAME>(list, i));
  QzList_Destroy(list);
}

// The filter's current state as a GlobalAlloc block.
HRESULT SaveState(IPersistStreamInit* state, void** block, uint32_t* length) {
  *block = nullptr;
  *length = 0;
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  // FALSE leaves the filter's dirty flag alone, since this is a snapshot and not a save of the
  // document.
  hr = state->Save(stream, FALSE);
  STATSTG stat = {};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  // Checked in 64 bits before the size is narrowed to 32. An empty state is no error: it gives a
  // null block, length 0 and S_OK.
  if (SUCCEEDED(hr) && stat.cbSize.QuadPart > kQzVideoFilterRecordMax) hr = E_OUTOFMEMORY;
  const auto size = static_cast<uint32_t>(stat.cbSize.QuadPart);
  if (SUCCEEDED(hr) && size) {
    void* copy = GlobalAlloc(GMEM_FIXED, size);
    LARGE_INTEGER zero = {};
    ULONG read = 0;
    if (!copy) {
      hr = E_OUTOFMEMORY;
    } else if (FAILED(hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
               FAILED(hr = stream->Read(copy, size, &read)) || read != size) {
      GlobalFree(copy);
      if (SUCCEEDED(hr)) hr = E_FAIL;
    } else {
      *block = copy;
      *length = size;
    }
  }
  stream->Release();
  return FAILED(hr) ? hr : S_OK;
}

// Unlike LoadBlock in the apply code, this calls Load for an empty state too, with an empty
// stream.
HRESULT LoadState(IPersistStreamInit* state, const QZVIDEOKEYFRAME* keyframe) {
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  if (keyframe->stateLength) hr = stream->Write(keyframe->state, keyframe->stateLength, nullptr);
  LARGE_INTEGER zero = {};
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = state->Load(stream);
  stream->Release();
  return hr;
}

// Success with a null cache->state means the filter has no state to save. The state object is not
// initialised here; the callers run InitNew.
HRESULT MakeFilter(tQZVIDEOFILTERCACHE* cache, REFCLSID clsid) {
  cache->clsid = clsid;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&cache->filter));
  if (FAILED(hr)) {
    cache->filter = nullptr;
    return hr;
  }
  if (FAILED(cache->filter->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&cache->state))))
    cache->state = nullptr;
  return S_OK;
}

HRESULT ReadExact(IStream* stream, void* bytes, ULONG size) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(bytes, size, &read);
  if (FAILED(hr)) return hr;
  // A stream may report success for a short read, so the byte count decides.
  return read == size ? S_OK : QZ_E_SHORTRECORD;
}

// S_OK when the stream holds `bytes` more from its position (kept), so a
// stored state length is never allocated beyond what can be read into it;
// QZ_E_SHORTRECORD when it does not.
HRESULT StreamHolds(IStream* stream, uint64_t bytes) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER here{}, end{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &here);
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_END, &end);
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
  // The position is put back even if finding the end failed, so the caller can go on reading from
  // where it was.
  const HRESULT restored = stream->Seek(back, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  if (FAILED(restored)) return restored;
  // The first comparison keeps the unsigned subtraction from wrapping when the position lies past
  // the end. At position 100 of 150, a request for 60 fails because only 50 are left.
  return end.QuadPart >= here.QuadPart && end.QuadPart - here.QuadPart >= bytes ? S_OK : QZ_E_SHORTRECORD;
}

}  // namespace

void QzVideoKeyframe_FreeState(QZVIDEOKEYFRAME* keyframe) {
  if (keyframe && keyframe->state) GlobalFree(keyframe->state);
  if (keyframe) {
    keyframe->state = nullptr;
    keyframe->stateLength = 0;
  }
}

// Null means either an empty state or a failed allocation; callers tell them apart by checking
// stateLength first.
void* QzVideoKeyframe_CopyState(const QZVIDEOKEYFRAME* keyframe) {
  if (!keyframe || !keyframe->stateLength) return nullptr;
  void* copy = GlobalAlloc(GMEM_FIXED, keyframe->stateLength);
  if (copy) std::memcpy(copy, keyframe->state, keyframe->stateLength);
  return copy;
}

HRESULT QzVideoFilterCache_Init(tQZVIDEOFILTERCACHE* cache, REFCLSID clsid, int32_t kind, int reserved,
                                uint32_t flags, int32_t mode, IUnknown*) {
  if (!cache) return E_POINTER;
  if (reserved) return E_INVALIDARG;
  // Overwrites without releasing, so the cache must not hold a filter or keyframes yet. The zeros
  // also let the UnInit below clean up after a failure at any step.
  std::memset(cache, 0, sizeof(*cache));
  cache->kind = kind;
  cache->flags = flags;
  cache->mode = mode;
  HRESULT hr = MakeFilter(cache, clsid);
  if (SUCCEEDED(hr) && cache->state) {
    hr = cache->state->InitNew();
    if (SUCCEEDED(hr)) hr = CreateKeyframeList(&cache->keyframes);
    // InitNew has to come first: this keyframe at time 0 records the filter's initial state.
    if (SUCCEEDED(hr) && QzVideoKeyframe_InsertSmart(cache, 0, -1, -1) < 0) hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) QzVideoFilterCache_UnInit(cache);
  return hr;
}

// Clears the pointers, so a second call does nothing. The class id, kind, flags, mode and name
// stay.
void QzVideoFilterCache_UnInit(tQZVIDEOFILTERCACHE* cache) {
  if (!cache) return;
  FreeKeyframes(cache->keyframes);
  cache->keyframes = nullptr;
  if (cache->state) cache->state->Release();
  if (cache->filter) cache->filter->Release();
  cache->state = nullptr;
  cache->filter = nullptr;
}

// Only for caches made with new, as Read does; one embedded in another object or on the stack
// takes UnInit.
void QzVideoFilterCache_Free(tQZVIDEOFILTERCACHE* cache) {
  QzVideoFilterCache_UnInit(cache);
  delete cache;
}

namespace {
// Shared by the whole process and used for keyframes that InsertSmart adds; atomic because it
// belongs to no single cache.
std::atomic<int32_t> g_defaultCurve{kQzKeyCurveLinear};
}  // namespace

void QzVideoKeyframe_SetDefaultKeyframeType(int32_t curve) {
  // A value out of range is ignored and the previous default stays.
  if (curve >= kQzKeyCurveLinear && curve <= kQzKeyCurveSharp) g_defaultCurve.store(curve);
}

int32_t QzVideoKeyframe_DefaultKeyframeType() { return g_defaultCurve.load(); }

// Records the filter's current state at the given time and returns the keyframe's index, or -1 on
// any failure. The state is saved before the list is touched, so a failed save changes nothing.
int QzVideoKeyframe_InsertSmart(tQZVIDEOFILTERCACHE* cache, int64_t time, int, int) {
  if (!cache || !cache->keyframes || !cache->state) return -1;
  QZVIDEOKEYFRAME keyframe = {};
  keyframe.time = time;
  keyframe.curve = g_defaultCurve.load();
  if (FAILED(SaveState(cache->state, &keyframe.state, &keyframe.stateLength))) return -1;
  QZVIDEOKEYFRAME* existing = nullptr;
  const int at = QzVideoKeyframe_Find(cache, &existing, time, -1, -1);
  if (at >= 0) {
    QzVideoKeyframe_FreeState(existing);
    // Only the state is exchanged: an existing keyframe keeps its curve, flags and values, and the
    // default curve is not applied to it.
    existing->state = keyframe.state;
    existing->stateLength = keyframe.stateLength;
    return at;
  }
  tQZLIST* list = cache->keyframes;
  int index = 0;
  while (index < list->count && QzList_Item<QZVIDEOKEYFRAME>(list, index)->time < time) ++index;
  // On success the list's item owns the state block; on failure it is still ours to free. With
  // keys at 0, 100 and 200, time 150 goes in at index 2.
  if (FAILED(QzList_InsertList(list, index, &keyframe, 1))) {
    QzVideoKeyframe_FreeState(&keyframe);
    return -1;
  }
  return index;
}

int QzVideoKeyframe_Find(const tQZVIDEOFILTERCACHE* cache, QZVIDEOKEYFRAME** found, int64_t time, int, int) {
  if (found) *found = nullptr;
  if (!cache || !cache->keyframes) return -1;
  for (int i = 0; i < cache->keyframes->count; ++i) {
    QZVIDEOKEYFRAME* keyframe = QzList_Item<QZVIDEOKEYFRAME>(cache->keyframes, i);
    if (keyframe->time != time) continue;
    if (found) *found = keyframe;
    return i;
  }
  return -1;
}

// Loads one keyframe's state without blending: the last at or before the time, or the first if all
// are later. With keys at 100 and 200, time 50 takes the first and time 250 the second. A filter
// without state or keyframes is left alone, with S_OK.
HRESULT QzVideoKeyframe_SetTransformParam(tQZVIDEOFILTERCACHE* cache, int64_t time, int, int) {
  if (!cache) return E_POINTER;
  if (!cache->state || !cache->keyframes || cache->keyframes->count == 0) return S_OK;
  int at = 0;
  for (int i = 0; i < cache->keyframes->count; ++i)
    if (QzList_Item<QZVIDEOKEYFRAME>(cache->keyframes, i)->time <= time) at = i;
  return LoadState(cache->state, QzList_Item<QZVIDEOKEYFRAME>(cache->keyframes, at));
}

HRESULT QzVideoKeyframe_CreateList(tQZLIST** list) {
  if (!list) return E_POINTER;
  return CreateKeyframeList(list);
}

void QzVideoKeyframe_FreeList(tQZLIST* list) { FreeKeyframes(list); }

// The state comes from the stream if there is one, otherwise from the memory block. The curve is
// stored unchecked; the apply code treats one outside its known range as a hold.
HRESULT QzVideoKeyframe_Insert(tQZVIDEOFILTERCACHE* cache, int64_t time, int32_t curve, uint32_t flags,
                               IStream* stream, const void* state, uint32_t stateLength, int* index, BOOL replace) {
  if (index) *index = -1;
  if (!cache) return E_POINTER;
  if (!cache->keyframes) return QZ_E_NOLIST;
  QZVIDEOKEYFRAME* existing = nullptr;
  const int at = QzVideoKeyframe_Find(cache, &existing, time, -1, -1);
  if (at >= 0 && !replace) return QZ_E_DUPLICATEKEY;
  QZVIDEOKEYFRAME k = {};
  k.time = time;
  k.curve = curve;
  k.flags = flags;
  HRESULT hr = S_OK;
  if (stream) {
    STATSTG stat = {};
    const LARGE_INTEGER zero = {};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr) && stat.cbSize.QuadPart > kQzVideoFilterRecordMax) hr = E_OUTOFMEMORY;
    k.stateLength = static_cast<uint32_t>(stat.cbSize.QuadPart);
    // The stream is taken whole from its start, wherever its position was.
    if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr) && k.stateLength && !(k.state = GlobalAlloc(GMEM_FIXED, k.stateLength))) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && k.stateLength) hr = ReadExact(stream, k.state, k.stateLength);
  } else if (stateLength) {
    if (!state) return E_POINTER;
    k.stateLength = stateLength;
    if (!(k.state = GlobalAlloc(GMEM_FIXED, stateLength))) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) std::memcpy(k.state, state, stateLength);
  }
  if (FAILED(hr)) {
    QzVideoKeyframe_FreeState(&k);
    return hr;
  }
  if (at >= 0) {
    // The old state is freed only now that the new one is complete, so a failure above leaves the
    // keyframe as it was. Unlike InsertSmart, this replaces everything, and valueA and valueB
    // become 0.
    QzVideoKeyframe_FreeState(existing);
    *existing = k;
    if (index) *index = at;
    return S_OK;
  }
  tQZLIST* list = cache->keyframes;
  int where = 0;
  while (where < list->count && QzList_Item<QZVIDEOKEYFRAME>(list, where)->time < time) ++where;
  hr = QzList_InsertList(list, where, &k, 1);
  if (FAILED(hr)) {
    QzVideoKeyframe_FreeState(&k);
    return hr;
  }
  if (index) *index = where;
  return S_OK;
}

// Writes the keyframes alone, without a count; whoever calls QzVideoKeyframe_Load has to know how
// many there are.
HRESULT QzVideoKeyframe_Persist(IStream* stream, const tQZLIST* list, int first, int count) {
  if (!stream || !list) return E_POINTER;
  if (first < 0 || count < 0 || first + count > list->count) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (int i = first; i < first + count && SUCCEEDED(hr); ++i) {
    const QZVIDEOKEYFRAME* k = QzList_Item<QZVIDEOKEYFRAME>(list, i);
    const KeyframeHead kh = {k->time, k->valueA, k->valueB, k->curve, k->flags, k->stateLength};
    hr = stream->Write(&kh, sizeof(kh), nullptr);
    if (SUCCEEDED(hr) && k->stateLength) hr = stream->Write(k->state, k->stateLength, nullptr);
  }
  return FAILED(hr) ? hr : S_OK;
}

// Appends in stream order without comparing times, so the caller must see to it that the list
// stays ascending. Either all keyframes are added or none.
HRESULT QzVideoKeyframe_Load(tQZLIST* list, IStream* stream, int count) {
  if (!stream || !list) return E_POINTER;
  if (count < 0) return E_INVALIDARG;
  const int before = list->count;
  HRESULT hr = S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    KeyframeHead kh = {};
    hr = ReadExact(stream, &kh, sizeof(kh));
    // The length comes from the stream, so it is limited and then held against the bytes really
    // left before anything is allocated.
    if (SUCCEEDED(hr) && kh.stateLength > kQzVideoFilterRecordMax) hr = QZ_E_MALFORMED;
    if (SUCCEEDED(hr) && kh.stateLength) hr = StreamHolds(stream, kh.stateLength);
    QZVIDEOKEYFRAME k = {};
    if (SUCCEEDED(hr)) {
      // Filled by position, so this must follow the member order of QZVIDEOKEYFRAME. The two zeros
      // are members that the stored form does not carry.
      k = {kh.time, kh.valueA, kh.valueB, kh.stateLength, nullptr, kh.curve, 0, kh.flags, 0};
      if (kh.stateLength && !(k.state = GlobalAlloc(GMEM_FIXED, kh.stateLength))) hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr) && kh.stateLength) hr = ReadExact(stream, k.state, kh.stateLength);
    if (SUCCEEDED(hr)) hr = QzList_InsertList(list, list->count, &k, 1);
    if (FAILED(hr)) QzVideoKeyframe_FreeState(&k);
  }
  if (FAILED(hr)) {
    // Only what this call appended is undone; keyframes already in the list stay. Their states go
    // first, while the items still exist.
    for (int i = before; i < list->count; ++i) QzVideoKeyframe_FreeState(QzList_Item<QZVIDEOKEYFRAME>(list, i));
    if (list->count > before) QzList_DeleteList(list, before, list->count - before, 0);
  }
  return hr;
}

// Stores the settings and keyframes, not the live filter's present state; a change not recorded in
// a keyframe is not saved.
HRESULT tQZVIDEOFILTERCACHE::Persist(IStream* stream, DWORD) {
  if (!stream) return E_POINTER;
  RecordHead head = {};
  head.clsid = clsid;
  head.kind = kind;
  head.flags = flags;
  head.mode = mode;
  std::memcpy(head.name, name, sizeof(head.name));
  head.name[kQzVideoFilterCacheNameChars - 1] = 0;
  head.keyframeCount = keyframes ? static_cast<uint32_t>(keyframes->count) : 0;
  uint64_t size = sizeof(head);
  // The head is written first and holds the total, so the size is added up beforehand. Two
  // keyframes with 10 and 0 state bytes add 28 + 10 + 28 = 66 to the head.
  for (uint32_t i = 0; i < head.keyframeCount; ++i)
    size += sizeof(KeyframeHead) + QzList_Item<QZVIDEOKEYFRAME>(keyframes, static_cast<int>(i))->stateLength;
  if (size > kQzVideoFilterRecordMax) return E_OUTOFMEMORY;
  head.size = static_cast<uint32_t>(size);
  HRESULT hr = stream->Write(&head, sizeof(head), nullptr);
  for (uint32_t i = 0; i < head.keyframeCount && SUCCEEDED(hr); ++i) {
    const QZVIDEOKEYFRAME* k = QzList_Item<QZVIDEOKEYFRAME>(keyframes, static_cast<int>(i));
    const KeyframeHead kh = {k->time, k->valueA, k->valueB, k->curve, k->flags, k->stateLength};
    hr = stream->Write(&kh, sizeof(kh), nullptr);
    if (SUCCEEDED(hr) && k->stateLength) hr = stream->Write(k->state, k->stateLength, nullptr);
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT tQZVIDEOFILTERCACHE::Read(IStream* stream, DWORD, const GUID* translation, int count, CLSID* clsidOut,
                                  tQZVIDEOFILTERCACHE** out) {
  if (out) *out = nullptr;
  if (!stream || !out) return E_POINTER;
  RecordHead head = {};
  HRESULT hr = ReadExact(stream, &head, sizeof(head));
  if (FAILED(hr)) return hr;
  // The translation is count pairs of old and new class id. The loop does not stop at a match, so
  // later pairs apply to the translated id: A to B followed by B to C turns A into C.
  for (int i = 0; translation && i < count; ++i)
    if (IsEqualCLSID(head.clsid, translation[2 * i])) head.clsid = translation[2 * i + 1];
  // Set before the remaining checks, so the caller learns the class id even when the record is
  // then refused.
  if (clsidOut) *clsidOut = head.clsid;
  // The first test keeps the subtraction from wrapping. The count is limited by what the size has
  // room for: 60 bytes after the head allow at most 60 / 28 = 2 keyframes.
  if (head.size < sizeof(head) || head.size > kQzVideoFilterRecordMax ||
      head.keyframeCount > (head.size - sizeof(head)) / sizeof(KeyframeHead))
    return QZ_E_MALFORMED;
  tQZLIST* keys = nullptr;
  hr = CreateKeyframeList(&keys);
  if (FAILED(hr)) return hr;
  uint64_t consumed = sizeof(head);
  for (uint32_t i = 0; i < head.keyframeCount && SUCCEEDED(hr); ++i) {
    KeyframeHead kh = {};
    hr = ReadExact(stream, &kh, sizeof(kh));
    consumed += sizeof(kh) + kh.stateLength;
    // Checked before the allocation, so a state length running past the record's stated size is
    // refused early.
    if (SUCCEEDED(hr) && consumed > head.size) hr = QZ_E_MALFORMED;
    if (SUCCEEDED(hr) && kh.stateLength) hr = StreamHolds(stream, kh.stateLength);
    QZVIDEOKEYFRAME k = {};
    if (SUCCEEDED(hr)) {
      k = {kh.time, kh.valueA, kh.valueB, kh.stateLength, nullptr, kh.curve, 0, kh.flags, 0};
      if (kh.stateLength && !(k.state = GlobalAlloc(GMEM_FIXED, kh.stateLength))) hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr) && kh.stateLength) hr = ReadExact(stream, k.state, kh.stateLength);
    // Equal times are accepted. Every earlier keyframe was inserted or the loop would have ended,
    // so the list has a last item here.
    if (SUCCEEDED(hr) && i > 0 && kh.time < QzList_Item<QZVIDEOKEYFRAME>(keys, keys->count - 1)->time)
      hr = QZ_E_MALFORMED;  // keyframes are stored in time order
    if (SUCCEEDED(hr)) hr = QzList_InsertList(keys, keys->count, &k, 1);
    if (FAILED(hr)) QzVideoKeyframe_FreeState(&k);
  }
  // The keyframes must fill the stated size exactly; a record with bytes left over is refused too.
  if (SUCCEEDED(hr) && consumed != head.size) hr = QZ_E_MALFORMED;
  if (FAILED(hr)) {
    FreeKeyframes(keys);
    return hr;
  }
  auto* cache = new (std::nothrow) tQZVIDEOFILTERCACHE();
  if (!cache) {
    FreeKeyframes(keys);
    return E_OUTOFMEMORY;
  }
  std::memset(cache, 0, sizeof(*cache));
  cache->clsid = head.clsid;
  cache->kind = head.kind;
  cache->flags = head.flags;
  cache->mode = head.mode;
  // The cache now owns the list. Its filter and state stay null, and the caller frees the result
  // with QzVideoFilterCache_Free.
  cache->keyframes = keys;
  std::memcpy(cache->name, head.name, sizeof(cache->name));
  cache->name[kQzVideoFilterCacheNameChars - 1] = 0;
  *out = cache;
  return S_OK;
}

HRESULT QzVideoFilterCache_MakeStored(tQZVIDEOFILTERCACHE* cache) {
  if (!cache) return E_POINTER;
  // Making a second filter would overwrite the pointers and lose the references already held.
  if (cache->filter) return E_UNEXPECTED;
  HRESULT hr = MakeFilter(cache, cache->clsid);
  // InitNew gives the filter its initial state, not a stored one; a keyframe takes effect once
  // SetTransformParam or a render loads it.
  if (SUCCEEDED(hr) && cache->state) return cache->state->InitNew();
  // A filter without a state object keeps no keyframes.
  FreeKeyframes(cache->keyframes);
  cache->keyframes = nullptr;
  return hr;
}
