// The count-in before a start given in ticks: how far before the start the
// metronome counts, from the count-in preferences and the project's tempo map
// (its meter and tempo at the start), with the start snapped to a bar.
#pragma once

#include <windows.h>

#include <cstdint>

#include "midi/midimetronome.h"  // the bits of the metronome flags the count-in reads

struct QZPROJECT;

// The preferences "Metronome Flags" and "Metronome Count-in bars", taken from
// the preference block when the sync settings are applied (before that: no count-in).
struct TransportCountInPrefs {
  uint32_t metronomeFlags = 0;
  int32_t countInBars = 1;
};
extern TransportCountInPrefs g_transportCountInPrefs;

struct TransportCountIn {
  int64_t anchor = 0;     // the start, ticks
  int64_t startTime = 0;  // the start, time
  int64_t time = 0;       // count-in length, 100-ns (0: none)
  int64_t ticks = 0;      // count-in length, ticks
  double tempo = 120.0;   // beats per minute at the start
  uint32_t meter = 0;     // beat unit << 16 | beats per bar
};

// `purpose` is kMetronomeCountInPlayback or kMetronomeCountInRecording;
// `snapFlags` the snap bits that apply (the relocate passes kMetronomeSnapNearest).
// E_UNEXPECTED without a project or tempo map, E_POINTER without `out`.
HRESULT TransportCountIn_Compute(const QZPROJECT* project, int64_t startTicks, uint32_t purpose, uint32_t flags,
                                 int32_t bars, TransportCountIn* out);
