/*
 * Handles mouse and keyboard editing of envelope points: hit tests, selection, dragging, painting
 * and tips. A press on a point or segment backs up the points, opens an undo step and picks a
 * gesture; moves then edit the points directly. The release compares them with the backup to
 * commit the step or report no change, and a cancel puts the backup back. Gesture state sits in
 * the list's EnvelopeEditServices, apart from the press time and the moved flag, which are
 * program-wide. Edits are prepared, written and then published.
 */
#include "timeline/envelopes/envelopeedit.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/appprefs.h"
#include "model/core/envelopeeval.h"
#include "model/mixer/fxenvelopes.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/timelineediting.h"
#include "timeline/envelopes/envelopecommands.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/layout/trackviewtypes.h"


namespace {

// In pixels. A point is hit within 5 either way on both axes, a segment within 5 rows of its
// curve.
constexpr int kHitTolerance = 5;
constexpr uint32_t kEnvelopeEditEnvelopeHidden = 0x8;
constexpr uint32_t kVolumePluginFlag = 0x40;
constexpr int kTipBelowPoint = 18;
constexpr int kTipBelowRun = 26;
constexpr int kInsertOffsetPixels = 10;
constexpr double kFineFraction = 0.001;
constexpr double kKeyValueStep = 0.001;
// Converted to time when a stroke ends, so thinning depends on the zoom it was drawn at.
constexpr int kThinGapPixels = 20;
constexpr int32_t kEnvelopeEditParamInt = 0;
constexpr int32_t kEnvelopeEditParamBool = 2;
constexpr int32_t kEnvelopeEditParamEnum = 3;

// Gesture state of the program (one mouse).
struct GestureClock {
  uint32_t downTick = 0;
  // Turns true once a drag has left the click zone or lasted long enough; releasing a point while
  // it is still false moves the timeline cursor there.
  bool moved = false;
};
GestureClock g_gesture;

// The high bit of GetKeyState is set while the key is held, as of the message being handled.
bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Most helpers here use the result without a test; the mouse and key entry points turn away lists
// without services first.
EnvelopeEditServices* EditServicesOf(const EnvelopeList* list) {
  return list ? static_cast<EnvelopeEditServices*>(list->viewServices) : nullptr;
}

int32_t EnvelopeEditWidth(const EnvelopeList* list) { return list->displayRect.right - list->displayRect.left; }

// The ticks are unsigned 32-bit values, so the difference MouseMove takes stays right when the
// counter wraps.
uint32_t Now(const EnvelopeEditServices* s) {
  return s && s->strip && s->strip->clock ? s->strip->clock() : GetTickCount();
}

// The envelope under the mouse, or the current one when the hot index names none.
Envelope* Hot(const EnvelopeList* list) {
  Envelope* e = EnvelopeList_At(list, list->hotEnvelope);
  return e ? e : EnvelopeList_At(list, list->currentEnvelope);
}

bool Visible(const Envelope* e) { return e && e->editPoints && !(e->flags & kEnvelopeEditEnvelopeHidden); }

bool HasRun(const EnvelopeList* list) { return list->selectedFirst >= 0 && list->selectedCount > 0; }

void ClearRun(EnvelopeList* list) {
  list->selectedFirst = -1;
  list->selectedCount = 0;
}

void SetRun(EnvelopeList* list, int32_t first, int32_t count) {
  list->selectedFirst = first;
  list->selectedCount = count;
}

std::vector<tQZENVELOPE_PT> Copy(const Envelope* e) {
  const tQZENVELOPE_PT* p = Envelope_Points(e);
  return std::vector<tQZENVELOPE_PT>(p, p + Envelope_PointCount(e));
}

// The comparison is exact, so a drag that ends where it began counts as no change and leaves no
// undo step.
bool SameAsBackup(const EnvelopeEditServices* s, const Envelope* e) {
  const int32_t n = Envelope_PointCount(e);
  if (static_cast<size_t>(n) != s->backup.size()) return false;
  const tQZENVELOPE_PT* p = Envelope_Points(e);
  for (int32_t i = 0; i < n; ++i) {
    if (p[i].time != s->backup[i].time || p[i].value != s->backup[i].value || p[i].curve != s->backup[i].curve)
      return false;
  }
  return true;
}

int64_t TimeAt(const EnvelopeList* list, int x) {
  const int32_t width = EnvelopeEditWidth(list);
  if (width <= 0) return list->viewStart;
  // Adding half the width rounds to the nearest unit: 25 pixels into a width of 100 showing 1000
  // units give floor(250.5) = 250. Floor also rounds consistently left of the rectangle, where the
  // offset is negative.
  return list->viewStart + static_cast<int64_t>(std::floor(
      (static_cast<long double>(x - list->displayRect.left) * list->viewDuration + width / 2) / width));
}

// List time to timeline time and back (through the display length when there is one).
int64_t ToTimeline(const EnvelopeList* list, int64_t t) {
  if (list->displayLength > 0 && list->length > 0 && list->length != kEnvelopeEndless)
    return list->start + static_cast<int64_t>(std::llround(static_cast<long double>(t) * list->displayLength /
                                                           list->length));
  return list->start + t;
}
// The inverse scaling: with start 100, length 1000 and display length 500, timeline time 150
// becomes 50 * 1000 / 500 = 100.
int64_t FromTimeline(const EnvelopeList* list, int64_t t) {
  if (list->displayLength > 0 && list->length > 0 && list->length != kEnvelopeEndless)
    return static_cast<int64_t>(std::llround(static_cast<long double>(t - list->start) * list->length /
                                             list->displayLength));
  return t - list->start;
}

// Accepts a null envelope, as Cancel may have none; it then counts as one without an effect.
void Changed(EnvelopeList* list, const Envelope* e) {
  QZPROJECT* project = EnvelopeList_OwnerProject(list);
  Project_SetChanged(project, kChangeEnvelopeEdit | (e && e->effectSlot != -1 ? kChangeEffectEnvelope : 0));
}

void SetMouseCursor(int id) {
  LPCWSTR shape = IDC_ARROW;
  switch (id) {
    case kEnvelopeCursorPoint: shape = IDC_SIZEALL; break;
    case kEnvelopeCursorAddPoint: shape = IDC_CROSS; break;
    case kEnvelopeCursorSegment: shape = IDC_SIZENS; break;
    case kEnvelopeCursorSelection: shape = IDC_SIZEALL; break;
    case kEnvelopeCursorPaint: shape = IDC_HAND; break;
    default: break;
  }
  if (HCURSOR c = LoadCursorW(nullptr, shape)) SetCursor(c);
}

void Capture(const EnvelopeEditServices* s) {
  if (s->view.window) SetCapture(s->view.window);
}
// Capture is given up only when this window holds it, so another window's capture survives.
void Release(const EnvelopeEditServices* s) {
  if (s->view.window && GetCapture() == s->view.window) ReleaseCapture();
}

// Point hit: index or -1, with the offset from the mouse to the point.
int32_t PointHit(const EnvelopeList* list, const Envelope* e, int x, int y, POINT* offset) {
  const int32_t n = Envelope_PointCount(e);
  // The first hit in index order wins, so of two overlapping points the earlier one is taken.
  for (int32_t i = 0; i < n; ++i) {
    int px, py;
    EnvelopeList_PointToPixel(list, e, i, &px, &py, TRUE);
    if (x - kHitTolerance <= px && px < x + kHitTolerance && y - kHitTolerance <= py && py < y + kHitTolerance) {
      // Drags add this offset to the mouse so that the point doesn't jump: grabbed at x 100 with
      // the point at 102, it stays 2 pixels to the right.
      if (offset) *offset = {px - x, py - y};
      return i;
    }
  }
  return -1;
}

// The curve's row at x between two pixels, in pixel space.
double CurveRow(int32_t curve, int x, int x0, int y0, int x1, int y1) {
  // Runs from 0 at x0 to 1 at x1, so the two must differ.
  const double h = static_cast<double>(x - x0) / (x1 - x0);
  const double d = y1 - y0;
  switch (curve) {
    case kCurveHold: return y0;
    case kCurveFast: {
      // Runs from -1 to 0, so most of the change comes early: from row 100 to row 0 the middle
      // lies at 25, where the slow curve is still at 75.
      const double r = static_cast<double>(x - x1) / (x1 - x0);
      return y1 - r * r * d;
    }
    case kCurveSlow: return y0 + h * h * d;
    case kCurveSmooth: return y0 + d * (3 * h * h - 2 * h * h * h);
    case kCurveSharp: {
      // The added cubic is zero at both ends and in the middle. A quarter of the way along it
      // lifts 0.156 to 0.4375, which makes the ends steep and the middle flat.
      const double smooth = 3 * h * h - 2 * h * h * h;
      return y0 + d * (smooth + 3.0 * (h - 3.0 * h * h + 2.0 * h * h * h));
    }
    default: return y0 + h * d;
  }
}

// Segment hit: the segment's first point, or -1.
int32_t SegmentHit(const EnvelopeList* list, const Envelope* e, int x, int y) {
  const int32_t n = Envelope_PointCount(e);
  if (n <= 0) return -1;
  const tQZENVELOPE_PT* p = Envelope_Points(e);
  int lx, ly;
  EnvelopeList_PointToPixel(list, e, n - 1, &lx, &ly, TRUE);
  // Right of the last point the envelope goes on level, so the mouse is compared with that point's
  // row.
  if (x >= lx) return std::abs(y - ly) <= kHitTolerance ? n - 1 : -1;
  for (int32_t i = 1; i < n; ++i) {
    // A point left of the view can't be the right end of a visible segment, so its pixel isn't
    // worked out.
    if (p[i].time < list->viewStart) continue;
    int x1, y1;
    EnvelopeList_PointToPixel(list, e, i, &x1, &y1, TRUE);
    // The first point right of the mouse closes the segment under it, and the loop returns there
    // whether it is hit or not.
    if (x1 <= x) continue;
    int x0, y0;
    EnvelopeList_PointToPixel(list, e, i - 1, &x0, &y0, TRUE);
    // Close to the left point the segment doesn't answer, which also covers a mouse left of the
    // first point.
    if (x - kHitTolerance < x0) return -1;
    if (x1 == x0) {
      const int lo = std::min(y0, y1), hi = std::max(y0, y1);
      return (y >= lo - kHitTolerance && y <= hi + kHitTolerance) ? i - 1 : -1;
    }
    const double row = CurveRow(p[i - 1].curve, std::max(x, x0), x0, y0, x1, y1);
    return std::fabs(y - row) <= kHitTolerance ? i - 1 : -1;
  }
  return -1;
}

int HitOne(EnvelopeList* list, Envelope* e, int x, int y) {
  if (!Visible(e)) return kEnvelopeHitNothing;
  // Points are tested before segments, since a segment's curve runs through its points.
  const int32_t point = PointHit(list, e, x, y, nullptr);
  // The run's indices refer to the current envelope, so other envelopes can't report a selected
  // hit.
  const bool current = EnvelopeList_At(list, list->currentEnvelope) == e;
  if (point >= 0) return current && EnvelopeList_PointSelected(list, e, point) ? kEnvelopeHitSelected : kEnvelopeHitPoint;
  if (SegmentHit(list, e, x, y) < 0) return kEnvelopeHitNothing;
  // Segments between the first and last selected points count as selected; a run of one point has
  // none.
  if (current && HasRun(list) && list->selectedCount > 1) {
    int fx, fy, lx, ly;
    EnvelopeList_PointToPixel(list, e, list->selectedFirst, &fx, &fy, TRUE);
    EnvelopeList_PointToPixel(list, e, list->selectedFirst + list->selectedCount - 1, &lx, &ly, TRUE);
    if (x >= fx && x <= lx) return kEnvelopeHitSelected;
  }
  return kEnvelopeHitSegment;
}

bool TimeSelectionApplies(EnvelopeList* list, int x) {
  const EnvelopeEditServices* s = EditServicesOf(list);
  if (!g_appPrefs.editing.selectionEnvelopeFades || !s->strip) return false;
  // Only the normal tool turns a segment drag into an edit of the time selection.
  if (s->strip->panes[kPaneEventArea]->data.eventArea.tool != kToolNormal) return false;
  int64_t start, length;
  // The list's share can be empty although the strip has a selection, for example when that ends
  // before the event starts.
  EnvelopeList_GetTimeSelection(list, &start, &length);
  if (length <= 0) return false;
  const int64_t t = ToTimeline(list, TimeAt(list, x));
  int64_t tsStart, tsLength;
  TrackView_GetSelection(s->strip, &tsStart, &tsLength);
  // The start belongs to the selection, the end doesn't.
  return t >= tsStart && t < tsStart + tsLength;
}

void ShowTip(EnvelopeList* list, Envelope* e, int32_t index, int below) {
  EnvelopeEditServices* s = EditServicesOf(list);
  if (!s->strip || !s->pointText || index < 0 || index >= Envelope_PointCount(e)) return;
  wchar_t text[256] = {};
  tQZENVELOPE_PT p = Envelope_Points(e)[index];
  // Works on a copy: the tip shows a time no later than the list's end while the point keeps its
  // own.
  p.time = std::min(p.time, EnvelopeList_End(list));
  if (s->pointText(list, e, &p, text, 256) <= 0) return;
  int x, y;
  EnvelopeList_PointToPixel(list, e, index, &x, &y, TRUE);
  TrackView_ShowToolTip(s->strip, x, y + below, text, nullptr);
}

// Leaves undoOpen alone, so an open step must be closed before this is called. The grabbed index
// of -1 also stops the arrow keys from moving the pointer.
void EndGesture(EnvelopeEditServices* s) {
  s->backup.clear();
  s->hasBackup = false;
  s->gestureFlags = 0;
  s->grabbedIndex = -1;
  s->bandCorner = {-1, 0};
  s->gestureEnvelope = nullptr;
  s->gestureList = nullptr;
  // A value no mouse position takes, so no real move is mistaken for a warp.
  s->warpTarget = {INT_MIN, INT_MIN};
}

void Cancel(EnvelopeList* list) {
  EnvelopeEditServices* s = EditServicesOf(list);
  Release(s);
  Envelope* e = s->gestureEnvelope;
  // A rubber band has no backup because it changes no points; its cancel only drops the gesture.
  if (s->hasBackup && e) {
    Envelope_ReplacePoints(e, s->backup.data(), static_cast<int32_t>(s->backup.size()));
    if (s->undoOpen) {
      EnvelopeList_NotifyChange(list, e, 0);
      s->undoOpen = 0;
    }
  }
  if (s->strip) TimelineEditing_ClearSnapIndicator(s->strip);
  EndGesture(s);
  EnvelopeList_Invalidate(list);
  Changed(list, e);
}

// Inverts the pixels under the outline, so a second call with the same corner erases it. Callers
// have to pair the calls, and the clamps keep the band inside the list's rectangle.
void DrawBand(EnvelopeList* list, POINT corner) {
  const EnvelopeEditServices* s = EditServicesOf(list);
  if (!s->view.window) return;
  HDC dc = GetDC(s->view.window);
  const RECT& r = list->displayRect;
  const int left = std::max<LONG>(0, std::clamp<LONG>(std::min(s->mouseDown.x, corner.x), r.left, r.right));
  const int right = std::max<LONG>(0, std::clamp<LONG>(std::max(s->mouseDown.x, corner.x), r.left, r.right));
  const int top = std::max<LONG>(0, std::clamp<LONG>(std::min(s->mouseDown.y, corner.y), r.top, r.bottom));
  const int bottom = std::max<LONG>(0, std::clamp<LONG>(std::max(s->mouseDown.y, corner.y), r.top, r.bottom));
  const int rop = SetROP2(dc, R2_NOT);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, left, top, right, bottom);
  // The old brush and drawing mode go back before the device context is released.
  SelectObject(dc, brush);
  SetROP2(dc, rop);
  ReleaseDC(s->view.window, dc);
}

int32_t AddPointAtX(EnvelopeList* list, Envelope* e, int x) {
  return Envelope_AddPointAt(list, e, TimeAt(list, x), FALSE);
}

// Must run before the first edit of a gesture, as the backup is both what Cancel restores and what
// decides about the commit.
bool StartUndo(EnvelopeList* list, Envelope* e) {
  EnvelopeEditServices* s = EditServicesOf(list);
  // If the step can't be opened the gesture still runs; the backup allows a cancel, but nothing is
  // committed.
  s->undoOpen = SUCCEEDED(EnvelopeList_BeginUndo(list)) ? 1 : 0;
  s->backup = Copy(e);
  s->hasBackup = true;
  s->gestureEnvelope = e;
  s->gestureList = list;
  return true;
}

// For a gesture that failed before changing a point, so there is nothing to restore.
void AbandonUndo(EnvelopeList* list, Envelope* e) {
  EnvelopeEditServices* s = EditServicesOf(list);
  if (s->undoOpen) EnvelopeList_NotifyChange(list, e, 0);
  s->undoOpen = 0;
  EndGesture(s);
}

LRESULT MouseDown(EnvelopeList* list, int x, int y, bool shiftClick) {
  EnvelopeEditServices* s = EditServicesOf(list);
  // Has to come before the current envelope is set, because the hit test fills hotEnvelope.
  const int hit = EnvelopeList_HitTest(list, x, y, -1);
  EnvelopeList_SetCurrent(list, list->hotEnvelope);
  Envelope* e = Hot(list);
  if (!e || x < list->displayRect.left || x >= list->displayRect.right) return 0;
  const bool shift = shiftClick || Down(VK_SHIFT);
  const bool ctrl = Down(VK_CONTROL), alt = Down(VK_MENU);
  int cursor = kEnvelopeCursorArrow;
  s->gestureEnvelope = e;
  s->gestureList = list;
  // A press on empty ground only starts a selection, so it opens no undo step.
  if (hit == kEnvelopeHitNothing) {
    ClearRun(list);
    s->mouseDown = {x, y};
    // An x of -1 means that no band is on screen yet and there is none to erase.
    s->bandCorner = {-1, 0};
    s->gestureFlags = kGestureRubberBand;
    Capture(s);
    EnvelopeList_Invalidate(list);
    return 1;
  }
  StartUndo(list, e);
  POINT offset{};
  const int32_t point = PointHit(list, e, x, y, &offset);
  const int32_t segment = point < 0 ? SegmentHit(list, e, x, y) : -1;
  int32_t grabbed = point;
  // A double click comes in with shiftClick set and adds a point, so it must not start painting.
  if (shift && !ctrl && !alt && g_appPrefs.enableEnvelopePainting && !shiftClick) {
    // On a point the point itself starts the painting: no twin a unit away.
    grabbed = point >= 0 ? point : AddPointAtX(list, e, x);
    // No point could be added, so the stroke starts from the existing one found for this time.
    if (grabbed < 0) grabbed = Envelope_PointIndexAtTime(e, TimeAt(list, x));
    s->gestureFlags = kGesturePaint;
    s->lastPaintedTime = TimeAt(list, x);
    // These bounds widen with the stroke and give the range to thin at the release.
    s->paintedFirst = s->paintedLast = s->lastPaintedTime;
    cursor = kEnvelopeCursorPaint;
  } else if (point < 0 && hit == kEnvelopeHitSegment && !shift) {
    s->gestureFlags = kGestureMoveSegment;
    s->grabOffset = {0, 0};
    tQZENVELOPE_PT at;
    EnvelopeList_PixelToPoint(list, e, x, y, &at);
    // The value under the mouse, not the segment's own, so the drag can be measured as differences
    // from it.
    s->segmentValue = at.value;
    cursor = kEnvelopeCursorSegment;
    if (TimeSelectionApplies(list, x)) {
      int64_t start, length;
      EnvelopeList_GetTimeSelection(list, &start, &length);
      Envelope_BuildSelectionPlateau(list, e, start, start + length);
      // The plateau has added points, so the old segment index may no longer fit and is looked up
      // again.
      grabbed = Envelope_PointIndexAtTime(e, TimeAt(list, x));
    } else {
      const int32_t n = Envelope_PointCount(e);
      // The last segment has no right end, so its run is one point; others take both ends.
      SetRun(list, segment, segment == n - 1 ? 1 : 2);
      grabbed = segment;
    }
  } else if (point < 0 && shift) {
    grabbed = AddPointAtX(list, e, x);
    if (grabbed < 0) {
      AbandonUndo(list, e);
      return 1;
    }
    s->gestureFlags = kGestureMovePoint;
    cursor = kEnvelopeCursorPoint;
  } else {
    if (point < 0) grabbed = segment;  // a selected segment without Shift moves the selection
    s->grabOffset = offset;
    if (TimeSelectionApplies(list, x)) {
      int64_t start, length;
      EnvelopeList_GetTimeSelection(list, &start, &length);
      Envelope_BuildSelectionPlateau(list, e, start, start + length);
      s->gestureFlags = kGestureMoveSegment;
      tQZENVELOPE_PT at;
      EnvelopeList_PixelToPoint(list, e, x, y, &at);
      s->segmentValue = at.value;
      cursor = kEnvelopeCursorSegment;
    } else if (EnvelopeList_PointSelected(list, e, grabbed)) {
      s->gestureFlags = kGestureMoveSelection;
      cursor = kEnvelopeCursorSelection;
    } else {
      s->gestureFlags = kGestureMovePoint;
      cursor = kEnvelopeCursorPoint;
    }
  }
  s->grabbedIndex = grabbed;
  s->mouseDown = {x, y};
  s->lastMouse = {x, y};
  g_gesture.downTick = Now(s);
  g_gesture.moved = false;
  // Capture keeps moves and the release coming when the mouse leaves the window; moves without it
  // are ignored by EnvelopeList_OnMouseMessage.
  Capture(s);
  SetMouseCursor(cursor);
  EnvelopeList_Invalidate(list);
  return 1;
}

// Value change per pixel in fine mode.
double FineStep(const Envelope* e) {
  // A switch crosses its whole range in one pixel, and integers and choices advance by 1.
  if (e->paramType == kEnvelopeEditParamBool) return static_cast<double>(e->maximum) - e->minimum;
  if (e->paramType == kEnvelopeEditParamInt || e->paramType == kEnvelopeEditParamEnum) return 1.0;
  // A thousandth of the range: 0.002 a pixel for values from 0 to 2.
  return (static_cast<double>(e->maximum) - e->minimum) * kFineFraction;
}

void WarpPointerTo(EnvelopeEditServices* s, int x, int y) {
  POINT p = {x, y};
  if (s->view.window) ClientToScreen(s->view.window, &p);
  // Stored in client coordinates before the pointer is set, so that MouseMove can recognise the
  // message this causes and skip it.
  s->warpTarget = {x, y};
  SetCursorPos(p.x, p.y);
}

void MoveOnePoint(EnvelopeList* list, Envelope* e, int x, int y, bool fine, bool keepTime, bool keepValue) {
  EnvelopeEditServices* s = EditServicesOf(list);
  const int32_t i = s->grabbedIndex;
  const int32_t n = Envelope_PointCount(e);
  if (i < 0 || i >= n) return;
  if (FAILED(Envelope_PrepareEdit(e, 0))) return;
  tQZENVELOPE_PT* p = QzList_Item<tQZENVELOPE_PT>(e->editPoints, i);
  int px, py;
  EnvelopeList_PointToPixel(list, e, i, &px, &py, FALSE);
  if (fine) {
    // Rows grow downward, so 3 pixels up give +3 steps.
    const double change = (py - (y + s->grabOffset.y)) * FineStep(e);
    p->value = static_cast<float>(std::clamp<double>(p->value + change, e->minimum, e->maximum));
    Envelope_Publish(e);
    int nx, ny;
    EnvelopeList_PointToPixel(list, e, i, &nx, &ny, FALSE);
    // Puts the pointer back on the point, so the next move counts only its own pixels.
    WarpPointerTo(s, nx - s->grabOffset.x, ny - s->grabOffset.y);
    return;
  }
  tQZENVELOPE_PT at;
  EnvelopeList_PixelToPoint(list, e, x + s->grabOffset.x, y + s->grabOffset.y, &at);
  if (!keepValue) p->value = at.value;
  // The first point keeps its time, whatever keys are held.
  if (!keepTime && i > 0) {
    int64_t t = at.time;
    const int64_t snapped = EnvelopeList_SnapPointTime(list, t, Down(VK_SHIFT) ? 0 : 1);
    if (snapped != t && s->strip) TimelineEditing_ClearSnapIndicator(s->strip);
    t = snapped;
    const tQZENVELOPE_PT* all = Envelope_Points(e);
    // The point stays strictly between its neighbours: 100 and 200 leave it 101 to 199.
    const int64_t low = all[i - 1].time + 1;
    const int64_t high = i + 1 < n ? all[i + 1].time - 1 : EnvelopeList_End(list);
    // High can lie below low, for instance with the left neighbour at the list's end, and
    // std::clamp needs ordered bounds.
    p->time = std::clamp(t, low, std::max(low, high));
  }
  Envelope_Publish(e);
}

// Replaces what the stroke passed over by one point at the mouse.
void MovePaint(EnvelopeList* list, Envelope* e, int x, int y) {
  EnvelopeEditServices* s = EditServicesOf(list);
  tQZENVELOPE_PT at;
  EnvelopeList_PixelToPoint(list, e, x, y, &at);
  // Ordered so that strokes to the left work as well.
  const int64_t lo = std::min(s->lastPaintedTime, at.time), hi = std::max(s->lastPaintedTime, at.time);
  // Only points strictly between go: from 100 to 160, those at 120 and 150 are deleted and 100 and
  // 160 stay. Going backwards keeps the remaining indices right, and index 0 is spared.
  for (int32_t i = Envelope_PointCount(e) - 1; i > 0; --i) {
    const int64_t t = Envelope_Points(e)[i].time;
    if (t > lo && t < hi) Envelope_DeletePoint(list, e, i);
  }
  Envelope_InsertPoint(list, e, at.time, at.value, TRUE);
  s->lastPaintedTime = at.time;
  s->paintedFirst = std::min(s->paintedFirst, at.time);
  s->paintedLast = std::max(s->paintedLast, at.time);
  // Deleting and inserting shift the indices, and the tip needs the point just painted.
  s->grabbedIndex = Envelope_PointIndexAtTime(e, at.time);
}

LRESULT MouseMove(EnvelopeList* list, int x, int y) {
  EnvelopeEditServices* s = EditServicesOf(list);
  if (!s->gestureFlags) return 0;
  // The pointer warp of fine mode returns as a mouse move; taking it as a drag would change the
  // value again.
  if (x == s->warpTarget.x && y == s->warpTarget.y) {
    s->warpTarget = {INT_MIN, INT_MIN};
    return 1;
  }
  if (!g_gesture.moved) {
    const bool inClickZone = std::abs(x - s->mouseDown.x) <= GetSystemMetrics(SM_CXDRAG) &&
                      std::abs(y - s->mouseDown.y) <= GetSystemMetrics(SM_CYDRAG);
    // Small moves count as a click for two thirds of the double click time, 333 ms of 500, so a
    // shaky click doesn't shift a point. Leaving the zone starts the drag at once.
    if (inClickZone && Now(s) - g_gesture.downTick < GetDoubleClickTime() * 2 / 3) return 1;
    g_gesture.moved = true;
  }
  if (s->gestureFlags & kGestureRubberBand) {
    // Erases the previous band by inverting it again before the new one is drawn.
    if (s->bandCorner.x != -1) DrawBand(list, s->bandCorner);
    s->bandCorner = {x, y};
    DrawBand(list, s->bandCorner);
    return 1;
  }
  Envelope* e = s->gestureEnvelope;
  if (!e) return 1;
  const bool ctrl = Down(VK_CONTROL), alt = Down(VK_MENU);
  // Ctrl changes the value in fine steps, Ctrl+Alt the value at normal speed, and Alt the time
  // alone.
  const bool fine = ctrl && !alt;
  const bool keepTime = fine || (ctrl && alt);
  const bool keepValue = alt && !ctrl;
  int below = kTipBelowPoint;
  if (s->gestureFlags & kGestureMovePoint) {
    MoveOnePoint(list, e, x, y, fine, keepTime, keepValue);
  } else if (s->gestureFlags & (kGestureMoveSelection | kGestureMoveSegment)) {
    below = kTipBelowRun;
    const int32_t i = s->grabbedIndex;
    if (i >= 0 && i < Envelope_PointCount(e)) {
      // A copy, because the move below changes the point it is measured from.
      const tQZENVELOPE_PT before = Envelope_Points(e)[i];
      double valueChange = 0.0;
      int64_t timeChange = 0;
      if (fine) {
        int px, py;
        EnvelopeList_PointToPixel(list, e, i, &px, &py, FALSE);
        valueChange = (py - (y + s->grabOffset.y)) * FineStep(e);
      } else {
        tQZENVELOPE_PT at;
        EnvelopeList_PixelToPoint(list, e, x + s->grabOffset.x, y + s->grabOffset.y, &at);
        if (!keepValue) valueChange = static_cast<double>(at.value) - before.value;
        // Only a selection moves in time; a segment drag changes values.
        if (!keepTime && (s->gestureFlags & kGestureMoveSelection)) {
          const int64_t snapped = EnvelopeList_SnapPointTime(list, at.time, Down(VK_SHIFT) ? 0 : 1);
          timeChange = snapped - before.time;
        }
      }
      double reference = before.value;
      if ((s->gestureFlags & kGestureMoveSegment) && !fine) {
        // A segment follows the mouse's value; a run of one point is measured from its value.
        tQZENVELOPE_PT at;
        EnvelopeList_PixelToPoint(list, e, x, y, &at);
        if (list->selectedCount == 1) {
          valueChange = keepValue ? 0.0 : static_cast<double>(at.value) - before.value;
        } else {
          // The value under the mouse at the last move, so a run that is scaled follows it: from
          // 0.5 to 0.6 the factor is 1.2.
          reference = s->segmentValue;
          valueChange = keepValue ? 0.0 : at.value - s->segmentValue;
          // Carried forward so that the next move counts only its own change.
          s->segmentValue = at.value;
        }
      }
      Envelope_MoveSelectedPoints(list, e, timeChange, valueChange, reference, FALSE);
      // The grabbed index follows its point.
      const int32_t n = Envelope_PointCount(e);
      if (i >= n) s->grabbedIndex = n - 1;
      if (fine) {
        int nx, ny;
        EnvelopeList_PointToPixel(list, e, s->grabbedIndex, &nx, &ny, FALSE);
        WarpPointerTo(s, nx - s->grabOffset.x, ny - s->grabOffset.y);
      }
    }
  } else if (s->gestureFlags & kGesturePaint) {
    MovePaint(list, e, x, y);
  }
  s->lastMouse = {x, y};
  Changed(list, e);
  ShowTip(list, e, s->grabbedIndex, below);
  EnvelopeList_Invalidate(list);
  return 1;
}

// The run spans the first to the last point inside the band, so points between them are selected
// even if they lie above or below it. Without a hit the run stays as the press left it, cleared.
void SelectInsideBand(EnvelopeList* list, Envelope* e, POINT corner) {
  const EnvelopeEditServices* s = EditServicesOf(list);
  const int left = std::min(s->mouseDown.x, corner.x), right = std::max(s->mouseDown.x, corner.x);
  const int top = std::min(s->mouseDown.y, corner.y), bottom = std::max(s->mouseDown.y, corner.y);
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < Envelope_PointCount(e); ++i) {
    int px, py;
    EnvelopeList_PointToPixel(list, e, i, &px, &py, TRUE);
    if (px >= left && px <= right && py >= top && py <= bottom) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first >= 0) SetRun(list, first, last - first + 1);
}

LRESULT MouseUp(EnvelopeList* list, int x, int y) {
  EnvelopeEditServices* s = EditServicesOf(list);
  Release(s);
  // The value shown while dragging goes with the button.
  if (s->strip && s->gestureFlags) TrackView_HideToolTip(s->strip);
  Envelope* e = s->gestureEnvelope;
  if (!e || !s->gestureFlags) {
    EndGesture(s);
    return 0;
  }
  if (s->gestureFlags & kGestureRubberBand) {
    // The band is still on screen and has to be inverted away.
    if (s->bandCorner.x != -1) DrawBand(list, s->bandCorner);
    if (g_gesture.moved || s->bandCorner.x != -1) SelectInsideBand(list, e, {x, y});
    EndGesture(s);
    EnvelopeList_Invalidate(list);
    return 1;
  }
  const uint32_t flags = s->gestureFlags;
  // A click without a drag leaves the point alone and takes the timeline cursor to it.
  if (!g_gesture.moved && (flags & (kGestureMovePoint | kGestureMoveSelection)) && s->strip &&
      s->grabbedIndex >= 0 && s->grabbedIndex < Envelope_PointCount(e)) {
    TrackView_MoveCursor(s->strip, ToTimeline(list, Envelope_Points(e)[s->grabbedIndex].time), 0);
  }
  // Thinning comes before the comparison with the backup so that it joins the stroke's undo step.
  if ((flags & kGesturePaint) && g_appPrefs.thinDrawnAutomation && s->paintedLast > s->paintedFirst) {
    const int32_t first = std::max(0, Envelope_PointIndexAtTime(e, s->paintedFirst));
    const int32_t last = Envelope_PointIndexAtTime(e, s->paintedLast);
    Envelope_ThinPoints(list, e, first, last - first + 1, EnvelopeList_PixelsToTime(list, kThinGapPixels));
  }
  if (s->undoOpen) {
    if (!SameAsBackup(s, e)) EnvelopeList_CommitEdit(list, e);
    else EnvelopeList_NotifyChange(list, e, 0);
    s->undoOpen = 0;
  }
  // The press selected this run only to carry the drag, so it ends with it.
  if (flags & kGestureMoveSegment) ClearRun(list);
  EndGesture(s);
  EnvelopeList_Invalidate(list);
  return 1;
}

// Resets the point under the mouse to the default value, or deletes it with Shift; on a segment it
// adds a point.
LRESULT DoubleClick(EnvelopeList* list, int x, int y) {
  EnvelopeEditServices* s = EditServicesOf(list);
  EnvelopeList_HitTest(list, x, y, -1);
  EnvelopeList_SetCurrent(list, list->hotEnvelope);
  Envelope* e = Hot(list);
  if (!Visible(e)) return 0;
  const int32_t point = PointHit(list, e, x, y, nullptr);
  if (point < 0) {
    if (SegmentHit(list, e, x, y) < 0) return 0;
    // Handled as a press with Shift, which adds a point here and leaves it grabbed for dragging.
    return MouseDown(list, x, y, true);
  }
  // A double click closes the step its first click opened.
  if (s->gestureFlags) {
    Release(s);
    if (s->undoOpen) {
      Envelope_ReplacePoints(e, s->backup.data(), static_cast<int32_t>(s->backup.size()));
      EnvelopeList_NotifyChange(list, e, 0);
      s->undoOpen = 0;
    }
    EndGesture(s);
  }
  StartUndo(list, e);
  if (Down(VK_SHIFT)) {
    // The first point can't be deleted this way.
    if (point > 0) Envelope_DeletePoint(list, e, point);
  } else {
    Envelope_SetPointValue(e, Envelope_Points(e)[point].time, e->defaultValue);
  }
  if (s->undoOpen) {
    if (!SameAsBackup(s, e)) EnvelopeList_CommitEdit(list, e);
    else EnvelopeList_NotifyChange(list, e, 0);
    s->undoOpen = 0;
  }
  EndGesture(s);
  Changed(list, e);
  EnvelopeList_Invalidate(list);
  return 1;
}

// Runs one key edit as its own undo step.
template <typename Edit>
void KeyEdit(EnvelopeList* list, Envelope* e, Edit edit) {
  EnvelopeEditServices* s = EditServicesOf(list);
  s->backup = Copy(e);
  // The edit runs even if no step could be opened; only the closing calls depend on it.
  const bool open = SUCCEEDED(EnvelopeList_BeginUndo(list));
  edit();
  // Has to be read before the backup is cleared.
  const bool same = SameAsBackup(s, e);
  s->backup.clear();
  if (open) {
    if (!same) EnvelopeList_CommitEdit(list, e);
    else EnvelopeList_NotifyChange(list, e, 0);
  }
  Changed(list, e);
  EnvelopeList_Invalidate(list);
}

// Moves the real pointer, so the mouse message that follows drives the drag as a hand movement
// would.
void NudgePointer(EnvelopeList* list, int dx, int dy) {
  const EnvelopeEditServices* s = EditServicesOf(list);
  POINT p;
  GetCursorPos(&p);
  if (s->view.window) ScreenToClient(s->view.window, &p);
  // Right and bottom lie just outside the rectangle, hence the - 1.
  p.x = std::clamp<LONG>(p.x + dx, list->displayRect.left, list->displayRect.right - 1);
  p.y = std::clamp<LONG>(p.y + dy, list->displayRect.top, list->displayRect.bottom - 1);
  if (s->view.window) ClientToScreen(s->view.window, &p);
  SetCursorPos(p.x, p.y);
}

}  // namespace

// Decides in Envelope_MoveSelectedPoints whether a run of unequal values is scaled or shifted.
// Effect envelopes count only when they carry the volume flag.
bool Envelope_IsGainEnvelope(const Envelope* e) {
  if (!e) return false;
  const int32_t k = e->typeKey;
  return k == kEnvVolume || (k >= 3 && k <= 28) || (k >= 64 && k <= 95) ||
         (EnvelopeKey_IsFx(k) && (e->flags & kVolumePluginFlag));
}

HRESULT Envelope_ReplacePoints(Envelope* e, const tQZENVELOPE_PT* points, int32_t count) {
  if (!e || (!points && count > 0)) return E_POINTER;
  const int32_t n = Envelope_PointCount(e);
  // Passes the growth in points: going from 5 to 8 gives 3, and a shorter list gives 0.
  HRESULT hr = Envelope_PrepareEdit(e, std::max(0, count - n));
  if (FAILED(hr)) return hr;
  hr = QzList_DeleteList(e->editPoints, 0, n, 0);
  if (SUCCEEDED(hr) && count > 0) hr = QzList_InsertList(e->editPoints, 0, points, count);
  // Published even after a failure, since the old points may already be gone from the edit list.
  Envelope_Publish(e);
  return hr;
}

// Moves the selected run in time and value as one piece. Both changes are limited for the whole
// run before a point is written, so its spacing and shape hold. Returns 0 when the limits leave
// nothing to do.
int Envelope_MoveSelectedPoints(EnvelopeList* list, Envelope* e, int64_t timeChange, double valueChange,
                                double reference, BOOL allowTime) {
  if (!list || !e || !HasRun(list)) return 0;
  const int32_t n = Envelope_PointCount(e);
  const int32_t first = list->selectedFirst;
  // Cut to the existing points, as the run may reach past the end.
  const int32_t last = std::min(n, first + list->selectedCount) - 1;
  if (first >= n || last < first) return 0;
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  bool allSame = true;
  for (int32_t i = first + 1; i <= last; ++i) allSame = allSame && pts[i].value == pts[first].value;
  // Scaling keeps the ratios of a gain run: 0.5 and 1.0 by 1.2 become 0.6 and 1.2. Equal values
  // are shifted, which also works from 0.
  const bool multiply = Envelope_IsGainEnvelope(e) && !allSame;
  double factor = 1.0;
  if (multiply) {
    // A factor can't be formed from a reference of zero.
    if (reference == 0.0) return 0;
    factor = (reference + valueChange) / reference;
    // Such a factor would flatten the run to zero or turn its signs.
    if (factor <= 0.0) return 0;
    // Limit the factor so that every value stays within the range.
    for (int32_t i = first; i <= last; ++i) {
      // One point's limit holds for all: with a maximum of 2, values 1.0 and 1.6 and factor 1.5,
      // the factor drops to 1.25 and gives 1.25 and 2.0.
      if (pts[i].value > 0 && pts[i].value * factor > e->maximum) factor = e->maximum / pts[i].value;
      if (pts[i].value > 0 && pts[i].value * factor < e->minimum) factor = e->minimum / pts[i].value;
    }
  } else {
    for (int32_t i = first; i <= last; ++i) {
      // Likewise for a shift: with a maximum of 1, values 0.2 and 0.9 raised by 0.3 move only 0.1.
      if (pts[i].value + valueChange > e->maximum) valueChange = e->maximum - pts[i].value;
      if (pts[i].value + valueChange < e->minimum) valueChange = e->minimum - pts[i].value;
    }
  }
  const bool segment = (EditServicesOf(list) && (EditServicesOf(list)->gestureFlags & kGestureMoveSegment));
  // A run that holds the first point keeps its times, and so does a segment drag unless the caller
  // allows time.
  if (first == 0 || (segment && !allowTime)) timeChange = 0;
  if (timeChange != 0) {
    // The run stays after its left neighbour (and time 0) and before the list's length.
    const int64_t low = pts[first - 1].time;
    // With the neighbour at 100 and the run starting at 120, a change of -50 becomes -19 and the
    // run starts at 101.
    if (pts[first].time + timeChange <= low && timeChange < 0) timeChange = low + 1 - pts[first].time;
    const int64_t end = EnvelopeList_End(list);
    if (end != kEnvelopeEndless && pts[last].time + timeChange >= end) timeChange = end - 1 - pts[last].time;
    if (last + 1 < n && pts[last].time + timeChange >= pts[last + 1].time && timeChange > 0)
      timeChange = pts[last + 1].time - 1 - pts[last].time;
  }
  const bool valueMoves = multiply ? factor != 1.0 : valueChange != 0.0;
  if (timeChange == 0 && !valueMoves) return 0;
  if (FAILED(Envelope_PrepareEdit(e, 0))) return 0;
  const int64_t oldFirst = pts[first].time, oldLast = pts[last].time;
  for (int32_t i = first; i <= last; ++i) {
    tQZENVELOPE_PT* p = QzList_Item<tQZENVELOPE_PT>(e->editPoints, i);
    p->time += timeChange;
    const double v = multiply ? p->value * factor : p->value + valueChange;
    // The limits above were worked out in double, so this clamp catches what rounding leaves over.
    p->value = static_cast<float>(std::clamp<double>(v, e->minimum, e->maximum));
  }
  Envelope_Publish(e);
  // Points the run passed over go.
  if (timeChange < 0) {
    const int64_t newFirst = oldFirst + timeChange;
    for (int32_t i = first - 1; i > 0; --i) {
      if (Envelope_Points(e)[i].time >= newFirst) Envelope_DeletePoint(list, e, i);
      else break;
    }
  } else if (timeChange > 0) {
    const int64_t newLast = oldLast + timeChange;
    const int32_t after = list->selectedFirst + list->selectedCount;
    while (after < Envelope_PointCount(e) && Envelope_Points(e)[after].time <= newLast)
      Envelope_DeletePoint(list, e, after);
  }
  return 1;
}

// Adds points around the time selection so that its inside can be raised or lowered with short
// fades at the edges, then selects the points within it for the drag.
void Envelope_BuildSelectionPlateau(EnvelopeList* list, Envelope* e, int64_t start, int64_t end) {
  int64_t f = g_appPrefs.editing.selectionEnvelopeFadeLength;
  if (f < 0) f = 0;
  // At most a quarter of the selection, so two fades inside it leave at least half: 1000 units
  // allow 250.
  f = std::min(f, (end - start) / 4);
  int64_t outer = 0, inner = 0;
  switch (g_appPrefs.editing.selectionEnvelopeFadePlacement) {
    case 0: outer = f; break;
    case 2: inner = f; break;
    // The fade is split over the edge, with an odd unit going outside: 5 gives 2 inside and 3
    // outside.
    default: inner = f / 2; outer = f - inner; break;
  }
  // The curve that leads through t, or the default one when no point is found for it.
  auto curveBefore = [&](int64_t t) {
    const int32_t i = Envelope_PointIndexAtTime(e, t);
    return i >= 0 ? Envelope_Points(e)[i].curve : e->defaultCurve;
  };
  // True only for a holding point exactly at t.
  auto holdsAt = [&](int64_t t) {
    const int32_t i = Envelope_PointIndexAtTime(e, t);
    return i >= 0 && Envelope_Points(e)[i].time == t && Envelope_Points(e)[i].curve == kCurveHold;
  };
  // For a selection from 1000 to 2000 and an outside fade of 100, the four points are 899, 1000,
  // 1999 and 2100. The outer two aren't selected, so they stay put in the drag. Where the curve
  // holds, the value steps anyway and the anchor before the edge is left out.
  if (curveBefore(start - 1) != kCurveHold) Envelope_AddPointAt(list, e, start - outer - 1, FALSE);
  Envelope_AddPointAt(list, e, holdsAt(start + inner) ? start : start + inner, FALSE);
  if (curveBefore(end - inner - 1) != kCurveHold) Envelope_AddPointAt(list, e, end - inner - 1, FALSE);
  Envelope_AddPointAt(list, e, holdsAt(end + outer) ? end : end + outer, FALSE);
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < Envelope_PointCount(e); ++i) {
    const int64_t t = Envelope_Points(e)[i].time;
    if (t >= start && t <= end) {
      if (first < 0) first = i;
      last = i;
    }
  }
  // Includes points that were already inside the selection, so the whole stretch moves together.
  if (first >= 0) SetRun(list, first, last - first + 1);
}

int32_t Envelope_AddPointAfterSelection(EnvelopeList* list, Envelope* e) {
  if (!HasRun(list)) return -1;
  const int32_t last = list->selectedFirst + list->selectedCount - 1;
  if (last >= Envelope_PointCount(e)) return -1;
  // Ten pixels at the current zoom, so the new point shows up clear of the last one.
  const int64_t t = Envelope_Points(e)[last].time + EnvelopeList_PixelsToTime(list, kInsertOffsetPixels);
  if (t > EnvelopeList_End(list)) return -1;
  const int32_t index = Envelope_AddPointAt(list, e, t, FALSE);
  // The run grows only when the point landed right behind it; if another point lies within the ten
  // pixels, the run stays as it was.
  if (index == last + 1) ++list->selectedCount;
  return index;
}

int Envelope_DeleteSelectedPoints(EnvelopeList* list, Envelope* e) {
  if (!HasRun(list)) return 0;
  int deleted = 0;
  const int32_t first = list->selectedFirst;
  const int32_t last = std::min(Envelope_PointCount(e), first + list->selectedCount) - 1;
  // From right to left, so the lower indices stay right. Index 0 is spared: a run of the first
  // four points deletes 3, 2 and 1.
  for (int32_t i = last; i >= std::max(first, 1); --i) deleted += Envelope_DeletePoint(list, e, i);
  ClearRun(list);
  return deleted;
}

int32_t EnvelopeList_PointAt(const EnvelopeList* list, const Envelope* envelope, int x, int y) {
  return list && Visible(envelope) ? PointHit(list, envelope, x, y, nullptr) : -1;
}

int32_t EnvelopeList_SegmentAt(const EnvelopeList* list, const Envelope* envelope, int x, int y) {
  return list && Visible(envelope) ? SegmentHit(list, envelope, x, y) : -1;
}

// Tests one envelope, or all of them when the index is negative, and stores the result in
// hotEnvelope for the calls that follow.
int EnvelopeList_HitTest(EnvelopeList* list, int x, int y, int32_t index) {
  if (!list) return kEnvelopeHitNothing;
  if (index >= 0) {
    const int hit = HitOne(list, EnvelopeList_At(list, index), x, y);
    list->hotEnvelope = hit ? index : list->currentEnvelope;
    return hit;
  }
  const int32_t n = EnvelopeList_Count(list);
  const int32_t current = list->currentEnvelope;
  // The current envelope is tried first, so it wins where envelopes cross.
  if (current >= 0 && current < n) {
    if (const int hit = HitOne(list, EnvelopeList_At(list, current), x, y)) {
      list->hotEnvelope = current;
      return hit;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (i == current) continue;
    if (const int hit = HitOne(list, EnvelopeList_At(list, i), x, y)) {
      list->hotEnvelope = i;
      return hit;
    }
  }
  // A miss makes the current envelope hot, so later calls don't act on one the mouse has left.
  list->hotEnvelope = current;
  return kEnvelopeHitNothing;
}

void EnvelopeList_SetCurrent(EnvelopeList* list, int32_t index) {
  if (!list || index < 0 || index >= EnvelopeList_Count(list)) return;
  EnvelopeEditServices* s = EditServicesOf(list);
  if (list->currentEnvelope != index) {
    list->currentEnvelope = index;
    // The run's indices belong to the envelope that was current until now.
    ClearRun(list);
    EnvelopeList_Invalidate(list);
  }
  if (s) {
    // One list is active at a time; the run of the list left behind is cleared, so two lists don't
    // both show a selection.
    EnvelopeList* previous = s->getActiveList ? s->getActiveList(s) : s->activeList;
    if (previous != list) {
      if (previous) {
        previous->selectedFirst = -1;
        previous->selectedCount = 0;
        EnvelopeList_Invalidate(previous);
      }
      if (s->setActiveList) s->setActiveList(s, list);
      // Kept up to date even when a callback is set, as the field is what is read without one.
      s->activeList = list;
    }
  }
  Changed(list, EnvelopeList_At(list, index));
}

void EnvelopeList_GetTimeSelection(const EnvelopeList* list, int64_t* start, int64_t* length) {
  *start = 0;
  *length = 0;
  const EnvelopeEditServices* s = EditServicesOf(list);
  if (!s || !s->strip) return;
  TrackView_GetSelection(s->strip, start, length);
  // The owner's record starts with a tag that tells an event. Its list, without a display length,
  // gets the selection in list time; others keep timeline time.
  if (list->ownerRecord && *static_cast<const uint32_t*>(list->ownerRecord) == QZEVENT_TAG &&
      list->displayLength == 0) {
    // An event at 500 with a selection from 400 of length 300 gives -100, which is cut to start 0
    // and length 200.
    int64_t s0 = *start - list->start;
    if (s0 < 0) {
      *length = std::max<int64_t>(0, *length + s0);
      s0 = 0;
    }
    *start = s0;
  }
}

int EnvelopeList_CursorFor(const EnvelopeEditServices* s, int hit) {
  if (s && (s->gestureFlags & kGesturePaint)) return kEnvelopeCursorPaint;
  if (s && s->gestureFlags) return kEnvelopeCursorSelection;
  // The tables are indexed by the hit kind, so their order must follow the kEnvelopeHit values.
  static const int kByHit[] = {kEnvelopeCursorArrow, kEnvelopeCursorPoint, kEnvelopeCursorSegment,
                               kEnvelopeCursorSelection};
  static const int kPainting[] = {kEnvelopeCursorArrow, kEnvelopeCursorPaint, kEnvelopeCursorPaint,
                                  kEnvelopeCursorPaint};
  static const int kAdding[] = {kEnvelopeCursorArrow, kEnvelopeCursorPoint, kEnvelopeCursorAddPoint,
                                kEnvelopeCursorAddPoint};
  hit = std::clamp(hit, 0, 3);
  if (!Down(VK_SHIFT)) return kByHit[hit];
  // Matches MouseDown: Shift alone paints, while Ctrl or Alt with it, or painting switched off,
  // adds a point.
  if (g_appPrefs.enableEnvelopePainting && !Down(VK_CONTROL) && !Down(VK_MENU)) return kPainting[hit];
  return kAdding[hit];
}

void EnvelopeList_ShowPointTip(EnvelopeList* list, int x, int y) {
  EnvelopeEditServices* s = EditServicesOf(list);
  Envelope* e = Hot(list);
  if (!s || !s->strip || !s->pointText || !Visible(e)) return;
  const int32_t i = PointHit(list, e, x, y, nullptr);
  wchar_t text[256] = {};
  tQZENVELOPE_PT p{};
  if (i >= 0) {
    p = Envelope_Points(e)[i];
    p.time = std::min(p.time, EnvelopeList_End(list));
  }
  // Away from a point the callback gets null and decides on the text itself; a result of 0 shows
  // no tip.
  if (s->pointText(list, e, i >= 0 ? &p : nullptr, text, 256) > 0) TrackView_ShowToolTip(s->strip, x, y, text, nullptr);
}

// Fills the caller's buffer instead of showing the tip. Away from a point only a segment hit gives
// text.
int EnvelopeList_PointTipAt(EnvelopeList* list, int x, int y, int hitKind, wchar_t* text, int length) {
  EnvelopeEditServices* s = EditServicesOf(list);
  Envelope* e = Hot(list);
  if (!s || !s->pointText || !Visible(e) || !text || length <= 0) return 0;
  const int32_t i = PointHit(list, e, x, y, nullptr);
  if (i >= 0) {
    tQZENVELOPE_PT p = Envelope_Points(e)[i];
    p.time = std::min(p.time, EnvelopeList_End(list));
    return s->pointText(list, e, &p, text, length) > 0 ? 1 : 0;
  }
  if (hitKind == kEnvelopeHitSegment) return s->pointText(list, e, nullptr, text, length) > 0 ? 1 : 0;
  return 0;
}

// Snapping works in timeline time, so the time is converted there and back: with start 1000, 240
// goes in as 1240, and a snap to 1250 returns 250.
int64_t EnvelopeList_SnapPointTime(EnvelopeList* list, int64_t time, int snapState) {
  EnvelopeEditServices* s = EditServicesOf(list);
  if (!s || !s->strip) return time;
  QZTRACK* track = EnvelopeList_OwnerTrack(list);
  const int64_t snapped = TimelineEditing_SnapEnvelopeTime(s->strip, snapState, ToTimeline(list, time), track);
  return FromTimeline(list, snapped);
}

LRESULT EnvelopeList_OnMouseMessage(EnvelopeList* list, UINT message, WPARAM, int x, int y) {
  EnvelopeEditServices* s = EditServicesOf(list);
  // The pixel and time conversions divide by the width, so a list without one takes no mouse
  // input.
  if (!list || !s || EnvelopeEditWidth(list) <= 0) return 0;
  switch (message) {
    case WM_CANCELMODE:
      if (!s->gestureFlags) return 0;
      Cancel(list);
      return 1;
    case WM_MOUSEMOVE:
      // Only a drag holds the capture; other moves are left to the caller.
      if (!s->view.window || GetCapture() != s->view.window) return 0;
      return MouseMove(list, x, y);
    case WM_LBUTTONDOWN:
      return MouseDown(list, x, y, false);
    case WM_LBUTTONUP:
      return MouseUp(list, x, y);
    case WM_LBUTTONDBLCLK:
      return DoubleClick(list, x, y);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return 0;  // the envelope context menu
    default:
      return 0;
  }
}

LRESULT EnvelopeList_OnKey(EnvelopeList* list, UINT key, BOOL keyDown) {
  EnvelopeEditServices* s = EditServicesOf(list);
  if (!list || !s || !keyDown) return 0;
  Envelope* e = Hot(list);
  if (!Visible(e)) return 0;
  const bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL);
  const int32_t n = Envelope_PointCount(e);
  const bool run = HasRun(list);
  switch (key) {
    case VK_ESCAPE:
      if (!s->gestureFlags) return 0;
      Cancel(list);
      return 1;
    case VK_END:
    case VK_HOME:
      if (!shift || !run) return 0;
      // Run 2 to 3 of ten points becomes 2 to 9 with End, a count of 8, and 0 to 3 with Home.
      if (key == VK_END) SetRun(list, list->selectedFirst, n - list->selectedFirst);
      else SetRun(list, 0, list->selectedFirst + list->selectedCount);
      EnvelopeList_Invalidate(list);
      return 1;
    case VK_LEFT:
    case VK_RIGHT: {
      const bool left = key == VK_LEFT;
      if (ctrl && run) {
        // Moves one unit of list time per key press as its own undo step; with no value change, a
        // reference of 1.0 gives a factor of 1.
        KeyEdit(list, e, [&] { Envelope_MoveSelectedPoints(list, e, left ? -1 : 1, 0.0, 1.0, TRUE); });
        return 1;
      }
      if (shift && !ctrl) {
        if (!run) {
          // Without a run, Left starts at the last point and Right at the first.
          SetRun(list, left ? n - 1 : 0, 1);
          // Remembers which end later presses move: after a start with Left it is the left end,
          // otherwise the right one.
          s->gestureFlags = (s->gestureFlags & ~kGestureGrowLeft) | (left ? static_cast<uint32_t>(kGestureGrowLeft) : 0u);
        } else if (s->gestureFlags & kGestureGrowLeft) {
          // The run's left end moves.
          if (left && list->selectedFirst > 0) SetRun(list, list->selectedFirst - 1, list->selectedCount + 1);
          else if (!left && list->selectedCount > 1) SetRun(list, list->selectedFirst + 1, list->selectedCount - 1);
        } else {
          // The run stops growing at the last point and shrinks to no less than one.
          if (!left && list->selectedFirst + list->selectedCount < n) ++list->selectedCount;
          else if (left && list->selectedCount > 1) --list->selectedCount;
        }
        EnvelopeList_Invalidate(list);
        return 1;
      }
      // With a point grabbed, the arrows move the mouse pointer by a pixel.
      if (!ctrl && s->grabbedIndex >= 0) {
        NudgePointer(list, left ? -1 : 1, 0);
        return 1;
      }
      return 0;
    }
    case VK_UP:
    case VK_DOWN: {
      const bool up = key == VK_UP;
      if (ctrl && run) {
        const double change = up ? -kKeyValueStep : kKeyValueStep;
        // With a reference of 1.0, a gain run of unequal values is scaled by 0.999 or 1.001, and
        // other runs are shifted by 0.001.
        KeyEdit(list, e, [&] { Envelope_MoveSelectedPoints(list, e, 0, change, 1.0, TRUE); });
        return 1;
      }
      if (!ctrl && s->grabbedIndex >= 0) {
        NudgePointer(list, 0, up ? -1 : 1);
        return 1;
      }
      return 0;
    }
    case VK_INSERT:
      if (!run) return 0;
      KeyEdit(list, e, [&] { Envelope_AddPointAfterSelection(list, e); });
      return 1;
    case VK_DELETE:
      if (!run) return 0;
      KeyEdit(list, e, [&] { Envelope_DeleteSelectedPoints(list, e); });
      return 1;
    case 'A':
      if (!ctrl) return 0;
      // A toggle like the menu's select all: an existing run is cleared first.
      if (run) ClearRun(list);
      else if (n > 0) SetRun(list, 0, n);
      EnvelopeList_Invalidate(list);
      return 1;
    default:
      return 0;
  }
}
