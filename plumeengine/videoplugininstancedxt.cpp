/*
 * Runs one DirectX Transform filter as a video plug-in instance. A filter cache holds the live
 * filter, its state object and a list of keyframes in time order, each with a saved state block.
 * Saving the live state makes a keyframe, and loading a keyframe's state sets the live filter. The
 * filter's own code is called under a fault guard, and GuardFilter also remembers a fault and
 * refuses that kind of call from then on. Renders hold a lock that several of the state changes
 * take too. Presets are looked up among the filter's own named settings first, then among the
 * user's.
 */
#include "plumeengine/videoplugininstancedxt.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/videofx/qzfilterpresets.h"
#include "kernel/videofx/qzvideoapply.h"
#include "kernel/videofx/qzvideotransform.h"
#include "kernel/base/qzsectionlock.h"
#include "kernel/base/qzfaultguard.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/cookeddxt.h"
#include "plumeengine/transformfactory.h"
#include "plumeengine/persiststreammapper.h"
#include "plumeengine/videopluginlist.h"

namespace {

// {99AFF570-6F9A-11D3-A105-00C04F6B803E}: the built-in filter.
constexpr CLSID kBuiltInFilter = {0x99aff570, 0x6f9a, 0x11d3, {0xa1, 0x05, 0x00, 0xc0, 0x4f, 0x6b, 0x80, 0x3e}};
constexpr int32_t kBuiltInMode = 1;
constexpr int32_t kCacheMode = 1;
// The gap MoveKeyframe keeps between neighbours when all times are scaled or shifted, so that
// rounding doesn't put two keyframes on one time.
constexpr int64_t kKeySpacing = 1;
constexpr size_t kFaultTextChars = 160;

uint32_t InfoFlagsOf(uint32_t recordFlags) {
  uint32_t info = 0;
  if (recordFlags & kQzKeyFlagClass) info |= kVideoFxKeyInfoClass;
  if (recordFlags & kQzKeyFlagSelected) info |= kVideoFxKeyInfoSelected;
  if (recordFlags & kQzKeyFlagMoved) info |= kVideoFxKeyInfoMoved;
  return info;
}
// Replaces just the three flags that an info can carry; the record's other bits stay. A record
// with Selected and some other bit, given an info with Moved alone, ends up with that other bit
// and Moved.
uint32_t RecordFlagsOf(uint32_t infoFlags, uint32_t kept) {
  kept &= ~(kQzKeyFlagClass | kQzKeyFlagSelected | kQzKeyFlagMoved);
  if (infoFlags & kVideoFxKeyInfoClass) kept |= kQzKeyFlagClass;
  if (infoFlags & kVideoFxKeyInfoSelected) kept |= kQzKeyFlagSelected;
  if (infoFlags & kVideoFxKeyInfoMoved) kept |= kQzKeyFlagMoved;
  return kept;
}

// Orders by time; with firstByFlag, flagged keyframes come before unflagged ones of the same time.
// The sort is stable, so other ties keep their list order. Whole records change places, so a
// pointer from Key may name another keyframe afterwards.
void SortList(tQZLIST* list, bool firstByFlag, uint32_t flag) {
  auto* items = static_cast<QZVIDEOKEYFRAME*>(list->items);
  std::stable_sort(items, items + list->count, [&](const QZVIDEOKEYFRAME& a, const QZVIDEOKEYFRAME& b) {
    if (a.time != b.time) return a.time < b.time;
    return firstByFlag && (a.flags & flag) && !(b.flags & flag);
  });
}

void DeleteAt(tQZLIST* list, int index) {
  // Deleting a list item does not free the state block it owns, so the block has to go first,
  // while the item can still be reached.
  QzVideoKeyframe_FreeState(QzList_Item<QZVIDEOKEYFRAME>(list, index));
  QzList_DeleteList(list, index, 1, 0);
}

}  // namespace

// Makes a new instance of a class. It can be used only if the result is a success, but it can be
// destroyed either way: without a filter record the cache is zeroed, so that FreeCache finds null
// pointers in it.
CVideoPluginInstanceDXTransform::CVideoPluginInstanceDXTransform(const VideoPlugInDescriptor* d, HRESULT* result) {
  InitializeCriticalSection(&renderLock_);
  descriptor = d;
  HRESULT hr = S_OK;
  cache_ = new (std::nothrow) tQZVIDEOFILTERCACHE();
  if (!cache_) {
    hr = E_OUTOFMEMORY;
  } else if (!d || !d->Filter()) {
    std::memset(cache_, 0, sizeof(*cache_));
    hr = E_INVALIDARG;
  } else {
    const QZVIDEOFILTERRECORD* record = d->Filter();
    hr = GuardFilter(kCallInitNew, L"InitNew", [&] {
      return QzVideoFilterCache_Init(cache_, record->clsid, record->kind, 0, 0, kCacheMode, nullptr);
    });
    if (record->flags & kQzVideoFilterFloatPixels) cache_->flags |= kVideoFxFlagFloatPixels;
  }
  if (result) *result = hr;
}

// Takes over an existing cache, which the destructor then frees. No filter code runs here: for a
// stored cache StartStoredFilter makes the filter and loads its state, and CreateCopy sets the
// cache afterwards.
CVideoPluginInstanceDXTransform::CVideoPluginInstanceDXTransform(const VideoPlugInDescriptor* d,
                                                                 tQZVIDEOFILTERCACHE* cache)
    : cache_(cache) {
  InitializeCriticalSection(&renderLock_);
  descriptor = d;
  if (cache_) lstrcpynW(presetName, cache_->name, kVideoFxPresetNameChars);
}

HRESULT CVideoPluginInstanceDXTransform::StartStoredFilter() {
  if (!cache_) return E_UNEXPECTED;
  HRESULT hr = GuardFilter(kCallInitNew, L"InitNew", [&] { return QzVideoFilterCache_MakeStored(cache_); });
  if (SUCCEEDED(hr)) hr = LoadStateAt(INT64_MIN);  // the first keyframe's state
  return hr;
}

CVideoPluginInstanceDXTransform::~CVideoPluginInstanceDXTransform() {
  FreeCache();
  DeleteCriticalSection(&renderLock_);
}

// Gives a pointer into the list's own storage, or null for an index out of range. It holds only
// until the list gains or loses an item, so after an insert the editing methods call Key again or
// work from a copy.
QZVIDEOKEYFRAME* CVideoPluginInstanceDXTransform::Key(int index) const {
  tQZLIST* list = Keys();
  if (!list || index < 0 || index >= list->count) return nullptr;
  return QzList_Item<QZVIDEOKEYFRAME>(list, index);
}

BOOL CVideoPluginInstanceDXTransform::HasStateObject() const { return cache_ && cache_->state; }

int CVideoPluginInstanceDXTransform::GetName(wchar_t* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const QZVIDEOFILTERRECORD* record = descriptor ? descriptor->Filter() : nullptr;
  if (!record) return 0;
  lstrcpynW(buffer, record->name, size);
  return 1;
}

HRESULT CVideoPluginInstanceDXTransform::Persist(IStream* stream, DWORD flags) {
  if (!cache_) return E_UNEXPECTED;
  // presetName is the current name, and the cache's copy is brought up to date here, so this has
  // to come before the write. A longer name is cut.
  lstrcpynW(cache_->name, presetName, kQzVideoFilterCacheNameChars);
  return cache_->Persist(stream, flags);
}

HRESULT CVideoPluginInstanceDXTransform::AttachToOwner(void* owner, int kind, int64_t ownerLength) {
  if (cache_) cache_->chainId = chainId;
  return CVideoPluginInstance::AttachToOwner(owner, kind, ownerLength);
}

BOOL CVideoPluginInstanceDXTransform::IsBuiltInFilter() const {
  return cache_ && IsEqualCLSID(cache_->clsid, kBuiltInFilter) && cache_->mode == kBuiltInMode;
}

HRESULT CVideoPluginInstanceDXTransform::CopyKeyframesFrom(const tQZVIDEOFILTERCACHE* source) {
  tQZLIST* list = Keys();
  if (!source || !source->keyframes || !list) return 0;
  // The copy's keyframes replace the first keyframe the new cache made.
  while (list->count) DeleteAt(list, list->count - 1);
  for (int i = 0; i < source->keyframes->count; ++i) {
    QZVIDEOKEYFRAME copy = *QzList_Item<QZVIDEOKEYFRAME>(source->keyframes, i);
    // The struct copy still shares the source's state pointer; this gives it a block of its own,
    // as otherwise two lists would own the same memory. A null copy is an error only if there was
    // a state to copy.
    copy.state = QzVideoKeyframe_CopyState(&copy);
    if (copy.stateLength && !copy.state) return E_OUTOFMEMORY;
    const HRESULT hr = QzList_InsertList(list, list->count, &copy, 1);
    if (FAILED(hr)) {
      QzVideoKeyframe_FreeState(&copy);
      return hr;
    }
  }
  // The new filter still holds its initial state, so the copied keyframes have to be loaded into
  // it once.
  return LoadStateAt(0);
}

// Wraps the state object so that the preset functions can use it as an IPersistStream; the caller
// releases the wrapper. Null means either no state object or no memory, and LoadPreset tells the
// two apart by looking at the state again.
IPersistStream* CVideoPluginInstanceDXTransform::Mapper() const {
  return cache_ && cache_->state ? new (std::nothrow) CPersistStreamMapper(cache_->state) : nullptr;
}

// A name the filter lists itself wins over a user preset of the same name. The live filter changes
// but no keyframe does; KeepLoadedPresetAt puts the result into the list. Without a state object
// there is nothing to load, yet the name is kept and S_OK returned.
HRESULT CVideoPluginInstanceDXTransform::LoadPreset(const wchar_t* name) {
  if (!name) return E_POINTER;
  IPersistStream* mapper = Mapper();
  HRESULT hr = S_OK;
  if (mapper) {
    const int own = FindOwnSetting(name);
    if (own >= 0)
      hr = TellFilter<IQzFilterNamedSettings>(IID_IQzFilterNamedSettings, L"Select",
                                              [&](IQzFilterNamedSettings* list) { return list->Select(own); });
    else
      hr = GuardFilter(kCallLoad, L"Load",
                       [&] { return QzDSFilter_LoadPreset(mapper, name, kQzFilterPresetScopeUser); });
    mapper->Release();
  } else if (cache_ && cache_->state) {
    hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) lstrcpynW(presetName, name, kVideoFxPresetNameChars);
  return hr;
}

// Saves the live state at the time of the keyframe that is in force at the given time: the last
// one at or before it, or the first if all come later. With keyframes at 0, 100 and 200, time 150
// stops at index 1 and the state is saved at 100.
HRESULT CVideoPluginInstanceDXTransform::KeepLoadedPresetAt(int64_t time) {
  tQZLIST* list = Keys();
  if (!list || list->count == 0) return S_OK;
  int shown = 0;
  while (shown + 1 < list->count && QzList_Item<QZVIDEOKEYFRAME>(list, shown + 1)->time <= time) ++shown;
  QzSectionLock hold(renderLock_);  // renders load states into the same filter
  HRESULT saved = S_OK;
  return InsertSavedState(Key(shown)->time, &saved) < 0 ? (FAILED(saved) ? saved : E_OUTOFMEMORY) : S_OK;
}

HRESULT CVideoPluginInstanceDXTransform::SavePreset(const wchar_t* name) {
  if (!name) return E_POINTER;
  if (!cache_ || !cache_->state) return 0;
  // The filter's own settings can't be overwritten or deleted. LoadPreset looks among them first,
  // so a user preset saved under such a name could not be reached.
  if (FindOwnSetting(name) >= 0) return E_ACCESSDENIED;
  IPersistStream* mapper = Mapper();
  if (!mapper) return E_OUTOFMEMORY;
  const HRESULT hr =
      GuardFilter(kCallSave, L"Save", [&] { return QzDSFilter_SavePreset(mapper, name, kQzFilterPresetScopeUser); });
  mapper->Release();
  return hr;
}

HRESULT CVideoPluginInstanceDXTransform::DeletePreset(const wchar_t* name) {
  if (!name) return E_POINTER;
  if (!cache_ || !cache_->state) return 0;
  if (FindOwnSetting(name) >= 0) return E_ACCESSDENIED;
  IPersistStream* mapper = Mapper();
  if (!mapper) return E_OUTOFMEMORY;
  const HRESULT hr = GuardFilter(kCallPresets, L"GetClassID",
                                 [&] { return QzDSFilter_DeletePreset(mapper, name, kQzFilterPresetScopeUser); });
  mapper->Release();
  return hr;
}

// Presets are numbered with the filter's own settings first and the user's after them.
// GetPresetName and IsPluginPreset count the same way: with 3 own settings, index 4 is user preset
// 1.
int CVideoPluginInstanceDXTransform::GetPresetCount() {
  const int own = OwnSettingCount();
  IPersistStream* mapper = Mapper();
  if (!mapper) return own;
  int count = 0;
  // The count may have been written before the call failed, so a failure sets it back to zero.
  if (FAILED(GuardFilter(kCallPresets, L"GetClassID",
                         [&] { return QzDSFilter_GetPresetCount(mapper, &count, kQzFilterPresetScopeUser); })))
    count = 0;
  mapper->Release();
  return own + count;
}

HRESULT CVideoPluginInstanceDXTransform::GetPresetName(int index, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return E_POINTER;
  buffer[0] = 0;
  if (index < 0) return QZ_E_NOTFOUND;
  const int own = OwnSettingCount();
  if (index < own) return OwnSettingName(index, buffer, size);
  IPersistStream* mapper = Mapper();
  if (!mapper) return QZ_E_NOTFOUND;
  const HRESULT hr = GuardFilter(kCallPresets, L"GetClassID", [&] {
    return QzDSFilter_GetPresetName(mapper, index - own, buffer, size, kQzFilterPresetScopeUser);
  });
  mapper->Release();
  return hr;
}

BOOL CVideoPluginInstanceDXTransform::IsPluginPreset(int index) {
  return index >= 0 && index < OwnSettingCount() ? TRUE : FALSE;
}

HRESULT CVideoPluginInstanceDXTransform::InsertKeyframe(int64_t time) {
  if (!Keys()) return 0;
  QzSectionLock hold(renderLock_);  // renders load states into the same filter
  HRESULT saved = S_OK;
  return InsertSavedState(time, &saved) < 0 ? (FAILED(saved) ? saved : E_OUTOFMEMORY) : S_OK;
}

// Copies a keyframe with its values, curve and state to another time; returns 1, or 0 if it could
// not. InsertSavedState serves only to get a slot at that time: the live state it saved there is
// freed and the copied block takes its place, owned by the list from then on.
int CVideoPluginInstanceDXTransform::CopyKeyframe(int sourceIndex, int64_t time, BOOL select) {
  const QZVIDEOKEYFRAME* source = Key(sourceIndex);
  if (!source) return 0;
  const QZVIDEOKEYFRAME from = *source;  // the list may move as the target is inserted
  void* state = QzVideoKeyframe_CopyState(&from);
  if (from.stateLength && !state) return 0;
  const int at = InsertSavedState(time);
  QZVIDEOKEYFRAME* target = Key(at);
  if (!target) {
    // No slot took the block over, so it is still this method's to free.
    if (state) GlobalFree(state);
    return 0;
  }
  QzVideoKeyframe_FreeState(target);
  *target = from;
  target->time = time;
  target->state = state;
  if (select) target->flags |= kQzKeyFlagSelected;
  return 1;
}

// Moves a keyframe and returns its new index, or -1 if the list could not take it back and it was
// freed. A limit above 0 confines the time to 0 through limit; with 0 there is no such bound.
int CVideoPluginInstanceDXTransform::MoveKeyframe(int64_t limit, int index, int64_t newTime, int64_t spacing) {
  tQZLIST* list = Keys();
  if (!Key(index)) return index;
  if (limit > 0) newTime = std::clamp<int64_t>(newTime, 0, limit);
  const int last = list->count - 1;
  // At either end of the list one neighbour is missing. An imagined one is set a spacing beyond
  // the new time, so that it does not hold the keyframe back.
  const int64_t previous = index > 0 ? Key(index - 1)->time : std::min<int64_t>(newTime, 0) - spacing;
  const int64_t next = index < last ? Key(index + 1)->time : std::max(limit, newTime) + spacing;
  // A target between the neighbours, or up to one spacing past them, keeps its index and is pushed
  // back inside. With keyframes at 10, 20 and 30 and a spacing of 1, moving the middle one to 31
  // gives 29 at index 1. Moving it to 40 takes it out of the list and puts it back at index 2.
  if (previous - spacing <= newTime && newTime <= next + spacing) {
    int64_t t = std::min(newTime, next - spacing);
    t = std::max(t, previous + spacing);  // the lower bound wins
    Key(index)->time = t;
    return index;
  }
  QZVIDEOKEYFRAME moved = *Key(index);
  // Only the list's slot goes: `moved` still holds the state block, which must get back into the
  // list or be freed.
  QzList_DeleteList(list, index, 1, 0);
  moved.time = newTime;
  int at = 0;
  while (at < list->count && QzList_Item<QZVIDEOKEYFRAME>(list, at)->time <= newTime) ++at;
  if (FAILED(QzList_InsertList(list, at, &moved, 1))) {
    QzVideoKeyframe_FreeState(&moved);
    return -1;
  }
  return at;
}

HRESULT CVideoPluginInstanceDXTransform::ScaleKeyframeTimes(double factor) {
  tQZLIST* list = Keys();
  if (!list) return 0;
  const int n = list->count;
  for (int k = 0; k < n; ++k) {
    // Shrinking starts with the first keyframe and stretching with the last, so that a keyframe is
    // not held up by a neighbour that has yet to move. Doubling 10 and 20 makes 40 of the 20, then
    // 20 of the 10; the other way round the 10 would stop at 19.
    const int i = factor < 1.0 ? k : n - 1 - k;
    if (!Key(i)) continue;
    MoveKeyframe(0, i, static_cast<int64_t>(static_cast<double>(Key(i)->time) * factor), kKeySpacing);
  }
  return 0;
}

HRESULT CVideoPluginInstanceDXTransform::ShiftKeyframeTimes(int64_t delta) {
  tQZLIST* list = Keys();
  if (!list || delta == 0) return 0;
  const int n = list->count;
  for (int k = 0; k < n; ++k) {
    // The keyframe in front moves first. Shifting 10 and 20 by 15 gives 35, then 25. Had the 10
    // gone first, it would have landed behind the 20, and the second step would have moved the
    // same keyframe again.
    const int i = delta > 0 ? n - 1 - k : k;
    if (Key(i)) MoveKeyframe(0, i, Key(i)->time + delta, kKeySpacing);
  }
  return 0;
}

// Shifts the keyframes by offset and keeps those from start through end, both included. The bounds
// are times after the shift, so the border keyframes go in at start - offset and end - offset:
// with offset 5 and bounds 10 and 20, they are inserted at 5 and 15 and end up on the bounds.
// INT64_MIN and INT64_MAX leave a side open.
HRESULT CVideoPluginInstanceDXTransform::TrimKeyframes(int64_t offset, int64_t start, int64_t end) {
  tQZLIST* list = Keys();
  if (!list) return 0;
  if (start != INT64_MIN) InsertSavedState(start - offset);
  bool after = false;
  // The end needs a border keyframe only if some keyframe lies at or past it; otherwise nothing is
  // cut off there.
  for (int i = 0; i < list->count; ++i) after = after || Key(i)->time >= end - offset;
  if (after && end != INT64_MAX) InsertSavedState(end - offset);
  if (offset) ShiftKeyframeTimes(offset);
  // Backwards, because a deletion moves the later keyframes down by one index.
  for (int i = list->count - 1; i >= 0; --i)
    if (Key(i)->time < start || Key(i)->time > end) DeleteAt(list, i);
  return 0;
}

// Follows an edit of the range from start up to, but not including, start + length. Mode 0 deletes
// the keyframes inside, mode 1 also closes the gap, and modes 2 and 3 move those from start on by
// length. In mode 1 with start 10 and length 5, a keyframe at 12 goes and one at 15 moves to 10.
// With skipSelected, selected keyframes are neither deleted nor moved.
HRESULT CVideoPluginInstanceDXTransform::EditKeyframesInRange(int64_t start, int64_t length, int mode,
                                                              BOOL skipSelected) {
  tQZLIST* list = Keys();
  if (!list) return 0;
  const int64_t end = start + length;
  bool leftAlone = false;
  for (int i = 0; i < list->count; ++i) {
    QZVIDEOKEYFRAME* k = Key(i);
    k->flags &= ~kQzKeyFlagMoved;
    if (skipSelected && (k->flags & kQzKeyFlagSelected)) {
      leftAlone = true;
      continue;
    }
    const bool inside = start <= k->time && k->time < end;
    switch (mode) {
      case 0:
      case 1:
        if (inside) {
          // The next keyframe slides into this index, so i steps back to visit it too; k must not
          // be used after this.
          DeleteAt(list, i--);
        } else if (mode == 1 && k->time >= end) {
          k->time -= length;
        }
        break;
      case 2:
      case 3:
        if (k->time >= start) {
          k->time += length;
          if (mode == 3) k->flags |= kQzKeyFlagMoved;
        }
        break;
      default: break;
    }
  }
  // If the edit removed every keyframe, the live state is saved as a new one at 0.
  if (list->count == 0) InsertSavedState(0);
  if (mode == 3) {
    // Moved keyframes sort ahead of others at the same time, and the last loop deletes the later
    // of two equals, so a moved keyframe replaces the one it lands on. Times below 0, which a
    // negative length can give, are raised to 0 and thinned out the same way.
    SortList(list, true, kQzKeyFlagMoved);
    for (int i = 0; i < list->count; ++i) {
      QZVIDEOKEYFRAME* k = Key(i);
      k->time = std::max<int64_t>(k->time, 0);
      k->flags &= ~kQzKeyFlagMoved;
    }
    for (int i = list->count - 1; i > 0; --i)
      if (Key(i)->time == Key(i - 1)->time) DeleteAt(list, i);
  } else if (leftAlone) {
    SortList(list, false, 0);
  }
  return 0;
}

// Leaves only the first and last keyframes, set to 0 and end. A single keyframe goes to 0 and end
// is not used.
HRESULT CVideoPluginInstanceDXTransform::CollapseKeyframes(int64_t end) {
  tQZLIST* list = Keys();
  if (!list || list->count == 0) return 0;
  Key(0)->time = 0;
  if (list->count >= 2) {
    Key(list->count - 1)->time = end;
    while (list->count > 2) DeleteAt(list, 1);
  }
  return 0;
}

int CVideoPluginInstanceDXTransform::DeleteKeyframe(int index) {
  if (!Key(index)) return 0;
  DeleteAt(Keys(), index);
  return 1;
}

void CVideoPluginInstanceDXTransform::SortKeyframes(int mode) {
  tQZLIST* list = Keys();
  if (!list) return;
  SortList(list, mode != 0, kQzKeyFlagClass);
  // Equal times are spread upwards by at least 1: 5, 5, 6 becomes 5, 6, 7.
  for (int i = 1; i < list->count; ++i) Key(i)->time = std::max(Key(i)->time, Key(i - 1)->time + 1);
}

HRESULT CVideoPluginInstanceDXTransform::GetKeyframeInfo(VideoFxKeyframeInfo* info, int index) {
  if (!info || !Keys()) return E_INVALIDARG;
  const QZVIDEOKEYFRAME* k = Key(index);
  if (!k) return E_INVALIDARG;
  *info = {k->time, k->valueA, k->valueB, k->curve, InfoFlagsOf(k->flags)};
  return S_OK;
}

// The time is written where the keyframe stands, without sorting, so a caller that changes the
// order has to call SortKeyframes afterwards. The state block is not touched.
HRESULT CVideoPluginInstanceDXTransform::SetKeyframeInfo(const VideoFxKeyframeInfo* info, int index) {
  QZVIDEOKEYFRAME* k = Key(index);
  if (!info || !k) return E_INVALIDARG;
  k->time = info->time;
  k->valueA = info->valueA;
  k->valueB = info->valueB;
  k->curve = info->curve;
  k->flags = RecordFlagsOf(info->flags, k->flags);
  return 0;
}

int CVideoPluginInstanceDXTransform::GetKeyframeCount() { return Keys() ? Keys()->count : 0; }
int64_t CVideoPluginInstanceDXTransform::GetKeyframeTime(int index) { return Key(index) ? Key(index)->time : 0; }
int CVideoPluginInstanceDXTransform::GetKeyframeCurve(int index) { return Key(index) ? Key(index)->curve : 0; }

HRESULT CVideoPluginInstanceDXTransform::SetKeyframeCurve(int index, int curve) {
  if (!Key(index)) return E_INVALIDARG;
  Key(index)->curve = curve;
  return 0;
}

// Hands out a deep copy: the record gets a state block of its own, which the caller gives back
// through FreeKeyframeRecord. The list may change or go in the meantime.
HRESULT CVideoPluginInstanceDXTransform::GetKeyframeRecord(void* record, int size, int index) {
  const QZVIDEOKEYFRAME* k = Key(index);
  if (!record || !k || size < GetKeyframeRecordSize()) return E_INVALIDARG;
  QZVIDEOKEYFRAME copy = *k;
  copy.state = QzVideoKeyframe_CopyState(k);
  if (k->stateLength && !copy.state) return E_OUTOFMEMORY;
  std::memcpy(record, &copy, sizeof(copy));
  return S_OK;
}

HRESULT CVideoPluginInstanceDXTransform::FreeKeyframeRecord(void* record) {
  if (record) QzVideoKeyframe_FreeState(static_cast<QZVIDEOKEYFRAME*>(record));
  return 0;
}

// The times change places along with everything else, so two keyframes with different times leave
// the list out of order until it is sorted.
void CVideoPluginInstanceDXTransform::SwapKeyframes(int a, int b) {
  QZVIDEOKEYFRAME* ka = Key(a);
  QZVIDEOKEYFRAME* kb = Key(b);
  if (ka && kb) std::swap(*ka, *kb);
}

HRESULT CVideoPluginInstanceDXTransform::SetParamsFromTime(int64_t time) {
  QzSectionLock hold(renderLock_);
  return cache_ ? LoadStateAt(time) : E_UNEXPECTED;
}

HRESULT CVideoPluginInstanceDXTransform::GetParamInfo(int param, int* keyCount, int* type, wchar_t* name,
                                                      int nameSize, wchar_t* label, int labelSize) {
  // The whole filter counts as one parameter, number 0, whose keys are the instance's keyframes.
  if (param != 0) return E_INVALIDARG;
  if (keyCount) *keyCount = GetKeyframeCount();
  if (type) *type = kDxtParamType;
  if (name && nameSize > 0) lstrcpynW(name, L"plugin", nameSize);
  if (label && labelSize > 0) GetName(label, labelSize);
  return S_OK;
}

HRESULT CVideoPluginInstanceDXTransform::GetParamKeyInfo(int param, int key, int64_t* time, int* interpolation) {
  const QZVIDEOKEYFRAME* k = param == 0 ? Key(key) : nullptr;
  if (!k) return E_INVALIDARG;
  if (time) *time = k->time;
  if (interpolation) {
    // Outside, 1 means linear, 0 means hold, and 2 to 5 are the record's own numbers. A curve of 6
    // or more has no number there and reads as hold. SetParamKeyInterpolation maps back the same
    // way and leaves the curve alone for other numbers.
    const int curve = k->curve;
    *interpolation = curve == kQzKeyCurveLinear ? 1 : (curve == kQzKeyCurveHold || curve >= 6) ? 0 : curve;
  }
  return S_OK;
}

HRESULT CVideoPluginInstanceDXTransform::SetParamKeyInterpolation(int param, int key, int interpolation) {
  QZVIDEOKEYFRAME* k = param == 0 ? Key(key) : nullptr;
  if (!k) return E_INVALIDARG;
  if (interpolation == 0)
    k->curve = kQzKeyCurveHold;
  else if (interpolation == 1)
    k->curve = kQzKeyCurveLinear;
  else if (interpolation >= 2 && interpolation <= 5)
    k->curve = interpolation;
  return 0;
}

HRESULT CVideoPluginInstanceDXTransform::DeleteParamKey(int param, int64_t time) {
  if (param != 0) return E_INVALIDARG;
  const int at = QzVideoKeyframe_Find(cache_, nullptr, time, -1, -1);
  if (at >= 0) DeleteKeyframe(at);
  return 0;
}

// Stops at the first keyframe, so the filter keeps one stored state.
HRESULT CVideoPluginInstanceDXTransform::ClearParamKeys(int param) {
  if (param != 0) return E_INVALIDARG;
  tQZLIST* list = Keys();
  while (list && list->count > 1) DeleteAt(list, list->count - 1);
  return 0;
}

CVideoPluginInstance* CVideoPluginInstanceDXTransform::CreateCopy(HRESULT* result) const {
  HRESULT hr = S_OK;
  // The cast picks the constructor that takes a cache; a bare nullptr would fit both constructors.
  auto* copy = new (std::nothrow) CVideoPluginInstanceDXTransform(descriptor, static_cast<tQZVIDEOFILTERCACHE*>(nullptr));
  tQZVIDEOFILTERCACHE* cache = copy ? new (std::nothrow) tQZVIDEOFILTERCACHE() : nullptr;
  if (!copy || !cache) {
    delete copy;
    delete cache;
    if (result) *result = E_OUTOFMEMORY;
    return nullptr;
  }
  // Handed over before the filter is made, so that from here on deleting the copy also frees the
  // cache and what was put into it.
  copy->cache_ = cache;
  // Run under the copy's guard, so a fault counts against the copy and not against this instance.
  hr = cache_ ? copy->GuardFilter(kCallInitNew, L"InitNew", [&] {
    return QzVideoFilterCache_Init(cache, cache_->clsid, cache_->kind, 0, cache_->flags, cache_->mode, nullptr);
  })
              : E_UNEXPECTED;
  if (SUCCEEDED(hr)) hr = copy->CopyKeyframesFrom(cache_);
  if (FAILED(hr)) {
    delete copy;
    copy = nullptr;
  }
  if (result) *result = hr;
  return copy;
}

namespace {

template <class Face>
HRESULT FilterFace(const tQZVIDEOFILTERCACHE* cache, REFIID iid, Face** face) {
  *face = nullptr;
  return QzVideoPlugin_GetInterface(iid, reinterpret_cast<void**>(face), cache ? cache->filter : nullptr);
}

}  // namespace

// Runs the body under the fault guard. After a fault it logs the plug-in, the call and the cause,
// and returns an error made from the fault code: an access violation, 0xC0000005, becomes
// 0xD0000005. The name is asked for only then, so ordinary calls don't pay for it. The fault is
// not remembered here; GuardFilter does that.
HRESULT CVideoPluginInstanceDXTransform::GuardFilterCall(const std::function<std::wstring()>& nameOf,
                                                         const wchar_t* what, const std::function<HRESULT()>& body,
                                                         bool* faulted) {
  if (faulted) *faulted = false;
  HRESULT hr = E_UNEXPECTED;
  QZGUARDFAULT fault{};
  // An error that the body returns is not a fault: it goes back to the caller as it is, unlogged.
  if (SUCCEEDED(QzGuard_Try([&] { hr = body(); }, &fault))) return hr;
  if (faulted) *faulted = true;
  hr = fault.code ? HRESULT_FROM_NT(fault.code) : E_UNEXPECTED;
  wchar_t described[kFaultTextChars] = L"threw an exception";
  if (fault.code) QzGuard_Describe(fault, described, kFaultTextChars);
  const std::wstring name = nameOf();
  VideoFx_RenderLog().Write(kQzLogError, L"Video plug-in \"%ls\" failed in %ls: %ls (0x%08lX); not called there again",
                            name.empty() ? L"?" : name.c_str(), what, described, static_cast<unsigned long>(hr));
  return hr;
}

// Reads the name through the descriptor, and may do so as late as the destructor's guarded
// release, so the descriptor has to outlive the instance.
std::wstring CVideoPluginInstanceDXTransform::NameText() const {
  wchar_t name[kQzVideoFilterNameChars] = {};
  GetName(name, kQzVideoFilterNameChars);
  return std::wstring(name);
}

// Each way of calling is a bit in faulted_. Once a filter has faulted in a load, further loads
// return E_UNEXPECTED without running, while a save is still tried. `faulted` is set only if this
// very call faulted, which lets TellFilter tell a fault from an ordinary error or a refusal.
template <class Body>
HRESULT CVideoPluginInstanceDXTransform::GuardFilter(FilterCall way, const wchar_t* what, Body&& body,
                                                     bool* faulted) {
  if (faulted) *faulted = false;
  if (faulted_ & way) return E_UNEXPECTED;
  bool met = false;
  const HRESULT hr = GuardFilterCall([this] { return NameText(); }, what, body, &met);
  if (met) faulted_ |= way;
  if (faulted) *faulted = met;
  return hr;
}

// Asks the filter for an interface, makes one call through it and releases it. If the query fails,
// its error comes back and the call is not made. These calls share kCallTold, so a fault in one of
// them, such as GetCount, also shuts off the others, such as SetOutputSize.
template <class Face, class Call>
HRESULT CVideoPluginInstanceDXTransform::TellFilter(REFIID iid, const wchar_t* what, Call&& call) {
  Face* face = nullptr;
  bool held = false;
  bool faulted = false;
  // The query, the call and the release are all the filter's code.
  const HRESULT hr = GuardFilter(
      kCallTold, what,
      [&] {
        HRESULT result = FilterFace(cache_, iid, &face);
        if (FAILED(result)) return result;
        held = true;
        result = call(face);
        // Cleared before the release, so that a fault inside Release does not lead to a second one
        // below.
        held = false;
        face->Release();
        return result;
      },
      &faulted);
  // The reference the failed call held goes back, under a guard of its own.
  if (faulted && held) QzGuard_Try([&] { face->Release(); }, nullptr);
  return hr;
}

int CVideoPluginInstanceDXTransform::OwnSettingCount() {
  int32_t count = 0;
  if (FAILED(TellFilter<IQzFilterNamedSettings>(IID_IQzFilterNamedSettings, L"GetCount",
                                                [&](IQzFilterNamedSettings* list) { return list->GetCount(&count); })))
    return 0;
  return count > 0 ? count : 0;
}

HRESULT CVideoPluginInstanceDXTransform::OwnSettingName(int index, wchar_t* buffer, int size) {
  // GetName is given no size, so the filter writes into a buffer of the full length. The last
  // character is then set to null in case the text was not ended, and only after that is the name
  // cut to the caller's size.
  wchar_t name[kQzFilterSettingNameChars] = {};
  const HRESULT hr = TellFilter<IQzFilterNamedSettings>(
      IID_IQzFilterNamedSettings, L"GetName", [&](IQzFilterNamedSettings* list) { return list->GetName(index, name); });
  if (FAILED(hr)) return hr;
  name[kQzFilterSettingNameChars - 1] = 0;
  lstrcpynW(buffer, name, size);
  return S_OK;
}

// Compares exactly, case included, and passes over a setting whose name can't be read. The filter
// is asked afresh on each call.
int CVideoPluginInstanceDXTransform::FindOwnSetting(const wchar_t* name) {
  const int count = OwnSettingCount();
  for (int i = 0; i < count; ++i) {
    wchar_t own[kQzFilterSettingNameChars] = {};
    if (SUCCEEDED(OwnSettingName(i, own, kQzFilterSettingNameChars)) && wcscmp(own, name) == 0) return i;
  }
  return -1;
}

// Saves the live state as a keyframe at the given time and returns its index, or -1. The result
// tells how the guarded call went: a success with a negative index means that it ran through but
// no keyframe came of it, which callers report as E_OUTOFMEMORY.
int CVideoPluginInstanceDXTransform::InsertSavedState(int64_t time, HRESULT* result) {
  int at = -1;
  // A save that fails leaves the keyframes as they were.
  const HRESULT hr = GuardFilter(kCallSave, L"Save", [&] {
    at = QzVideoKeyframe_InsertSmart(cache_, time, -1, -1);
    return S_OK;
  });
  if (result) *result = hr;
  return SUCCEEDED(hr) ? at : -1;
}

HRESULT CVideoPluginInstanceDXTransform::LoadStateAt(int64_t time) {
  return GuardFilter(kCallLoad, L"Load", [&] { return QzVideoKeyframe_SetTransformParam(cache_, time, -1, -1); });
}

void CVideoPluginInstanceDXTransform::FreeCache() {
  if (!cache_) return;
  // Each pointer is cleared as soon as its release is done. A fault skips the rest of the body, so
  // both are cleared again below, before QzVideoFilterCache_Free gets the cache.
  GuardFilter(kCallRelease, L"Release", [&] {
    if (cache_->state) cache_->state->Release();
    cache_->state = nullptr;
    if (cache_->filter) cache_->filter->Release();
    cache_->filter = nullptr;
    return S_OK;
  });
  // A filter that faulted as it was let go of keeps what it still holds.
  cache_->state = nullptr;
  cache_->filter = nullptr;
  QzVideoFilterCache_Free(cache_);
  cache_ = nullptr;
}

// Without a format the filter is still told the duration, with a size and rate of zero.
HRESULT CVideoPluginInstanceDXTransform::SetTimeContext(int64_t duration, const VideoFxFormat* format) {
  return TellFilter<IQzVideoTransformTimeContext>(
      IID_IQzVideoTransformTimeContext, L"SetTimeContext", [&](IQzVideoTransformTimeContext* face) {
        return format ? face->SetTimeContext(duration, format->width, format->height, format->frameRate)
                      : face->SetTimeContext(duration, 0, 0, 0.0);
      });
}

HRESULT CVideoPluginInstanceDXTransform::SetVideoFormat(const VideoFxFormat* format) {
  return TellFilter<IQzVideoTransformFormat>(
      IID_IQzVideoTransformFormat, L"SetVideoFormat", [&](IQzVideoTransformFormat* face) {
        return format ? face->SetVideoFormat(format->width, format->height, format->frameRate, format->pixelAspect)
                      : face->SetVideoFormat(0, 0, 0.0, 0.0);
      });
}

HRESULT CVideoPluginInstanceDXTransform::SetOutputSize(int width, int height) {
  return TellFilter<IQzVideoTransformOutputSize>(
      IID_IQzVideoTransformOutputSize, L"SetOutputSize",
      [&](IQzVideoTransformOutputSize* face) { return face->SetOutputSize(SIZE{width, height}, TRUE); });
}

HRESULT CVideoPluginInstanceDXTransform::SetRenderDuration(int64_t duration, LPARAM a, LPARAM b) {
  return TellFilter<IQzVideoTransformDuration>(
      IID_IQzVideoTransformDuration, L"SetDuration",
      [&](IQzVideoTransformDuration* face) { return face->SetDuration(duration, a, b); });
}

HRESULT CVideoPluginInstanceDXTransform::CallFilterOption(LPARAM a, LPARAM b) {
  return TellFilter<IQzVideoTransformOption>(IID_IQzVideoTransformOption, L"CallOption",
                                             [&](IQzVideoTransformOption* face) { return face->CallOption(a, b); });
}

HRESULT CVideoPluginInstanceDXTransform::CreateCooked(CVideoPluginCookedInfo** cooked, BOOL privateCopy, int64_t time,
                                                      int64_t start, int64_t length, double frameRate) {
  // The guard captures `this`, so it may be called only while the instance lives. A fault met
  // through it counts as a kCallInitNew fault of this instance, and later calls through it are
  // refused.
  const VideoFxFilterGuard guard = [this](const std::function<HRESULT()>& body) {
    return GuardFilter(kCallInitNew, L"InitNew", body);
  };
  return VideoPluginCookedDXT_Create(cache_, *this, &renderLock_, privateCopy, time, start, length, frameRate, guard,
                                     cooked);
}

HRESULT CVideoPluginInstanceDXTransform::ApplyFilter(const VideoFxImage& destination, const VideoFxImage& source,
                                                     double position, const DWORD* further) {
  if (!cache_ || !cache_->filter) return E_UNEXPECTED;
  // Held for the whole render, because the filter object is shared: a second render, or a keyframe
  // being saved, would otherwise meet it halfway through a change of state.
  QzSectionLock hold(renderLock_);
  // The keyframes' states loaded into the filter and its render are its code.
  return GuardFilterCall([this] { return NameText(); }, L"ApplyFilter", [&] {
    return QzVideoPlugin_ApplyFilterAuto(VideoFx_KernelImage(destination), VideoFx_KernelImage(source), cache_,
                                         VideoFx_TransformFactory(), position, further);
  });
}

HRESULT CVideoPluginInstanceDXTransform::ApplyTransition(const VideoFxImage& destination, const VideoFxImage& from,
                                                         const VideoFxImage& to, double position,
                                                         const DWORD* further) {
  if (!cache_ || !cache_->filter) return E_UNEXPECTED;
  QzSectionLock hold(renderLock_);
  return GuardFilterCall([this] { return NameText(); }, L"ApplyTransition", [&] {
    return QzVideoPlugin_ApplyTransition(VideoFx_KernelImage(destination), VideoFx_KernelImage(from),
                                         VideoFx_KernelImage(to), cache_, VideoFx_TransformFactory(), position,
                                         further);
  });
}

namespace {
// Bits for the mode of InsertKeyframeRecord. With kInsertAddsTime the time passed in is an offset
// to the record's own time.
enum : int {
  kInsertAddsTime = 1 << 0,
  kInsertClassFlag = 1 << 1,
  kInsertReplaces = 1 << 2,
  kInsertSelects = 1 << 3,
};
constexpr int kLoadParamKeyMode = kInsertAddsTime | kInsertClassFlag | kInsertReplaces;
}  // namespace

// Writes a 32-bit count and then the keyframes, as LoadKeyframes reads them. An empty list is a
// zero count and nothing more.
HRESULT CVideoPluginInstanceDXTransform::PersistKeyframes(tQZLIST* list, IStream* stream) {
  if (!list || !stream) return E_POINTER;
  const uint32_t count = static_cast<uint32_t>(list->count);
  HRESULT hr = stream->Write(&count, sizeof(count), nullptr);
  if (SUCCEEDED(hr) && count) hr = QzVideoKeyframe_Persist(stream, list, 0, list->count);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CVideoPluginInstanceDXTransform::LoadKeyframes(tQZLIST* list, IStream* stream) {
  if (!list || !stream) return E_POINTER;
  uint32_t count = 0;
  ULONG read = 0;
  HRESULT hr = stream->Read(&count, sizeof(count), &read);
  if (FAILED(hr)) return hr;
  // A stream may report success and still deliver fewer bytes, so the count is used only if all
  // four arrived.
  if (read != sizeof(count)) return QZ_E_SHORTRECORD;
  // Checked before the count is turned into an int and used as the number of records to read.
  if (count > kQzVideoFilterRecordMax) return QZ_E_MALFORMED;
  return count ? QzVideoKeyframe_Load(list, stream, static_cast<int>(count)) : S_OK;
}

// Returns the time the keyframe was put at, not its index, or -1. Without kInsertReplaces a taken
// time is stepped over: asked for 10 with keyframes at 10 and 11, it inserts at 12.
int64_t CVideoPluginInstanceDXTransform::InsertKeyframeRecord(int64_t time, int mode, const void* record) {
  const auto* k = static_cast<const QZVIDEOKEYFRAME*>(record);
  if (!k || !Keys()) return -1;
  if (mode & kInsertAddsTime) time += k->time;
  const bool replace = (mode & kInsertReplaces) != 0;
  while (!replace && QzVideoKeyframe_Find(cache_, nullptr, time, -1, -1) >= 0) ++time;
  // Class and Selected are decided by the mode, not by the record; its other flags are carried
  // over.
  uint32_t flags = k->flags & ~(kQzKeyFlagClass | kQzKeyFlagSelected);
  if (mode & kInsertClassFlag) flags |= kQzKeyFlagClass;
  if (mode & kInsertSelects) flags |= kQzKeyFlagSelected;
  int index = -1;
  const HRESULT hr = QzVideoKeyframe_Insert(cache_, time, k->curve, flags, nullptr, k->state, k->stateLength, &index,
                                            replace);
  if (FAILED(hr)) return -1;
  QZVIDEOKEYFRAME* inserted = Key(index);
  // QzVideoKeyframe_Insert has no arguments for the two values, so they are set on the inserted
  // keyframe.
  inserted->valueA = k->valueA;
  inserted->valueB = k->valueB;
  return time;
}

HRESULT CVideoPluginInstanceDXTransform::MoveParamKey(int param, int64_t from, int64_t to) {
  if (param != 0) return E_INVALIDARG;
  QZVIDEOKEYFRAME* found = nullptr;
  const int at = QzVideoKeyframe_Find(cache_, &found, from, -1, -1);
  if (at < 0) return QZ_E_NOTFOUND;
  if (from == to) return S_OK;
  QZVIDEOKEYFRAME moved = *found;
  QzList_DeleteList(Keys(), at, 1, 0);  // the state block goes with `moved`
  int index = -1;
  // The insert copies the state block, so `moved` still owns the old one. After a success it is
  // freed; after a failure it goes back into the list at its old index, or is freed if that fails
  // as well.
  HRESULT hr = QzVideoKeyframe_Insert(cache_, to, moved.curve, moved.flags, nullptr, moved.state, moved.stateLength,
                                      &index, TRUE);
  if (SUCCEEDED(hr)) {
    QZVIDEOKEYFRAME* target = Key(index);
    target->valueA = moved.valueA;
    target->valueB = moved.valueB;
  } else if (FAILED(QzList_InsertList(Keys(), at, &moved, 1))) {
    QzVideoKeyframe_FreeState(&moved);
    return hr;
  } else {
    return hr;  // put back as it was
  }
  QzVideoKeyframe_FreeState(&moved);
  return S_OK;
}

HRESULT CVideoPluginInstanceDXTransform::CopyParamKey(int param, int64_t from, int64_t to) {
  if (param != 0) return E_INVALIDARG;
  QZVIDEOKEYFRAME* found = nullptr;
  if (QzVideoKeyframe_Find(cache_, &found, from, -1, -1) < 0) return QZ_E_NOTFOUND;
  if (from == to) return S_OK;
  const QZVIDEOKEYFRAME source = *found;  // the list may move as the copy goes in
  // The block is only lent to the insert, which makes its own copy.
  return QzVideoKeyframe_Insert(cache_, to, source.curve, source.flags, nullptr, source.state, source.stateLength,
                                nullptr, TRUE);
}

HRESULT CVideoPluginInstanceDXTransform::KeyParamAtTime(int, int64_t time) {
  if (!Keys()) return S_OK;
  QzSectionLock hold(renderLock_);
  IStream* stream = nullptr;
  // TRUE ties the memory to the stream, so the Release below frees it; the insert has to read the
  // state before that.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = GuardFilter(kCallSave, L"Save", [&] { return cache_->state->Save(stream, FALSE); });
  if (SUCCEEDED(hr)) hr = QzVideoKeyframe_Insert(cache_, time, kQzKeyCurveLinear, 0, stream, nullptr, 0, nullptr, TRUE);
  stream->Release();
  return hr;
}

HRESULT CVideoPluginInstanceDXTransform::KeyParamByNameAtTime(const wchar_t*, int64_t time) {
  return KeyParamAtTime(0, time);
}

// A single keyframe is written without a count, and LoadParamKey reads exactly one.
HRESULT CVideoPluginInstanceDXTransform::PersistParamKey(int, int key, IStream* stream) {
  if (!stream) return E_POINTER;
  if (!Key(key)) return E_INVALIDARG;
  return QzVideoKeyframe_Persist(stream, Keys(), key, 1);
}

HRESULT CVideoPluginInstanceDXTransform::LoadParamKey(int64_t time, IStream* stream) {
  if (!stream) return E_POINTER;
  if (!Keys()) return S_OK;
  // The record is read into a list of its own, so a failed read leaves the instance's keyframes as
  // they were. The insert copies the state, so this list is freed whole in either case.
  tQZLIST* read = nullptr;
  HRESULT hr = QzVideoKeyframe_CreateList(&read);
  if (FAILED(hr)) return hr;
  hr = QzVideoKeyframe_Load(read, stream, 1);
  if (SUCCEEDED(hr) && InsertKeyframeRecord(time, kLoadParamKeyMode, QzList_Item<QZVIDEOKEYFRAME>(read, 0)) < 0)
    hr = E_OUTOFMEMORY;
  QzVideoKeyframe_FreeList(read);
  return hr;
}
