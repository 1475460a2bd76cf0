#include "timeline/rulers/timerulerticks.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "timeline/view/layout/timerulertext.h"
#include "timeline/timequantize.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kTinyInterval = 0.00001;
constexpr double kLabelSpacing = 1.8;     // minimum interval in label widths
constexpr double kMaxMinorGap = 60.0;     // pixels
constexpr double kMinMinorGap = 9.0;      // pixels
constexpr int32_t kMaxDoubledCount = 15;
constexpr int kLabelPadding = 6;
constexpr int kLabelCapacity = 64;

int64_t TruncToInt(double x) { return static_cast<int64_t>(x); }

bool UsesDayRule(int32_t code) {
  switch (code) {
    case kTimeFormatTime:
    case kTimeFormatTimeAndFrames:
    case kTimeFormatSmpteNonDrop:
    case kTimeFormatSmpte30:
    case kTimeFormatSmpteDrop:
    case kTimeFormatSmpteEbu:
    case kTimeFormatSmpteFilm:
    case kTimeFormatCdTime:
    case kTimeFormatSmpteIvtc: return true;
    default: return false;
  }
}

double SmpteRateOfFormat(int32_t code) {
  switch (code) {
    case kTimeFormatSmpteNonDrop: return Smpte_KindFps(kSmpteNonDrop2997);
    case kTimeFormatSmpte30: return Smpte_KindFps(kSmpte30);
    case kTimeFormatSmpteDrop: return Smpte_KindFps(kSmpteDrop2997);
    case kTimeFormatSmpteEbu: return Smpte_KindFps(kSmpteEbu25);
    case kTimeFormatSmpteFilm: return Smpte_KindFps(kSmpteFilm24);
    case kTimeFormatSmpteIvtc: return Smpte_KindFps(kSmpteIvtc23976);
    default: return 0.0;
  }
}

// The clock rule on a minimum interval in 100-ns units; returns 100-ns units.
double ClockInterval(double minimum, double fps, int32_t* subdivisions) {
  QZHMSF split{};
  QzNanoTimeToHMSF(static_cast<int64_t>(minimum), fps, &split);
  return TimeRuler_ClockStep(fps, split.hours, split.minutes, split.seconds, split.frames, subdivisions) *
         kUnitsPerSecond;
}

int64_t HighestPowerOfTwoNotAbove(int64_t m) {
  int64_t p = 1;
  while (p <= m / 2) p *= 2;
  return p;
}

double TimeRulerTicksFrameRateOf(const QZTIMESETTINGS* f) { return f->frameRate > 0.0 ? f->frameRate : 30.0; }
double RoundedFrameRateOf(const QZTIMESETTINGS* f) {
  return static_cast<double>(std::max<int64_t>(std::llround(TimeRulerTicksFrameRateOf(f)), 1));
}

}  // namespace

double TimeRuler_DecimalStep(double x, int32_t* subdivisions) {
  int32_t sub = 10;
  double step = 1.0;
  if (x > 0.0) {
    const double lg = std::log10(x);
    const int64_t n = TruncToInt(lg);
    double p = std::pow(10.0, static_cast<double>(n < 0 ? -n : n));
    if (n < 0) p = 1.0 / p;
    const int64_t h = TruncToInt(lg * 100.0 - static_cast<double>(n) * 100.0);
    if (h >= 80) {
      step = 10.0 * p, sub = 10;
    } else if (h >= 40) {
      step = 5.0 * p, sub = 5;
    } else if (h >= 10) {
      step = 2.0 * p, sub = 20;
    } else {
      step = p, sub = 10;
    }
  }
  if (subdivisions) *subdivisions = sub;
  return std::max(step, 1.0);
}

double TimeRuler_ClockStep(double fps, int64_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                           int32_t* subdivisions) {
  auto trunc = [&](double factor) { return static_cast<int32_t>(TruncToInt(fps * factor)); };
  if (hours != 0) {
    if (minutes > 20) ++hours;
    minutes = seconds = frames = 0;
    if (hours > 13) hours = 24;
    else if (hours > 6) hours = 12;
    else if (hours > 4) hours = 6;
    else if (hours > 2) hours = 4;
  } else if (minutes != 0) {
    if (seconds > 20) ++minutes;
    seconds = frames = 0;
    if (minutes > 40) hours = 1, minutes = 0;
    else if (minutes > 25) minutes = 30;
    else if (minutes > 10) minutes = 15;
    else if (minutes > 5) minutes = 10;
    else if (minutes > 2) minutes = 5;
  } else if (seconds != 0) {
    if (frames >= trunc(0.25)) ++seconds;
    frames = 0;
    if (seconds > 40) minutes = 1, seconds = 0;
    else if (seconds > 25) seconds = 30;
    else if (seconds > 10) seconds = 15;
    else if (seconds > 5) seconds = 10;
    else if (seconds > 2) seconds = 5;
  } else if (frames > trunc(0.6)) {
    seconds = 1, frames = 0;
  } else if (fps > 40.0) {
    static const double kRows[][2] = {{0.25, 0.5},   {0.12, 0.2},    {0.065, 0.1}, {0.025, 0.05},
                                      {0.012, 0.02}, {0.0065, 0.01}, {0.0025, 0.005}};
    for (const auto& row : kRows)
      if (frames > trunc(row[0])) {
        frames = trunc(row[1]);
        break;
      }
    frames = std::max(frames, 1);
  } else if (frames > 10) {
    frames = static_cast<int32_t>(TruncToInt((fps + 0.05) / 2.0));
  } else if (frames >= 6) {
    frames = 10;
  } else if (frames >= 3) {
    frames = std::llround(fps) == 24 ? 4 : 5;
  } else if (frames == 0) {
    frames = 1;
  }
  int32_t sub = 0;
  if (seconds) sub = seconds;
  else if (minutes) sub = minutes;
  else if (hours) sub = static_cast<int32_t>(hours);
  else {
    sub = frames;
    while (sub > 20 && sub % 5 == 0) sub /= 5;
  }
  if (subdivisions) *subdivisions = sub;
  return static_cast<double>(hours) * 3600.0 + minutes * 60.0 + seconds + (fps > 1.0 ? frames / fps : 0.0);
}

double TimeRuler_MusicalStep(const QZTIMESETTINGS* format, double minimum, int32_t* subdivisions, bool* coarse) {
  QZMEASURES m{};
  QzNanoTimeToMeasures(static_cast<int64_t>(minimum), format, &m);
  const double ticksPerBeat = TimeFormat_TicksPerBeat(format);
  const double beatsPerMeasure = format->beatsPerMeasure ? format->beatsPerMeasure : 4;
  const double tempo = format->tempo > 0.0 ? format->tempo : 120.0;
  int64_t measures = m.measures, beats = m.beats, ticks = m.ticks;
  int32_t sub;
  bool isCoarse = true;
  if (measures != 0) {
    if (beats > 1) ++measures;
    measures = measures ? 2 * HighestPowerOfTwoNotAbove(measures) : 1;
    sub = 4, beats = ticks = 0;
  } else if (beats != 0) {
    if (ticks > 1) ++beats;
    sub = static_cast<int32_t>(beats), ticks = 0;
  } else if (ticks > ticksPerBeat / 2) {
    beats = 1, ticks = 0, sub = 4;
  } else {
    if (ticks > 16 && ticks % 2) ++ticks;
    ticks = std::max<int64_t>(ticks, 1);
    sub = static_cast<int32_t>(ticks);
    isCoarse = false;
  }
  if (subdivisions) *subdivisions = sub;
  if (coarse) *coarse = isCoarse;
  return (ticks / ticksPerBeat + beatsPerMeasure * measures + beats) / tempo * 60.0;
}

TimeRulerStep TimeRuler_Step(double x, const QZTIMESETTINGS* format) {
  TimeRulerStep r;
  const int32_t code = format->timeFormat;
  if (code > kTimeFormatSmpteIvtc || code < 0) {
    r.interval = TimeRuler_DecimalStep(x, &r.subdivisions);
    return r;
  }
  if (x >= kUnitsPerDay && UsesDayRule(code)) {
    r.interval = kUnitsPerDay * TimeRuler_DecimalStep(x / kUnitsPerDay, &r.subdivisions);
    r.coarse = code == kTimeFormatTime || code == kTimeFormatTimeAndFrames || code == kTimeFormatCdTime;
    if (code == kTimeFormatTimeAndFrames) r.quantizeRate = RoundedFrameRateOf(format);
    else r.quantizeRate = SmpteRateOfFormat(code);
    return r;
  }
  switch (code) {
    case kTimeFormatSamples: {
      const double rate = format->sampleRate > 0 ? format->sampleRate : 48000.0;
      r.interval = TimeRuler_DecimalStep(x * 1e-7 * rate, &r.subdivisions) * kUnitsPerSecond / rate;
      return r;
    }
    case kTimeFormatTime:
      r.interval = ClockInterval(x, kMillisecondsPerSecond, &r.subdivisions);
      r.coarse = r.interval > kUnitsPerSecond;
      return r;
    case kTimeFormatSeconds:
    case kTimeFormatUnits:
      r.interval = TimeRuler_DecimalStep(x, &r.subdivisions);
      r.coarse = code == kTimeFormatSeconds && r.interval > kUnitsPerSecond;
      return r;
    case kTimeFormatTenthUnits:
      r.interval = 10.0 * TimeRuler_DecimalStep(x / 10.0, &r.subdivisions);
      return r;
    case kTimeFormatTimeAndFrames:
      // Steps and ticks count the rounded rate's frames, the frames this format's
      // labels count in each second: at 29.97 fps a tick at 20 s stays at 20 s
      // and reads 00:00:20:00, where the nearest 29.97 fps frame starts at
      // 19.987 s and reads 00:00:19:29.
      r.interval = ClockInterval(x, RoundedFrameRateOf(format), &r.subdivisions);
      if (r.interval < kTinyInterval) r.interval = kUnitsPerSecond;
      r.coarse = r.interval > kUnitsPerSecond;
      r.quantizeRate = RoundedFrameRateOf(format);
      return r;
    case kTimeFormatMeasures:
    case kTimeFormatMeasuresAlt:
    case kTimeFormatMeasuresAlt2:
      r.interval = TimeRuler_MusicalStep(format, x, &r.subdivisions, &r.coarse) * kUnitsPerSecond;
      return r;
    case kTimeFormatCdTime:
      r.interval = ClockInterval(x, kCdFramesPerSecond, &r.subdivisions);
      if (r.interval < kTinyInterval) r.interval = kUnitsPerSecond;
      r.coarse = r.interval > kUnitsPerSecond;
      return r;
    default:
      break;
  }
  if (const double smpte = SmpteRateOfFormat(code)) {
    r.interval = ClockInterval(x, smpte, &r.subdivisions);
    r.quantizeRate = smpte;
    return r;
  }
  // Absolute frames and feet and frames: decimal steps of frames.
  const double fps = TimeRulerTicksFrameRateOf(format);
  const double frames = TimeRuler_DecimalStep(x * 1e-7 * fps, &r.subdivisions);
  r.interval = frames * kUnitsPerSecond / fps;
  r.coarse = frames > 1.0;
  r.quantizeRate = fps;
  return r;
}

double TimeRuler_TickInterval(double minimum, bool* coarse, double* quantizeRate, int32_t* subdivisions,
                              const QZTIMESETTINGS* format) {
  const TimeRulerStep r = TimeRuler_Step(minimum, format);
  if (coarse) *coarse = r.coarse;
  if (quantizeRate) *quantizeRate = r.quantizeRate;
  if (subdivisions) *subdivisions = r.subdivisions;
  return r.interval;
}

void TimeRuler_FitSubdivisions(double interval, double unitsPerPixel, int32_t* subdivisions, double* gap) {
  int32_t m = std::max(*subdivisions, 1);
  double g = unitsPerPixel > 0.0 ? interval / unitsPerPixel / m : 0.0;
  while (g > kMaxMinorGap && m <= kMaxDoubledCount) m *= 2, g /= 2.0;
  while (g < kMinMinorGap && m % 2 == 0) m /= 2, g *= 2.0;
  *subdivisions = m;
  if (gap) *gap = g;
}

void TimeRuler_GridInterval(const QZTIMESETTINGS* format, int64_t time, double unitsPerPixel, double* interval,
                            int32_t* subdivisions, double* quantizeRate, bool* coarse) {
  TimeRulerStep r = TimeRuler_Step(static_cast<double>(time), format);
  TimeRuler_FitSubdivisions(r.interval, unitsPerPixel, &r.subdivisions, nullptr);
  if (interval) *interval = r.interval;
  if (subdivisions) *subdivisions = r.subdivisions;
  if (quantizeRate) *quantizeRate = r.quantizeRate;
  if (coarse) *coarse = r.coarse;
}

// In the audio CD time with a CD layout a label names the track and the
// distance from its start, as the time boxes do; otherwise the format's text.
int TimeRuler_FormatLabel(const TrackViewContext* ctx, wchar_t* buffer, size_t capacity, int64_t time, bool) {
  if (ctx->timeFormat.timeFormat == kTimeFormatCdTime && TrackView_FormatCdPosition(ctx, time, buffer, capacity))
    return static_cast<int>(wcslen(buffer));
  return QzNanoTimeToText(&ctx->timeFormat, time, buffer, capacity);
}

int TimeRuler_FormatSampleLabel(const TrackViewContext* ctx, wchar_t* buffer, size_t capacity, int64_t time,
                                bool coarse) {
  const int64_t rate = ctx->timeFormat.sampleRate > 0 ? ctx->timeFormat.sampleRate : 48000;
  return TimeRuler_FormatLabel(ctx, buffer, capacity, MulDiv64(time, kUnitsPerSecond, rate), coarse);
}

int32_t TimeRuler_LabelWidth(const TrackViewContext* ctx, HDC dc, TimeRulerLabelFunction label, int32_t* height) {
  wchar_t text[kLabelCapacity + 2] = L"(";
  const int n = label(ctx, text + 1, kLabelCapacity, TrackView_GetTimelineLengthOf(ctx), false);
  text[n + 1] = L')';
  text[n + 2] = 0;
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, n + 2, &extent);
  SIZE digit{};
  GetTextExtentPoint32W(dc, L"0", 1, &digit);
  const int32_t unit = 2 * std::max<int32_t>(digit.cx, 1);
  if (height) *height = extent.cy;
  return std::max<int32_t>((extent.cx + unit / 2) / unit * unit, unit);
}

void TimeRuler_LayoutTicks(const TrackViewContext* ctx, const RECT* pane, int64_t start, int64_t span, uint32_t flags,
                           HDC dc, const RECT* clip, TimeRulerLabelFunction label, TimeRulerTickList* out) {
  *out = TimeRulerTickList{};
  if (span <= 0 || pane->right - pane->left < 1 || ctx->width <= 0 || ctx->visibleDuration <= 0) return;
  const double u = static_cast<double>(ctx->visibleDuration) / ctx->width;
  int32_t textHeight = 0;
  const int32_t labelWidth = TimeRuler_LabelWidth(ctx, dc, label, &textHeight);
  if (pane->bottom - pane->top < textHeight + 2) return;
  out->labelWidth = labelWidth;
  TimeRulerStep step = TimeRuler_Step(labelWidth * kLabelSpacing * u, &ctx->timeFormat);
  const double interval = std::max(step.interval, 1.0);
  step.interval = interval;
  out->step = step;
  int32_t minor = step.subdivisions;
  TimeRuler_FitSubdivisions(interval, u, &minor, &out->minorGap);
  out->minorCount = minor;

  // Ticks sit where the displayed time (the time minus the ruler offset) is a multiple of the interval.
  const int64_t offset = ctx->timeFormat.rulerOffset;
  const double shownStart = static_cast<double>(start) - static_cast<double>(offset);
  const int64_t first = static_cast<int64_t>(std::floor(shownStart / interval)) - 1;
  const int64_t last = first + 1 + CeilToInt64(static_cast<double>(span) / interval) + 2;
  const int right = clip ? std::min(clip->right, pane->right) : pane->right;
  bool anyLabel = false;
  for (int64_t k = first; k <= last; ++k) {
    int64_t shown = TrackView_Round(static_cast<double>(k) * interval);
    if (step.quantizeRate > 0.0) shown = TimeQuantize_ToFrame(shown, step.quantizeRate);
    TimeRulerTick tick{};
    tick.time = TrackView_SaturatingAdd(shown, offset);
    tick.x = TrackView_TimeToX(ctx, tick.time);
    if (tick.x >= pane->left && tick.x < pane->right && tick.time >= 0) {
      wchar_t text[kLabelCapacity];
      const int n = label(ctx, text, kLabelCapacity, tick.time, step.coarse);
      tick.label.assign(text, n);
      tick.labelled = true;
      tick.labelRect = {tick.x, pane->top, std::min({tick.x + labelWidth + kLabelPadding, right, (int)pane->right}),
                        pane->bottom};
      anyLabel = true;
    }
    out->ticks.push_back(std::move(tick));
  }
  const int64_t firstVisible = static_cast<int64_t>(std::floor(shownStart / interval));
  if (!anyLabel && firstVisible >= 0) {
    int64_t shown = TrackView_Round(static_cast<double>(firstVisible) * interval);
    if (step.quantizeRate > 0.0) shown = TimeQuantize_ToFrame(shown, step.quantizeRate);
    wchar_t text[kLabelCapacity];
    const int n = label(ctx, text, kLabelCapacity, TrackView_SaturatingAdd(shown, offset), step.coarse);
    out->edgeLabel = true;
    out->edgeText = L"(" + std::wstring(text, n) + L")";
  }
}
