/*
 * Carries out the envelope menus' commands on one point, the selected run or a time range, and
 * thins dense points. EnvelopeList_RunMenuCommand opens the undo step, picks the points, hands
 * them to Envelope_RunPointCommand, Envelope_FlipPointValue or Envelope_ThinPoints, and then
 * commits the step or reports no change. Values and curves are written through SetValue and
 * SetCurve, which prepare the edit, write and publish in that order. The selected run is kept in
 * the list as a first index and a count, with -1 and 0 for none.
 */
#include "timeline/envelopes/envelopecommands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/envelopeeval.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/audioproperties.h"
#include "model/services/timelineview.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/envelopes/envelopevalueentry.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

constexpr uint32_t kEnvelopeCommandsEnvelopeHidden = 0x8;
constexpr int64_t kUnitsPerMs = 10000;
constexpr int kEnvelopeCommandsMasterModeSurroundLfe = 3;
constexpr int32_t kFirstFxKey = 301;
constexpr int32_t kLastFxKey = 400;
constexpr UINT kErrorBoxStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kErrorBoxKind = 8;

struct CurveCommand {
  UINT command;
  int32_t curve;
};
constexpr CurveCommand kCurveCommands[] = {
    {kCmdEnvelopeLinear, kCurveLinear}, {kCmdEnvelopeFast, kCurveFast},   {kCmdEnvelopeSlow, kCurveSlow},
    {kCmdEnvelopeSmooth, kCurveSmooth}, {kCmdEnvelopeSharp, kCurveSharp}, {kCmdEnvelopeHold, kCurveHold},
};

bool EnvelopeCommandsHasRun(const EnvelopeList* list) { return list->selectedFirst >= 0 && list->selectedCount > 0; }

// With a display length the time is scaled before the start is added: length 1000 shown as 500
// puts list time 200 at start + 100. The product is formed in floating point so that two large
// times can't overflow.
int64_t EnvelopeCommandsToTimeline(const EnvelopeList* list, int64_t t) {
  if (list->displayLength > 0 && list->length > 0 && list->length != kEnvelopeEndless)
    return list->start + static_cast<int64_t>(std::llround(static_cast<long double>(t) * list->displayLength /
                                                           list->length));
  return list->start + t;
}

// The edit is prepared before the item is looked up, so the pointer belongs to the list as
// prepared. Callers must publish after writing.
tQZENVELOPE_PT* Writable(Envelope* e, int32_t index) {
  if (FAILED(Envelope_PrepareEdit(e, 0))) return nullptr;
  return QzList_Item<tQZENVELOPE_PT>(e->editPoints, index);
}

// An equal value returns before the edit is prepared, so the command counts as no change and by
// itself commits no undo step.
int SetValue(Envelope* e, int32_t index, float value) {
  if (Envelope_Points(e)[index].value == value) return 0;
  tQZENVELOPE_PT* p = Writable(e, index);
  if (!p) return 0;
  p->value = value;
  Envelope_Publish(e);
  return 1;
}

int SetCurve(Envelope* e, int32_t index, int32_t curve) {
  if (Envelope_Points(e)[index].curve == curve) return 0;
  tQZENVELOPE_PT* p = Writable(e, index);
  if (!p) return 0;
  p->curve = curve;
  Envelope_Publish(e);
  return 1;
}

// Only pan and front/back envelopes qualify, and only when the master bus is in a surround mode
// and the owner pans in surround. Envelope_ThinPoints refuses these.
bool SurroundPanned(EnvelopeList* list, const Envelope* e) {
  if (e->typeKey != kEnvPan && e->typeKey != kEnvSurroundFrontBack) return false;
  QZPROJECT* project = EnvelopeList_OwnerProject(list);
  const int32_t mode = project ? Project_GetMasterBusMode(project) : 0;
  return (mode == kMasterModeSurround || mode == kEnvelopeCommandsMasterModeSurroundLfe) && EnvelopeList_OwnerUsesSurroundPan(list);
}

}  // namespace

UINT EnvelopeCommand_Canonical(UINT command) {
  switch (command) {
    case CMD_ENVELOPE_MAXIMUM_2: case CMD_ENVELOPE_MAXIMUM_3: case CMD_ENVELOPE_MAXIMUM_4: case CMD_ENVELOPE_MAXIMUM_5: case CMD_ENVELOPE_MAXIMUM_6: return kCmdEnvelopeMaximum;
    case CMD_ENVELOPE_DEFAULT_2: case CMD_ENVELOPE_DEFAULT_3: case CMD_ENVELOPE_DEFAULT_4: return kCmdEnvelopeDefault;
    case CMD_ENVELOPE_MINIMUM_2: case CMD_ENVELOPE_MINIMUM_3: case CMD_ENVELOPE_MINIMUM_4: case CMD_ENVELOPE_MINIMUM_5: case CMD_ENVELOPE_MINIMUM_6: return kCmdEnvelopeMinimum;
    default: return command;
  }
}

HRESULT Envelope_ShowEffectProperties(Envelope* e, int32_t index) {
  if (!e) return E_POINTER;
  EnvelopeList* list = e->owner;
  if (!list || e->typeKey < kFirstFxKey || e->typeKey > kLastFxKey || e->effectSlot == -1) return S_FALSE;
  if (index < 0 || index >= Envelope_PointCount(e)) return S_FALSE;
  // Without a current view the cursor stays put, but the effect is still shown.
  if (auto* view = static_cast<TrackViewContext*>(TrackView_Current))
    TrackView_MoveCursor(view, EnvelopeCommandsToTimeline(list, Envelope_Points(e)[index].time), 0);
  return FxEnvelope_ShowPluginChain(list->ownerRecord, e->effectSlot);
}

int Envelope_FlipPointValue(Envelope* e, int32_t index) {
  if (!e || index < 0 || index >= Envelope_PointCount(e)) return 0;
  const float v = Envelope_Points(e)[index].value;
  // Mirrors the value in its range: between 0 and 2, 0.5 becomes 2 - 0.5 = 1.5. The clamp catches
  // rounding and values outside the range.
  return SetValue(e, index, std::clamp(e->maximum - (v - e->minimum), e->minimum, e->maximum));
}

int32_t EnvelopeList_CanAddPointAt(EnvelopeList* list, Envelope* e, int x, int y) {
  if (!list || !e) return -1;
  tQZENVELOPE_PT at;
  EnvelopeList_PixelToPoint(list, e, x, y, &at);
  const int32_t n = Envelope_PointCount(e);
  const tQZENVELOPE_PT* p = Envelope_Points(e);
  if (n > 0 && at.time < p[0].time) return -1;
  int32_t i = 0;
  // Relies on points in time order. With points at 0, 10 and 20, time 15 stops at index 2, and
  // time 10 stops at 1 and is refused below.
  for (; i < n && p[i].time < at.time; ++i) {}
  if (i < n && p[i].time == at.time) return -1;
  return i;
}

void EnvelopeList_SelectPointsInRange(EnvelopeList* list, int64_t start, int64_t length) {
  if (!list) return;
  Envelope* e = EnvelopeList_At(list, list->hotEnvelope);
  if (!e) e = EnvelopeList_At(list, list->currentEnvelope);
  if (!e || (e->flags & kEnvelopeCommandsEnvelopeHidden)) return;
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < Envelope_PointCount(e); ++i) {
    const int64_t t = EnvelopeCommandsToTimeline(list, Envelope_Points(e)[i].time);
    // Both ends count, so a point exactly at start + length is taken.
    if (t >= start && t <= start + length) {
      if (first < 0) first = i;
      last = i;
    }
  }
  // Hits from index 3 to 6 give a count of 4. Without a hit the run becomes -1 and 0, which clears
  // an earlier selection.
  const int32_t count = first < 0 ? 0 : last - first + 1;
  if (first != list->selectedFirst || count != list->selectedCount) {
    list->selectedFirst = first;
    list->selectedCount = count;
    EnvelopeList_Invalidate(list);
  }
}

int Envelope_RunPointCommand(EnvelopeList* list, UINT command, Envelope* e, int32_t index, int x, int y) {
  if (!list || !e) return 0;
  command = EnvelopeCommand_Canonical(command);
  const int32_t n = Envelope_PointCount(e);
  // Tested once for the commands that need a point; add, select all and reset work without one.
  const bool exists = index >= 0 && index < n;
  for (const CurveCommand& c : kCurveCommands)
    if (c.command == command) return exists ? SetCurve(e, index, c.curve) : 0;
  switch (command) {
    case kCmdEnvelopeMaximum: return exists ? SetValue(e, index, e->maximum) : 0;
    case kCmdEnvelopeDefault: return exists ? SetValue(e, index, e->defaultValue) : 0;
    case kCmdEnvelopeMinimum: return exists ? SetValue(e, index, e->minimum) : 0;
    case kCmdEnvelopeFlip: return Envelope_FlipPointValue(e, index);
    case kCmdEnvelopeSetValue: return exists ? Envelope_EnterPointValue(list, e, index, x, y) : 0;
    case kCmdEnvelopeDelete:
      if (!exists) return 0;
      // Deleting a point of the selected run takes the whole run with it.
      if (EnvelopeList_PointSelected(list, e, index)) return Envelope_DeleteSelectedPoints(list, e) > 0;
      return Envelope_DeletePoint(list, e, index);
    case kCmdEnvelopeAddPoint: {
      tQZENVELOPE_PT at;
      EnvelopeList_PixelToPoint(list, e, x, y, &at);
      return Envelope_AddPointAt(list, e, at.time, FALSE) >= 0 ? 1 : 0;
    }
    case kCmdEnvelopeSelectAll:
      // Works as a toggle: an existing run is cleared, otherwise all points are selected. It
      // returns 0 because the selection is no change to the envelope.
      if (EnvelopeCommandsHasRun(list)) {
        list->selectedFirst = -1;
        list->selectedCount = 0;
      } else if (n > 0) {
        list->selectedFirst = 0;
        list->selectedCount = n;
      }
      EnvelopeList_Invalidate(list);
      return 0;
    case kCmdEnvelopeReset: {
      // The run goes first, as its indices need not fit the points after the reset.
      list->selectedFirst = -1;
      list->selectedCount = 0;
      const bool single = n == 1 && Envelope_Points(e)[0].value == e->defaultValue &&
                          Envelope_Points(e)[0].curve == e->defaultCurve && Envelope_Points(e)[0].time == 0;
      if (single) return 0;
      return SUCCEEDED(Envelope_Reset(e)) ? 1 : 0;
    }
    case kCmdEnvelopeProperties: {
      const HRESULT hr = Envelope_ShowEffectProperties(e, index);
      const auto* services = static_cast<const EnvelopeViewServices*>(list->viewServices);
      // S_FALSE is no failure, so a point or envelope without an effect brings up no error box.
      if (FAILED(hr))
        QzErrorHandler_MsgBox(services ? services->window : nullptr, kErrorBoxStyle, 0, hr, nullptr, kErrorBoxKind);
      return 0;
    }
    default:
      return 0;
  }
}

// Marks the points to keep in a first pass, then deletes the others. Both ends are kept. A stepped
// envelope also keeps the points where the value changes; other envelopes keep turning points and
// both sides of a long gap.
int Envelope_ThinPoints(EnvelopeList* list, Envelope* e, int32_t first, int32_t count, int64_t gap) {
  if (!list || !e) return 0;
  const int32_t n = Envelope_PointCount(e);
  first = std::max(first, 0);
  // The count is cut after first is raised, so that the range ends within the points.
  count = std::min(count, n - first);
  if (count < 2 || SurroundPanned(list, e)) return 0;
  const tQZENVELOPE_PT* p = Envelope_Points(e);
  const int32_t last = first + count - 1;
  std::vector<bool> keep(static_cast<size_t>(count), false);
  auto K = [&](int32_t i) { keep[static_cast<size_t>(i - first)] = true; };
  const bool stepped = Envelope_IsStepped(e) != FALSE;
  K(first);
  if (stepped) {
    for (int32_t i = first + 1; i <= last; ++i)
      if (p[i].value != p[i - 1].value) K(i);
  } else {
    // The preference is in milliseconds: 50 gives a gap of 500000 units.
    if (gap <= 0) gap = static_cast<int64_t>(std::max(g_appPrefs.thinningGapMs, 0)) * kUnitsPerMs;
    std::vector<int> direction(static_cast<size_t>(count), 0);
    std::vector<bool> flat(static_cast<size_t>(count), false);
    int32_t flatStart = -1;  // first point of the current flat run
    for (int32_t i = first + 1; i <= last; ++i) {
      const size_t at = static_cast<size_t>(i - first);
      if (p[i].value == p[i - 1].value) {
        flat[at] = true;
        // An equal value inherits the direction, so a level stretch within a rise isn't taken for
        // a turn.
        direction[at] = direction[at - 1];
        if (!flat[at - 1]) flatStart = i - 1;
      } else {
        direction[at] = p[i].value > p[i - 1].value ? 1 : -1;
        // Values 0, 1, 2, 1 give directions 0, 1, 1, -1, so the turn found at the last point keeps
        // the 2 before it.
        if (direction[at] != direction[at - 1]) {
          K(i - 1);
          if (flat[at - 1] && flatStart > first) K(flatStart - 1);
        }
      }
      // The gap is measured in timeline time, since a display length stretches or shrinks list
      // time.
      if (EnvelopeCommandsToTimeline(list, p[i].time) - EnvelopeCommandsToTimeline(list, p[i - 1].time) > gap) {
        K(i - 1);
        K(i);
      }
    }
  }
  K(last);
  int removed = 0;
  // Runs from right to left so that a deletion shifts only points already handled and the marks
  // still fit. The pointer p isn't read any more once edits begin.
  for (int32_t i = last - 1; i > first; --i) {
    if (keep[static_cast<size_t>(i - first)]) continue;
    // The left neighbour now leads across the removed point, so it gets the curve that suits the
    // joined segment.
    SetCurve(e, i - 1, stepped ? kCurveHold : kCurveSmooth);
    removed += Envelope_DeletePoint(list, e, i);
  }
  EnvelopeList_Invalidate(list);
  return removed > 0 ? 1 : 0;
}

// Once the undo step is open there is no early return: the end of the function either commits it
// or notifies with 0.
int EnvelopeList_RunMenuCommand(EnvelopeList* list, Envelope* e, UINT command, int32_t target, int x, int y) {
  if (!list || !e) return 0;
  command = EnvelopeCommand_Canonical(command);
  if (FAILED(EnvelopeList_BeginUndo(list))) return 0;
  int changed = 0;
  const int32_t n = Envelope_PointCount(e);
  if (command == kCmdEnvelopeFlip || command == kCmdEnvelopeThin) {
    int32_t first = 0, count = n;
    // The selected run has priority over the time selection, and without either of them flip and
    // thin take all points.
    if (EnvelopeCommandsHasRun(list)) {
      first = list->selectedFirst;
      count = std::min(list->selectedCount, n - first);
    } else {
      int64_t start = 0, length = 0;
      EnvelopeList_GetTimeSelection(list, &start, &length);
      if (length > 0) {
        EnvelopeList_SelectPointsInRange(list, list->start + start, length);
        // Stays -1 when the time selection holds no point; the tests of first below then leave the
        // envelope alone.
        first = list->selectedFirst;
        count = list->selectedCount;
      }
    }
    if (command == kCmdEnvelopeFlip) {
      for (int32_t i = first; i < first + count && first >= 0; ++i) changed |= Envelope_FlipPointValue(e, i);
    } else if (first >= 0) {
      changed = Envelope_ThinPoints(list, e, first, count, 0);
    }
  } else if ((command >= kCmdEnvelopeDelete && command <= kCmdEnvelopeSetValue) || command == kCmdEnvelopeProperties ||
             !EnvelopeCommandsHasRun(list) || !EnvelopeList_PointSelected(list, e, target)) {
    // The target is handled once. That covers commands that don't repeat per point, such as
    // delete, which takes the run by itself, and a target outside the run.
    changed = Envelope_RunPointCommand(list, command, e, target, x, y);
  } else {
    for (int32_t i = list->selectedFirst; i < list->selectedFirst + list->selectedCount && i < n; ++i)
      changed |= Envelope_RunPointCommand(list, command, e, i, x, y);
  }
  if (changed) EnvelopeList_CommitEdit(list, e);
  else EnvelopeList_NotifyChange(list, e, 0);
  EnvelopeList_Invalidate(list);
  return changed;
}
