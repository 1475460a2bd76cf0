/*
 * Works out a count-in, in ticks and in time, as whole bars plus the signed distance from the
 * snapped bar line to the start, using the meter and tempo there. Early returns leave its length
 * at zero.
 */
#include "audio/transportcountin.h"

#include <cmath>

#include "model/core/project.h"
#include "model/core/tempomap.h"

TransportCountInPrefs g_transportCountInPrefs;

namespace {
constexpr double kTicksPerQuarter = 24576.0;
constexpr double kTimePerMinute = 600000000.0;
}  // namespace

HRESULT TransportCountIn_Compute(const QZPROJECT* project, int64_t startTicks, uint32_t purpose, uint32_t flags,
                                 int32_t bars, TransportCountIn* out) {
  if (!out) return E_POINTER;
  *out = TransportCountIn{};
  out->anchor = startTicks;
  if (!project || !project->tempoMap.division) return E_UNEXPECTED;
  const QZTEMPOMAP* map = &project->tempoMap;
  out->startTime = TempoMap_TicksToTime(map, startTicks);
  if (!(flags & kMetronomeCountInOn) || !(flags & purpose)) return S_OK;

  int32_t section = -1;
  const uint32_t meter = TempoMap_GetMeterAtTick(map, startTicks, &section);
  out->meter = meter;
  const int64_t beats = meter & 0xFFFF, unit = meter >> 16;
  // A bar of 4/4 gives 98304 ticks, one of 6/8 gives 73728. A zero unit gives 0, which skips the
  // snapping.
  const double ticksPerBar = unit ? double(beats) * 4.0 * kTicksPerQuarter / double(unit) : 0.0;
  int64_t snapped = startTicks;
  if (ticksPerBar > 0) {
    // Bars are counted from the start of the meter's section, or from tick 0 without one.
    const int64_t sectionStart = section >= 0 ? TempoMap_GetPointTick(map, section) : 0;
    const double inBars = double(startTicks - sectionStart) / ticksPerBar;
    double bar = inBars;
    if (flags & kMetronomeSnapNearest) bar = std::floor(inBars + 0.5);
    else if (flags & kMetronomeSnapDown) bar = std::floor(inBars);
    else if (flags & kMetronomeSnapUp) bar = std::ceil(inBars);
    if (bar != inBars) snapped = sectionStart + std::llround(bar * ticksPerBar);
  }
  out->tempo = TempoToBpm(TempoMap_GetTempoAtTick(map, startTicks, nullptr));
  const double ticksPerTime = out->tempo * kTicksPerQuarter / kTimePerMinute;
  if (!(ticksPerTime > 0)) return S_OK;
  // Negative when the start snaps up. In 4/4 with one bar and nearest snapping, a start 1.25 bars
  // in counts 98304 + 24576 = 122880 ticks; one 1.75 bars in counts 73728.
  const double partial = double(startTicks - snapped);
  out->time = std::llround(ticksPerBar / ticksPerTime * bars + partial / ticksPerTime);
  out->ticks = std::llround(ticksPerBar * bars + partial);
  return S_OK;
}
