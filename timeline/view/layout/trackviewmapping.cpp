/*
 * Converts between strip times and client x on one linear scale, visibleDuration over width, with
 * visibleStart at the left edge of the event area pane. Pixel conversions round through
 * RoundNearest, so ties, NaN and overflow are handled in one place. Grid snapping turns a time
 * into a line index in GridLine, and FinishGrid then rounds it and applies the frame quantum.
 * Video stepping instead counts frame numbers at the active video context's rate. Nothing is
 * stored here: the functions read the context, preferences and project at each call, and
 * TrackView_SetGridSpacing alone writes to the context.
 */
#include "timeline/view/layout/trackviewmapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/appprefs.h"
#include "framework/rounding.h"
#include "model/core/project.h"
#include "model/video/videocontext.h"
#include "timeline/timequantize.h"

namespace {

constexpr double kRoundBias = 1.5e-8;
constexpr double kTrickLimit = 1125899906842624.0;  // 2^50: the rounding trick is exact below it
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int32_t kRowBaseHeight = 21;
constexpr int32_t kRowUnit = 512;
constexpr double kTimeUnitsPerSecond = 1e7;

// NaN and values outside the int64 range are dealt with first, because casting them to an integer
// is undefined. Between the limits, the fast rounding is used only where kTrickLimit allows it.
int64_t RoundNearest(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2233720368547748e18) return kInt64Max;
  if (x <= -9.2233720368547758e18) return kInt64Min;
  if (std::fabs(x) < kTrickLimit) return QzRoundNearestInt64(x);
  return static_cast<int64_t>(std::floor(x + 0.5));
}

// Clamping before the cast keeps the conversion to int32 defined for any double.
int32_t ClampX(double x) {
  if (std::isnan(x)) return kTimeToXMin;
  return static_cast<int32_t>(std::clamp<double>(x, kTimeToXMin, kTimeToXMax));
}

int32_t PaneLeft(const TrackViewContext* ctx) { return ctx->panes[kPaneEventArea]->rect.left; }

// The callers rule out a spacing of 0, which would divide by zero here. With spacing 100 and ruler
// offset 0, time 250 has index 2.5: mode -1 gives 200, while modes 0 and 1 give 300. A time
// already on a line yields that same line in all three modes.
double GridLine(const TrackViewContext* ctx, int64_t t, int mode) {
  const double s = ctx->gridSpacing;
  const double o = static_cast<double>(ctx->timeFormat.rulerOffset);
  const double k = (static_cast<double>(t) - o) / s;
  double index;
  if (mode < 0)
    index = static_cast<double>(FloorToInt64(k));
  else if (mode > 0)
    index = static_cast<double>(CeilToInt64(k));
  else
    index = static_cast<double>(TrackView_Round(k));
  return o + s * index;
}

// Frame quantizing comes last, so with a frame quantum set the result is a frame boundary and may
// lie beside the exact grid line.
int64_t FinishGrid(const TrackViewContext* ctx, double value) {
  int64_t result = TrackView_Round(value);
  if (ctx->frameQuantum != 0.0) result = TimeQuantize_ToFrame(result, ctx->frameQuantum);
  return result;
}

// A floor that forgives 1.5e-8 of rounding error: 2.99999999 becomes 3, not 2, while 2.9 still
// gives 2.
int64_t FloorTolerant(double x) { return RoundNearest(x - kQzRoundTolerance); }

}  // namespace

int64_t TrackView_Round(double x) { return RoundNearest(x + kRoundBias); }
int64_t CeilToInt64(double x) { return RoundNearest(x + kQzRoundTolerance); }

int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  // The product of two int64 values fits in 128 bits, so only the quotient needs a range check.
  // For 7 * 3 / 2 this is (21 + 1) / 2 = 11.
  const __int128 r = (static_cast<__int128>(a) * b + c / 2) / c;
  if (r > kInt64Max) return kInt64Max;
  if (r < kInt64Min) return kInt64Min;
  return static_cast<int64_t>(r);
}

int64_t TimeToFrameCount(int64_t t, double rate) {
  return TrackView_Round(static_cast<double>(t) * 1e-7 * rate);
}

int64_t TrackView_SaturatingAdd(int64_t a, int64_t b) {
  int64_t r;
  // A sum can overflow only when both operands have the same sign, so the sign of b tells which
  // limit was passed.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kInt64Max : kInt64Min;
  return r;
}

// The start is added as an integer, after rounding the offset, so a late start loses no precision
// in the double. With 2,000,000 units over 1000 pixels, 10 pixels right of the pane's edge is
// 20,000 units after visibleStart.
int64_t TrackView_XToTime(const TrackViewContext* ctx, int x) {
  const double offset = static_cast<double>(x - PaneLeft(ctx)) * static_cast<double>(ctx->visibleDuration) /
                        std::max(ctx->width, 1);
  return TrackView_SaturatingAdd(ctx->visibleStart, TrackView_Round(offset));
}

int32_t TrackView_TimeToX(const TrackViewContext* ctx, int64_t t) {
  if (ctx->visibleDuration == 0) return -1;
  const double dx = (static_cast<double>(t) - static_cast<double>(ctx->visibleStart)) * ctx->width /
                    static_cast<double>(ctx->visibleDuration);
  // Far-off times are cut to twice the pixel bounds before rounding, which leaves room to add the
  // pane's left edge; ClampX then applies the real bounds.
  const double clamped = std::clamp<double>(dx, 2.0 * kTimeToXMin, 2.0 * kTimeToXMax);
  return ClampX(static_cast<double>(PaneLeft(ctx) + TrackView_Round(clamped)));
}

// Rounds up where TrackView_TimeToX rounds to nearest, for exclusive right edges; TrackView_Paint
// uses it for the end of the selection.
int32_t TrackView_TimeToXCeil(const TrackViewContext* ctx, int64_t t) {
  if (ctx->visibleDuration == 0) return -1;
  const double dx = (static_cast<double>(t) - static_cast<double>(ctx->visibleStart)) * ctx->width /
                    static_cast<double>(ctx->visibleDuration);
  const double clamped = std::clamp<double>(dx, 2.0 * kTimeToXMin, 2.0 * kTimeToXMax);
  return ClampX(static_cast<double>(PaneLeft(ctx) + CeilToInt64(clamped)));
}

int64_t TrackView_SnapDistance(const TrackViewContext* ctx) {
  if (!ctx) return 0;
  const double pixels = g_appPrefs.editing.snapWidthPixels;
  return std::max<int64_t>(TrackView_Round(static_cast<double>(ctx->visibleDuration) * pixels / std::max(ctx->width, 1)), 0);
}

int64_t TrackView_PixelsToDuration(const TrackViewContext* ctx, int64_t n) {
  return TrackView_Round(static_cast<double>(ctx->visibleDuration) * static_cast<double>(n) /
                         std::max(ctx->width, 1));
}

int32_t TrackView_DurationToPixels(const TrackViewContext* ctx, int64_t d) {
  if (ctx->visibleDuration == 0) return 0;
  const double px = static_cast<double>(ctx->width) * static_cast<double>(d) /
                    static_cast<double>(ctx->visibleDuration);
  return static_cast<int32_t>(std::clamp<int64_t>(TrackView_Round(px), INT32_MIN, INT32_MAX));
}

int64_t TrackView_GetTimelineLengthOf(const TrackViewContext* ctx) {
  return ctx->panes[kPaneHorizontalBar]->data.horizontal.timelineLength;
}

// Two levels double the duration and odd levels lie halfway between: at width 1000, levels 0 to 3
// give 11,000, 16,500, 22,000 and 33,000 units. Negative levels count as level 0.
int64_t TrackView_ZoomDuration(const TrackViewContext* ctx, int level) {
  const int64_t length = TrackView_GetTimelineLengthOf(ctx);
  const int64_t m = level < 0 ? 2 : (2 + (level & 1));
  const int shift = level < 0 ? 0 : level / 2;
  if (shift >= 62) return length;  // wider than any timeline
  const __int128 d = static_cast<__int128>(ctx->width) * (static_cast<__int128>(m) << shift) * 11 / 2;
  if (d > length) return length;
  return static_cast<int64_t>(d);
}

// Works in halves of the level 0 duration and halves that number until it is 3 or less, adding two
// levels each time. For 33,000 units at width 1000, g is 6, then 3, which gives level 3.
int32_t TrackView_ZoomLevelForDuration(const TrackViewContext* ctx, int64_t d) {
  const double perLevel0 = static_cast<double>(std::max(ctx->width, 1)) * kUnitsPerPixelAtLevel0;
  int64_t g = static_cast<int64_t>((static_cast<double>(d) / perLevel0) * 2.0 + 0.5);
  int32_t count = 0;
  if (g >= 2) {
    while (g > 3) {
      g /= 2;
      count += 2;
    }
    if (g > 2) count += 1;
  }
  // The whole timeline is rarely an exact level, so one level more is returned, whose duration
  // TrackView_ZoomDuration can cut to the timeline length.
  if (d == TrackView_GetTimelineLengthOf(ctx) && TrackView_ZoomDuration(ctx, count) != d) return count + 1;
  return count;
}

int64_t TrackView_SnapToGrid(const TrackViewContext* ctx, int64_t t) {
  if (ctx->gridSpacing == 0.0) return t;
  return FinishGrid(ctx, GridLine(ctx, t, 0));
}

int64_t TrackView_NextGridLine(const TrackViewContext* ctx, int64_t t) {
  if (ctx->gridSpacing == 0.0) return t;
  return FinishGrid(ctx, GridLine(ctx, t, 1));
}

int64_t TrackView_PreviousGridLine(const TrackViewContext* ctx, int64_t t) {
  if (ctx->gridSpacing == 0.0) return t;
  return FinishGrid(ctx, GridLine(ctx, t, -1));
}

int64_t TrackView_SnapToGridIfNear(const TrackViewContext* ctx, int64_t t) {
  const int64_t g = TrackView_SnapToGrid(ctx, t);
  const int64_t distance = TrackView_SnapDistance(ctx);
  // The window's ends are added with saturation, so times near the int64 limits don't wrap round.
  if (g >= TrackView_SaturatingAdd(t, -distance) && g <= TrackView_SaturatingAdd(t, distance))
    return g;
  return t;
}

int64_t TrackView_QuantizeToFrame(const TrackViewContext* ctx, int64_t t) {
  if (ctx->frameQuantum == 0.0) return t;
  return TimeQuantize_ToFrame(t, ctx->frameQuantum);
}

double TrackView_GetFrameDuration(const TrackViewContext* ctx) {
  QZPROJECT* project = ctx && ctx->project ? ctx->project : App_CurrentProject;
  if (!project || !project->videoContexts) return 1.0;
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  return rate > 0.0 ? kTimeUnitsPerSecond / rate : 1.0;
}

// A beat is 60 seconds in 100-ns units divided by the tempo: 5,000,000 at 120. With a beat note
// value of 4 the whole note is 20,000,000, so -8 gives 2,500,000 and -9, its triplet, about
// 1,666,667. The result stays a double so that such fractions don't add up to drift across many
// lines.
double TrackView_MusicalGridInterval(const TrackViewContext* ctx, int64_t spec) {
  const double tempo = ctx->timeFormat.tempo;
  if (!(tempo > 0.0)) return 1.0;
  const double beat = 600000000.0 / tempo;
  const double whole = beat * ctx->timeFormat.beatNoteValue;
  switch (spec) {
    case -2: return beat * ctx->timeFormat.beatsPerMeasure;
    case -4: return whole / 4;
    case -5: return whole / 6;
    case -8: return whole / 8;
    case -9: return whole / 12;
    case -16: return whole / 16;
    case -17: return whole / 24;
    case -32: return whole / 32;
    case -33: return whole / 48;
    default: return 1.0;
  }
}

// A positive spec is the interval itself in time units; zero and negative ones are codes. The
// tests run from high to low, so -1 must be caught before the musical range.
double TrackView_GridIntervalForSpec(const TrackViewContext* ctx, int64_t spec) {
  if (spec > 0) return static_cast<double>(spec);
  if (spec == 0) return ctx->defaultGrid > 1.0 ? ctx->defaultGrid : 1.0;
  if (spec == -1) return TrackView_GetFrameDuration(ctx);
  if (spec >= -33) return TrackView_MusicalGridInterval(ctx, spec);
  return 1.0;
}

void TrackView_SetGridSpacing(TrackViewContext* ctx, int64_t spec) {
  if (ctx) ctx->gridSpacing = TrackView_GridIntervalForSpec(ctx, spec);
}

void TrackView_AlignToVideoFrames(const TrackViewContext* ctx, int64_t* time, int64_t* step) {
  QZPROJECT* project = ctx->project ? ctx->project : App_CurrentProject;
  double rate = 0.0;
  if (project && project->videoContexts)
    rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  if (!(rate > 0.0)) return;
  if (time) {
    // A stored boundary has lost its fraction, and 1e-5 of a frame makes up for it. At 30000/1001,
    // frame 1 starts at 333,666, which converts back to 0.999998 and would otherwise count as
    // frame 0.
    const int64_t frame = FloorTolerant(rate * static_cast<double>(*time) * 1e-7 + 1e-5);
    *time = FloorTolerant(static_cast<double>(frame) * kTimeUnitsPerSecond / rate + 1e-5);
  }
  if (step) {
    int64_t frames = FloorTolerant(rate * static_cast<double>(*step) * 1e-7 + 1e-5);
    // A step shorter than a frame would become 0 and never advance; at 25 frames per second a step
    // of 100,000 becomes 400,000.
    if (frames <= 0) frames = 1;
    *step = FloorTolerant(static_cast<double>(frames) * kTimeUnitsPerSecond / rate + 1e-5);
  }
}

// At 25 frames per second, time 1,000,000 lies in frame 2, so a count of -1 gives frame 1 at
// 400,000. The target is written only on success and isn't held at 0.
bool TrackView_StepVideoFrames(const TrackViewContext* ctx, int64_t time, int64_t frames, int64_t* target) {
  QZPROJECT* project = ctx->project ? ctx->project : App_CurrentProject;
  double rate = 0.0;
  if (project && project->videoContexts)
    rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  if (!(rate > 0.0)) return false;
  const int64_t frame = FloorTolerant(rate * static_cast<double>(time) * 1e-7 + 1e-5) + frames;
  *target = FloorTolerant(static_cast<double>(frame) * kTimeUnitsPerSecond / rate + 1e-5);
  return true;
}

// With height 420 and extent 5120, 10 rows fit at 42 pixels each, which is level 21. The upper
// limit is one row filling the whole height.
int32_t TrackView_RowLevelForExtent(const TrackViewContext* ctx, int32_t extent) {
  if (extent <= 0) return 0;
  const double rows = static_cast<double>(extent) / kRowUnit;
  const int32_t c = static_cast<int32_t>(ctx->height / rows) - kRowBaseHeight;
  if (c < 0) return 0;
  return std::min(c, ctx->height - kRowBaseHeight);
}

// The inverse of TrackView_RowLevelForExtent: height 420 at level 21 gives 5120. Level must stay
// above -21, or the divisor reaches zero.
int32_t TrackView_ExtentForRowLevel(const TrackViewContext* ctx, int32_t level) {
  return static_cast<int32_t>(static_cast<double>(ctx->height) / (level + kRowBaseHeight) * kRowUnit);
}

// The ruler offset is added before quantizing and taken off again after it, so the result is back
// on the strip's own time scale.
int64_t TrackView_QuantizeToFrameFloor(const TrackViewContext* ctx, int64_t time) {
  if (ctx->frameQuantum == 0.0) return time;
  const int64_t offset = ctx->timeFormat.rulerOffset;
  return QuantizeTimeToFrameFloor(time + offset, ctx->frameQuantum) - offset;
}

int64_t TrackView_QuantizeToFrameCeil(const TrackViewContext* ctx, int64_t time) {
  if (ctx->frameQuantum == 0.0) return time;
  const int64_t offset = ctx->timeFormat.rulerOffset;
  return QuantizeTimeToFrameCeil(time + offset, ctx->frameQuantum) - offset;
}
