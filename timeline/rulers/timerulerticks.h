// Tick spacing of the time ruler and of the event area's ruler grid: the
// decimal, clock and musical step rules, the interval for a format, and the
// ticks one ruler paint shows (positions, labels and minor tick spacing).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "timeline/view/layout/trackviewtypes.h"

// Ruler pane flag bits.
enum : uint32_t {
  kRulerShowSelection = 0x1,
  kRulerBelowArea = 0x2,
  kRulerSampleLabels = 0x4,
  kRulerMayHide = 0x1000000,
  kRulerNoRoom = 0x2000000,
  kRulerMarkerLines = 0x10000000,
  kRulerCommandMarkerLines = 0x20000000,
  kRulerKeyframeMarkerLines = 0x40000000,
  kRulerCdMarkerLines = 0x80000000,
  kRulerAnyMarkerLines = 0xF0000000,
};

struct TimeRulerStep {
  double interval = 0.0;  // 100-ns units
  bool coarse = false;
  double quantizeRate = 0.0;  // frames per second, 0 for none
  int32_t subdivisions = 1;
};

// Decimal rule: a step of 1, 2 or 5 times a power of ten near x (at least 1).
double TimeRuler_DecimalStep(double x, int32_t* subdivisions);
// Clock rule on an interval split at fps; returns seconds.
double TimeRuler_ClockStep(double fps, int64_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                           int32_t* subdivisions);
// Musical rule on a minimum interval (100-ns units); returns seconds.
double TimeRuler_MusicalStep(const QZTIMESETTINGS* format, double minimum, int32_t* subdivisions, bool* coarse);

// The tick interval for a minimum interval in the format.
double TimeRuler_TickInterval(double minimum, bool* coarse, double* quantizeRate, int32_t* subdivisions,
                              const QZTIMESETTINGS* format);
TimeRulerStep TimeRuler_Step(double minimum, const QZTIMESETTINGS* format);
// The interval for a minimum given as a time, with subdivisions fitted to the
// pixel scale (minor gaps kept between 9 and 60 pixels).
void TimeRuler_GridInterval(const QZTIMESETTINGS* format, int64_t time, double unitsPerPixel, double* interval,
                            int32_t* subdivisions, double* quantizeRate, bool* coarse);
// Minor tick count and pixel gap for an interval at a scale.
void TimeRuler_FitSubdivisions(double interval, double unitsPerPixel, int32_t* subdivisions, double* gap);

// Label text functions of the tick painter.
typedef int (*TimeRulerLabelFunction)(const TrackViewContext* ctx, wchar_t* buffer, size_t capacity, int64_t time,
                                      bool coarse);
int TimeRuler_FormatLabel(const TrackViewContext* ctx, wchar_t* buffer, size_t capacity, int64_t time, bool coarse);
int TimeRuler_FormatSampleLabel(const TrackViewContext* ctx, wchar_t* buffer, size_t capacity, int64_t time,
                                bool coarse);

struct TimeRulerTick {
  int64_t time;
  int32_t x;
  bool labelled;
  RECT labelRect;  // the filled label background (empty when not labelled)
  std::wstring label;
};

// What one paint of the ticks shows.
struct TimeRulerTickList {
  TimeRulerStep step;
  int32_t labelWidth = 0;  // the representative label's width, rounded
  int32_t minorCount = 0;
  double minorGap = 0.0;
  std::vector<TimeRulerTick> ticks;
  bool edgeLabel = false;  // the tick before the view named at the left edge
  std::wstring edgeText;   // "(" label ")"
};

// The ticks over [start, start + span) of a pane, measured in the selected
// font of dc. Empty when nothing would be drawn.
void TimeRuler_LayoutTicks(const TrackViewContext* ctx, const RECT* pane, int64_t start, int64_t span, uint32_t flags,
                           HDC dc, const RECT* clip, TimeRulerLabelFunction label, TimeRulerTickList* out);
// The width of the representative label: "(" + the label of the timeline length + ")".
int32_t TimeRuler_LabelWidth(const TrackViewContext* ctx, HDC dc, TimeRulerLabelFunction label, int32_t* height);
