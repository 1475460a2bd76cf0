// The project object's time format: the format code of its rulers and time
// display (the scripts' codes of the root's time texts), the ruler offset,
// the tempo and the meter. A change is the project's and the program's, as
// the Ruler page of the project properties makes it.
#include "audio/engine/metronome.h"
#include "audio/fxtempo.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/services/timelineview.h"
#include "model/services/undorecorder.h"
#include "scripting/paths.h"
#include "scripting/project.h"
#include "scripting/rootview.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "model/core/tempomapstart.h"

namespace {

constexpr int kProjectTimeFormatUndoPartAttributes = 23;  // the project record: ruler, CD information
constexpr double kMinTempo = 1.0, kMaxTempo = 240.0;
constexpr LONG kMinBeatsPerMeasure = 1, kMaxBeatsPerMeasure = 64;
constexpr LONG kMaxBeatNoteValue = 64;

bool IsNoteValue(LONG value) { return value > 0 && value <= kMaxBeatNoteValue && (value & (value - 1)) == 0; }

}  // namespace

HRESULT ScriptProjectObject::TimeFormatItem(TimeItem item, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const QZTIMESETTINGS& time = project->time;
  switch (item) {
    case TimeItem::kFormat:
      return ScriptResult_Long(result, ScriptTimeFormat_ScriptCode(time.timeFormat));
    case TimeItem::kRulerOffset:
      return ScriptResult_Int64(result, time.rulerOffset);
    case TimeItem::kTempo:
      return ScriptResult_Double(result, time.tempo);
    case TimeItem::kBeatsPerMeasure:
      return ScriptResult_Long(result, time.beatsPerMeasure);
    case TimeItem::kBeatNoteValue:
      return ScriptResult_Long(result, time.beatNoteValue);
  }
  return E_FAIL;
}

HRESULT ScriptProjectObject::SetTimeFormat(const ScriptArgs& args) {
  LONG code = 0, beats = 0, note = 0;
  int64_t offset = 0;
  double tempo = 0;
  HRESULT hr = args.Long(0, &code);
  if (SUCCEEDED(hr)) hr = args.Int64(1, &offset);
  if (SUCCEEDED(hr)) hr = args.Double(2, &tempo);
  if (SUCCEEDED(hr)) hr = args.Long(3, &beats);
  if (SUCCEEDED(hr)) hr = args.Long(4, &note);
  if (FAILED(hr)) return hr;
  const int32_t format = ScriptTimeFormat_RulerCode(code);
  if (format < 0) return E_INVALIDARG;
  if (!(tempo >= kMinTempo && tempo <= kMaxTempo) || beats < kMinBeatsPerMeasure || beats > kMaxBeatsPerMeasure ||
      !IsNoteValue(note))
    return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  UndoRecordProjectPart(project, kProjectTimeFormatUndoPartAttributes, FALSE);
  QZTIMESETTINGS& time = project->time;
  time.timeFormat = format;
  time.rulerOffset = offset;
  time.tempo = tempo;
  time.beatsPerMeasure = static_cast<uint16_t>(beats);
  time.beatNoteValue = static_cast<uint16_t>(note);
  Project_TempoMapFollowTime(project);
  if (project == App_CurrentProject) {
    FxTempoHost_SyncWithProject(&project->tempoMap);
    // The main timeline's rulers show it, and it becomes the program's time display format.
    auto* timeline = static_cast<TrackViewContext*>(TrackView_Current);
    if (timeline && timeline->project == project) TimeRuler_FollowProject(timeline);
    Metronome_OnTimeChanged();
    RefreshFlags_Or(REFRESH_WORD_PROJECT, QZCHANGE_EVENT_POSITION);
  }
  return NotifyChange();
}
