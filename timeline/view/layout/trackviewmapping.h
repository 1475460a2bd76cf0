// Time-to-pixel mapping of a strip, zoom levels, grid and frame snapping.
// Times are signed 100-ns counts; x is in the strip's client coordinates.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Pixel results of the mapping stay within these bounds.
constexpr int32_t kTimeToXMin = -16384;
constexpr int32_t kTimeToXMax = 16383;
// Level 0 shows this many time units per pixel.
constexpr int64_t kUnitsPerPixelAtLevel0 = 11;

// The double plus 1.5e-8 to the nearest integer (exact halves go up),
// saturating at the int64 range.
int64_t TrackView_Round(double x);
// x + 0.499999985 to the nearest integer (a ceiling that forgives 1.5e-8).
int64_t CeilToInt64(double x);
// (a * b + c / 2) / c in 128-bit precision, c / 2 by integer division first;
// saturates at the int64 range, 0 for c == 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c);
// Frames of a time at `rate` frames per second, rounded.
int64_t TimeToFrameCount(int64_t t, double rate);
// Adds without overflow (saturating).
int64_t TrackView_SaturatingAdd(int64_t a, int64_t b);

int64_t TrackView_XToTime(const TrackViewContext* ctx, int x);
int32_t TrackView_TimeToX(const TrackViewContext* ctx, int64_t t);
int32_t TrackView_TimeToXCeil(const TrackViewContext* ctx, int64_t t);
int64_t TrackView_PixelsToDuration(const TrackViewContext* ctx, int64_t n);
// How near a target a time snaps: "Snap Width (in pixels)" of the event
// area at the visible range's scale (never negative). Read from the
// preference at each use, so that a width changed in the preferences
// counts from the next edit, not from the next zoom.
int64_t TrackView_SnapDistance(const TrackViewContext* ctx);
int32_t TrackView_DurationToPixels(const TrackViewContext* ctx, int64_t d);

// Visible duration of a zoom level, at most the timeline length.
int64_t TrackView_ZoomDuration(const TrackViewContext* ctx, int level);
// The zoom level whose duration is nearest below d (the widest level reaches
// the whole timeline).
int32_t TrackView_ZoomLevelForDuration(const TrackViewContext* ctx, int64_t d);

int64_t TrackView_GetTimelineLengthOf(const TrackViewContext* ctx);

int64_t TrackView_SnapToGrid(const TrackViewContext* ctx, int64_t t);
int64_t TrackView_NextGridLine(const TrackViewContext* ctx, int64_t t);
int64_t TrackView_PreviousGridLine(const TrackViewContext* ctx, int64_t t);
int64_t TrackView_SnapToGridIfNear(const TrackViewContext* ctx, int64_t t);
// The frame boundary nearest t when the strip quantizes to frames (its frame
// quantum is set), else t.
int64_t TrackView_QuantizeToFrame(const TrackViewContext* ctx, int64_t t);
// Floor and ceiling frame quantizing on the strip's frame rate (from the
// ruler's offset); unchanged when quantizing is off.
int64_t TrackView_QuantizeToFrameFloor(const TrackViewContext* ctx, int64_t time);
int64_t TrackView_QuantizeToFrameCeil(const TrackViewContext* ctx, int64_t time);

// 1e7 / the frame rate of the strip's project (else the current project); 1.0 without one.
double TrackView_GetFrameDuration(const TrackViewContext* ctx);
double TrackView_GridIntervalForSpec(const TrackViewContext* ctx, int64_t spec);
double TrackView_MusicalGridInterval(const TrackViewContext* ctx, int64_t spec);
void TrackView_SetGridSpacing(TrackViewContext* ctx, int64_t spec);
// Moves time to the frame boundary at or before it and makes step whole frames
// (at least one); nothing without a frame rate.
void TrackView_AlignToVideoFrames(const TrackViewContext* ctx, int64_t* time, int64_t* step);
// The start of the video frame `frames` on from the one that holds `time`
// (back for a negative count), counted by frame numbers so that steps of one
// land where one step of many does at any rate (30000/1001 frames are not a
// whole number of units long). False when the project has no frame rate.
bool TrackView_StepVideoFrames(const TrackViewContext* ctx, int64_t time, int64_t frames, int64_t* target);

// Default vertical model: a row is level + 21 pixels high, 512 units per row.
int32_t TrackView_RowLevelForExtent(const TrackViewContext* ctx, int32_t extent);
int32_t TrackView_ExtentForRowLevel(const TrackViewContext* ctx, int32_t level);
