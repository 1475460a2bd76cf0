/*
 * Draws event fades, converts between pixels, time and gain inside an event's piece, and applies
 * fade-curve menu commands. A command is looked up in a constant table, and its curves are written
 * to the event's fade record inside one undo step. Painting reads the same record, turns its times
 * and gain into points through the mapping functions, and hands each edge to the Bezier helpers.
 * FadeCurve_Value gives the curves as numbers, so a change of shape has to be made in both places.
 */
#include "timeline/view/paint/fadecurves.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/eventedges.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

constexpr double kSharpRunFactor = 0.316227766;
constexpr double kSharpRiseFactor = 0.948683298;
constexpr double kGainRoundBias = 1.5e-8;
constexpr int kTimeToXReach = 32768;
constexpr int kUndoFadeCurveOp = 60;
constexpr int kCurveOrderCount = 5;

// Curve order of the crossfade pair commands.
constexpr int kPairOrder[kCurveOrderCount] = {kFadeCurveLinear, kFadeCurveFast, kFadeCurveSlow, kFadeCurveSmooth,
                                              kFadeCurveSharp};
constexpr int kFadeInOrder[kCurveOrderCount] = {kFadeCurveFast, kFadeCurveLinear, kFadeCurveSlow, kFadeCurveSmooth,
                                                kFadeCurveSharp};
constexpr int kFadeOutOrder[kCurveOrderCount] = {kFadeCurveSlow, kFadeCurveLinear, kFadeCurveFast, kFadeCurveSmooth,
                                                 kFadeCurveSharp};

struct CurveMenuRow {
  int first, second;
  UINT command;
};

// Built at compile time: 25 pair rows, then 5 fade-in and 5 fade-out rows, which fill
// kFadeCurveMenuRows exactly. A new curve type changes these counts and the factor 5 in the pair
// command ids. For example, i = 1 and j = 2 give fast and slow under kCmdCrossfadePairFirst + 7.
struct CurveMenuTable {
  CurveMenuRow rows[kFadeCurveMenuRows];
  constexpr CurveMenuTable() : rows() {
    int n = 0;
    for (int i = 0; i < kCurveOrderCount; ++i)
      for (int j = 0; j < kCurveOrderCount; ++j)
        rows[n++] = {kPairOrder[i], kPairOrder[j], kCmdCrossfadePairFirst + static_cast<UINT>(5 * i + j)};
    for (int i = 0; i < kCurveOrderCount; ++i) rows[n++] = {kFadeInOrder[i], 0, kCmdFadeInFirst + static_cast<UINT>(i)};
    for (int i = 0; i < kCurveOrderCount; ++i) rows[n++] = {0, kFadeOutOrder[i], kCmdFadeOutFirst + static_cast<UINT>(i)};
  }
};
constexpr CurveMenuTable kCurveMenu;

const CurveMenuRow* FindRow(UINT command) {
  for (const CurveMenuRow& row : kCurveMenu.rows)
    if (row.command == command) return &row;
  return nullptr;
}

bool IsFadeOutPart(int part) {
  return part == kFadePartOutEdge || part == kFadePartOutHandle || part == 7 || part == kFadePartOutEdgeCrossfade;
}

void BezierTo(HDC dc, const POINT control[2], int x1, int y1) {
  POINT p[3] = {control[0], control[1], {x1, y1}};
  PolyBezierTo(dc, p, 3);
}

void DrawBezierCurve(HDC dc, int x0, int y0, int x1, int y1, int curve) {
  POINT control[2];
  if (FadeCurve_ControlPoints(x0, y0, x1, y1, curve, control)) BezierTo(dc, control, x1, y1);
}

}  // namespace

bool FadeCurve_ControlPoints(int x0, int y0, int x1, int y1, int curve, POINT out[2]) {
  switch (curve) {
    case kFadeCurveFast:
      // Together the two points are the parabola of FadeCurve_Value written as a cubic: from (0,
      // 100) to (100, 0) they are (33, 33) and (66, 0). The second lies at the end height, so the
      // curve arrives level.
      out[0] = {(x1 + 2 * x0) / 3, (y0 + 2 * y1) / 3};
      out[1] = {(x0 + 2 * x1) / 3, y1};
      return true;
    case kFadeCurveSlow:
      out[0] = {(x1 + 2 * x0) / 3, y0};
      out[1] = {(x0 + 2 * x1) / 3, (y1 + 2 * y0) / 3};
      return true;
    case kFadeCurveSmooth:
      out[0] = {x0 + (x1 - x0) / 3, y0};
      out[1] = {x1 + (x0 - x1) / 3, y1};
      return true;
    case kFadeCurveSharp: {
      // The points pass each other vertically, which makes the curve steep at both ends and flat
      // in the middle. From (0, 100) to (100, 0), e is 31 and f is -94, giving (31, 6) and (69,
      // 94).
      const int e = static_cast<int>((x1 - x0) * kSharpRunFactor);
      const int f = static_cast<int>((y1 - y0) * kSharpRiseFactor);
      out[0] = {x0 + e, y0 + f};
      out[1] = {x1 - e, y1 - f};
      return true;
    }
    default:
      return false;
  }
}

void FadeCurve_DrawFast(HDC dc, int x0, int y0, int x1, int y1) { DrawBezierCurve(dc, x0, y0, x1, y1, kFadeCurveFast); }
void FadeCurve_DrawSlow(HDC dc, int x0, int y0, int x1, int y1) { DrawBezierCurve(dc, x0, y0, x1, y1, kFadeCurveSlow); }
void FadeCurve_DrawSmooth(HDC dc, int x0, int y0, int x1, int y1) {
  DrawBezierCurve(dc, x0, y0, x1, y1, kFadeCurveSmooth);
}
void FadeCurve_DrawSharp(HDC dc, int x0, int y0, int x1, int y1) {
  DrawBezierCurve(dc, x0, y0, x1, y1, kFadeCurveSharp);
}

void FadeCurve_Draw(HDC dc, int x0, int y0, int x1, int y1, int curve) {
  if (curve == kFadeCurveLinear) {
    LineTo(dc, x1, y1);
    return;
  }
  DrawBezierCurve(dc, x0, y0, x1, y1, curve);
}

double FadeCurve_Value(int curve, double t) {
  // Positions outside the fade take the level of its nearer end. At t = 0.25 the levels are fast
  // 0.4375, slow 0.0625, smooth 0.15625 and sharp 0.4375.
  t = std::clamp(t, 0.0, 1.0);
  switch (curve) {
    case kFadeCurveLinear: return t;
    case kFadeCurveFast: return 1.0 - (1.0 - t) * (1.0 - t);
    case kFadeCurveSlow: return t * t;
    case kFadeCurveSmooth: return t * t * (3.0 - 2.0 * t);
    case kFadeCurveSharp: return ((4.0 * t - 6.0) * t + 3.0) * t;
    default: return 1.0;
  }
}

// Gain 1 maps to the top row and gain 0 to bottom - 2: with top 0 and bottom 102, gain 0.5 gives y
// 50. The result isn't clamped, so a gain of 2 lands above the box at -100 and the drawing code
// relies on its clip region.
int Event_GainToY(double gain, const EventViewState* view) {
  const int top = view->visible.top;
  const int bottom = view->visible.bottom;
  return static_cast<int>(std::floor((bottom - 2) - (bottom - top - 2) * gain + 0.5 + kGainRoundBias));
}

double Event_YToGain(const EventViewState* view, int y) {
  const int top = view->visible.top;
  const int bottom = view->visible.bottom;
  if (bottom - top <= 1) return 0.0;
  // A box of exactly two rows would otherwise divide by zero.
  if (bottom - top - 2 == 0) return 0.0;
  return std::clamp(static_cast<double>(bottom - y - 2) / (bottom - top - 2), 0.0, 1.0);
}

// The result counts from the event's start. With left 100, width 200, visibleLength 1000,
// visibleStart 5000 and an event starting at 4000, x 150 gives 5 * 50 + 1000 = 1250. An x outside
// the box extrapolates and can give a negative time.
int64_t Event_XToTime(int x, const QZEVENT* event, const EventViewState* view) {
  const int width = view->visible.right - view->visible.left;
  if (width <= 0) return 0;
  const double t = static_cast<double>(view->visibleLength) / width * (x - view->visible.left) +
                   static_cast<double>(view->visibleStart - event->start);
  return static_cast<int64_t>(std::llround(t));
}

int Event_TimeToX(const QZEVENT* event, const EventViewState* view, int64_t time) {
  const int left = view->visible.left;
  const int width = view->visible.right - left;
  if (view->visibleLength <= 0) return left;
  const double x = left + static_cast<double>(width) / view->visibleLength *
                              static_cast<double>(time + event->start - view->visibleStart);
  // The clamp has to come before the cast, because converting a double outside the int range is
  // undefined.
  return static_cast<int>(std::clamp(x, static_cast<double>(left - kTimeToXReach),
                                     static_cast<double>(left + kTimeToXReach - 1)));
}

// Converts a distance, not a position, so neither the box's left edge nor the event's start takes
// part.
int64_t Event_PixelsToTime(const EventViewState* view, int pixels) {
  const int width = view->visible.right - view->visible.left;
  if (width <= 0) return 0;
  return std::llround(static_cast<double>(view->visibleLength) * pixels / width);
}

UINT FadeCurveMenu_FindCommand(int firstCurve, int secondCurve) {
  for (const CurveMenuRow& row : kCurveMenu.rows)
    if (row.first == firstCurve && row.second == secondCurve) return row.command;
  return 0;
}

namespace {

int IndexOnTrack(const QZEVENT* event) {
  const tQZLIST* events = event && event->track ? event->track->events : nullptr;
  for (int i = 0; events && i < events->count; ++i)
    if (*QzList_Item<QZEVENT*>(events, i) == event) return i;
  return -1;
}

// The video FX window's target kinds of an event's two transition chains.
constexpr int32_t kVideoFxFadeInChain = 7;
constexpr int32_t kVideoFxFadeOutChain = 8;

// A chosen curve replaces the transition effect of a video event's edge: the
// video FX window showing that chain lets go of it and the chain goes.
void DropTransitionChain(QZEVENT* event, bool fadeOutSide) {
  if (!event->track || event->track->type != QZTRACK_VIDEO) return;
  CVideoEffectChain*& chain = fadeOutSide ? event->video.fadeOutChain : event->video.fadeInChain;
  if (!chain || chain->Count() == 0) return;
  const int32_t kind = fadeOutSide ? kVideoFxFadeOutChain : kVideoFxFadeInChain;
  VideoFxTarget shown{};
  // The window must let go before the delete; otherwise it would keep a target for a chain that no
  // longer exists. A window showing another event's chain is left as it is.
  if (VideoFxWindow_GetOpenTarget(kind, &shown) && shown.owner == event) {
    const VideoFxTarget none{kind, nullptr, 0};
    VideoFxWindow_SetOpenTarget(&none);
  }
  ProjectLockGuard lock(Event_GetProject(event), QZLOCK_MODIFY);
  delete chain;
  chain = nullptr;
}

}  // namespace

QZEVENT* Event_CrossfadeInPartner(const QZEVENT* event) {
  const int index = IndexOnTrack(event);
  if (index < 0) return nullptr;
  // The list is sorted by start: the partner is the nearest earlier event
  // still running at this one's start.
  for (int i = index - 1; i >= 0; --i) {
    QZEVENT* other = *QzList_Item<QZEVENT*>(event->track->events, i);
    // Events that only touch don't count: one running from 0 to 80 is no partner of one starting
    // at 80.
    if (other->start < event->start && other->start + other->length > event->start) return other;
  }
  return nullptr;
}

QZEVENT* Event_CrossfadeOutPartner(const QZEVENT* event) {
  const int index = IndexOnTrack(event);
  if (index < 0) return nullptr;
  const int64_t end = event->start + event->length;
  for (int i = index + 1; i < event->track->events->count; ++i) {
    QZEVENT* other = *QzList_Item<QZEVENT*>(event->track->events, i);
    if (other->start >= end) break;
    // The partner must outlast this event. For an event from 0 to 100, one from 80 to 90 is passed
    // over and one from 85 to 150 is returned.
    if (other->start > event->start && other->start + other->length > end) return other;
  }
  return nullptr;
}

HRESULT Event_ApplyFadeCurveCommand(QZEVENT* event, UINT command, int part) {
  if (!event) return E_POINTER;
  const CurveMenuRow* row = FindRow(command);
  if (!row) return E_INVALIDARG;
  // Starts from the current record so the curves the command doesn't name keep their values. Slots
  // 0 and 1 are the event's own fade-in and fade-out curves; slot 2 holds the outgoing curve of
  // the crossfade at its start, slot 3 the incoming curve of the one at its end.
  QZFADERECORD record = event->fade;
  // Relies on the command ids rising from pairs through fade-in to fade-out; FindRow has already
  // turned away ids outside the table.
  const bool pair = command < kCmdFadeInFirst;
  if (pair) {
    if (IsFadeOutPart(part)) {
      record.curves[3] = row->first;
      record.curves[1] = row->second;
    } else {
      record.curves[0] = row->first;
      record.curves[2] = row->second;
    }
  } else if (command < kCmdFadeOutFirst) {
    record.curves[0] = row->first;
  } else {
    record.curves[1] = row->second;
  }
  // A pair also sets the partner's side of the crossfade: the earlier
  // event's fade-out plays and shows the pair's outgoing curve, the later
  // event's fade-in its incoming curve.
  QZEVENT* partner = nullptr;
  QZFADERECORD partnerRecord{};
  if (pair) {
    partner = IsFadeOutPart(part) ? Event_CrossfadeOutPartner(event) : Event_CrossfadeInPartner(event);
    if (partner) {
      partnerRecord = partner->fade;
      if (IsFadeOutPart(part)) partnerRecord.curves[0] = row->first;
      else partnerRecord.curves[1] = row->second;
    }
  }
  QZPROJECT* project = Event_GetProject(event);
  UndoBegin(project, kUndoFadeCurveOp, nullptr);
  // Both events are recorded before either is changed, so the undo step can hold their earlier
  // state.
  UndoRecordEvent(project, event, kUndoKindEvent, 0);
  if (partner) UndoRecordEvent(project, partner, kUndoKindEvent, 0);
  HRESULT hr = Event_SetFadeCurves(event, &record);
  if (SUCCEEDED(hr) && partner) hr = Event_SetFadeCurves(partner, &partnerRecord);
  if (SUCCEEDED(hr)) {
    // Runs only after the curves were set, so a failed command leaves the transition in place. A
    // single-side command picks the side by its id, whatever part was hit.
    DropTransitionChain(event, pair ? IsFadeOutPart(part) : command >= kCmdFadeOutFirst);
    UndoMarkModified(project);
  }
  UndoEnd(project, FAILED(hr));
  return FAILED(hr) ? hr : S_OK;
}

int EventDrag_CursorForPart(int part) {
  switch (part) {
    case 1: case 2: case 4: return kCursorFadeIn;
    case 3: case 5: case 9: return kCursorFadeOut;
    case 6: case 7: case 8: return kCursorGain;
    default: return kCursorArrow;
  }
}

void TrackView_DrawEventFades(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list) {
  if (!dc || !item || !list || !VisibleItem_IsEventPiece(*item)) return;
  const QZEVENT* event = static_cast<const QZEVENT*>(item->subject);
  const EventViewState* view = item->view;
  if (!event || !view) return;
  const bool video = event->track && event->track->type == QZTRACK_VIDEO;
  const bool selected = (item->flags & kItemSelected) != 0;
  HPEN pen = CreatePen(PS_SOLID, 1, g_eventPaintSettings.fadePenColors[video ? 1 : 0][selected ? 1 : 0]);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The pen is selected before SaveDC, so RestoreDC below takes off the clipping but not the pen.
  // The old pen then goes back before DeleteObject, because a pen must not be deleted while a DC
  // holds it.
  int saved = SaveDC(dc);
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  // GDI leaves out the right edge of a clip rectangle, so the + 1 keeps the column at rect.right.
  IntersectClipRect(dc, item->rect.left, item->rect.top, item->rect.right + 1, item->rect.bottom);

  const double gain = event->fade.gain;
  const int gainY = Event_GainToY(gain, view);
  const int zeroY = Event_GainToY(0.0, view);
  const int64_t fadeIn = std::clamp<int64_t>(event->fade.fadeIn, 0, event->length);
  // The fade-in takes precedence when the two don't fit: length 100, fade-in 80 and fade-out 50
  // leave a fade-out of 20.
  const int64_t fadeOut = std::clamp<int64_t>(event->fade.fadeOut, 0, event->length - fadeIn);
  const int startX = Event_TimeToX(event, view, 0);
  const int endX = Event_TimeToX(event, view, event->length);
  const int inEndX = Event_TimeToX(event, view, fadeIn);
  const int outStartX = Event_TimeToX(event, view, event->length - fadeOut);
  // A video edge whose transition effect plays there shows the transition, not a curve.
  auto transition = [&](const CVideoEffectChain* chain) { return video && chain && chain->Count() > 0; };
  const bool inTransition = transition(event->video.fadeInChain);
  const bool outTransition = transition(event->video.fadeOutChain);
  if (fadeIn > 0 && inEndX != startX && !inTransition) {
    MoveToEx(dc, startX, zeroY, nullptr);
    FadeCurve_Draw(dc, startX, zeroY, inEndX, gainY, event->fade.curves[0]);
  }
  if (fadeOut > 0 && outStartX != endX && !outTransition) {
    MoveToEx(dc, outStartX, gainY, nullptr);
    FadeCurve_Draw(dc, outStartX, gainY, endX, zeroY, event->fade.curves[1]);
  }
  // At unity gain the line would run along the top of the box, so it is left out.
  if (g_eventPaintSettings.showXFadeMode >= 2 && gain != 1.0 && outStartX > inEndX) {
    MoveToEx(dc, inEndX, gainY, nullptr);
    LineTo(dc, outStartX, gainY);
  }
  RestoreDC(dc, saved);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
