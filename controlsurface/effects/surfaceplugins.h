// The audio plug-in list a driver offers for insertion (object type 2 with
// the list filter): the program's registered audio plug-in classes that the
// user may choose (not hidden, no position filters), in registration order.
// An entry is its own handle (its 1-based place in the list) and carries its
// class's node as the record's entry; a driver appends the entry's plug-in to
// a channel's chain by adding it (slot Add, type 2).
#pragma once

#include <windows.h>

#include <cstdint>

#include "controlsurface/effects/surfaceeffects.h"
#include "controlsurface/host/surfacedriverapi.h"

// Filter bits of an effect walk that name a list instead of a channel's chain.
constexpr uint32_t kEffectFilterList = 0x1000;
constexpr uint32_t kEffectFilterPackages = 0x2000;  // with the list bit: the FX package list
constexpr uint32_t kEffectFilterAudio = 0x2;
constexpr uint32_t kEffectFilterVideo = 0x8;

// The filter names a list rather than the channel's effects.
inline bool SurfacePlugIns_IsList(uint32_t filter) { return (filter & kEffectFilterList) != 0; }

// The first entry of the list the filter names (its handle in id->effect, the
// next handle in `next`); S_FALSE when the record's position lies outside the
// list (a zeroed record passes a list that has entries) or the list is empty;
// E_POINTER for a list filter that names no list. The video effect and FX
// package lists are offered empty.
HRESULT SurfacePlugIns_First(uint32_t filter, ChannelObjectId* id, SurfaceEffectInfo* info, uint32_t* next,
                             uint32_t request);
// The entry `*cursor` names; the cursor moves on (direction +1 or -1), 0 at the end.
HRESULT SurfacePlugIns_Step(uint32_t filter, ChannelObjectId* id, SurfaceEffectInfo* info, uint32_t* cursor,
                            uint32_t request, int direction);
// The audio plug-in list's entry of a class and its place in the list; -1 (and a null entry) when it has none.
int SurfacePlugIns_EntryOf(const CLSID& classId, void** entry);
// Appends the plug-in of the list entry in `record.entry` to the channel's
// chain, one undo step (program's thread; the caller holds no project lock);
// the new plug-in's handle in `added`. kSurfaceUnknownObject for an entry
// that is not in the list; a track's full chain answers QZ_E_FXCHAINFULL.
HRESULT SurfacePlugIns_Append(const SurfaceEffectOwner& owner, const SurfaceEffectInfo& record, uint32_t* added);
