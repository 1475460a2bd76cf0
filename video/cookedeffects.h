// Cooked effect lists from effect chains: each instance of a chain that
// applies is cooked at the time by the effect host (CreateCooked; with an
// object of its own when it is thread-safe) and wrapped for the engine as an
// IVideoCookedEffect. The lists own their cooked states: CookedEffects_Free
// destroys them with the list. An instance that cannot be cooked is left out
// of the list for that frame.
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/cookedeffect.h"

class CVideoEffectChain;
struct IHash;

// An entry whose cooked state the list owns (made by CookedEffects_Build).
inline constexpr uint32_t kCookedEffectOwned = 0x100;

// Which instances of a chain a list keeps.
enum : int32_t {
  kCookedFilterAll = 0,
  kCookedFilterPinnedFirst = 1,    // the event's early effects
  kCookedFilterNotPinnedFirst = 2,  // the event's late effects
  kCookedFilterNotPinnedLast = 3,   // the track's effects
  kCookedFilterPinnedLast = 4,      // the track's post-motion effects
};

struct CookedEffectsRequest {
  const CVideoEffectChain* chain;
  int64_t time;        // 100 ns, the sub-frame time
  int64_t start;       // the chain's start
  int64_t length;      // -1: the owner's duration
  double frameRate;
  double gamma;        // handed to each render (a transition list: its progress)
  int32_t filterType;  // kCookedFilter*
  // A transition list: its states render at the progress `gamma` holds, not at
  // the time's share of the chain's span.
  bool transitionList = false;
};

// Cooks the kept instances in chain order into a new list (*entries, the
// count returned; null and 0 when none or out of memory). Sets *perField
// (may be null) when an instance renders each field twice.
int32_t CookedEffects_Build(const CookedEffectsRequest& request, CookedEffectEntry** entries, int32_t* perField);
// Destroys the owned cooked states of a list, then frees the list.
void CookedEffects_Free(CookedEffectEntry* entries, int32_t count);
// Feeds the cooked state's identity of an owned entry to a key; nothing for others.
void CookedEffect_AddIdentity(IHash* key, const CookedEffectEntry& entry);
