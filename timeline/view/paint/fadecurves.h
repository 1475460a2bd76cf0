// Fade curves and the gain line inside an event: the Bezier segments of the
// five curve types, the shaping polynomials the waveform painter uses, the
// mapping between gain and y and between x and event time inside an event's
// piece, the fade-curve menu's command table and the drag cursors of the
// fade and gain handles.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZEVENT;
struct EventViewState;
struct VisibleItem;
struct VisibleItemList;

enum : int32_t {
  kFadeCurveLinear = 1,
  kFadeCurveFast = 2,
  kFadeCurveSlow = -2,
  kFadeCurveSmooth = 4,
  kFadeCurveSharp = -4,
};

// Hit parts of the fade and gain handles.
enum : int32_t {
  kFadePartNone = 0,
  kFadePartInEdge = 1,
  kFadePartInEdgeCrossfade = 2,
  kFadePartOutEdge = 3,
  kFadePartInHandle = 4,
  kFadePartOutHandle = 5,
  kFadePartGainLine = 8,
  kFadePartOutEdgeCrossfade = 9,
};

// Fade-curve menu commands.
constexpr UINT kCmdCrossfadePairFirst = CMD_FADE_CROSSFADE_PAIR_FIRST;  // + 5 * incoming index + outgoing index
constexpr UINT kCmdFadeInFirst = CMD_FADE_IN_FIRST;         // fast, linear, slow, smooth, sharp
constexpr UINT kCmdFadeOutFirst = CMD_FADE_OUT_FIRST;        // slow, linear, fast, smooth, sharp
constexpr int kFadeCurveMenuRows = 35;

// Cursor ids of the kernel's UI cursor set (not command ids).
constexpr int kCursorArrow = 32512;
constexpr int kCursorFadeIn = 102;
constexpr int kCursorFadeOut = 103;
constexpr int kCursorGain = 6;

// The two Bezier control points of a curve from (x0, y0) to (x1, y1); the
// third point is (x1, y1). False for linear and unknown curves (no Bezier).
bool FadeCurve_ControlPoints(int x0, int y0, int x1, int y1, int curve, POINT out[2]);
// Draws from the current point (the caller moves to (x0, y0)) to (x1, y1);
// an unknown curve draws nothing.
void FadeCurve_Draw(HDC dc, int x0, int y0, int x1, int y1, int curve);
void FadeCurve_DrawFast(HDC dc, int x0, int y0, int x1, int y1);
void FadeCurve_DrawSlow(HDC dc, int x0, int y0, int x1, int y1);
void FadeCurve_DrawSmooth(HDC dc, int x0, int y0, int x1, int y1);
void FadeCurve_DrawSharp(HDC dc, int x0, int y0, int x1, int y1);
// The curve's level at fade position t (0..1): linear t, fast 1 - (1 - t)^2,
// slow t^2, smooth 3t^2 - 2t^3, sharp 4t^3 - 6t^2 + 3t; 1 for unknown curves.
double FadeCurve_Value(int curve, double t);

// Vertical and horizontal mapping inside an event's piece (the view's box and
// its visible span).
int Event_GainToY(double gain, const EventViewState* view);
double Event_YToGain(const EventViewState* view, int y);
int64_t Event_XToTime(int x, const QZEVENT* event, const EventViewState* view);
int Event_TimeToX(const QZEVENT* event, const EventViewState* view, int64_t time);
int64_t Event_PixelsToTime(const EventViewState* view, int pixels);

// The menu command of a curve pair (first: fade-in side, second: fade-out
// side; 0 for no curve on that side), 0 when none.
UINT FadeCurveMenu_FindCommand(int firstCurve, int secondCurve);
// The events a fade of `event` crosses into: the earlier event on its track
// overlapping its start, and the later one starting before its end; null
// where there is none.
QZEVENT* Event_CrossfadeInPartner(const QZEVENT* event);
QZEVENT* Event_CrossfadeOutPartner(const QZEVENT* event);

// Sets the curves a fade-curve command names, on the side of `part`, in one
// undo step; a curve pair also sets the partner event's side of the
// crossfade (the earlier event's fade-out curve, or the later event's
// fade-in curve); on a video event the transition effect chain of the
// changed side goes with it. E_INVALIDARG for another command.
HRESULT Event_ApplyFadeCurveCommand(QZEVENT* event, UINT command, int part);
int EventDrag_CursorForPart(int part);

// Draws the fade-in and fade-out curves and, between them, the gain line of
// an event piece (the last only with "Show XFade Mode" 2 or more). A video
// event's edge that plays a transition effect draws no curve.
void TrackView_DrawEventFades(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list);
