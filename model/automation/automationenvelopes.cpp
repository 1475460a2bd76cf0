/*
 * Thins, describes and creates envelopes for the automation code. Thinning works on one envelope
 * in two passes over a keep map, first for shape and then for density, and deletes points only at
 * the end. Creation runs the other way: the key gives a range and default, the owner type decides
 * whether the key is of use, and the list gets an envelope with a single first point. The surround
 * test is shared, since thinning must leave a surround pan pair alone. Preferences and the current
 * project are read at each call, so results can change between calls.
 */
#include "model/automation/automationenvelopes.h"

#include <cmath>
#include <vector>

#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/busrowcontext.h"
#include "model/services/timelinebusrows.h"
#include "model/services/timelineview.h"

namespace {

// A curve value outside the five named ones counts as linear, so its segment may be thinned.
bool IsLinearCurve(int32_t curve) {
  return curve != kCurveHold && curve != kCurveFast && curve != kCurveSlow && curve != kCurveSmooth &&
         curve != kCurveSharp;
}

// Distance of point i from the straight line through points a and b.
double Deviation(const tQZENVELOPE_PT* points, int32_t a, int32_t b, int32_t i) {
  // The distance is measured in value at the point's own time, not at right angles to the line.
  // When a and b share one time the line is taken as a's value, which avoids a division by zero.
  const double va = points[a].value, vb = points[b].value;
  const double span = static_cast<double>(points[b].time - points[a].time);
  const double line = span > 0.0 ? va + (vb - va) * static_cast<double>(points[i].time - points[a].time) / span : va;
  return std::fabs(static_cast<double>(points[i].value) - line);
}

// Marks the points between a and b that the straight line cannot stand for.
void KeepSignificant(const tQZENVELOPE_PT* points, int32_t a, int32_t b, double tolerance, std::vector<char>& keep) {
  // An explicit stack replaces recursion, so a long range cannot exhaust the call stack. Each span
  // is split at its worst point until nothing in it exceeds the tolerance. With values 0, 1, 0 at
  // even times and a tolerance of 0.01, the middle point deviates by 1 and is kept, and the two
  // spans left have no inner points.
  std::vector<std::pair<int32_t, int32_t>> spans{{a, b}};
  while (!spans.empty()) {
    const auto [from, to] = spans.back();
    spans.pop_back();
    int32_t worst = -1;
    double worstDeviation = tolerance;
    for (int32_t i = from + 1; i < to; ++i) {
      // The comparison is strict, so a point exactly at the tolerance is not kept, and of equal
      // deviations the first one wins.
      const double d = Deviation(points, from, to, i);
      if (d > worstDeviation) worstDeviation = d, worst = i;
    }
    if (worst < 0) continue;
    keep[static_cast<size_t>(worst)] = 1;
    spans.push_back({from, worst});
    spans.push_back({worst, to});
  }
}

bool MasterIsSurround(const QZPROJECT* project) {
  return project && project->audioProps && project->audioProps->masterBusMode == kMasterModeSurround;
}

}  // namespace

int32_t Envelope_ReducePoints(EnvelopeList* list, Envelope* envelope, int32_t first, int32_t count,
                              int32_t /*reserved1*/, int32_t /*reserved2*/) {
  const int32_t n = Envelope_PointCount(envelope);
  if (!envelope || count < 3 || first < 0 || first >= n) return 0;
  // The range is cut at the last existing point: first 2 and count 10 in an envelope of 6 points
  // give last 5.
  const int32_t last = first + count - 1 < n - 1 ? first + count - 1 : n - 1;
  if (last - first < 2) return 0;
  if ((envelope->typeKey == kEnvPan || envelope->typeKey == kEnvSurroundFrontBack) &&
      MasterIsSurround(App_CurrentProject) && EnvelopeList_OwnerCanSurroundPan(list))
    return 0;  // pan and front/back keep their shared point times
  const tQZENVELOPE_PT* points = Envelope_Points(envelope);
  const double range = static_cast<double>(envelope->maximum) - envelope->minimum;
  // Half a percent of the range: an envelope from 0 to 2 gets 0.01 here and 0.04 in the density
  // pass. The fixed value covers an envelope without a usable range.
  const double tolerance = range > 0.0 ? range * 0.005 : 1e-6;
  const int64_t gap = static_cast<int64_t>(g_appPrefs.thinningGapMs < 0 ? 0 : g_appPrefs.thinningGapMs) * 10000;

  // Anchors: the range ends and both ends of every segment that is not a line.
  std::vector<char> keep(static_cast<size_t>(n), 1);
  std::vector<char> anchor(static_cast<size_t>(n), 0);
  // Only inner points start as removable. Those outside the range keep their 1 and the ends are
  // anchored.
  for (int32_t i = first + 1; i < last; ++i) keep[static_cast<size_t>(i)] = 0;
  anchor[static_cast<size_t>(first)] = anchor[static_cast<size_t>(last)] = 1;
  // A point's curve shapes the segment that starts at it, so both its ends are needed. The curve
  // of the last point belongs to a segment outside the range and is not looked at.
  for (int32_t i = first; i < last; ++i) {
    if (!IsLinearCurve(points[i].curve)) anchor[static_cast<size_t>(i)] = anchor[static_cast<size_t>(i + 1)] = 1;
  }
  for (int32_t i = first; i <= last; ++i)
    if (anchor[static_cast<size_t>(i)]) keep[static_cast<size_t>(i)] = 1;
  // Each stretch between neighbouring anchors is thinned by itself. The inner loop needs no bound
  // because last is an anchor.
  for (int32_t a = first; a < last;) {
    int32_t b = a + 1;
    while (!anchor[static_cast<size_t>(b)]) ++b;
    KeepSignificant(points, a, b, tolerance, keep);
    a = b;
  }
  // Dense points closer than the gap to the previous kept one stand for little:
  // they go when the line past them stays within a wider tolerance.
  int32_t previous = first;
  // The gap is measured from the last point still kept, so a removed point does not count. With a
  // gap of 5 ms and points at 0, 3 and 6 ms, the one at 3 may go, and the one at 6 is then 6 ms
  // from 0 and stays.
  for (int32_t i = first + 1; i < last; ++i) {
    if (!keep[static_cast<size_t>(i)]) continue;
    int32_t next = i + 1;
    while (!keep[static_cast<size_t>(next)]) ++next;
    if (!anchor[static_cast<size_t>(i)] && points[i].time - points[previous].time < gap &&
        Deviation(points, previous, next, i) <= tolerance * 4.0) {
      keep[static_cast<size_t>(i)] = 0;
      continue;
    }
    previous = i;
  }

  int32_t removed = 0;
  Envelope_BeginEdit(envelope);
  // Deleting from the top down keeps the lower indexes in step with the keep map.
  for (int32_t i = last - 1; i > first; --i)
    if (!keep[static_cast<size_t>(i)]) removed += Envelope_DeletePoint(list, envelope, i);
  Envelope_EndEdit(envelope);
  if (removed) EnvelopeList_Invalidate(list);
  return removed;
}

BOOL EnvelopeList_OwnerCanSurroundPan(const EnvelopeList* list) {
  if (!list || !list->ownerRecord) return FALSE;
  // The owner record is told apart by the tag in its first word. Without the track tag, the list
  // is looked up by address among the bus rows of the current view, so a copy of a row's list
  // gives FALSE.
  if (*static_cast<const uint32_t*>(list->ownerRecord) == QZTRACK_TAG) {
    const auto* track = static_cast<const QZTRACK*>(list->ownerRecord);
    return track->type == QZTRACK_AUDIO && track->audio.outputSelection == 0 ? TRUE : FALSE;
  }
  void* view = TrackView_Current;
  for (int row = 0, rows = TrackView_GetBusRowCount(view, FALSE); row < rows; ++row) {
    const STrackViewBusContext* context = TrackView_GetBusContextForRow(view, row, FALSE);
    if (context && &context->envelopes == list)
      return Project_BusFeedsSurroundMaster(App_CurrentProject, context->channel);
  }
  return FALSE;
}

void EnvelopeList_GetSelectionRange(const EnvelopeList* list, int64_t* start, int64_t* length) {
  int64_t s = 0, l = 0;
  Timeline_GetTimeSelection(&s, &l);
  // The start turns negative when the selection begins before the list does. A null list leaves it
  // in timeline time.
  if (list) s -= list->start;
  if (start) *start = s;
  if (length) *length = l;
}

// The outputs are written only on success, and each may be null. Keys that reach the end without a
// branch of their own, such as 301 to 399, take 0 to 1 with default 0.
BOOL EnvelopeKey_GetRange(int32_t key, float* minimum, float* maximum, float* defaultValue) {
  float lo = 0.0f, hi = 1.0f, def = 0.0f;
  if (key == kEnvPan || key == kEnvSurroundFrontBack || key == 30 || (key >= 400 && key <= 455)) {
    lo = -1.0f;
  } else if (key == kEnvSurroundSmoothness || key == kEnvSurroundCenter || key == 29 || key == kEnvMute) {
    def = 1.0f;
  } else if (key == kEnvVolume || (key >= 2 && key <= 28) || (key >= 64 && key <= 95) || key == 99 || key == 100) {
    hi = 2.0f;
    def = 1.0f;
  } else if (key == 32) {
    hi = g_appPrefs.maxMotionBlurDuration;
  } else if (key == 33) {
    hi = g_appPrefs.maxSupersamples;
    def = 1.0f;
  } else if (key != kEnvMute && key != kEnvTransition && !(key >= 301 && key <= 399)) {
    return FALSE;
  }
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
  if (defaultValue) *defaultValue = def;
  return TRUE;
}

namespace {

bool SuitsOwner(int32_t ownerType, int32_t key) {
  const bool fx = key >= 301 && key <= 399;
  if (ownerType == QZTRACK_AUDIO)
    return key == kEnvVolume || key == kEnvPan || (key >= 2 && key <= 28) || key == kEnvMute ||
           (key >= 64 && key <= 95) || key == 99 || key == 100 || key == kEnvSurroundFrontBack || key == kEnvSurroundSmoothness ||
           key == kEnvSurroundCenter || fx || (key >= 400 && key <= 455);
  if (ownerType == QZTRACK_VIDEO) return (key >= 29 && key <= 33) || key == kEnvTransition || fx;
  return false;
}

}  // namespace

// The order of the checks decides the result: an unknown key fails before a null list is noticed.
// S_FALSE also passes SUCCEEDED, so success alone does not mean that an envelope was created.
HRESULT EnvelopeList_CreateTyped(QZPROJECT* project, EnvelopeList* list, int32_t ownerType, int32_t key,
                                 CAutomationInterface* automation) {
  float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
  if (!EnvelopeKey_GetRange(key, &minimum, &maximum, &defaultValue)) return E_INVALIDARG;
  if (!SuitsOwner(ownerType, key)) return S_FALSE;
  if (!list) return E_POINTER;
  if (EnvelopeList_Find(list, key)) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  tQZENVELOPE_PT first{};
  first.value = defaultValue;
  first.curve = EnvelopeType_DefaultCurve(key);
  int32_t type = 0, index = 0;
  if (automation && SUCCEEDED(Automation_MapParamToEnvelopeType(key, &type, &index))) {
    float value = automation->GetValueAtCursor(type, index);
    // These two keys are stored mirrored within their range, the same rule as
    // EnvelopeKey_IsInverted: a pan of 0.25 becomes -1 + 1 - 0.25 = -0.25, and a mute value of 1
    // becomes 0.
    if (key == kEnvPan || key == kEnvMute) value = minimum + maximum - value;
    // NaN would pass both range comparisons and end up in the point, so it leaves the default in
    // place.
    if (!std::isnan(value)) first.value = value < minimum ? minimum : value > maximum ? maximum : value;
  }
  const HRESULT hr = EnvelopeList_Add(list, list->start, list->length, minimum, maximum, defaultValue, key, 1, &first);
  if (SUCCEEDED(hr)) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  return hr;
}
