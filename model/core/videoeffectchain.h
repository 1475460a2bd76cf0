// Video effect chains: the ordered list of effect instances that one owner
// (an event, its transitions, a track, the video output, a media record, a
// hosted generator) applies to its video. The renderer walks a chain front to
// back. The chain owns its instances. Instances are made by the plug-in host
// (through the service of model/services/videoeffects.h), which also reads
// them from streams; everything else about chains is here.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "model/core/videoplugininstance.h"

// A chain holds at most this many effects; an insertion beyond it is refused.
constexpr int kVideoFxChainMaxEffects = 32;
// The first chain id a chain gives: max(16, largest id in the chain) + 1.
constexpr int32_t kVideoFxChainIdFloor = 16;

// Which pin TogglePin toggles.
enum : int { kVideoFxPinFirst = 1, kVideoFxPinLast = 2 };

class CVideoEffectChain {
 public:
  // The empty list; IsValid answers false when it could not be made.
  CVideoEffectChain();
  // Destroys every instance, last first, and the list.
  ~CVideoEffectChain();
  CVideoEffectChain(const CVideoEffectChain&) = delete;
  CVideoEffectChain& operator=(const CVideoEffectChain&) = delete;

  bool IsValid() const { return list_ != nullptr; }
  int Count() const { return list_ ? list_->count : 0; }
  // The instance at the index, or null outside the list.
  CVideoPluginInstance* GetAt(int index) const;
  // The first instance with the chain id (its index in `index`), or null.
  CVideoPluginInstance* FindById(int32_t chainId, int* index) const;
  // The only instance of a one-instance chain when it is the built-in filter.
  CVideoPluginInstance* GetSoleBuiltInFilter() const;

  // A new instance of the descriptor's plug-in, given its ids and inserted at
  // the index (negative: appended), with the preset of `presetIndex` applied
  // unless it is -1. Null when the instance cannot be built (the chain is
  // unchanged) or the chain is full.
  CVideoPluginInstance* Insert(const VideoPlugInDescriptor* descriptor, int index, int presetIndex);
  // Insert on a holder's chain pointer, creating the chain on first use; when
  // an owner is given, the new instance is attached to it.
  static HRESULT InsertCreating(CVideoEffectChain** holder, const VideoPlugInDescriptor* descriptor,
                                CVideoPluginInstance** instance, void* owner, int ownerKind, int64_t ownerLength,
                                int index, int presetIndex);
  // Gives an instance made elsewhere (a loaded or copied one) its ids and
  // inserts it (negative index: appended); the chain then owns it. A full
  // chain refuses it with QZ_E_VIDEOFXCHAINFULL and the caller keeps it.
  HRESULT InsertInstance(CVideoPluginInstance* instance, int index = -1);

  // Destroys the instance at the index; nothing outside the list.
  void RemoveAt(int index);
  // Takes the instance at the index out of the chain without destroying it
  // (the caller owns it then); null outside the list.
  CVideoPluginInstance* TakeAt(int index);
  // Destroys every instance, last first.
  void RemoveAll();
  // The kernel list's range move; no reordering for pinning.
  HRESULT MoveRange(int from, int to, int count);

  // Appends (or inserts from `index` on) a copy of each of the source's
  // instances, with new ids and, when given, the pinned-first value; then
  // reorders for pinning. A source that does not fit is refused whole
  // (QZ_E_VIDEOFXCHAINFULL, nothing added); the first copy that fails is destroyed
  // and its error returned, the copies before it stay.
  HRESULT AppendCopies(const CVideoEffectChain* source, int index, const BOOL* pinnedFirst);
  // With a source: creates the target chain when needed and appends copies.
  // Without one: destroys the target chain and clears the pointer.
  static HRESULT CopyInto(CVideoEffectChain** target, const CVideoEffectChain* source, int index,
                          const BOOL* pinnedFirst);

  // Stable reordering: pinned-first instances to the front, then pinned-last
  // ones to the end. The new index of the instance that was at `index`.
  int ReorderPinned(int index);
  // Toggles the pin `which` (kVideoFxPinFirst, kVideoFxPinLast) of the
  // instance at the index, then reorders; its new index.
  int TogglePin(int index, int which);

  // Broadcasts: one instance operation on every instance, front to back; the
  // last instance's result (0 for an empty chain).
  HRESULT AttachAll(void* owner, int ownerKind, int64_t ownerLength);
  void SetBypassAll(BOOL on);
  // E_INVALIDARG for a factor of exactly 0.
  HRESULT ScaleKeyframeTimes(double factor);
  // 0 at once for a delta of 0.
  HRESULT ShiftKeyframeTimes(int64_t delta);
  HRESULT TrimKeyframes(int64_t offset, int64_t start, int64_t end);
  HRESULT EditKeyframesInRange(int64_t start, int64_t length, int mode, BOOL skipSelected);
  HRESULT CollapseKeyframes(int64_t end);
  // Stops at the first failure and returns it.
  HRESULT PersistAll(IStream* stream, DWORD flags);

  // Reads one instance record from the stream and appends it (the plug-in
  // host's reader, with the uplift of old records when allowed). Null on any
  // failure, with the cause in `result` and the plug-in's name or id in
  // `name` where the record named one; nothing is appended then.
  CVideoPluginInstance* LoadInstance(IStream* stream, DWORD flags, HRESULT* result, wchar_t* name, int nameSize,
                                     BOOL allowUplift);

 private:
  tQZLIST* list_ = nullptr;
};

// Counts and look-ups on a holder's chain pointer: a null chain is empty.
inline int VideoEffectChain_Count(const CVideoEffectChain* chain) { return chain ? chain->Count() : 0; }
inline CVideoPluginInstance* VideoEffectChain_GetAt(const CVideoEffectChain* chain, int index) {
  return chain ? chain->GetAt(index) : nullptr;
}

// The program-wide instance counter: the last global id given (0 before the first).
int32_t VideoPluginInstance_LastGlobalId();
