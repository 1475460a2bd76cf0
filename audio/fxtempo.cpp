/*
 * Gives hosted effects the tempo, the meter and their play position. FxHost_Startup registers a
 * factory and fills the shared map in g_map from the time settings. Each CFXTempo the factory
 * makes connects to a plug-in in Init, answers its tick and time questions from the map, and
 * passes positions on through SetPosition, FlushPosition and Advance. FxTempo_SetLoopPoint stores
 * the loop, in samples, by which a running stream time is folded back. The model's own tempo
 * values are kept apart in g_fxTempoState, under a lock.
 */
#include "audio/fxtempo.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "audio/vsthosthelper.h"
#include "framework/timeformat.h"
#include "kernel/audio/qzfxhostfactory.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/maths/samplestime.h"
#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "model/mixer/audioproperties.h"

const IID kIidVstHostHelper = {0xf7c3b880, 0x0557, 0x44bb, {0x8c, 0x30, 0x3a, 0x77, 0xd5, 0xe9, 0x10, 0xba}};

namespace {

constexpr double kTimePerMinute = 600000000.0;

CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION cs;
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  InitOnceExecuteOnce(&once, [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
    InitializeCriticalSection(&cs);
    return TRUE;
  }, nullptr, nullptr);
  return &cs;
}
FxTempoState g_fxTempoState{500000, 0x00040004, 0, 0, nullptr};

// Holds one reference, taken in FxHost_Startup and given back in FxHost_Shutdown.
FxTempoMap* volatile g_map = nullptr;
IFxHostFactory* g_factory = nullptr;

struct LoopPoint {
  volatile LONG looping;
  volatile LONG64 start;
  volatile LONG64 length;
};
LoopPoint g_loop{0, 0, 0};

// Ticks per 100-ns unit. At a tempo of 120 a quarter lasts 5,000,000 units, and that many times
// this factor gives kFxTempoTicksPerQuarter. The tempo must not be 0, because
// FxTempoMap_TicksToTime divides by the result.
long double TicksPerTime(const FxTempoMap* map) {
  return static_cast<long double>(map->tempo) * kFxTempoTicksPerQuarter / kTimePerMinute;
}

void Map_AddRef(FxTempoMap* map) {
  if (map) InterlockedIncrement(&map->refs);
}

void Map_Release(FxTempoMap* map) {
  if (map && InterlockedDecrement(&map->refs) == 0) {
    DeleteCriticalSection(&map->lock);
    delete map;
  }
}

// The code is the power of two of the note value: 8 = 2^3 gives 3. A quarter and any unlisted
// value give 2.
int32_t BeatUnitCode(int32_t unit) {
  switch (unit) {
    case 1: return 0;
    case 2: return 1;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    default: return 2;
  }
}

// Leaves rate untouched and returns false when there is no project, no format or a rate of 0;
// callers then skip the sample conversion.
bool ProjectRate(const FxTempoMap* map, double* rate) {
  WAVEFORMATEX mix{};
  if (!map || !map->project || FAILED(Project_GetAudioFormats(map->project, &mix, nullptr)) || !mix.nSamplesPerSec)
    return false;
  *rate = mix.nSamplesPerSec;
  return true;
}

// Places a sample position inside the engine's loop.
int64_t AdjustForLoop(int64_t samples) {
  if (!InterlockedCompareExchange(&g_loop.looping, 0, 0)) return samples;
  const int64_t start = InterlockedCompareExchange64(&g_loop.start, 0, 0);
  const int64_t length = InterlockedCompareExchange64(&g_loop.length, 0, 0);
  if (length <= 0 || samples < start + length) return samples;
  // With start 1000 and length 500, sample 1700 becomes 1200, and 2100, a pass later, becomes
  // 1100. Samples before the loop end, also those before its start, were returned unchanged above.
  return start + (samples - start - length) % length;
}

// Holds its own map reference from a first Init with a plug-in until Shutdown, so that map lives
// on even after FxHost_Shutdown. Without one it reads g_map.
class CFXTempo : public IMfxTempoMap, public IMfxMeterMap, public IFxHostTempo, private QzRefCounted {
 public:
  CFXTempo() : QzRefCounted(0) {}  // the maker adds the first reference
  virtual ~CFXTempo() {
    Disconnect();
    Map_Release(map_);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown goes through the IMfxTempoMap base, as three bases each carry one and COM wants the
    // same pointer for it every time. The helper request returns before AddRef, so this object's
    // count isn't raised here.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidMfxTempoMap)) *out = static_cast<IMfxTempoMap*>(this);
    else if (IsEqualIID(iid, kIidMfxMeterMap)) *out = static_cast<IMfxMeterMap*>(this);
    else if (IsEqualIID(iid, kIidFxHostTempo)) *out = static_cast<IFxHostTempo*>(this);
    else if (IsEqualIID(iid, kIidVstHostHelper)) return VSTHostHelper_QueryInterface(iid, out);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

  // Tempo map.
  LONG STDMETHODCALLTYPE TickToMillisecond(LONG ticks) override {
    const FxTempoMap* map = Map();
    if (!map) return 0;
    // 10,000 units make a millisecond; adding 0.5 before the cut rounds 1.5 ms to 2.
    return static_cast<LONG>(std::trunc(static_cast<double>(FxTempoMap_TicksToTime(map, ticks)) / 10000.0 + 0.5));
  }
  LONG STDMETHODCALLTYPE MillisecondToTick(LONG ms) override {
    const FxTempoMap* map = Map();
    return map ? static_cast<LONG>(FxTempoMap_TimeToTicks(map, static_cast<int64_t>(ms) * 10000)) : 0;
  }
  LONG STDMETHODCALLTYPE GetTicksPerQuarter() override { return kFxTempoTicksPerQuarter; }
  // The map has a single tempo, so each tick belongs to entry 0, which starts at tick 0.
  int STDMETHODCALLTYPE GetTempoIndex(LONG) override { return lastTempoIndex_ = 0; }
  int STDMETHODCALLTYPE GetTempoCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTempoEntry(int, LONG* tick, LONG* tempo) override {
    if (!tick || !tempo) return E_POINTER;
    // The tempo goes out in hundredths: 120.0 gives 12,000.
    const FxTempoMap* map = Map();
    *tick = 0;
    *tempo = static_cast<LONG>(std::trunc((map ? map->tempo : 120.0) * 100.0 + 0.5));
    return S_OK;
  }

  // Meter map.
  HRESULT STDMETHODCALLTYPE TickToMeasureBeat(LONG ticks, int* measure, int* beat, int* tick) override {
    if (!measure || !beat || !tick) return E_POINTER;
    const FxTempoMap* map = Map();
    if (!map) return *measure = 0, *beat = 1, *tick = 0, S_OK;
    FxTempoMap_TicksToMeasureBeat(map, ticks, measure, beat, tick);
    return S_OK;
  }
  LONG STDMETHODCALLTYPE MeasureBeatToTick(int measure, int beat, int tick) override {
    const FxTempoMap* map = Map();
    return map ? static_cast<LONG>(FxTempoMap_MeasureBeatToTicks(map, measure, beat, tick)) : 0;
  }
  int STDMETHODCALLTYPE GetMeterIndex(LONG) override { return lastMeterIndex_ = 0; }
  int STDMETHODCALLTYPE GetMeterCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetMeterEntry(int, LONG* tick, int* numerator, int* beatCode) override {
    if (!tick || !numerator || !beatCode) return E_POINTER;
    const FxTempoMap* map = Map();
    *tick = 0;
    *numerator = map ? map->numerator : 4;
    *beatCode = BeatUnitCode(map ? map->beatUnit : 4);
    return S_OK;
  }

  // Host tempo.
  HRESULT STDMETHODCALLTYPE Init(IUnknown* plugin) override {
    formatAbsent_ = FALSE;
    Disconnect();
    if (plugin) {
      if (!map_) {
        map_ = g_map;
        Map_AddRef(map_);
      }
      IFxTempoClient* client = nullptr;
      if (SUCCEEDED(plugin->QueryInterface(kIidFxTempoClient, reinterpret_cast<void**>(&client))) && client) {
        // Stored before Connect, so that the Disconnect below also releases a client that refused
        // the connection; Init then returns S_FALSE, not the failure code.
        client_ = client;
        const HRESULT hr = client_->Connect(static_cast<IMfxTempoMap*>(this));
        if (SUCCEEDED(hr)) return hr;
      }
    }
    Disconnect();
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Shutdown() override {
    Disconnect();
    Map_Release(map_);
    map_ = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPosition(int64_t time) override {
    // After AdvanceQuiet the stream has already run, so its loop offset is kept and taken off the
    // time; otherwise the position starts afresh with no offset. The flag lasts for one call.
    if (started_) {
      time -= adjustOffset_;
    } else {
      adjustOffset_ = 0;
      reserved_[0] = reserved_[1] = 0;
      position_ = time;
    }
    started_ = FALSE;
    positionPending_ = TRUE;
    samplePosition_ = 0;
    double rate = 0;
    if (ProjectRate(map_, &rate)) samplePosition_ = static_cast<int64_t>(static_cast<double>(time) * 1e-7 * rate + 0.5);
    if (!client_) return S_FALSE;
    const FxTempoMap* map = Map();
    return client_->SetPosition(map ? static_cast<LONG>(FxTempoMap_TimeToTicks(map, time)) : 0);
  }
  HRESULT STDMETHODCALLTYPE FlushPosition() override {
    if (!positionPending_) return S_FALSE;
    positionPending_ = FALSE;
    HRESULT hr = S_FALSE;
    const FxTempoMap* map = Map();
    if (client_) hr = client_->FlushPosition(map ? static_cast<LONG>(FxTempoMap_TimeToTicks(map, position_ - adjustOffset_)) : 0);
    if (!started_) {
      position_ = 0;
      adjustOffset_ = 0;
      reserved_[0] = reserved_[1] = 0;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Advance(int64_t start, int64_t length) override {
    // With nothing pending, the block's own start becomes the position, which also clears the loop
    // offset unless AdvanceQuiet ran before.
    if (!positionPending_) SetPosition(start);
    HRESULT hr = S_OK;
    double rate = 0;
    if (client_ && ProjectRate(map_, &rate)) hr = AdjustForLoopJump(start, rate, TRUE);
    position_ += length;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format, void*, BOOL present) override {
    formatAbsent_ = !present;
    if (!format) return present ? S_OK : E_UNEXPECTED;
    format_ = *format;
    // Only the WAVEFORMATEX itself is copied, so the extra bytes that cbSize would announce aren't
    // there.
    format_.cbSize = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AdvanceQuiet(int64_t start, int64_t length, BOOL restart) override {
    // Moves along without telling the client; the flag makes the next SetPosition take over the
    // offset gathered here.
    started_ = TRUE;
    if (restart) {
      position_ = start;
      adjustOffset_ = 0;
    }
    double rate = 0;
    if (ProjectRate(map_, &rate)) AdjustForLoopJump(start, rate, FALSE);
    position_ += length;
    return S_OK;
  }

  int64_t AdjustOffset() const { return adjustOffset_; }

 private:
  const FxTempoMap* Map() const { return map_ ? map_ : g_map; }
  void Disconnect() {
    if (!client_) return;
    client_->Disconnect();
    client_->Release();
    client_ = nullptr;
  }
  // Takes the offset gathered so far off start, folds the result into the loop and adds the
  // difference to the offset. For a loop from 1 s to 2 s, a start of 2.5 s becomes 1.5 s and the
  // offset grows by 1 s, so the next block at 2.6 s counts as 1.6 s and needs no jump.
  HRESULT AdjustForLoopJump(int64_t start, double rate, BOOL tell) {
    const int64_t d = start - adjustOffset_;
    const int64_t s = static_cast<int64_t>(static_cast<double>(d) * 1e-7 * rate + 0.5);
    const int64_t t = QzSamplesToNanoTime(AdjustForLoop(s), static_cast<int64_t>(rate));
    HRESULT hr = S_OK;
    if (t != d) {
      adjustOffset_ += d - t;
      const FxTempoMap* map = Map();
      if (tell && client_ && map) {
        const int64_t after = FxTempoMap_TimeToTicks(map, t), before = FxTempoMap_TimeToTicks(map, d);
        // Rounding to samples alone can make t differ from d, so the client is told only if the
        // tick changes.
        if (after != before) hr = client_->PositionJump(static_cast<LONG>(after), static_cast<LONG>(before));
      }
    }
    return hr;
  }

  IFxTempoClient* client_ = nullptr;
  int lastTempoIndex_ = 0;
  int lastMeterIndex_ = 0;
  int64_t adjustOffset_ = 0;
  int64_t position_ = 0;
  int64_t samplePosition_ = 0;
  BOOL started_ = FALSE;
  BOOL positionPending_ = FALSE;
  int32_t reserved_[2] = {};
  BOOL formatAbsent_ = FALSE;
  WAVEFORMATEX format_{};
  FxTempoMap* map_ = nullptr;
};

class CFxHostFactory : public QzComObject<IFxHostFactory, kIidFxHostFactory> {
 public:
  virtual ~CFxHostFactory() = default;
  HRESULT STDMETHODCALLTYPE CreateInstance(REFIID iid, void** out, void*) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, kIidFxHostTempo)) return E_NOINTERFACE;
    auto* tempo = new (std::nothrow) CFXTempo;
    if (!tempo) return E_OUTOFMEMORY;
    // The object starts with a count of 0, so this is the caller's reference.
    tempo->AddRef();
    *out = static_cast<IFxHostTempo*>(tempo);
    return S_OK;
  }
};

HRESULT RegisterFactory() {
  auto* factory = new (std::nothrow) CFxHostFactory;  // one reference, the program's
  if (!factory) return E_OUTOFMEMORY;
  // Stored before registering, so that FxHost_Shutdown can release it if that fails.
  g_factory = factory;
  return QzGraph_SetFxHostFactory(factory);
}

void UnregisterFactory() {
  QzGraph_SetFxHostFactory(nullptr);
  if (g_factory) g_factory->Release();
  g_factory = nullptr;
}

}  // namespace

// The map.

int64_t FxTempoMap_TicksToTime(const FxTempoMap* map, int64_t ticks) {
  const int64_t time = static_cast<int64_t>(std::trunc(static_cast<long double>(ticks) / TicksPerTime(map)));
  // Unless the map is absolute, tick 0 lies at timeOffset: with an offset of 1 s, tick 0 is
  // project time 1 s.
  return map->absolute ? time : time + map->timeOffset;
}

int64_t FxTempoMap_TimeToTicks(const FxTempoMap* map, int64_t time) {
  const int64_t t = map->absolute ? time : time - map->timeOffset;
  return static_cast<int64_t>(std::trunc(TicksPerTime(map) * static_cast<long double>(t)));
}

void FxTempoMap_TicksToMeasureBeat(const FxTempoMap* map, int64_t ticks, int* measure, int* beat, int* tick) {
  const uint32_t sum = static_cast<uint32_t>(ticks) + static_cast<uint32_t>(map->tickOffset);
  const uint32_t quarters = sum / static_cast<uint32_t>(kFxTempoTicksPerQuarter);
  const int64_t beats = static_cast<int64_t>(std::trunc(quarters / (map->beatUnit * 0.25)));
  // A numerator of 0 would divide by zero. In 4/4, 9 whole quarters are measure 2, beat 2: 9 / 4 =
  // 2 and 9 % 4 + 1 = 2.
  const int32_t numerator = map->numerator > 0 ? map->numerator : 4;
  *measure = static_cast<int>(beats / numerator);
  *beat = static_cast<int>(beats % numerator) + 1;
  *tick = static_cast<int>(ticks % kFxTempoTicksPerQuarter);
}

int64_t FxTempoMap_MeasureBeatToTicks(const FxTempoMap* map, int measure, int beat, int tick) {
  const int32_t unit = map->beatUnit > 0 ? map->beatUnit : 4;
  // Taking 4 off accounts for beats counting from 1. In 4/4, measure 2, beat 2 gives ((4 * 2 + 2)
  // * 4 - 4) / 4 = 9 quarters.
  const int64_t quarters = ((static_cast<int64_t>(map->numerator) * measure + beat) * 4 - 4) / unit;
  return quarters * kFxTempoTicksPerQuarter + map->tickOffset + tick;
}

HRESULT FxTempoMap_LoadFromProject(FxTempoMap* map, const QZTEMPOMAP*) {
  if (!map) return E_POINTER;
  // The time settings of the map's project (what its Ruler page, a script or
  // an opened file set); the program's own while it has none.
  const QZTIMESETTINGS& time = map->project ? map->project->time : App_TimeFormat;
  // Settings of 0 fall back to 120 and 4/4, which keeps TicksPerTime from being 0.
  map->tempo = time.tempo > 0 ? time.tempo : 120.0;
  map->numerator = time.beatsPerMeasure ? time.beatsPerMeasure : 4;
  map->beatUnit = time.beatNoteValue ? time.beatNoteValue : 4;
  map->timeOffset = time.rulerOffset;
  map->ticksPerQuarter = kFxTempoTicksPerQuarter;
  // Needs the tempo and the offset set above, since TicksPerTime reads the map.
  const long double product = TicksPerTime(map) * static_cast<long double>(map->timeOffset);
  map->tickOffset = static_cast<int64_t>(std::trunc(0.5L - product));
  return S_OK;
}

HRESULT FxHost_Startup(QZPROJECT* project) {
  HRESULT hr = RegisterFactory();
  if (FAILED(hr)) {
    FxHost_Shutdown();
    return hr;
  }
  auto* map = new (std::nothrow) FxTempoMap{};
  if (!map) {
    FxHost_Shutdown();
    return E_OUTOFMEMORY;
  }
  InitializeCriticalSection(&map->lock);
  map->tempo = 120.0;
  map->numerator = 4;
  map->beatUnit = 4;
  map->ticksPerQuarter = kFxTempoTicksPerQuarter;
  Map_AddRef(map);
  map->project = project;
  hr = FxTempoMap_LoadFromProject(map, project ? &project->tempoMap : nullptr);
  // Published only once it is filled, so that readers of g_map don't meet a half-built map. A
  // failed load is then undone through g_map by FxHost_Shutdown.
  g_map = map;
  if (FAILED(hr)) FxHost_Shutdown();
  return hr;
}

// Also cleans up after a partial startup, as a null factory or map is passed over.
void FxHost_Shutdown() {
  UnregisterFactory();
  FxTempoMap* map = g_map;
  g_map = nullptr;
  Map_Release(map);
}

IFxHostFactory* FxHost_GetFactory() { return g_factory; }
FxTempoMap* FxTempo_GetMap() { return g_map; }

HRESULT FxTempoMap_Reload(const QZTEMPOMAP* map) {
  FxTempoMap* shared = g_map;
  if (!shared) return S_FALSE;
  return FxTempoMap_LoadFromProject(shared, map);
}

void FxTempo_SetProject(QZPROJECT* project) {
  FxTempoMap* shared = g_map;
  if (!shared || shared->project == project) return;
  shared->project = project;
  // Without a project the map keeps its last tempo and meter, but ProjectRate then fails and loops
  // are no longer followed.
  if (project) FxTempoMap_LoadFromProject(shared, &project->tempoMap);
}

void FxTempoMap_SetAbsolute(BOOL absolute) {
  if (FxTempoMap* shared = g_map) shared->absolute = absolute ? 1 : 0;
}

void FxHost_NotifyMixer(uint32_t, uint32_t) {}

void FxTempo_SetLoopPoint(BOOL looping, int64_t start, int64_t length) {
  // The flag is written last, so that when a loop is switched on, a reader that sees it also finds
  // the range.
  InterlockedExchange64(&g_loop.start, start);
  InterlockedExchange64(&g_loop.length, length);
  InterlockedExchange(&g_loop.looping, looping ? 1 : 0);
}

BOOL FxTempo_GetLoopPoint(int64_t* start, int64_t* length) {
  if (start) *start = InterlockedCompareExchange64(&g_loop.start, 0, 0);
  if (length) *length = InterlockedCompareExchange64(&g_loop.length, 0, 0);
  return InterlockedCompareExchange(&g_loop.looping, 0, 0) ? TRUE : FALSE;
}

void FxTempo_SetLoopTimes(QZPROJECT* project, BOOL active, int64_t start, int64_t length) {
  WAVEFORMATEX mix{};
  // Input that can't form a loop switches looping off rather than keeping the old range.
  if (!active || start < 0 || length <= 0 || !project || FAILED(Project_GetAudioFormats(project, &mix, nullptr)) ||
      !mix.nSamplesPerSec) {
    FxTempo_SetLoopPoint(FALSE, 0, 0);
    return;
  }
  // At 48,000 Hz, 1.5 s or 15,000,000 units gives 72,000 samples.
  const auto samples = [&](int64_t time) { return int64_t(std::floor(double(time) * 1e-7 * mix.nSamplesPerSec + 0.5)); };
  FxTempo_SetLoopPoint(TRUE, samples(start), samples(length));
}

// The model's sync.

void FxTempoHost_SyncWithProject(const QZTEMPOMAP* map) {
  if (!map) return;
  FxTempoMap_Reload(map);
  uint32_t tempo = map->initialTempo, meter = map->initialMeter;
  int32_t key = map->initialKey;
  // A point at tick 0 is in force from the start.
  if (map->points && map->points->count > 0) {
    const auto* first = QzList_Item<QZTEMPOPOINT>(map->points, 0);
    if (first->tick == 0) {
      // A 0 in the point leaves the initial value in force.
      if (first->tempo) tempo = first->tempo;
      if (first->meter) meter = first->meter;
      if (first->key) key = first->key;
    }
  }
  EnterCriticalSection(Lock());
  g_fxTempoState.tempo = tempo;
  g_fxTempoState.meter = meter;
  g_fxTempoState.key = key;
  // Only the pointer is kept, so the map must stay alive for as long as someone reads it through
  // the state.
  g_fxTempoState.map = map;
  ++g_fxTempoState.syncs;
  LeaveCriticalSection(Lock());
}

FxTempoState FxTempo_GetState() {
  // Copied under the lock, so the fields come from the same sync.
  EnterCriticalSection(Lock());
  FxTempoState s = g_fxTempoState;
  LeaveCriticalSection(Lock());
  return s;
}
