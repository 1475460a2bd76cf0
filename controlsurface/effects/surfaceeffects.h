// What a driver reaches of a channel's effects through the channel list
// (object types 2 and 3): the plug-ins of an audio track's or a bus's FX
// chain, their bypass, and their automatable parameters. A parameter with an
// effect envelope is written as the envelope's value at the edit cursor (the
// automation interface decides how), one without straight to the plug-in.
// Reads under the caller's project read lock; writes on the program's thread
// under the modify lock. Every call into a plug-in goes through the guard.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controlsurface/host/surfacedriverapi.h"

class MixerChannel;
struct QZPROJECT;
struct QZTRACK;

// The channel whose chain a call reaches: an audio track or a bus.
struct SurfaceEffectOwner {
  QZTRACK* track = nullptr;
  MixerChannel* bus = nullptr;
  QZPROJECT* project = nullptr;
};

// The effect (type 2) or parameter (type 3) in `id` of the channel: its info
// into `info`; for a step (direction +1 or -1) `cursor` is the handle or
// number to read and gets the next one, 0 at the end. `id->effect` names the
// effect for parameters; effect handles are the low word of the plug-in.
HRESULT SurfaceEffects_First(const SurfaceEffectOwner& owner, int type, ChannelObjectId* id, void* info, uint32_t* next,
                             uint32_t request);
HRESULT SurfaceEffects_Step(const SurfaceEffectOwner& owner, int type, ChannelObjectId* id, void* info, uint32_t* cursor,
                            uint32_t request, int direction);
HRESULT SurfaceEffects_Read(const SurfaceEffectOwner& owner, int type, const ChannelObjectId& id, void* info, uint32_t request);
// Applies a written record (program's thread).
HRESULT SurfaceEffects_Write(const SurfaceEffectOwner& owner, int type, const ChannelObjectId& id,
                             const void* info, uint32_t request);
// Removes the effect `id.effect` names from the channel's chain, one undo
// step (program's thread; the caller holds no project lock).
HRESULT SurfaceEffects_Remove(const SurfaceEffectOwner& owner, const ChannelObjectId& id);
// The size of the record of a type (effects and parameters).
size_t SurfaceEffects_RecordSize(int type);
// The plug-ins in the channel's chain, and the effect handle of the one at a position (0 when none is there).
int SurfaceEffects_PlugInCount(const SurfaceEffectOwner& owner);
uint32_t SurfaceEffects_HandleAt(const SurfaceEffectOwner& owner, int n);
// The chain position of the plug-in with the effect handle; -1 when none has it.
int SurfaceEffects_PositionOf(const SurfaceEffectOwner& owner, uint32_t handle);
// The channel has an audio FX chain (a track's, or a bus's).
bool SurfaceEffects_HasChain(const SurfaceEffectOwner& owner);
