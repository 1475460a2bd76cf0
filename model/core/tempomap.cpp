/*
 * Converts between ticks and 100-ns time over a tick-sorted point list and answers which tempo,
 * meter or key is in force at a tick. Edits touch only the list; TempoMap_Recompute must follow,
 * because it rebuilds the generated ramp points and then the stored times the conversions start
 * from. Lookups binary search for the last point at or before a position, then walk back to one
 * that carries the wanted field, since zero there means no change, and end at the map's initial
 * values. The plug-ins, the transport and external sync are reached through the replaceable
 * g_host.
 */
#include "model/core/tempomap.h"

#include <cmath>
#include <cstring>

#include "model/core/modelsettings.h"
#include "kernel/vocabulary/results.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/base/qzservice.h"
#include "model/services/audioengine.h"
#include "model/services/transport.h"
#include "model/core/project.h"
#include "framework/appprefs.h"

namespace {

constexpr int kPointGrowth = 1024;
constexpr int64_t kTicksPerWholeNote = 4 * kTempoMapDivision;  // 98,304

QzService<ITempoMapHost, TempoMapProgramHost> g_host;
// What an external sync source reports: its tempo (0: none) and meter.
struct ExternalSync {
  double tempo;
  uint32_t meter;
};
ExternalSync g_externalSync = {0.0, 0};

// Truncates towards zero, saturating at the int64 range (NaN gives 0).
int64_t Truncate(double v) {
  // Only NaN differs from itself. It would pass both range tests below and reach the cast, which
  // is undefined for it.
  if (!(v == v)) return 0;
  // The bound is 2^63, one above INT64_MAX, so equality has to saturate too.
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// A null map or an invalid list counts as empty, which keeps the loops and searches bounded by
// this from reaching At.
int32_t Count(const QZTEMPOMAP* map) {
  return (map && QzList_IsListFast(map->points)) ? map->points->count : 0;
}

QZTEMPOPOINT* At(const QZTEMPOMAP* map, int32_t i) { return QzList_Item<QZTEMPOPOINT>(map->points, i); }

// The low half of a meter. Zero reads as 4, so a meter of 0 works as 4/4.
int64_t Numerator(uint32_t meter) {
  const int64_t n = meter & 0xFFFF;
  return n ? n : 4;
}
int64_t Denominator(uint32_t meter) {
  const int64_t d = meter >> 16;
  return d ? d : 4;
}

// Ticks of one measure of `meter` at `q` ticks per quarter (never 0).
int64_t MeasureTicks(uint32_t meter, int64_t q) {
  // 6/8 at 24,576 ticks gives 6 * 24,576 * 4 / 8 = 73,728. A fraction is dropped, so 1/8 at one
  // tick per quarter would come to 0; it is raised to 1 because callers divide by the result.
  const int64_t t = Numerator(meter) * q * 4 / Denominator(meter);
  return t > 0 ? t : 1;
}

// Last point whose tick is at or before `tick`, -1 when none.
int32_t LastPointAtOrBefore(const QZTEMPOMAP* map, int64_t tick) {
  // Points below lo are at or before the tick, points from hi on are after it. With points at 0,
  // 100 and 200, tick 150 ends with lo = 2 and returns 1; of several equal ticks the last is
  // found.
  int32_t lo = 0, hi = Count(map);
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (At(map, mid)->tick <= tick) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// Last point whose time is at or before `time`, -1 when none.
int32_t LastPointAtOrBeforeTime(const QZTEMPOMAP* map, int64_t time) {
  // Needs times that never decrease along the list, which holds only after TempoMap_Recompute.
  int32_t lo = 0, hi = Count(map);
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (At(map, mid)->time <= time) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// Skips back over points that carry just a key or meter. An index of -1 comes straight back, so a
// search that found nothing can be passed in unchecked.
int32_t LastTempoPointFrom(const QZTEMPOMAP* map, int32_t i) {
  for (; i >= 0; --i)
    if (At(map, i)->tempo) return i;
  return -1;
}

void Sync(QZTEMPOMAP* map) { g_host->SyncPluginTempo(map); }

// The polynomial x * (a + x * (b + x * c)) of a ramp curve over the tempo change u.
struct RampPolynomial {
  // x is the elapsed fraction of the ramp, 0 to 1, and the result is the tempo change reached
  // there. The coefficients must add up to u, or the ramp would miss its end tempo.
  double a = 0, b = 0, c = 0;
  double operator()(double x) const { return x * (a + x * (b + x * c)); }
};

// Halfway through, fast has made 75% of the change, slow 25%, and linear, smooth and sharp 50%.
// Smooth is flat at both ends, while sharp is flattest in the middle. An unknown curve becomes
// linear.
RampPolynomial RampFor(int32_t curve, double u) {
  RampPolynomial f;
  switch (curve) {
    case kRampFast: f.a = 2 * u; f.b = -u; break;
    case kRampSlow: f.b = u; break;
    case kRampSmooth: f.b = 3 * u; f.c = -2 * u; break;
    case kRampSharp: f.a = 3 * u; f.b = -6 * u; f.c = 4 * u; break;
    default: f.a = u; break;
  }
  return f;
}

}  // namespace

// At 15 the step is 49,152 >> 15 = 1 tick, the finest possible. Ramps already expanded keep their
// spacing until the map is next normalized.
void TempoMap_SetRampResolution(int32_t n) { g_modelSettings.tempoRampResolution = n < 0 ? 0 : (n > 15 ? 15 : n); }
void TempoMapProgramHost::SyncPluginTempo(QZTEMPOMAP* map) { FxTempo_SyncWithProject(map); }
BOOL TempoMapProgramHost::IsPlaying() { return TransportClient_IsPlaying(); }
void TempoMapProgramHost::ExternalTempoChanged() {
  if (App_CurrentProject) TempoMap_Recompute(&App_CurrentProject->tempoMap, FALSE);
}
void TempoMapProgramHost::ExternalMeterChanged() { RefreshFlags_Or(REFRESH_WORD_UI, 0x1); }  // an external meter changed
ITempoMapHost* TempoMap_InstallHost(ITempoMapHost* host) { return g_host.Install(host); }

void TempoMap_SetExternalTempo(double bpm) {
  // An external source may report the same tempo repeatedly; only a change is worth a recompute.
  if (bpm == g_externalSync.tempo) return;
  // Stored before the host is called, so a host that reads the external tempo back gets the new
  // value.
  g_externalSync.tempo = bpm;
  g_host->ExternalTempoChanged();
}

void TempoMap_SetExternalMeter(uint32_t meter) {
  if (meter == g_externalSync.meter) return;
  g_externalSync.meter = meter;
  g_host->ExternalMeterChanged();
}

double TempoMap_GetExternalTempo() { return g_externalSync.tempo; }
uint32_t TempoMap_GetExternalMeter() { return g_externalSync.meter; }

HRESULT TempoMap_Init(QZTEMPOMAP* map, uint32_t tempo, int32_t key, uint32_t meter) {
  if (!map) return E_POINTER;
  if (tempo == 0) return E_INVALIDARG;
  // Both list pointers survive the memset, so a map can be initialised again without leaking its
  // lists. They must therefore hold null or a real list on entry. Everything else, including the
  // offsets and suspendCount, starts at zero.
  tQZLIST* points = map->points;
  tQZLIST* userPoints = map->userPoints;
  std::memset(map, 0, sizeof(*map));
  map->points = points;
  map->userPoints = userPoints;
  map->division = kTempoMapDivision;
  map->reciprocal = 1.0 / kTempoMapDivision;
  map->initialTempo = map->initialTempoCopy = tempo;
  map->initialKey = map->initialKeyCopy = key;
  map->initialMeter = meter ? meter : kMeter44;
  HRESULT hr = QzList_IsListFast(map->points)
                   ? QzList_DeleteList(map->points, 0, -1, 0)
                   : QzList_CreateExZ(&map->points, sizeof(QZTEMPOPOINT), kPointGrowth, kPointGrowth,
                                      0x40000000, nullptr, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  Sync(map);
  return S_OK;
}

// Clearing the pointers matters because TempoMap_Init keeps whatever it finds there and would
// otherwise pick up a destroyed list.
void TempoMap_Destroy(QZTEMPOMAP* map) {
  if (!map) return;
  QzList_Destroy(map->points);
  QzList_Destroy(map->userPoints);
  map->points = map->userPoints = nullptr;
}

HRESULT TempoMap_SetPoint(QZTEMPOMAP* map, int64_t tick, uint32_t tempo, int32_t curve,
                          int32_t key, uint32_t meter) {
  if (!map) return E_POINTER;
  if (!QzList_IsListFast(map->points)) return QZ_E_NOLIST;
  if (tick < 0) return E_INVALIDARG;
  const int32_t i = LastPointAtOrBefore(map, tick);
  QZTEMPOPOINT* p;
  // A tick holds one point, so an edit merges into the point already there.
  if (i >= 0 && At(map, i)->tick == tick) {
    p = At(map, i);
  } else {
    QZTEMPOPOINT fresh{};
    fresh.tick = tick;
    // Inserting right behind the last earlier point keeps the list sorted, as the binary searches
    // require. With no earlier point, i is -1 and the new one goes to the front.
    HRESULT hr = QzList_InsertList(map->points, i + 1, &fresh, 1);
    if (FAILED(hr)) return hr;
    p = At(map, i + 1);
  }
  // Zero arguments leave a field as it was, so this cannot clear one, and a curve passed without a
  // tempo is ignored.
  if (tempo) {
    p->tempo = tempo;
    // The generated mark is refused here, since the next TempoMap_RemoveGeneratedPoints would
    // strip the tempo from a point so marked.
    p->curve = curve == kTempoRampGenerated ? kRampNone : curve;
  }
  if (key) p->key = key;
  if (meter) p->meter = meter;
  return S_OK;
}

// The index counts generated points as well. Later points keep their old times until the map is
// recomputed.
HRESULT TempoMap_DeletePoint(QZTEMPOMAP* map, int32_t index) {
  if (!map) return E_POINTER;
  if (index < 0 || index >= Count(map)) return E_INVALIDARG;
  return QzList_DeleteList(map->points, index, 1, 0);
}

HRESULT TempoMap_RemoveGeneratedPoints(QZTEMPOMAP* map) {
  if (!map) return E_POINTER;
  for (int32_t i = 0; i < Count(map);) {
    QZTEMPOPOINT* p = At(map, i);
    if (p->tempo && p->curve == kTempoRampGenerated) {
      // A generated tempo may sit on a user's key or meter point. Such a point loses only its
      // tempo and curve; one with nothing else is deleted.
      if (p->key == 0 && p->meter == 0) {
        HRESULT hr = QzList_DeleteList(map->points, i, 1, 0);
        if (FAILED(hr)) return hr;
        // The following point has moved into slot i, so i must not advance.
        continue;
      }
      p->tempo = 0;
      p->curve = 0;
      continue;  // looked at again
    }
    ++i;
  }
  return S_OK;
}

// Copies the whole point list, so it gives user points only when called right after
// TempoMap_RemoveGeneratedPoints. The previous copy is destroyed first, and the extra 1 keeps the
// requested size above zero for an empty map.
HRESULT TempoMap_CopyUserPoints(QZTEMPOMAP* map) {
  if (!map) return E_POINTER;
  QzList_Destroy(map->userPoints);
  map->userPoints = nullptr;
  HRESULT hr = QzList_CreateExZ(&map->userPoints, sizeof(QZTEMPOPOINT), Count(map) + 1,
                                kPointGrowth, 0x40000000, nullptr, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (Count(map)) hr = QzList_InsertList(map->userPoints, 0, map->points->items, Count(map));
  return hr;
}

int32_t TempoMap_NextTempoPoint(const QZTEMPOMAP* map, int32_t from) {
  for (int32_t i = from < 0 ? 0 : from; i < Count(map); ++i)
    if (At(map, i)->tempo) return i;
  return -1;
}

// Fills the gap between tempo point i and the next one, j, with constant-tempo steps. Returns how
// many points were inserted, which is how far j has moved. The curve runs over microseconds per
// quarter, not beats per minute.
int32_t TempoMap_ExpandRamp(QZTEMPOMAP* map, int32_t i, int32_t j) {
  if (!map || i < 0 || j <= i || j >= Count(map)) return 0;
  const int32_t curve = At(map, i)->curve;
  if (curve == kRampNone || curve == kTempoRampGenerated) return 0;
  const int64_t tickI = At(map, i)->tick, tickJ = At(map, j)->tick;
  const uint32_t tempoI = At(map, i)->tempo;
  const double d = static_cast<double>(tickJ - tickI);
  // Widened to signed before subtracting: a change from 600,000 to 500,000 must give -100,000, not
  // wrap around.
  const double u = static_cast<double>(static_cast<int64_t>(At(map, j)->tempo) - static_cast<int64_t>(tempoI));
  if (d <= 0) return 0;
  const RampPolynomial f = RampFor(curve, u);
  // At resolution 4 the step is 49,152 >> 4 = 3,072 ticks. It is kept at 1 or more, because a step
  // of 0 would never end the loop below.
  const int64_t step = static_cast<int64_t>((map->division * 2u) >> g_modelSettings.tempoRampResolution) > 0
                           ? static_cast<int64_t>((map->division * 2u) >> g_modelSettings.tempoRampResolution)
                           : 1;
  int32_t inserted = 0;
  int32_t at = i + 1;
  // Both ends keep their own tempo. A linear ramp from 500,000 to 600,000 over 49,152 ticks with a
  // step of 24,576 gets a single point, halfway, at 550,000.
  for (int64_t b = tickI + step; b < tickJ; b += step) {
    const int64_t tempo = Truncate(f(static_cast<double>(b - tickI) / d)) + tempoI;
    // A tempo of 0 would read as no tempo change, so 1 is the lowest written.
    const uint32_t t = tempo < 1 ? 1u : static_cast<uint32_t>(tempo);
    while (at < Count(map) && At(map, at)->tick < b) ++at;
    // A key or meter point already on this tick takes the tempo itself, which avoids two points on
    // one tick. It is not counted, as no index shifts.
    if (at < Count(map) && At(map, at)->tick == b) {
      At(map, at)->tempo = t;
      At(map, at)->curve = kTempoRampGenerated;
    } else {
      QZTEMPOPOINT p{};
      p.tick = b;
      p.tempo = t;
      p.curve = kTempoRampGenerated;
      if (FAILED(QzList_InsertList(map->points, at, &p, 1))) break;
      ++inserted;
    }
  }
  return inserted;
}

// The order matters: old ramp points go first so that repeated calls don't pile up, the user's
// points are copied while they stand alone, and only then are ramps expanded.
HRESULT TempoMap_Normalize(QZTEMPOMAP* map) {
  if (!map) return E_POINTER;
  HRESULT hr = TempoMap_RemoveGeneratedPoints(map);
  if (SUCCEEDED(hr)) hr = TempoMap_CopyUserPoints(map);
  // While suspended, the list holds just the user's points, and each ramp acts as a step at its
  // end point.
  if (FAILED(hr) || map->suspendCount > 0) return hr;
  int32_t i = TempoMap_NextTempoPoint(map, 0);
  while (i >= 0) {
    int32_t j = TempoMap_NextTempoPoint(map, i + 1);
    // A ramp needs a following tempo point to aim at, so a curve on the last one has no effect.
    if (j < 0) break;
    // j shifts by the inserted count and so still names the same user point, where the next ramp
    // begins.
    if (At(map, i)->curve != kRampNone) j += TempoMap_ExpandRamp(map, i, j);
    i = j;
  }
  return S_OK;
}

HRESULT TempoMap_Recompute(QZTEMPOMAP* map, BOOL quiet) {
  if (!map) return E_POINTER;
  HRESULT hr = TempoMap_Normalize(map);
  if (FAILED(hr)) return hr;
  // Ten 100-ns units per microsecond, spread over the ticks of a quarter. At 500,000 microseconds,
  // 24,576 ticks come to 5,000,000 units, half a second.
  const double perTick = 10.0 / map->division;
  double tempo = map->initialTempo;
  int64_t previous = 0;
  // The running sum keeps its fraction; only the stored time is truncated, so rounding losses
  // don't build up from point to point.
  double accumulated = 0;
  for (int32_t i = 0; i < Count(map); ++i) {
    QZTEMPOPOINT* p = At(map, i);
    // The whole 64-bit tick difference: the conversions use it as well.
    accumulated += static_cast<double>(p->tick - previous) * perTick * tempo;
    p->time = Truncate(accumulated);
    // Changed after the time is set, because a point's tempo applies from its own tick onwards.
    if (p->tempo) tempo = p->tempo;
    previous = p->tick;
  }
  if (!quiet) Sync(map);
  return S_OK;
}

int64_t TempoMap_TicksToTime(const QZTEMPOMAP* map, int64_t tick, int /*flag*/) {
  if (!map) return 0;
  const int32_t last = LastPointAtOrBefore(map, tick);
  // Anchors on the last tempo point rather than the last point of any kind, as the tempo is
  // constant from there. With 500,000 at the start and 1,000,000 from tick 24,576, tick 49,152
  // gives 5,000,000 + 10,000,000.
  const int32_t i = last >= 0 ? LastTempoPointFrom(map, last) : -1;
  double result;
  if (i >= 0) {
    const QZTEMPOPOINT* p = At(map, i);
    result = static_cast<double>(p->time) +
             map->reciprocal * 10.0 * p->tempo * static_cast<double>(tick - p->tick);
  } else {
    result = map->reciprocal * 10.0 * map->initialTempo * static_cast<double>(tick);
  }
  return Truncate(result + 0.5);
}

// The inverse of TempoMap_TicksToTime, but measured from the nearest point of any kind; the tempo
// comes from the last tempo point at or before it.
int64_t TempoMap_TimeToTicks(const QZTEMPOMAP* map, int64_t time, int /*flag*/) {
  if (!map) return 0;
  const int32_t last = LastPointAtOrBeforeTime(map, time);
  double tempo = map->initialTempo;
  int64_t baseTick = 0;
  double rest = static_cast<double>(time);
  if (last >= 0) {
    const int32_t t = LastTempoPointFrom(map, last);
    if (t >= 0) tempo = At(map, t)->tempo;
    baseTick = At(map, last)->tick;
    rest = static_cast<double>(time - At(map, last)->time);
  }
  if (tempo <= 0) return baseTick;
  return baseTick + Truncate(rest * map->division / (tempo * 10.0) + 0.5);
}

// Without a division or an initial tempo the map can't convert, so the fixed-tempo formula steps
// in. A null map or zero tempo makes that 0 beats per minute, and the result 0.
int64_t TempoMap_TimeToTicksSafe(const QZTEMPOMAP* map, int64_t time) {
  if (!map || map->division == 0 || map->initialTempo == 0)
    return TimeToMidiTicks(map ? TempoToBpm(map->initialTempo) : 0.0, time);
  return TempoMap_TimeToTicks(map, time, 0);
}

int64_t TempoMap_TicksToTimeWithOffsets(const QZTEMPOMAP* map, int64_t tick) {
  if (!map || map->division == 0) return 0;
  // Shifted before the search, so the moved tick also decides which tempo applies. The time offset
  // is added at the end, playing or not.
  if (g_host->IsPlaying()) tick -= map->playTickOffset;
  const int32_t last = LastPointAtOrBefore(map, tick);
  const int32_t t = last >= 0 ? LastTempoPointFrom(map, last) : -1;
  const double tempo = t >= 0 ? At(map, t)->tempo : map->initialTempo;
  const double perTick = 10.0 / map->division;
  double result;
  if (last >= 0)
    result = static_cast<double>(At(map, last)->time) + perTick * tempo * static_cast<double>(tick - At(map, last)->tick);
  else
    result = perTick * tempo * static_cast<double>(tick);
  return Truncate(result + 0.5) + map->timeOffset;
}

// A minute has 600,000,000 units of 100 ns, so 24,576 ticks at 120 give 5,000,000. A zero or NaN
// tempo returns 0 instead of dividing.
int64_t MidiTicksToTime(double bpm, int64_t tick) {
  if (bpm == 0 || !(bpm == bpm)) return 0;
  return Truncate(std::round(static_cast<double>(tick) / kTempoMapDivision / bpm * 600000000.0));
}

// Rounds down, so a tick counts only once it is reached: at 120, time 4,999,999 is still tick
// 24,575.
int64_t TimeToMidiTicks(double bpm, int64_t time) {
  return Truncate(std::floor(static_cast<double>(time) * bpm / 600000000.0 * kTempoMapDivision));
}

double TempoToBpm(uint32_t tempo) {
  if (tempo == 0) return 0.0;
  return std::trunc(60000000.0 / tempo * 1000.0 + 0.5) / 1000.0;
}

uint32_t TempoMap_GetTempoAtTick(const QZTEMPOMAP* map, int64_t tick, int32_t* outIndex) {
  // Set first, so -1 stands both for a null map and for the initial tempo being in force.
  // Otherwise the index may name a generated ramp point.
  if (outIndex) *outIndex = -1;
  if (!map) return 0;
  const int32_t i = LastTempoPointFrom(map, LastPointAtOrBefore(map, tick));
  if (outIndex) *outIndex = i;
  return i >= 0 ? At(map, i)->tempo : map->initialTempo;
}

uint32_t TempoMap_GetMeterAtTick(const QZTEMPOMAP* map, int64_t tick, int32_t* outIndex) {
  if (outIndex) *outIndex = -1;
  if (!map) return kMeter44;
  for (int32_t i = LastPointAtOrBefore(map, tick); i >= 0; --i) {
    if (At(map, i)->meter) {
      if (outIndex) *outIndex = i;
      return At(map, i)->meter;
    }
  }
  return map->initialMeter;
}

int32_t TempoMap_GetKeyAtTick(const QZTEMPOMAP* map, int64_t tick) {
  if (!map) return 0;
  for (int32_t i = LastPointAtOrBefore(map, tick); i >= 0; --i)
    if (At(map, i)->key) return At(map, i)->key;
  return map->initialKey;
}

// A point exactly on the tick counts as the next one, so stepping through the points means passing
// the last result plus 1. Key, meter and generated points all count.
int64_t TempoMap_NextPointTick(const QZTEMPOMAP* map, int64_t tick) {
  if (!map) return -1;
  const int32_t i = LastPointAtOrBefore(map, tick);
  if (i >= 0 && At(map, i)->tick == tick) return tick;
  return i + 1 < Count(map) ? At(map, i + 1)->tick : -1;
}

int32_t TempoMap_GetPointCount(const QZTEMPOMAP* map) { return Count(map); }

// A bad index gives 0, which is also a valid point tick; check against the count to tell them
// apart.
int64_t TempoMap_GetPointTick(const QZTEMPOMAP* map, int32_t index) {
  return (index >= 0 && index < Count(map)) ? At(map, index)->tick : 0;
}

const QZTEMPOPOINT* TempoMap_GetPoint(const QZTEMPOMAP* map, int32_t index) {
  return (index >= 0 && index < Count(map)) ? At(map, index) : nullptr;
}

BOOL TempoMap_HasTempoChangeInRange(const QZTEMPOMAP* map, int64_t tick, int64_t length) {
  if (!map || length <= 0) return FALSE;
  const uint32_t inForce = TempoMap_GetTempoAtTick(map, tick, nullptr);
  // Saturates where tick + length would overflow. The range excludes its end.
  const int64_t end = tick > INT64_MAX - length ? INT64_MAX : tick + length;
  for (int32_t i = LastPointAtOrBefore(map, tick - 1) + 1; i < Count(map); ++i) {
    const QZTEMPOPOINT* p = At(map, i);
    if (p->tick >= end) break;
    // Compared with the tempo at the start of the range, which already includes a point on that
    // very tick. A point that repeats this tempo is no change.
    if (p->tick >= tick && p->tempo && p->tempo != inForce) return TRUE;
  }
  return FALSE;
}

double TempoMap_GetMeasureLengthBefore(const QZTEMPOMAP* map, int32_t index, int64_t* outTick,
                                       BOOL useStored) {
  if (outTick) *outTick = 0;
  if (!map) return 0.0;
  uint32_t meter = map->initialMeter;
  double stored = map->measureLengthBefore;
  int64_t tick = 0;
  // Only points before index are searched; an index past the end is cut to the count, and 0 or
  // less leaves the initial meter.
  const int32_t end = index < Count(map) ? index : Count(map);
  for (int32_t i = end - 1; i >= 0; --i) {
    if (At(map, i)->meter) {
      meter = At(map, i)->meter;
      stored = At(map, i)->measureLength;
      tick = At(map, i)->tick;
      break;
    }
  }
  if (outTick) *outTick = tick;
  const double length = static_cast<double>(Numerator(meter) * kTicksPerWholeNote / Denominator(meter));
  // A stored length counts only if it is at least the nominal one, so an unset 0 falls back to the
  // meter: 73,728 ticks for 3/4.
  return (useStored && stored >= length) ? stored : length;
}

// Assumes one meter from tick 0 on. Measures count from 0: in 4/4, tick 100,000 is measure 1 with
// 1,696 ticks left over.
void MidiTime_TickToMeasure(uint32_t meter, QZMIDITIME* midiTime, int64_t tick,
                            int64_t* outMeasure, int64_t* outRemainder) {
  int64_t q = kTempoMapDivision;
  if (midiTime) {
    midiTime->denominator = static_cast<uint16_t>(meter >> 16);
    midiTime->numerator = static_cast<uint16_t>(meter & 0xFFFF);
    if (midiTime->ticksPerQuarter) q = midiTime->ticksPerQuarter;
  }
  const int64_t t = MeasureTicks(meter, q);
  if (outMeasure) *outMeasure = tick / t;
  if (outRemainder) *outRemainder = tick % t;
}

int64_t MidiTime_MeasureToTicks(uint32_t meter, uint32_t q, int64_t measure, int64_t beat,
                                int64_t tick) {
  const long double num = static_cast<long double>(Numerator(meter));
  const long double den = static_cast<long double>(Denominator(meter));
  // A beat is one note of the meter's denominator. Rounding happens once, on the sum: in 6/8 at
  // 24,576, measure 2 and beat 3 give 147,456 + 36,864 = 184,320.
  const long double v = static_cast<long double>(q) * num * 4 / den * measure +
                        static_cast<long double>(q) * 4 * beat / den + tick;
  return Truncate(static_cast<double>(std::round(v)));
}

HRESULT TempoMap_TickToMeasure(const QZTEMPOMAP* map, QZMIDITIME* midiTime, int64_t tick,
                               int64_t* outMeasure, int64_t* outRemainder, int /*flag*/) {
  if (!map) return E_POINTER;
  const int64_t q = (midiTime && midiTime->ticksPerQuarter) ? midiTime->ticksPerQuarter : map->division;
  int64_t measures = 0, base = 0;
  uint32_t meter = map->initialMeter;
  for (int32_t i = 0; i < Count(map) && At(map, i)->tick <= tick; ++i) {
    const QZTEMPOPOINT* p = At(map, i);
    if (!p->meter) continue;
    const int64_t e = p->tick - base, t = MeasureTicks(meter, q);
    // A meter change starts a new measure, so a part measure before it counts as whole. In 4/4
    // with a change at tick 100,000, that is 1 full measure plus 1,696 ticks, counted as 2.
    measures += e / t + (e % t != 0 ? 1 : 0);
    base = p->tick;
    meter = p->meter;
  }
  const int64_t e = tick - base, t = MeasureTicks(meter, q);
  if (midiTime) {
    midiTime->denominator = static_cast<uint16_t>(meter >> 16);
    midiTime->numerator = static_cast<uint16_t>(meter & 0xFFFF);
  }
  if (outMeasure) *outMeasure = measures + e / t;
  if (outRemainder) *outRemainder = e % t;
  return S_OK;
}

int64_t TempoMap_MeasureToTick(const QZTEMPOMAP* map, uint32_t ticksPerQuarter, int64_t measure,
                               int64_t beat, int64_t tickOffset, int /*flag*/) {
  if (!map) return 0;
  const float q = static_cast<float>(ticksPerQuarter ? ticksPerQuarter : map->division);
  uint32_t meter = map->initialMeter;
  // Reads meter by reference, so calling it again after a meter change gives the new length. The
  // result is at least 1 because the loop divides by it.
  auto measureTicks = [&]() {
    const int64_t t = Truncate(Numerator(meter) * 4 * q / Denominator(meter) + 0.5);
    return t > 0 ? t : 1;
  };
  int64_t t = measureTicks();
  int64_t base = 0, remaining = measure;
  // The tick where the wanted measure would start if the meter never changed again; later points
  // can't affect the answer. For measure 3 in 4/4 with 3/4 from tick 98,304, it goes from 294,912
  // to 98,304 + 2 * 73,728 = 245,760.
  int64_t estimate = t * remaining;
  for (int32_t i = 0; i < Count(map) && At(map, i)->tick <= estimate && remaining > 0; ++i) {
    const QZTEMPOPOINT* p = At(map, i);
    if (!p->meter) continue;
    remaining -= (p->tick - base) / t;
    base = p->tick;
    meter = p->meter;
    t = measureTicks();
    estimate = t * remaining + base;
  }
  const int64_t beatTicks = Truncate(q * 4 * beat / Denominator(meter) + 0.5);
  return t * remaining + beatTicks + base + tickOffset;
}
