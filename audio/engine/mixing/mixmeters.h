// Where the engine mixer posts its meter readings: each audio track's engine
// stream holds the ring of its share of its output (fed only while the track
// has a meter or peak client), and the engine keeps one ring per bus of the
// mix plan (buses, then FX sends) and one of the master output. The mixer's
// threads write them without waiting; any thread reads them.
#pragma once

#include <cstdint>

#include "audio/engine/signal/meterring.h"

struct QZPROJECT;
struct QZTRACK;

// Buses of a mix plan that get a ring of their own; those beyond are not metered.
constexpr int32_t MIXMETERS_BUSES = 64;

// The track's ring while someone reads its meters (else null: it is not fed).
MeterRing* MixMeters_TrackRing(QZTRACK* track);
// The ring of plan bus `bus` (MIXPLAN_MASTER: the master output), null beyond the rings there are.
MeterRing* MixMeters_BusRing(int32_t bus);
// The ring of what plan bus `bus` takes in (after an FX send's input fader,
// before its chain and fader), null beyond the rings there are.
MeterRing* MixMeters_BusInputRing(int32_t bus);
// Every reading of the project's tracks (null: of no track), the buses and
// the master is forgotten (playback stopped, wound or scrubbed; a new mix).
// Called by the one thread that mixes, or while none does.
void MixMeters_ClearAll(QZPROJECT* project);
// Every reading of one track is forgotten (it is no longer mixed), by the thread that mixes.
void MixMeters_ClearTrack(QZTRACK* track);
// The pair of a reading by its speaker mask: 0x03 front (0), 0x0C centre
// and LFE (1), 0x30 rear (2); -1 for any other mask.
int32_t MixMeters_PairOfMask(int mask);
