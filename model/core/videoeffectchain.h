// Video effect instances and the chains that hold them.
#pragma once

#include <windows.h>

#include <vector>

// One effect instance of a chain.
class CVideoPluginInstance {
 public:
  virtual ~CVideoPluginInstance() = default;
  // Attaches the instance to its owner (1 event, 2 track, 7 fade-in, 8 fade-out).
  virtual HRESULT AttachToOwner(void* owner, int ownerKind) = 0;
  // Shifts or trims the keyframes (shift, range start, range end).
  virtual HRESULT ShiftKeyframes(int64_t shift, int64_t rangeStart, int64_t rangeEnd) = 0;
  virtual CVideoPluginInstance* Clone() const = 0;
  // Whether the plug-in reports that it takes no keyframes.
  virtual bool IsNotKeyframed() const { return false; }
  // The effect's name as the timeline labels it; null when it has none.
  virtual const wchar_t* DisplayName() const { return nullptr; }
};

// An ordered list of effect instances; the chain owns them.
class CVideoEffectChain {
 public:
  CVideoEffectChain() = default;
  ~CVideoEffectChain() { RemoveAll(); }
  CVideoEffectChain(const CVideoEffectChain&) = delete;
  CVideoEffectChain& operator=(const CVideoEffectChain&) = delete;

  int Count() const { return static_cast<int>(instances_.size()); }
  CVideoPluginInstance* At(int i) const { return instances_[i]; }
  HRESULT InsertAtEnd(CVideoPluginInstance* instance);
  // Destroys every instance, last first.
  void RemoveAll();
  HRESULT AttachAll(void* owner, int ownerKind);
  HRESULT ShiftKeyframes(int64_t shift, int64_t rangeStart, int64_t rangeEnd);
  // A chain holding clones of this chain's instances, or null when out of memory.
  CVideoEffectChain* Copy() const;

 private:
  std::vector<CVideoPluginInstance*> instances_;
};
