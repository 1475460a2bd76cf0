/*
 * Fills a record with the timeline's displayed position in the format its view uses, and maps time
 * formats to menu positions and commands. SurfaceTimeDisplay_Read copies the view's time settings,
 * subtracts the ruler offset and lets WriteValue fill the part of the value that belongs to the
 * format. The order of kMenuFormats ties the three public functions together, because positions
 * are indexes into it.
 */
#include "controlsurface/hostservices/surfacetimedisplay.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "framework/rounding.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/services/transport.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

// The time-format menu, in menu order, by format code.
constexpr int32_t kMenuFormats[] = {
    kTimeFormatSamples,       kTimeFormatTime,        kTimeFormatSeconds,    kTimeFormatTimeAndFrames,
    kTimeFormatAbsoluteFrames, kTimeFormatMeasures,   kTimeFormatFeet16mm,   kTimeFormatFeet35mm,
    kTimeFormatSmpteIvtc,     kTimeFormatSmpteFilm,   kTimeFormatSmpteEbu,   kTimeFormatSmpteNonDrop,
    kTimeFormatSmpteDrop,     kTimeFormatSmpte30,     kTimeFormatCdTime};
constexpr uint32_t kOfferedFormats = std::size(kMenuFormats);
constexpr double kMillisecondRate = 1000.0, kSmpte30Rate = 30.0, kEbuRate = 25.0, kFilmRate = 24.0;
constexpr double kNtscRate = 30000.0 / 1001.0, kIvtcRate = 24000.0 / 1001.0;
// Times count units of 100 nanoseconds, so 10,000,000 of them make one second.
constexpr double kSecondsPerUnit = 1e-7, kFrameTolerance = 0.00001, kSecondsPerMinute = 60.0;

// h:m:s:f of the time at the rate, the record's first word the kind.
void WriteHmsf(SurfaceTimeDisplay* record, int64_t a, double fps, int32_t kind) {
  // At a rate of 1000 the frames word holds milliseconds: 15,000,000 units give 0 hours, 0
  // minutes, 1 second and 500. Formats without a SMPTE kind pass 0 as the kind.
  QZHMSF split{};
  QzNanoTimeToHMSF(a, fps, &split);
  int32_t* w = record->value.words;
  w[0] = kind;
  w[1] = static_cast<int32_t>(split.hours);
  w[2] = split.minutes;
  w[3] = split.seconds;
  w[4] = split.frames;
}

void WriteFeet(SurfaceTimeDisplay* record, int64_t a, double fps, int32_t perFoot) {
  const int64_t frames = TimeToFrame(a, fps);
  // The frames left over come first and the whole feet second. With 16 frames to the foot, frame
  // 100 is stored as 4 and 6.
  record->value.words[0] = static_cast<int32_t>(frames % perFoot);
  record->value.words[1] = static_cast<int32_t>(frames / perFoot);
}

void WriteValue(SurfaceTimeDisplay* record, const QZTIMESETTINGS& time, int64_t a) {
  const double fps = time.frameRate;
  switch (record->format) {
    case kTimeFormatSamples:
      // Rounded rather than cut, as the product in floating point can land just below the whole
      // sample.
      record->value.count = std::llround(static_cast<double>(a) * kSecondsPerUnit * time.sampleRate);
      return;
    case kTimeFormatTime: WriteHmsf(record, a, kMillisecondRate, 0); return;
    case kTimeFormatSeconds: record->value.real = static_cast<double>(a) * kSecondsPerUnit; return;
    case kTimeFormatTimeAndFrames: WriteHmsf(record, a, fps, 0); return;
    case kTimeFormatAbsoluteFrames:
      // The small addition keeps a frame boundary that was computed slightly low from falling
      // under its whole number.
      record->value.real = static_cast<double>(a) * kSecondsPerUnit * fps + kFrameTolerance;
      return;
    case kTimeFormatMeasures: {
      QZMEASURES m{};
      QzNanoTimeToMeasures(a, &time, &m);
      // Measures and beats are counted from zero inside and shown from one, so the start reads 1,
      // 1 and tick 0. Word 2 is not written and keeps the zero from the caller's memset.
      record->value.words[0] = static_cast<int32_t>(m.measures + 1);
      record->value.words[1] = m.beats + 1;
      record->value.words[3] = static_cast<int32_t>(m.ticks);
      return;
    }
    case kTimeFormatSmpteNonDrop: WriteHmsf(record, a, kNtscRate, kSmpteNonDrop2997); return;
    case kTimeFormatSmpte30: WriteHmsf(record, a, kSmpte30Rate, kSmpte30); return;
    case kTimeFormatSmpteDrop: WriteHmsf(record, a, kSmpte30Rate, kSmpteDrop2997); return;
    case kTimeFormatSmpteEbu: WriteHmsf(record, a, kEbuRate, kSmpteEbu25); return;
    case kTimeFormatSmpteFilm: WriteHmsf(record, a, kFilmRate, kSmpteFilm24); return;
    // Rounds to the nearest ten units, which works because the caller passes no negative time: 14
    // gives 1 and 15 gives 2.
    case kTimeFormatTenthUnits: record->value.count = (a + 5) / 10; return;
    case kTimeFormatMeasuresAlt2:
      // Beats at the tempo: one second at 120 gives 2.
      record->value.real = static_cast<double>(a) * time.tempo / kSecondsPerMinute * kSecondsPerUnit;
      return;
    case kTimeFormatFeet16mm: WriteFeet(record, a, fps, kFramesPerFoot16mm); return;
    case kTimeFormatFeet35mm: WriteFeet(record, a, fps, kFramesPerFoot35mm); return;
    case kTimeFormatCdTime: WriteHmsf(record, a, kCdFramesPerSecond, 0); return;
    case kTimeFormatSmpteIvtc: WriteHmsf(record, a, kIvtcRate, kSmpteIvtc23976); return;
    default: return;  // no value
  }
}

}  // namespace

int SurfaceTimeDisplay_MenuPosition(int32_t format) {
  for (uint32_t i = 0; i < kOfferedFormats; ++i)
    if (kMenuFormats[i] == format) return static_cast<int>(i);
  return -1;
}

UINT SurfaceTimeDisplay_FormatCommand(uint32_t position) {
  // Accepts any position in the full table, including the CD entry when the read's count leaves it
  // out. Zero means there is no such position.
  return position < kOfferedFormats ? UINT(kTimeFormatCommandBase + kMenuFormats[position]) : 0;
}

HRESULT SurfaceTimeDisplay_Read(SurfaceTimeDisplay* record) {
  QZPROJECT* project = App_CurrentProject;
  TrackViewContext* view = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  // Tested before the record is touched, so a failure leaves it as it was.
  if (!project || !view) return E_FAIL;
  const QZTIMESETTINGS time = view->timeFormat;
  record->format = time.timeFormat;
  const bool cdTracks = project->cdTracks && project->cdTracks->count > 0;
  // CD time is the last of the 15 entries, so a count of 14 hides it without moving the others. A
  // new format must go in before it.
  record->formatCount = cdTracks ? kOfferedFormats : kOfferedFormats - 1;
  // A format that is not in the menu gives -1, which the record holds as 0xFFFFFFFF.
  record->menuPosition = static_cast<uint32_t>(SurfaceTimeDisplay_MenuPosition(time.timeFormat));
  record->rulerOffset = time.rulerOffset;
  const int64_t t = TrackView_GetPositionForDisplay(view, nullptr) - time.rulerOffset;
  record->shown = t;
  // Formats fill different parts of the value, and an unknown one fills none, so the rest must not
  // keep data from an earlier read.
  memset(&record->value, 0, sizeof record->value);
  // The value is written for the distance from zero, and the sign survives in shown alone. A
  // position of 2 seconds with an offset of 5 gives shown -30,000,000 and a value for 3 seconds.
  WriteValue(record, time, t < 0 ? -t : t);
  // Texts are not handed through the 32-bit slots.
  record->text = 0;
  record->formatName = 0;
  return S_OK;
}
