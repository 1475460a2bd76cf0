/*
 * Carries the tempo and meter of a project's time settings into its tempo map, and recomputes the
 * point times only when one of them differs.
 */
#include "model/core/tempomapstart.h"

#include <cmath>

#include "model/core/project.h"
#include "model/core/tempomap.h"

namespace {

constexpr double kMicrosecondsPerMinute = 60000000.0;

}  // namespace

HRESULT Project_TempoMapFollowTime(QZPROJECT* project) {
  if (!project) return E_POINTER;
  QZTEMPOMAP* map = &project->tempoMap;
  const QZTIMESETTINGS& time = project->time;
  // The negated comparison also turns away NaN.
  if (!map->points || !map->division || !(time.tempo > 0.0) || !std::isfinite(time.tempo)) return S_FALSE;
  const double micros = std::round(kMicrosecondsPerMinute / time.tempo);
  if (micros < 1.0 || micros > double(UINT32_MAX)) return S_FALSE;
  const uint32_t tempo = uint32_t(micros);
  // If either half is missing, the map keeps its meter.
  const uint32_t meter =
      time.beatsPerMeasure && time.beatNoteValue ? Meter_Make(time.beatsPerMeasure, time.beatNoteValue) : map->initialMeter;
  if (map->initialTempo == tempo && map->initialMeter == meter) return S_FALSE;
  map->initialTempo = map->initialTempoCopy = tempo;
  map->initialMeter = meter;
  project->tempoMicrosecondsPerQuarter = int32_t(tempo);
  // Packed the opposite way to the map's meter: 3/4 is 0x00030004 here but 0x00040003 there.
  project->tempoMeter = uint32_t(time.beatsPerMeasure) << 16 | time.beatNoteValue;
  const HRESULT hr = TempoMap_Recompute(map, TRUE);
  return FAILED(hr) ? hr : S_OK;
}
