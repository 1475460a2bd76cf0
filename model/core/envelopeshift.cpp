// Moving all points of an envelope list earlier or later in time.
#include <algorithm>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"

namespace {

// The finished result for one envelope, held until every edit list has room, so that points are
// replaced only once nothing more has to be reserved.
struct PendingShift {
  Envelope* envelope;
  int32_t index;  // in the list
  std::vector<tQZENVELOPE_PT> points;
  int32_t dropped;  // points removed from the front, -1 when one was added
  bool collapsed;   // only the last value is left
};

// The points of `e` moved earlier by `delta` (> 0), keeping the curve's value
// at the new time 0 as the first point.
std::vector<tQZENVELOPE_PT> ShiftedEarlier(const Envelope* e, int64_t delta, int32_t* dropped) {
  // The caller passes envelopes of two or more points. With times 0, 100, 300 and a delta of 200
  // the shifted times are -200, -100, 100; the point at -100 reaches into 0, is moved there with
  // the curve's value, and one point is dropped.
  const int32_t n = Envelope_PointCount(e);
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  std::vector<tQZENVELOPE_PT> out(pts, pts + n);
  for (tQZENVELOPE_PT& p : out) p.time -= delta;
  int32_t firstKept = 1;
  while (firstKept < n && out[firstKept].time < 0) ++firstKept;
  if (firstKept == n) {
    // Everything lies before 0: the last value holds from 0 on.
    tQZENVELOPE_PT only = out[n - 1];
    only.time = 0;
    *dropped = n;
    return {only};
  }
  const int32_t k = firstKept - 1;  // the point that reaches into time 0
  // A point landing exactly on 0 already has the right value, so everything before it goes and
  // nothing is computed.
  if (out[firstKept].time == 0) {
    out.erase(out.begin(), out.begin() + firstKept);
    *dropped = firstKept;
    return out;
  }
  // The value has to be taken while the point still has its negative time; with the time set to 0
  // first, the segment would start there and the old value would come back.
  out[k].value = EnvelopePoints_ValueAtTime(out.data(), n, 0, -1, e->defaultValue, nullptr);
  out[k].time = 0;
  out.erase(out.begin(), out.begin() + k);
  *dropped = k;
  return out;
}

// The points of `e` moved later by `delta` (> 0), the first value held from 0.
std::vector<tQZENVELOPE_PT> ShiftedLater(const Envelope* e, int64_t delta) {
  const int32_t n = Envelope_PointCount(e);
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  std::vector<tQZENVELOPE_PT> out;
  out.reserve(static_cast<size_t>(n) + 1);
  // The first point is entered twice, at 0 and at its shifted time. Both carry the same value, so
  // the stretch between them is flat whatever its curve code. With a delta of 50, times 0 and 100
  // become 0, 50, 150.
  out.push_back(pts[0]);
  out.back().time = 0;
  for (int32_t i = 0; i < n; ++i) {
    out.push_back(pts[i]);
    out.back().time += delta;
  }
  return out;
}

// Keeps the selected run on the same points after the front of the list changed.
void AdjustSelection(EnvelopeList* list, int32_t dropped, bool collapsed) {
  if (dropped < 0) {  // a point was added in front
    ++list->selectedFirst;
    return;
  }
  if (collapsed) {
    list->selectedFirst = 0;
    list->selectedCount = 0;
    return;
  }
  list->selectedFirst -= dropped;
  if (list->selectedFirst < 0) {
    // selectedFirst is negative here, so adding it takes the dropped points off the run: first 1,
    // count 3 and two dropped give first -1, then count 2 from index 0.
    list->selectedCount += list->selectedFirst;
    if (list->selectedCount < 0) list->selectedCount = 0;
    list->selectedFirst = 0;
  }
}

}  // namespace

// Works in three steps: compute every new point list, reserve room in every edit list, then
// replace and publish. Only the middle step can return an error once the list is accepted.
HRESULT EnvelopeList_ShiftPointsEarlier(EnvelopeList* list, int64_t delta, int32_t typeKey) {
  if (!list) return E_POINTER;
  if (delta == 0) return S_FALSE;
  std::vector<PendingShift> pending;
  for (int32_t i = 0; i < EnvelopeList_Count(list); ++i) {
    Envelope* e = EnvelopeList_At(list, i);
    if (!e || (typeKey != -1 && e->typeKey != typeKey) || Envelope_PointCount(e) < 2) continue;
    PendingShift s{e, i, {}, -1, false};
    s.points = delta > 0 ? ShiftedEarlier(e, delta, &s.dropped) : ShiftedLater(e, -delta);
    // Only the case where everything falls before 0 reports all points as dropped; otherwise at
    // least one original point stays, so the comparison is unambiguous.
    s.collapsed = delta > 0 && s.dropped == Envelope_PointCount(e);
    pending.push_back(std::move(s));
  }
  if (pending.empty()) return S_FALSE;
  // Reserve every edit list first, so that a failure changes nothing.
  HRESULT hr = S_OK;
  size_t prepared = 0;
  for (; prepared < pending.size() && SUCCEEDED(hr); ++prepared) {
    const PendingShift& s = pending[prepared];
    hr = Envelope_PrepareEdit(s.envelope, static_cast<int32_t>(s.points.size()));
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) {
    // Closes the edits already prepared. Their points were not touched, so the engines get the
    // same curve as before; the envelope that failed is not among them.
    for (size_t j = 0; j < prepared; ++j) Envelope_Publish(pending[j].envelope);
    return hr;
  }
  for (const PendingShift& s : pending) {
    tQZLIST* points = s.envelope->editPoints;
    QzList_DeleteList(points, 0, -1, 0);
    // The room was reserved above for this many points.
    QzList_InsertList(points, 0, s.points.data(), static_cast<int32_t>(s.points.size()));
    Envelope_Publish(s.envelope);
    // The selection indexes refer to the current envelope alone, so shifting another one must
    // leave them unchanged.
    if (s.index == list->currentEnvelope && list->selectedCount > 0)
      AdjustSelection(list, s.dropped, s.collapsed);
  }
  return S_OK;
}

namespace {

// Serves as a working mark inside EnvelopeList_ShiftPoints: set on the moved points, used by the
// sort, and cleared before the points are stored.
constexpr uint32_t kPointMoved = 0x2;
constexpr uint32_t kPointPasteMark = 0x4;

// Replaces the edit points of `e` and publishes them.
HRESULT ReplacePoints(Envelope* e, const std::vector<tQZENVELOPE_PT>& points) {
  // `points` must be the caller's own copy, not the edit list's storage, because that list is
  // emptied before it is filled again.
  HRESULT hr = Envelope_PrepareEdit(e, static_cast<int32_t>(points.size()));
  if (SUCCEEDED(hr)) hr = QzList_DeleteList(e->editPoints, 0, -1, 0);
  if (SUCCEEDED(hr))
    hr = QzList_InsertList(e->editPoints, 0, points.data(), static_cast<int32_t>(points.size()));
  Envelope_Publish(e);
  return hr;
}

}  // namespace

// Handles each envelope completely, from copy to publishing, before the next one.
HRESULT EnvelopeList_ShiftPoints(EnvelopeList* list, int64_t from, int64_t shift, int32_t typeKey,
                                 BOOL keepMarked) {
  if (!list) return E_POINTER;
  if (shift == 0) return S_FALSE;
  HRESULT result = S_FALSE;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    const int32_t n = Envelope_PointCount(e);
    if (!e || n == 0 || (typeKey != -1 && e->typeKey != typeKey)) continue;
    const tQZENVELOPE_PT* pts = Envelope_Points(e);
    // The points are in time order, so the last one tells whether any reaches `from`.
    if (pts[n - 1].time < from) continue;
    std::vector<tQZENVELOPE_PT> points(pts, pts + n);
    for (int32_t i = 1; i < n; ++i) {
      tQZENVELOPE_PT& p = points[i];
      p.flags &= ~kPointMoved;
      if ((keepMarked && (p.flags & kPointPasteMark)) || p.time < from) continue;
      p.flags |= kPointMoved;
      p.time += shift;
    }
    // A shift can carry points past ones that stay, so the order must be restored. At equal times
    // the moved point sorts first, and the loop below keeps the first of each time.
    std::stable_sort(points.begin(), points.end(), [](const tQZENVELOPE_PT& a, const tQZENVELOPE_PT& b) {
      if (a.time != b.time) return a.time < b.time;
      return (a.flags & kPointMoved) && !(b.flags & kPointMoved);
    });
    // No negative times and no two points at one time; the moved point wins.
    std::vector<tQZENVELOPE_PT> kept;
    kept.reserve(points.size());
    std::vector<int32_t> removed;
    for (int32_t i = 0; i < n; ++i) {
      tQZENVELOPE_PT p = points[i];
      p.flags &= ~kPointMoved;
      // Negative times sort to the front, so raising them to 0 cannot break the order. With points
      // at 0, 100, 200, `from` 100 and a shift of -100, the moved point and the first one meet at
      // 0; the moved one stays and the result has times 0 and 100.
      if (p.time < 0) p.time = 0;
      if (!kept.empty() && kept.back().time == p.time) {
        removed.push_back(i);
        continue;
      }
      kept.push_back(p);
    }
    HRESULT hr = ReplacePoints(e, kept);
    if (FAILED(hr)) return hr;
    if (k == list->currentEnvelope && list->selectedCount > 0) {
      // Goes from the highest removed index down, so the lower ones still fit. With indexes 2 and
      // 3 selected, removing 3 shortens the run to one point, and removing 1 moves its start to 1.
      for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        if (*it < list->selectedFirst) --list->selectedFirst;
        else if (*it < list->selectedFirst + list->selectedCount) --list->selectedCount;
      }
    }
    result = S_OK;
  }
  return result;
}

HRESULT Envelope_SortPoints(Envelope* e) {
  if (!e || !e->editPoints) return E_POINTER;
  const int32_t n = Envelope_PointCount(e);
  // A copy, since ReplacePoints empties the edit list before refilling it.
  std::vector<tQZENVELOPE_PT> points(Envelope_Points(e), Envelope_Points(e) + n);
  for (int32_t i = 1; i < n; ++i)
    if (points[i].time == points[i - 1].time) ++points[i].time;
  std::stable_sort(points.begin(), points.end(),
                   [](const tQZENVELOPE_PT& a, const tQZENVELOPE_PT& b) { return a.time < b.time; });
  return ReplacePoints(e, points);
}

BOOL Envelope_IsStepped(const Envelope* e) {
  if (!e) return FALSE;
  if (e->typeKey == kEnvMute) return TRUE;
  // The jump bit alone is not enough: a parameter of integer or float type with the bit set still
  // counts as continuous.
  return e->typeKey >= 301 && e->typeKey <= 400 && (e->paramCaps & 1) &&
         (e->paramType == 2 || e->paramType == 3);
}

HRESULT Envelope_SetPointValueCurve(Envelope* e, int64_t time, float value, int32_t curve) {
  return Envelope_SetPointValueAndCurve(e, time, value, curve);
}
