// The tempo host offered to audio plug-ins: musical time (tempo, meter, ticks,
// measures) for plug-ins in the kernel's audio graph, and the playback
// position with its loop jumps.
//
// One program-wide map (`FxTempoMap`) holds a single tempo and meter, loaded
// from the program's time format; it is reloaded when the tempo settings or
// the current project change. The graph asks the registered factory for a
// `CFXTempo` per plug-in; the object connects to the plug-in's tempo client.
// 24,576 ticks per quarter note; times in 100-ns units.
#pragma once

#include <mmreg.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

#include "kernel/audio/qzfxhosttempo.h"

struct QZPROJECT;
struct QZTEMPOMAP;

constexpr int32_t kFxTempoTicksPerQuarter = 24576;

// What the last sync handed over of the project's tempo map.
struct FxTempoState {
  uint32_t tempo;  // microseconds per quarter note
  uint32_t meter;  // denominator << 16 | numerator
  int32_t key;
  int32_t syncs;   // reloads so far
  const QZTEMPOMAP* map;
};

// The model's sync entry: reloads the program-wide map (when the host runs)
// and records the project map's tempo and meter.
void FxTempoHost_SyncWithProject(const QZTEMPOMAP* map);
FxTempoState FxTempo_GetState();

extern const IID kIidVstHostHelper;

// The program-wide map.
struct FxTempoMap {
  volatile LONG refs;
  int32_t numerator;
  int32_t beatUnit;
  double tempo;         // beats per minute
  int64_t timeOffset;   // 100-ns
  int64_t tickOffset;
  int32_t ticksPerQuarter;
  int32_t absolute;     // while set the time offset is left out of conversions
  CRITICAL_SECTION lock;
  QZPROJECT* project;
};

int64_t FxTempoMap_TicksToTime(const FxTempoMap* map, int64_t ticks);
int64_t FxTempoMap_TimeToTicks(const FxTempoMap* map, int64_t time);
void FxTempoMap_TicksToMeasureBeat(const FxTempoMap* map, int64_t ticks, int* measure, int* beat, int* tick);
int64_t FxTempoMap_MeasureBeatToTicks(const FxTempoMap* map, int measure, int beat, int tick);
// Copies tempo, meter and time offset from the program's time format. Returns 0.
HRESULT FxTempoMap_LoadFromProject(FxTempoMap* map, const QZTEMPOMAP* projectMap);

// Start-up after the first project exists: registers the factory with the
// audio graph and loads the map; on failure the host is shut down again.
HRESULT FxHost_Startup(QZPROJECT* project);
void FxHost_Shutdown();
// The registered factory (not referenced), null before start-up.
IFxHostFactory* FxHost_GetFactory();
// The shared map (not referenced), null while the host is down.
FxTempoMap* FxTempo_GetMap();
// Reloads the map (the model reaches it through FxTempo_SyncWithProject); 1 without a map.
HRESULT FxTempoMap_Reload(const QZTEMPOMAP* map);
// A new current project: the map follows it and is reloaded.
void FxTempo_SetProject(QZPROJECT* project);
// Set by the effect-chain windows around a plug-in's own modal dialog.
void FxTempoMap_SetAbsolute(BOOL absolute);
void FxHost_NotifyMixer(uint32_t a, uint32_t b);
// The engine's loop in samples at the project rate (looping 0: none).
void FxTempo_SetLoopPoint(BOOL looping, int64_t start, int64_t length);
// The engine's loop as the tempo host reads it; FALSE when there is none.
BOOL FxTempo_GetLoopPoint(int64_t* start, int64_t* length);
// The loop of a transport start (start and length in 100-ns units, active
// flag) handed on as the engine's loop at the project's rate; no loop when it
// is off, empty or the project has no audio format.
void FxTempo_SetLoopTimes(QZPROJECT* project, BOOL active, int64_t start, int64_t length);
