// Content keys of the records an event frame is assembled from: every value
// of a source layer, of an event frame record and of a cooked effect list
// that shapes the picture is fed to a key, in a fixed order, so that any
// change of the picture changes the key of the sub-frame that holds them.
//
// A cooked effect contributes its entry values (time, gamma, in-place and
// flags) and, for the states the lists own, the render state's own identity
// (its chain id, view bypass words and parameter values). A mask contributes its presence
// and its time; its paths join with the pan/crop masks.
#pragma once

#include <cstdint>

#include "video/layers/eventlayer.h"

struct IHash;

// Feeds the count and then each entry.
void CookedEffects_AddToKey(IHash* key, const CookedEffectEntry* entries, int32_t count);
// Flags, both media read states with their requests, resampling, rectangles,
// polygon, effect lists, media format, mask, time offset, marked rectangles,
// label and opacities.
void EventLayer_AddToKey(IHash* key, const EventLayerRecord* layer);
// The transition (presence, progress, flags); nothing for null.
void EventTransition_AddToKey(IHash* key, const EventTransitionRecord* transition);
// The source count, each source's layer digest, then the transition's.
void EventFrame_AddToKey(IHash* key, const EventFrameRecord* frame);
// A finished key of the event frame record alone; null when out of memory.
IHash* EventFrame_MakeKey(const EventFrameRecord* frame);
