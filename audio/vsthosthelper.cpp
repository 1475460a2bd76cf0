/*
 * Turns the transport's place into the musical time a plug-in asks for. The kernel's request
 * enters through AnswerPluginTime, which adds the transport's sample and calls GetTimeInfo on the
 * one helper. GetTimeInfo has FillTransportInfo convert place, bar and loop to ticks through the
 * project's tempo map, then writes them as quarter notes into the caller's record. That record
 * also serves as memory: its old contents decide whether a change is reported.
 * VSTHostHelper_Create must run before requests can be answered, and VSTHostHelper_Release unhooks
 * the callback before it drops the object.
 */
#include "audio/vsthosthelper.h"

#include <cmath>
#include <new>

#include "audio/hostmixer.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "kernel/audio/qzvstprocessor.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/projectaccessors.h"
#include "model/core/tempomap.h"

const IID IID_IVSTHostHelper = {0xf7c3b880, 0x0557, 0x44bb, {0x8c, 0x30, 0x3a, 0x77, 0xd5, 0xe9, 0x10, 0xba}};

namespace {

// Dividing ticks by this gives quarter notes: 36864 ticks become 1.5.
constexpr int32_t kVstHostHelperTicksPerQuarter = 24576;
constexpr double kDefaultRate = 44100.0;
// The ruler's feet-and-frames formats beside the SMPTE ones of the project accessors.
constexpr int32_t kTimeFormatFeet16mm = 15;
constexpr int32_t kTimeFormatFeet35mm = 16;

// What the filling routine hands back.
struct TransportInfo {
  int64_t ticks = 0;
  double tempo = 120.0;
  int64_t barStart = 0;
  bool loopActive = false;
  int64_t loopStartTicks = 0;
  int64_t loopEndTicks = 0;
  int32_t numerator = 4;
  int32_t beatUnit = 4;
};

// Falls back to kDefaultRate when there is no engine, when the formats can't be read or when the
// mix format reports a rate of 0, so the result is never 0.
double MixerRate() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  WAVEFORMATEX mix{}, file{};
  if (engine && SUCCEEDED(engine->GetSampleFormats(&mix, &file)) && mix.nSamplesPerSec) return mix.nSamplesPerSec;
  return kDefaultRate;
}

// The transport's loop as the mixer plays it.
QzTransportLoop RunningLoop() {
  // Stays without a loop when there is no client or no transport to ask.
  QzTransportLoop loop = QZT_NO_LOOP;
  TransportClient* client = TransportClient_Get();
  if (client && client->transport) client->transport->GetLoop(&loop);
  return loop;
}

HRESULT FillTransportInfo(bool playing, int64_t samplePosition, double rate, TransportInfo* info) {
  if (!HostMixer_GetEngine()) return E_INVALIDARG;
  QZPROJECT* project = App_CurrentProject;
  QZTEMPOMAP* map = project ? Project_GetTempoMap(project) : nullptr;
  if (!map) return E_UNEXPECTED;
  if (playing) {
    // Samples become 100 ns units, the unit of the cursor too: sample 96000 at 48000 Hz gives
    // 20000000, two seconds.
    const int64_t time = rate > 0 ? std::llround(double(samplePosition) * 1e7 / rate) : 0;
    info->ticks = TempoMap_TimeToTicks(map, time);
  } else {
    info->ticks = TempoMap_TimeToTicks(map, TransportClient_GetCursor());
  }
  int32_t index = 0;
  // A tempo of 0 leaves the default of 120 in place.
  const uint32_t tempo = TempoMap_GetTempoAtTick(map, info->ticks, &index);
  if (tempo) info->tempo = TempoToBpm(tempo);
  // Goes in as 4/4 and is read back after the call, so it supplies the time signature even if the
  // lookup fails; barStart then stays 0.
  QZMIDITIME meter{uint32_t(kVstHostHelperTicksPerQuarter), 4, 4};
  int64_t measure = 0, remainder = 0;
  // The remainder is how far the position lies into its bar: in 4/4, tick 110592 is 12288 past the
  // bar line at 98304, which is quarter note 4.0.
  if (SUCCEEDED(TempoMap_TickToMeasure(map, &meter, info->ticks, &measure, &remainder, 0)))
    info->barStart = info->ticks - remainder;
  info->numerator = meter.numerator;
  info->beatUnit = meter.denominator;
  const QzTransportLoop loop = RunningLoop();
  info->loopActive = loop.active != 0;
  info->loopStartTicks = TempoMap_TimeToTicks(map, loop.loopStart);
  // The end is converted as a point in time, not as a length, because the tempo may change inside
  // the loop.
  info->loopEndTicks = TempoMap_TimeToTicks(map, loop.loopStart + loop.loopLength);
  return S_OK;
}

// The SMPTE rate of the program's time format; false for a format that has none.
bool SmpteRate(int32_t format, int32_t* rate) {
  // A format without a rate leaves *rate untouched, and the caller then leaves kVstSmpteValid off.
  switch (format) {
    case QZTIMEFORMAT_SMPTE_NONDROP: *rate = kVstSmpte2997fps; return true;
    case QZTIMEFORMAT_SMPTE_30: *rate = kVstSmpte30fps; return true;
    case QZTIMEFORMAT_SMPTE_DROP: *rate = kVstSmpte2997dfps; return true;
    case QZTIMEFORMAT_SMPTE_EBU: *rate = kVstSmpte25fps; return true;
    case QZTIMEFORMAT_SMPTE_FILM: *rate = kVstSmpte24fps; return true;
    case kTimeFormatFeet16mm: *rate = kVstSmpteFilm16mm; return true;
    case kTimeFormatFeet35mm: *rate = kVstSmpteFilm35mm; return true;
    case QZTIMEFORMAT_SMPTE_FILM_IVTC: *rate = kVstSmpte239fps; return true;
    default: return false;
  }
}

class CVSTHostHelper final : public IVSTHostHelper, private QzRefCounted {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVSTHostHelper)) return E_NOINTERFACE;
    *out = static_cast<IVSTHostHelper*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

  HRESULT STDMETHODCALLTYPE GetTimeInfo(int64_t samplePosition, int32_t requested, VstTimeInfo* t) override {
    if (!t) return E_POINTER;
    const bool playing = (TransportClient_GetState() & kTransportPlaying) != 0;
    int32_t flags = playing ? kVstTransportPlaying : 0;
    const double rate = MixerRate();
    t->samplePos = playing ? double(samplePosition)
                           : std::round(double(TransportClient_GetCursor()) * 1e-7 * rate);
    t->sampleRate = rate;
    TransportInfo info;
    const HRESULT hr = FillTransportInfo(playing, samplePosition, rate, &info);
    if (FAILED(hr)) return hr;
    bool changed = false;
    // Stores a value and notes whether it differs from the previous answer. samplePos and
    // sampleRate are written directly and so don't count as changes.
    auto set = [&changed](double* field, double value) {
      if (*field != value) changed = true;
      *field = value;
    };
    if (requested & kVstPpqPosValid) {
      set(&t->ppqPos, double(info.ticks) / kVstHostHelperTicksPerQuarter);
      flags |= kVstPpqPosValid;
    }
    if (requested & kVstTempoValid) flags |= kVstTempoValid;
    if (requested & kVstBarsValid) {
      set(&t->barStartPos, double(info.barStart) / kVstHostHelperTicksPerQuarter);
      flags |= kVstBarsValid;
    }
    // Loop bounds are given whether requested or not, but only while playing with an active loop.
    if (playing && info.loopActive) {
      set(&t->cycleStartPos, double(info.loopStartTicks) / kVstHostHelperTicksPerQuarter);
      set(&t->cycleEndPos, double(info.loopEndTicks) / kVstHostHelperTicksPerQuarter);
      flags |= kVstCyclePosValid | kVstTransportCycleActive;
    }
    if (requested & kVstTimeSigValid) {
      if (t->timeSigNumerator != info.numerator || t->timeSigDenominator != info.beatUnit) changed = true;
      t->timeSigNumerator = info.numerator;
      t->timeSigDenominator = info.beatUnit;
      flags |= kVstTimeSigValid;
    }
    if (requested & kVstSmpteValid) {
      int32_t smpte = 0;
      if (SmpteRate(App_TimeFormat.timeFormat, &smpte)) {
        t->smpteFrameRate = smpte;
        flags |= kVstSmpteValid;
      }
    }
    // The old changed bit is masked out first. Otherwise an old value of 515 (514 plus that bit)
    // would differ from an identical new 514, and one change would keep being reported.
    if (flags != (t->flags & ~kVstTransportChanged)) changed = true;
    // Must come before the flags are stored, so that a new tempo still sets kVstTransportChanged.
    if (flags & kVstTempoValid) set(&t->tempo, info.tempo);
    t->flags = flags | (changed ? kVstTransportChanged : 0);
    return S_OK;
  }
};

// Holds one reference, taken in VSTHostHelper_Create and given back in VSTHostHelper_Release.
IVSTHostHelper* g_helper = nullptr;

// The kernel's VST host asks on the mixing thread: the transport's sample is where the play stands.
HRESULT AnswerPluginTime(void* context, int32_t requested, VstTimeInfo* info) {
  auto* helper = static_cast<IVSTHostHelper*>(context);
  return helper ? helper->GetTimeInfo(Transport_GetTimelineSample(), requested, info) : E_UNEXPECTED;
}

}  // namespace

HRESULT VSTHostHelper_Create() {
  if (g_helper) return S_OK;
  auto* helper = new (std::nothrow) CVSTHostHelper();
  if (!helper) return E_OUTOFMEMORY;
  IVSTHostHelper* face = nullptr;
  const HRESULT hr = helper->QueryInterface(IID_IVSTHostHelper, reinterpret_cast<void**>(&face));
  helper->Release();  // the query's reference is the global's
  if (SUCCEEDED(hr)) {
    g_helper = face;
    QzVst_SetTimeSource(&AnswerPluginTime, g_helper);
  }
  return hr;
}

HRESULT VSTHostHelper_QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return g_helper ? g_helper->QueryInterface(iid, out) : E_NOINTERFACE;
}

HRESULT VSTHostHelper_Release() {
  if (!g_helper) return S_FALSE;
  // The time source holds this pointer as a plain context without a reference, so it is cleared
  // while the object still exists.
  QzVst_SetTimeSource(nullptr, nullptr);
  g_helper->Release();
  g_helper = nullptr;
  return S_OK;
}
