/*
 * Keeps an ordered list of owned effect instances and applies edits to one or all of them. Insert
 * and AppendCopies both pass through InsertInstance, which enforces the size limit and gives out
 * the ids. AppendCopies and TogglePin restore the pin order through ReorderPinned, while plain
 * insertions and MoveRange leave the order as given. If the list could not be created, Count
 * answers 0, so look-ups and walks treat the chain as empty and insertions fail.
 */
#include "model/core/videoeffectchain.h"

#include <algorithm>
#include <vector>

#include "model/services/videoeffects.h"

namespace {

// Touched only on the GUI thread, where chains change.
int32_t g_lastGlobalId = 0;

constexpr int kGrowthDefault = -1;

// Dereferences the list, so callers first check list_ or rely on Count being above 0.
CVideoPluginInstance** Items(const tQZLIST* list) { return static_cast<CVideoPluginInstance**>(list->items); }

}  // namespace

int32_t VideoPluginInstance_LastGlobalId() { return g_lastGlobalId; }

CVideoEffectChain::CVideoEffectChain() {
  if (FAILED(QzList_CreateEx(&list_, static_cast<int>(sizeof(CVideoPluginInstance*)), kGrowthDefault, kGrowthDefault,
                             QZLIST_F_ZEROED)))
    list_ = nullptr;
}

CVideoEffectChain::~CVideoEffectChain() {
  // Must come before the list is destroyed, since the list is the only way to reach the instances
  // that have to be deleted.
  RemoveAll();
  if (list_) QzList_Destroy(list_);
}

CVideoPluginInstance* CVideoEffectChain::GetAt(int index) const {
  if (!list_ || index < 0 || index >= list_->count) return nullptr;
  return Items(list_)[index];
}

CVideoPluginInstance* CVideoEffectChain::FindById(int32_t id, int* index) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(list_)[i]->chainId != id) continue;
    if (index) *index = i;
    return Items(list_)[i];
  }
  if (index) *index = -1;
  return nullptr;
}

// Two or more instances give null, even when one of them is the built-in filter.
CVideoPluginInstance* CVideoEffectChain::GetSoleBuiltInFilter() const {
  if (Count() != 1) return nullptr;
  CVideoPluginInstance* only = Items(list_)[0];
  return only->IsBuiltInFilter() ? only : nullptr;
}

HRESULT CVideoEffectChain::InsertInstance(CVideoPluginInstance* instance, int index) {
  if (!instance) return E_POINTER;
  if (!list_) return E_OUTOFMEMORY;
  if (Count() >= kVideoFxChainMaxEffects) return QZ_E_VIDEOFXCHAINFULL;
  // An empty chain gives 16 + 1 = 17; a chain holding ids 17 and 20 gives 21. Gaps are not filled,
  // but removing the instance with the largest id lets that number be given again.
  int32_t largest = kVideoFxChainIdFloor;
  for (int i = 0; i < Count(); ++i) largest = std::max(largest, Items(list_)[i]->chainId);
  // With three instances, an index of -1 or 7 becomes 3, the end of the list.
  const int at = index < 0 || index > Count() ? Count() : index;
  HRESULT hr = QzList_InsertList(list_, at, &instance, 1);
  if (FAILED(hr)) return hr;
  // Ids are set only after the insertion has succeeded, so a refused instance keeps its old ones
  // and no global id is used up.
  instance->chainId = largest + 1;
  instance->globalId = ++g_lastGlobalId;
  return S_OK;
}

CVideoPluginInstance* CVideoEffectChain::Insert(const VideoPlugInDescriptor* descriptor, int index, int presetIndex) {
  // Testing for a full chain first avoids building an instance that would only be deleted again.
  if (!list_ || Count() >= kVideoFxChainMaxEffects) return nullptr;
  HRESULT hr = S_OK;
  CVideoPluginInstance* instance = VideoPlugInDescriptor_CreateInstance(descriptor, &hr);
  if (!instance) return nullptr;
  // A failed InsertInstance leaves ownership here, hence the delete.
  if (FAILED(hr) || FAILED(InsertInstance(instance, index))) {
    delete instance;
    return nullptr;
  }
  // The preset's result is not passed on: an instance whose preset fails to load stays in the
  // chain.
  if (presetIndex != -1) VideoPluginInstance_ApplyPresetByIndex(instance, presetIndex);
  return instance;
}

HRESULT CVideoEffectChain::InsertCreating(CVideoEffectChain** holder, const VideoPlugInDescriptor* descriptor,
                                          CVideoPluginInstance** out, void* owner, int ownerKind,
                                          int64_t ownerLength, int index, int presetIndex) {
  if (!holder) return E_POINTER;
  if (out) *out = nullptr;
  // Remembers whether the chain was created by this call, so a failure deletes only that chain and
  // leaves an existing one in place.
  bool made = false;
  if (!*holder) {
    auto* chain = new (std::nothrow) CVideoEffectChain();
    if (!chain || !chain->IsValid()) {
      delete chain;
      return E_OUTOFMEMORY;
    }
    *holder = chain;
    made = true;
  }
  CVideoPluginInstance* instance = (*holder)->Insert(descriptor, index, presetIndex);
  if (!instance) {
    // Read before the chain may be deleted below.
    const bool full = (*holder)->Count() >= kVideoFxChainMaxEffects;
    if (made) {
      delete *holder;
      *holder = nullptr;
    }
    return full ? QZ_E_VIDEOFXCHAINFULL : E_OUTOFMEMORY;
  }
  if (out) *out = instance;
  // Attaching follows the insertion because the owner reference stores the chain id, which
  // InsertInstance has only just assigned.
  if (owner) instance->AttachToOwner(owner, ownerKind, ownerLength);
  return S_OK;
}

void CVideoEffectChain::RemoveAt(int index) {
  if (!list_ || index < 0 || index >= Count()) return;
  CVideoPluginInstance* instance = Items(list_)[index];
  // Unlinked before it is deleted, so the list does not hold a dangling pointer while the
  // destructor runs.
  QzList_DeleteList(list_, index, 1, 0);
  delete instance;
}

CVideoPluginInstance* CVideoEffectChain::TakeAt(int index) {
  if (!list_ || index < 0 || index >= Count()) return nullptr;
  CVideoPluginInstance* instance = Items(list_)[index];
  QzList_DeleteList(list_, index, 1, 0);
  return instance;
}

void CVideoEffectChain::RemoveAll() {
  while (Count() > 0) RemoveAt(Count() - 1);
}

HRESULT CVideoEffectChain::MoveRange(int from, int to, int count) {
  return list_ ? QzList_MoveRange(list_, from, to, count) : E_POINTER;
}

HRESULT CVideoEffectChain::AppendCopies(const CVideoEffectChain* source, int index, const BOOL* pinnedFirst) {
  if (!list_) return E_OUTOFMEMORY;
  const int n = VideoEffectChain_Count(source);
  // With 30 effects present and 3 to copy, 33 exceeds 32 and the call returns before the first
  // copy is made.
  if (Count() + n > kVideoFxChainMaxEffects) return QZ_E_VIDEOFXCHAINFULL;
  for (int i = 0; i < n; ++i) {
    HRESULT hr = S_OK;
    CVideoPluginInstance* copy = source->GetAt(i)->CreateCopy(&hr);
    if (!copy) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && pinnedFirst) copy->SetPinnedFirst(*pinnedFirst);
    // Inserting at index + i keeps the source order: from index 2, three copies land at 2, 3 and
    // 4.
    if (SUCCEEDED(hr)) hr = InsertInstance(copy, index < 0 ? -1 : index + i);
    if (FAILED(hr)) {
      delete copy;
      return hr;
    }
  }
  // Left until the end because moving instances during the loop would make index + i point to the
  // wrong place.
  ReorderPinned(0);
  return S_OK;
}

HRESULT CVideoEffectChain::CopyInto(CVideoEffectChain** target, const CVideoEffectChain* source, int index,
                                    const BOOL* pinnedFirst) {
  if (!target) return E_POINTER;
  if (!source) {
    delete *target;
    *target = nullptr;
    return S_OK;
  }
  if (!*target) {
    auto* chain = new (std::nothrow) CVideoEffectChain();
    if (!chain || !chain->IsValid()) {
      delete chain;
      return E_OUTOFMEMORY;
    }
    *target = chain;
  }
  return (*target)->AppendCopies(source, index, pinnedFirst);
}

int CVideoEffectChain::ReorderPinned(int index) {
  const int n = Count();
  if (n < 2) return index;
  // Remembered by pointer, since the partitions change the indexes. An index outside the list is
  // returned as it came, but the reordering still takes place.
  CVideoPluginInstance* tracked = GetAt(index);
  CVideoPluginInstance** items = Items(list_);
  std::stable_partition(items, items + n, [](CVideoPluginInstance* p) { return p->IsPinnedFirst() != FALSE; });
  // Running second, this pass wins for an instance with both pins. Take A pinned last, B unpinned,
  // C pinned first and D with both: the first pass gives C D A B, this one C B D A.
  std::stable_partition(items, items + n, [](CVideoPluginInstance* p) { return p->IsPinnedLast() == FALSE; });
  if (!tracked) return index;
  for (int i = 0; i < n; ++i)
    if (items[i] == tracked) return i;
  return index;
}

// The two pins toggle independently, so an instance can carry both. Another value of `which`
// changes no pin and only reorders.
int CVideoEffectChain::TogglePin(int index, int which) {
  CVideoPluginInstance* instance = GetAt(index);
  if (!instance) return index;
  if (which == kVideoFxPinFirst)
    instance->SetPinnedFirst(!instance->IsPinnedFirst());
  else if (which == kVideoFxPinLast)
    instance->SetPinnedLast(!instance->IsPinnedLast());
  return ReorderPinned(index);
}

HRESULT CVideoEffectChain::AttachAll(void* owner, int ownerKind, int64_t ownerLength) {
  HRESULT hr = 0;
  // An earlier failure neither stops the walk nor shows in the result; the keyframe broadcasts
  // below work the same way.
  for (int i = 0; i < Count(); ++i) hr = Items(list_)[i]->AttachToOwner(owner, ownerKind, ownerLength);
  return hr;
}

void CVideoEffectChain::SetBypassAll(BOOL on) {
  for (int i = 0; i < Count(); ++i) Items(list_)[i]->SetBypass(on);
}

HRESULT CVideoEffectChain::ScaleKeyframeTimes(double factor) {
  if (factor == 0.0) return E_INVALIDARG;
  HRESULT hr = 0;
  for (int i = 0; i < Count(); ++i) hr = Items(list_)[i]->ScaleKeyframeTimes(factor);
  return hr;
}

HRESULT CVideoEffectChain::ShiftKeyframeTimes(int64_t delta) {
  if (delta == 0) return 0;
  HRESULT hr = 0;
  for (int i = 0; i < Count(); ++i) hr = Items(list_)[i]->ShiftKeyframeTimes(delta);
  return hr;
}

HRESULT CVideoEffectChain::TrimKeyframes(int64_t offset, int64_t start, int64_t end) {
  HRESULT hr = 0;
  for (int i = 0; i < Count(); ++i) hr = Items(list_)[i]->TrimKeyframes(offset, start, end);
  return hr;
}

HRESULT CVideoEffectChain::EditKeyframesInRange(int64_t start, int64_t length, int mode, BOOL skipSelected) {
  HRESULT hr = 0;
  for (int i = 0; i < Count(); ++i) hr = Items(list_)[i]->EditKeyframesInRange(start, length, mode, skipSelected);
  return hr;
}

HRESULT CVideoEffectChain::CollapseKeyframes(int64_t end) {
  HRESULT hr = 0;
  for (int i = 0; i < Count(); ++i) hr = Items(list_)[i]->CollapseKeyframes(end);
  return hr;
}

HRESULT CVideoEffectChain::PersistAll(IStream* stream, DWORD flags) {
  HRESULT hr = 0;
  for (int i = 0; i < Count(); ++i) {
    hr = Items(list_)[i]->Persist(stream, flags);
    // An instance whose class does not override Persist answers E_NOTIMPL and so ends the walk
    // here.
    if (FAILED(hr)) return hr;
  }
  return hr;
}

CVideoPluginInstance* CVideoEffectChain::LoadInstance(IStream* stream, DWORD flags, HRESULT* result, wchar_t* name,
                                                      int nameSize, BOOL allowUplift) {
  HRESULT local = S_OK;
  // The reader is handed a valid result pointer even when the caller does not want the result.
  HRESULT* out = result ? result : &local;
  if (!stream) {
    *out = E_POINTER;
    return nullptr;
  }
  return VideoEffectChain_LoadInstance(this, stream, flags, out, name, nameSize, allowUplift);
}
