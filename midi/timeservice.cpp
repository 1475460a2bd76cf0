/*
 * Serves conversions by looking up the current project's tempo map at the time of the call and
 * working in project ticks; the two scaling functions sit between those ticks and the caller's
 * resolution. TimeToTicks and TicksToTime carry values before the project start at the constant
 * project tempo, while the change queries and the loop region clamp them to 0. Output pointers are
 * checked before ppq, and both before the project lookup, so a bad argument is reported even with
 * no project open. The object's own state is one loop record, which GetLoopRegion reads when no
 * main timeline view exists.
 */
#include "midi/timeservice.h"

#include <cmath>
#include <cstring>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzrefcounted.h"
#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"

// The header's extern declaration gives this constant external linkage; without that include a
// namespace-scope const would stay private to this file.
const IID IID_IMIDIClassHostHelper = {0xF9E9A658, 0x0188, 0x499C, {0x84, 0xB2, 0xF5, 0x8A, 0x4A, 0x84, 0x31, 0x76}};

namespace {

constexpr long double kOneMinute = 600000000.0L;  // 100-ns units

// Points into the open project, so the result must not be kept beyond the call that asked for it.
const QZTEMPOMAP* CurrentMap() { return App_CurrentProject ? &App_CurrentProject->tempoMap : nullptr; }
double ProjectTempo() { return App_CurrentProject ? App_CurrentProject->time.tempo : 120.0; }
TrackViewContext* MainView() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

// Project time to caller ticks; before the project start the project tempo applies.
int64_t TimeToCallerTicks(const QZTEMPOMAP* map, int64_t time, ULONG ppq) {
  if (time >= 0) return MIDIHelper_ScaleDown(TempoMap_TimeToTicks(map, time), ppq);
  // Project ticks per 100-ns unit. At 120 bpm this is 0.0049152, so a time of -5,100,000 gives
  // 25,067 project ticks, and at ppq 480 the result is -489.
  const long double perTime = ProjectTempo() * static_cast<long double>(kMusicalTicksPerQuarter) / kOneMinute;
  const int64_t t = static_cast<int64_t>(std::trunc(perTime * std::fabs(static_cast<long double>(time))));
  // The magnitude is scaled and then negated, so a time before the start rounds as the mirror
  // image of one after it.
  return -MIDIHelper_ScaleDown(t, ppq);
}

class MIDIHelper final : public QzComObject<IMIDIClassHostHelper, IID_IMIDIClassHostHelper> {
 public:

  STDMETHODIMP Accept(DWORD) override { return S_OK; }

  STDMETHODIMP TimeToTicks(ULONG ppq, LONGLONG time, LONGLONG* ticks) override {
    if (!ticks) return E_POINTER;
    if (!ppq) return E_INVALIDARG;
    const QZTEMPOMAP* map = CurrentMap();
    if (!map) return S_FALSE;
    *ticks = TimeToCallerTicks(map, time, ppq);
    return S_OK;
  }

  STDMETHODIMP TicksToTime(ULONG ppq, LONGLONG ticks, LONGLONG* time) override {
    if (!time) return E_POINTER;
    if (!ppq) return E_INVALIDARG;
    const QZTEMPOMAP* map = CurrentMap();
    if (!map) return S_FALSE;
    if (ticks >= 0) {
      *time = TempoMap_TicksToTime(map, MIDIHelper_ScaleUp(ticks, ppq));
    } else {
      const long double perTime = ProjectTempo() * static_cast<long double>(kMusicalTicksPerQuarter) / kOneMinute;
      // Scaling the magnitude keeps this branch on the exact integer path of MIDIHelper_ScaleUp.
      const long double t = static_cast<long double>(MIDIHelper_ScaleUp(-ticks, ppq));
      *time = -static_cast<int64_t>(std::trunc(t / perTime));
    }
    return S_OK;
  }

  STDMETHODIMP GetCursorTicks(ULONG ppq, LONGLONG* ticks) override {
    if (!ticks) return E_POINTER;
    *ticks = 0;
    if (!ppq) return E_INVALIDARG;
    const QZTEMPOMAP* map = CurrentMap();
    TrackViewContext* view = MainView();
    // A missing project or timeline is not an error here: the answer is S_OK with the 0 written
    // above.
    if (map && view) *ticks = TimeToCallerTicks(map, TrackView_GetCursorTime(view), ppq);
    return S_OK;
  }

  STDMETHODIMP Unsupported3(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }

  STDMETHODIMP NextTempoChange(ULONG ppq, LONGLONG tick, double* bpm, LONGLONG* changeTick) override {
    if (!bpm || !changeTick) return E_POINTER;
    if (!ppq) return E_INVALIDARG;
    const QZTEMPOMAP* map = CurrentMap();
    if (!map) return S_FALSE;
    *bpm = ProjectTempo();
    *changeTick = -1;
    const int64_t u = tick < 0 ? 0 : MIDIHelper_ScaleUp(tick, ppq);
    if (TempoMap_NextPointTick(map, u) == u) *changeTick = MIDIHelper_ScaleDown(u, ppq);
    return S_OK;
  }

  STDMETHODIMP Accept5(DWORD, DWORD, DWORD, DWORD, DWORD) override { return S_OK; }

  STDMETHODIMP GetResolution(ULONG* ppq) override {
    if (!ppq) return E_POINTER;
    *ppq = kMusicalTicksPerQuarter;
    return S_OK;
  }

  STDMETHODIMP NextMeterChange(ULONG ppq, LONGLONG tick, ULONG* numerator, ULONG* denominator,
                               LONGLONG* changeTick) override {
    if (!numerator || !denominator || !changeTick) return E_POINTER;
    if (!ppq) return E_INVALIDARG;
    const QZTEMPOMAP* map = CurrentMap();
    if (!map) return S_FALSE;
    *changeTick = -1;
    // A tick before the project start asks about the start itself.
    const int64_t u = tick < 0 ? 0 : MIDIHelper_ScaleUp(tick, ppq);
    // The meter arrives packed, numerator in the low 16 bits and denominator in the high 16:
    // 0x00080006 is 6/8.
    const uint32_t meter = TempoMap_GetMeterAtTick(map, u, nullptr);
    *numerator = meter & 0xFFFF;
    *denominator = meter >> 16;
    // Points also mark tempo changes, so the loop below steps over those that leave the meter
    // alone. Searching from g + 1 keeps it from finding the same point again, and a negative
    // result leaves changeTick at -1.
    int64_t g = TempoMap_NextPointTick(map, u);
    if (g < u) return S_OK;
    // The first point at or after u where the meter differs (or one exactly at u).
    while (g > u && TempoMap_GetMeterAtTick(map, g, nullptr) == meter) {
      g = TempoMap_NextPointTick(map, g + 1);
      if (g < 0) return S_OK;
    }
    if (g >= u) *changeTick = MIDIHelper_ScaleDown(g, ppq);
    return S_OK;
  }

  STDMETHODIMP AcceptMore5(DWORD, DWORD, DWORD, DWORD, DWORD) override { return S_OK; }

  STDMETHODIMP GetLoopRegion(ULONG ppq, LONGLONG* startTicks, LONGLONG* endTicks, ULONG* loopOn) override {
    if (!startTicks || !endTicks || !loopOn) return E_POINTER;
    if (!ppq) return E_INVALIDARG;
    const QZTEMPOMAP* map = CurrentMap();
    if (!map) return S_FALSE;
    int64_t start = loop_.startTime, length = loop_.lengthTime;
    ULONG on = loop_.enabled ? 1 : 0;
    // The view replaces start, length and loop flag together, so the answer never mixes the two
    // sources.
    if (TrackViewContext* view = MainView()) {
      start = view->loopStart;
      length = view->loopLength;
      on = TrackView_IsLoopOn(view) ? 1 : 0;
    }
    if (start < 0) start = 0;
    if (length < 0) length = 0;
    *startTicks = MIDIHelper_ScaleDown(TempoMap_TimeToTicks(map, start), ppq);
    // The end is where the region ends in the tempo map, so a tempo change
    // inside the project counts.
    *endTicks = MIDIHelper_ScaleDown(TempoMap_TimeToTicks(map, start + length), ppq);
    *loopOn = on;
    return S_OK;
  }

  STDMETHODIMP Unsupported6(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Unsupported5(DWORD, DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Unsupported4(DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }

  // Not part of the interface; MIDIHelper_SetLoopRecord reaches it through the concrete class.
  void SetLoop(const LoopRecord& loop) { loop_ = loop; }

 private:
  // Zeroed until a record is set, which reads as an empty region with looping off.
  LoopRecord loop_{};
};

}  // namespace

// Non-negative ticks scale in exact integer arithmetic (the rounding half
// made integral by doubling); negative ones in extended precision, where the
// conversion to an integer truncates toward zero.
int64_t MIDIHelper_ScaleDown(int64_t ticks, ULONG ppq) {
  if (ticks < 0) return static_cast<int64_t>((static_cast<long double>(ticks) + 0.5L) * ppq / kMusicalTicksPerQuarter);
  if (ppq == kMusicalTicksPerQuarter) return ticks;
  // The added half lets a caller tick survive the round trip: at ppq 480, tick 1 scales up to 51,
  // and 103 * 480 / 49,152 gives 1 again, where 51 * 480 / 24,576 would truncate to 0. The product
  // can pass 64 bits, hence the 128-bit type.
  const __int128 twice = static_cast<__int128>(2 * static_cast<__int128>(ticks) + 1) * ppq;
  return static_cast<int64_t>(twice / (2 * static_cast<__int128>(kMusicalTicksPerQuarter)));
}

int64_t MIDIHelper_ScaleUp(int64_t ticks, ULONG ppq) {
  // ppq is the divisor below, so 0 has to leave first.
  if (!ppq) return 0;
  if (ticks < 0)
    return static_cast<int64_t>(static_cast<long double>(kMusicalTicksPerQuarter) / ppq * static_cast<long double>(ticks) +
                                0.5L);
  if (ppq == kMusicalTicksPerQuarter) return ticks;
  const __int128 twice = 2 * static_cast<__int128>(kMusicalTicksPerQuarter) * ticks + ppq;
  return static_cast<int64_t>(twice / (2 * static_cast<__int128>(ppq)));
}

HRESULT MIDIHelper_Create(IMIDIClassHostHelper** helper) {
  if (!helper) return E_POINTER;
  *helper = new (std::nothrow) MIDIHelper();  // its one reference
  return *helper ? S_OK : E_OUTOFMEMORY;
}

// The downcast is unchecked, so helper must come from MIDIHelper_Create; another implementation of
// the interface would be undefined behaviour. Null is ignored.
void MIDIHelper_SetLoopRecord(IMIDIClassHostHelper* helper, const LoopRecord& loop) {
  if (helper) static_cast<MIDIHelper*>(helper)->SetLoop(loop);
}
