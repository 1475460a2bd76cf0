// The project's MIDI time base: tempo, meter and key points over MIDI ticks
// (24,576 per quarter note), converting between ticks and timeline time
// (100-ns units). Tempo ramps are expanded into generated points, so every
// conversion works on piecewise-constant tempo.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

constexpr uint32_t kTempoMapDivision = 24576;     // ticks per quarter note
constexpr uint32_t kMeter44 = 0x00040004;         // denominator << 16 | numerator
constexpr int32_t kTempoRampGenerated = -1;       // curve of a generated ramp point

// Ramp curves of tempo points.
enum TempoRampCurve : int32_t {
  kRampNone = 0,
  kRampLinear = 1,
  kRampFast = 2,
  kRampSlow = 3,
  kRampSmooth = 4,
  kRampSharp = 5,
};

struct QZTEMPOPOINT {
  int64_t time;           // computed by TempoMap_Recompute
  int64_t tick;
  uint32_t tempo;         // microseconds per quarter; 0 = no tempo change here
  int32_t curve;          // TempoRampCurve, or -1 for a generated point
  int32_t key;            // 0 = none
  uint32_t meter;         // as the initial meter; 0 = none
  double measureLength;
};

struct QZTEMPOMAP {
  uint32_t division;            // 24,576
  double reciprocal;            // 1 / division
  uint32_t initialTempo;        // before the first tempo point
  int32_t initialKey;
  uint32_t initialMeter;
  tQZLIST* points;              // QZTEMPOPOINT, sorted by tick
  tQZLIST* userPoints;          // the points without generated ones
  uint32_t initialTempoCopy;
  int32_t initialKeyCopy;
  int64_t playTickOffset;       // subtracted while the transport plays
  int64_t timeOffset;           // added by TempoMap_TicksToTimeWithOffsets
  double measureLengthBefore;   // measure length before the first meter point
  int32_t suspendCount;         // ramps are expanded only while 0
};

// Meter of a MIDI time record as the measure routines fill it.
struct QZMIDITIME {
  uint32_t ticksPerQuarter;
  uint16_t denominator;
  uint16_t numerator;
};

constexpr uint32_t Meter_Make(uint16_t numerator, uint16_t denominator) {
  return static_cast<uint32_t>(denominator) << 16 | numerator;
}

// Initialisation and maintenance.
HRESULT TempoMap_Init(QZTEMPOMAP* map, uint32_t tempo, int32_t key, uint32_t meter);
void TempoMap_Destroy(QZTEMPOMAP* map);
HRESULT TempoMap_Recompute(QZTEMPOMAP* map, BOOL quiet);
HRESULT TempoMap_Normalize(QZTEMPOMAP* map);
HRESULT TempoMap_RemoveGeneratedPoints(QZTEMPOMAP* map);
HRESULT TempoMap_CopyUserPoints(QZTEMPOMAP* map);
int32_t TempoMap_NextTempoPoint(const QZTEMPOMAP* map, int32_t from);
int32_t TempoMap_ExpandRamp(QZTEMPOMAP* map, int32_t i, int32_t j);
// Sets the non-zero fields of the point at `tick`, adding the point when
// there is none; the tempo and the ramp curve go together. Recompute after.
HRESULT TempoMap_SetPoint(QZTEMPOMAP* map, int64_t tick, uint32_t tempo, int32_t curve,
                          int32_t key, uint32_t meter);
HRESULT TempoMap_DeletePoint(QZTEMPOMAP* map, int32_t index);

// Tempo-ramp resolution N: ramps get a point every 2 * division / 2^N ticks.
void TempoMap_SetRampResolution(int32_t n);
// What the tempo map asks of the program around it.
struct ITempoMapHost {
  // The plug-in tempo host must reload the map.
  virtual void SyncPluginTempo(QZTEMPOMAP* map) = 0;
  // Whether the transport plays (for the play tick offset).
  virtual BOOL IsPlaying() = 0;
  // A changed external tempo must recompute the current project's map.
  virtual void ExternalTempoChanged() = 0;
  // A changed external meter must mark the views.
  virtual void ExternalMeterChanged() = 0;

 protected:
  ~ITempoMapHost() = default;
};
// Without an installed host: FxTempo_SyncWithProject, the transport client's
// IsPlaying, a recompute of the current project's map, and bit 0x1 of
// RefreshFlags word 2. A fake may derive from it to replace one call.
struct TempoMapProgramHost : ITempoMapHost {
  void SyncPluginTempo(QZTEMPOMAP* map) override;
  BOOL IsPlaying() override;
  void ExternalTempoChanged() override;
  void ExternalMeterChanged() override;
};
// Installs the host (null takes it back) and returns the one it replaces.
ITempoMapHost* TempoMap_InstallHost(ITempoMapHost* host);
void TempoMap_SetExternalTempo(double bpm);
void TempoMap_SetExternalMeter(uint32_t meter);
double TempoMap_GetExternalTempo();
uint32_t TempoMap_GetExternalMeter();

// Conversions.
int64_t TempoMap_TicksToTime(const QZTEMPOMAP* map, int64_t tick, int flag = 0);
int64_t TempoMap_TimeToTicks(const QZTEMPOMAP* map, int64_t time, int flag = 0);
int64_t TempoMap_TimeToTicksSafe(const QZTEMPOMAP* map, int64_t time);
int64_t TempoMap_TicksToTimeWithOffsets(const QZTEMPOMAP* map, int64_t tick);
int64_t MidiTicksToTime(double bpm, int64_t tick);
int64_t TimeToMidiTicks(double bpm, int64_t time);
double TempoToBpm(uint32_t microsecondsPerQuarter);

// Lookups.
uint32_t TempoMap_GetTempoAtTick(const QZTEMPOMAP* map, int64_t tick, int32_t* outIndex);
uint32_t TempoMap_GetMeterAtTick(const QZTEMPOMAP* map, int64_t tick, int32_t* outIndex);
int32_t TempoMap_GetKeyAtTick(const QZTEMPOMAP* map, int64_t tick);
int64_t TempoMap_NextPointTick(const QZTEMPOMAP* map, int64_t tick);
int32_t TempoMap_GetPointCount(const QZTEMPOMAP* map);
int64_t TempoMap_GetPointTick(const QZTEMPOMAP* map, int32_t index);
const QZTEMPOPOINT* TempoMap_GetPoint(const QZTEMPOMAP* map, int32_t index);
BOOL TempoMap_HasTempoChangeInRange(const QZTEMPOMAP* map, int64_t tick, int64_t length);
double TempoMap_GetMeasureLengthBefore(const QZTEMPOMAP* map, int32_t index, int64_t* outTick,
                                       BOOL useStored);

// Measures.
HRESULT TempoMap_TickToMeasure(const QZTEMPOMAP* map, QZMIDITIME* midiTime, int64_t tick,
                               int64_t* outMeasure, int64_t* outRemainder, int flag);
int64_t TempoMap_MeasureToTick(const QZTEMPOMAP* map, uint32_t ticksPerQuarter, int64_t measure,
                               int64_t beat, int64_t tickOffset, int flag);
void MidiTime_TickToMeasure(uint32_t meter, QZMIDITIME* midiTime, int64_t tick,
                            int64_t* outMeasure, int64_t* outRemainder);
int64_t MidiTime_MeasureToTicks(uint32_t meter, uint32_t ticksPerQuarter, int64_t measure,
                                int64_t beat, int64_t tick);
