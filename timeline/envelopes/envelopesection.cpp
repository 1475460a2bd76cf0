/*
 * Copies, cuts, shifts, pastes and rescales the points of whole envelope lists, either for one
 * type key or, with -1, for all of them. The copying functions build envelopes in the target
 * through AddCopy and then move or trim them there. Cutting, pasting and inserting time work on a
 * private vector of the points and hand it back through Envelope_ReplacePoints, while edits in
 * place go through Envelope_PrepareEdit, the editPoints list and Envelope_Publish, in that order.
 * The searches rely on points being sorted by time, and the follow type decides whether a cut
 * leaves points at its edges.
 */
#include "timeline/envelopes/envelopesection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/envelopeeval.h"
#include "model/mixer/fxenvelopes.h"
#include "timeline/envelopes/envelopeedit.h"

int32_t EnvelopeSection_FollowType() { return g_appPrefs.editing.envelopeFollowType; }

namespace {

// The parameter types whose values are whole numbers; IsIntegral tests for them so that pasted
// values get rounded.
constexpr int32_t kEnvelopeSectionParamInt = 0;
constexpr int32_t kEnvelopeSectionParamBool = 2;
constexpr int32_t kEnvelopeSectionParamEnum = 3;

// A null envelope matches no key, not even -1, so the loops below can pass the result of
// EnvelopeList_At untested.
bool Matches(const Envelope* e, int32_t key) { return e && (key == -1 || e->typeKey == key); }

// Returns a copy, so erasing and inserting in it leaves the envelope alone until
// Envelope_ReplacePoints is called.
std::vector<tQZENVELOPE_PT> PointsOf(const Envelope* e) {
  const tQZENVELOPE_PT* p = Envelope_Points(e);
  return std::vector<tQZENVELOPE_PT>(p, p + Envelope_PointCount(e));
}

// The source's effect identity and parameter description.
void TakeIdentity(Envelope* to, const Envelope* from) {
  uint32_t words[4];
  memcpy(words, &from->classId, sizeof(words));
  EnvelopeList_SetDisplayState(to, from->paramIndex, from->effectSlot, words);
  to->classId = from->classId;
  to->paramType = from->paramType;
  to->paramCaps = from->paramCaps;
  to->defaultCurve = from->defaultCurve;
  // Bits 0x40 and 0x80 come from the source, the other flags stay the target's own: 0x41 receiving
  // from 0x88 becomes 0x81.
  to->flags = (to->flags & ~0xC0u) | (from->flags & 0xC0u);
  to->paramInfoValid = from->paramInfoValid;
  memcpy(to->pluginName, from->pluginName, sizeof(to->pluginName));
  memcpy(to->paramLabel, from->paramLabel, sizeof(to->paramLabel));
  memcpy(to->paramUnit, from->paramUnit, sizeof(to->paramUnit));
}

// Copies the first `count` points, which may be fewer than the source has. The target's envelope
// of the same key is removed first, so the list doesn't end up with two of one key, and
// EnvelopeList_Find then returns the new one for TakeIdentity.
HRESULT AddCopy(EnvelopeList* target, const EnvelopeList* source, const Envelope* from, int32_t count) {
  EnvelopeList_Remove(target, nullptr, from->typeKey);
  HRESULT hr = EnvelopeList_Add(target, source->start, source->length, from->minimum, from->maximum,
                                from->defaultValue, from->typeKey, count, Envelope_Points(from));
  if (FAILED(hr)) return hr;
  TakeIdentity(EnvelopeList_Find(target, from->typeKey), from);
  return S_OK;
}

// Removes the envelope at index k of the list (released).
void RemoveAt(EnvelopeList* list, int32_t k) {
  Envelope* e = EnvelopeList_At(list, k);
  if (e) EnvelopeList_Remove(list, nullptr, e->typeKey);
}

// Goes from the last index down, because deleting a point moves the later ones up: first 2 and
// count 3 delete 4, 3, 2. A count of 0 deletes nothing.
void DeleteRange(EnvelopeList* list, Envelope* e, int32_t first, int32_t count) {
  for (int32_t i = first + count - 1; i >= first; --i) Envelope_DeletePoint(list, e, i);
}

// Leaves the point as it was when the edit can't be prepared. The caller must choose a time that
// keeps the points in order, as nothing is sorted here. Pointers got from Envelope_Points earlier
// should be fetched again afterwards.
void SetPoint(Envelope* e, int32_t i, int64_t time, float value) {
  if (FAILED(Envelope_PrepareEdit(e, 0))) return;
  tQZENVELOPE_PT* p = QzList_Item<tQZENVELOPE_PT>(e->editPoints, i);
  p->time = time;
  p->value = value;
  Envelope_Publish(e);
}

bool IsIntegral(const Envelope* e) {
  return e->paramType == kEnvelopeSectionParamInt || e->paramType == kEnvelopeSectionParamBool || e->paramType == kEnvelopeSectionParamEnum;
}

}  // namespace

HRESULT EnvelopeList_CopyFrom(EnvelopeList* target, const EnvelopeList* source, void* ownerRecord, int64_t shift,
                              int32_t key) {
  if (!target || !source) return E_POINTER;
  // A source without a list hands over its range and the owner; the target's own envelopes aren't
  // touched.
  if (!source->envelopes) {
    target->start = source->start;
    target->length = source->length;
    target->ownerRecord = ownerRecord;
    return S_OK;
  }
  for (int32_t k = 0; k < EnvelopeList_Count(source); ++k) {
    const Envelope* from = EnvelopeList_At(source, k);
    if (!Matches(from, key) || Envelope_PointCount(from) == 0) continue;
    const HRESULT hr = AddCopy(target, source, from, Envelope_PointCount(from));
    if (FAILED(hr)) return hr;
  }
  // The copies carry the source's times, so the shift has to wait until they are in the target.
  if (shift != 0) EnvelopeList_ShiftTime(target, shift, key);
  return S_OK;
}

HRESULT EnvelopeList_MergeFrom(EnvelopeList* target, const EnvelopeList* source, void* ownerRecord, int64_t shift,
                               int32_t key) {
  if (!target || !source) return E_POINTER;
  target->ownerRecord = ownerRecord;
  if (!source->envelopes) {
    target->start = source->start;
    target->length = source->length;
    return S_OK;
  }
  for (int32_t k = 0; k < EnvelopeList_Count(source); ++k) {
    const Envelope* from = EnvelopeList_At(source, k);
    if (!Matches(from, key) || Envelope_PointCount(from) == 0) continue;
    if (Envelope* existing = EnvelopeList_Find(target, from->typeKey)) {
      // An envelope already in the target receives just the points; its range, default value and
      // effect identity stay, unlike in AddCopy, which replaces the whole record.
      const HRESULT hr = Envelope_ReplacePoints(existing, Envelope_Points(from), Envelope_PointCount(from));
      if (FAILED(hr)) return hr;
      continue;
    }
    const HRESULT hr = AddCopy(target, source, from, Envelope_PointCount(from));
    if (FAILED(hr)) return hr;
  }
  if (shift != 0) EnvelopeList_ShiftTime(target, shift, key);
  return S_OK;
}

HRESULT EnvelopeList_CopySection(EnvelopeList* target, const EnvelopeList* source, void* ownerRecord, int64_t start,
                                 int64_t length, int32_t key) {
  if (!target || !source) return E_POINTER;
  // With a source of start 0 and length 10000, a section from 4000 gets length 6000; a start past
  // the source's end gives 0, not a negative length.
  if (length < 0) length = std::max<int64_t>(0, source->start + source->length - start);
  if (!source->envelopes) {
    target->start = 0;
    target->length = length;
    target->ownerRecord = ownerRecord;
    return S_OK;
  }
  struct EndValue {
    int32_t key;
    float value;
  };
  std::vector<EndValue> endValues;
  for (int32_t k = 0; k < EnvelopeList_Count(source); ++k) {
    const Envelope* from = EnvelopeList_At(source, k);
    if (!Matches(from, key) || Envelope_PointCount(from) == 0) continue;
    // Trailing points are dropped, but one at or past the section's end stays so that the curve
    // still runs up to it. Times 0, 100, 200, 300, 400 with the end at 150 leave n = 3: 0, 100,
    // 200. At least two points remain if the envelope had two.
    int32_t n = Envelope_PointCount(from);
    const tQZENVELOPE_PT* p = Envelope_Points(from);
    while (n > 2 && p[n - 2].time >= start + length) --n;
    // Read from the source's unchanged curve, before the copy is shifted and truncated; the loop
    // at the end writes it into the end point.
    endValues.push_back({from->typeKey, Envelope_ValueAtTime(from, start + length)});
    const HRESULT hr = AddCopy(target, source, from, n);
    if (FAILED(hr)) return hr;
  }
  if (EnvelopeSection_FollowType() != 0) {
    EnvelopeList_CutSection(target, start, length, key);
  } else {
    // Shifting comes before truncating, since `length` is counted from the section's start and not
    // in the source's time.
    if (start != 0) EnvelopeList_ShiftTime(target, start, key);
    EnvelopeList_TruncateAt(target, length);
    // The end point carries the source curve's value there: a re-based
    // segment of a curved shape would give another value at the same place.
    for (const EndValue& end : endValues) {
      Envelope* e = EnvelopeList_Find(target, end.key);
      const int32_t n = Envelope_PointCount(e);
      // A lone point is never rewritten, and neither is a last point that lies elsewhere than at
      // `length`.
      if (n > 1 && Envelope_Points(e)[n - 1].time == length) SetPoint(e, n - 1, length, end.value);
    }
  }
  return S_OK;
}

void EnvelopeList_CutSection(EnvelopeList* list, int64_t start, int64_t length, int32_t key) {
  if (!list) return;
  // Runs backwards because RemoveAt takes entries out of the list; the indices still to be visited
  // stay valid.
  for (int32_t k = EnvelopeList_Count(list) - 1; k >= 0; --k) {
    Envelope* e = EnvelopeList_At(list, k);
    // An envelope with a single point is left exactly as it is, its time included.
    if (!Matches(e, key) || Envelope_PointCount(e) <= 1) continue;
    std::vector<tQZENVELOPE_PT> points = PointsOf(e);
    // From here on times are relative to the section. With start 1000 and length 500, points at 0,
    // 1200 and 1600 become -1000, 200 and 600, and just the one at 200 survives the two erasures.
    for (tQZENVELOPE_PT& p : points) p.time -= start;
    if (start > 0) {
      const auto first = std::find_if(points.begin(), points.end(), [](const tQZENVELOPE_PT& p) { return p.time >= 0; });
      if (first == points.end()) {
        RemoveAt(list, k);
        continue;
      }
      points.erase(points.begin(), first);
    }
    const auto over = std::find_if(points.begin(), points.end(),
                                   [length](const tQZENVELOPE_PT& p) { return p.time > length; });
    if (over == points.begin()) {
      RemoveAt(list, k);
      continue;
    }
    points.erase(over, points.end());
    Envelope_ReplacePoints(e, points.data(), static_cast<int32_t>(points.size()));
    // The selected point indices refer to the old points, so the current envelope loses its
    // selection.
    if (k == list->currentEnvelope) {
      list->selectedFirst = -1;
      list->selectedCount = 0;
    }
  }
}

void EnvelopeList_ShiftTime(EnvelopeList* list, int64_t shift, int32_t key) {
  if (!list || shift == 0) return;
  EnvelopeList_ShiftPointsEarlier(list, shift, key);
}

void EnvelopeList_TruncateAt(EnvelopeList* list, int64_t time) {
  if (!list) return;
  // The model's trim ends the envelopes the same way and also sets the length, which stays here.
  const int64_t length = list->length;
  EnvelopeList_TrimToLength(list, time);
  list->length = length;
}

void EnvelopeList_DeletePointsInRange(EnvelopeList* list, int64_t start, int64_t length, int32_t key) {
  if (!list) return;
  if (length < 0) length = std::max<int64_t>(0, list->length - start);
  const int64_t end = start + length;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    const int32_t count = Envelope_PointCount(e);
    if (!Matches(e, key) || count == 0) continue;
    const tQZENVELOPE_PT* p = Envelope_Points(e);
    // An envelope whose points all lie before or after the section has nothing to delete.
    if (end < p[0].time || start > p[count - 1].time) continue;
    // The search starts at 1, so the envelope's first point is never deleted or moved.
    int32_t j = 1;
    while (j < count && p[j].time < start) ++j;
    if (j >= count) continue;
    int32_t n = 0;
    while (j + n < count && p[j + n].time <= end) ++n;
    // Boundary points are made by reusing inner ones. For times 0, 100, 200, 250, 300, 400 and a
    // section from 150 to 350, j is 2 and n is 3: the point at 200 moves to 150, the one at 300 to
    // 350, and the one at 250 is deleted, leaving 0, 100, 150, 350, 400.
    if (EnvelopeSection_FollowType() == 0) {
      if (start > 0) {
        if (p[j].time > start) SetPoint(e, j, start, Envelope_ValueAtTime(e, start));
        ++j;
        --n;
      }
      // Fetched again because SetPoint may just have published changed points.
      p = Envelope_Points(e);
      if (n > 0 && p[j + n - 1].time < end) {
        SetPoint(e, j + n - 1, end, Envelope_ValueAtTime(e, end));
        --n;
      }
    }
    if (n > 0) DeleteRange(list, e, j, n);
  }
}

HRESULT Envelope_PastePoints(Envelope* e, int64_t offset, const tQZENVELOPE_PT* points, int32_t count, BOOL mark) {
  if (!e) return E_POINTER;
  if (count < 1) return 1;
  if (!points) return E_POINTER;
  std::vector<tQZENVELOPE_PT> result = PointsOf(e);
  // `v` and `u` bound the pasted range in the envelope's time. A negative offset can't push it
  // below 0, and `u` is never less than `v`.
  const int64_t v = std::max<int64_t>(0, offset + points[0].time);
  const int64_t u = std::max(v, offset + points[count - 1].time);
  size_t i = 0;
  while (i < result.size() && result[i].time < v) ++i;
  for (int32_t k = 0; k < count; ++k) {
    tQZENVELOPE_PT written = points[k];
    written.time = std::max<int64_t>(0, offset + points[k].time);
    if (mark) written.flags |= kEnvelopePointPasteMark;
    // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
    // The tiny addend also lifts values a hair under a half.
    if (IsIntegral(e)) written.value = static_cast<float>(std::floor(written.value + 1.5e-8 + 0.5));
    // Old points inside the range are overwritten one by one, and once none is left new ones are
    // inserted. Pasting times 8 and 20 into 0, 10, 12, 14, 30 overwrites 10 and 12; the loop below
    // then erases 14, giving 0, 8, 20, 30.
    if (i >= result.size() || result[i].time > u) result.insert(result.begin() + static_cast<ptrdiff_t>(i), written);
    else result[i] = written;
    ++i;
  }
  i = std::max<size_t>(i, 1);
  while (i < result.size() && result[i].time <= u) result.erase(result.begin() + static_cast<ptrdiff_t>(i));
  const HRESULT hr = Envelope_ReplacePoints(e, result.data(), static_cast<int32_t>(result.size()));
  return FAILED(hr) ? hr : 1;
}

HRESULT EnvelopeList_PastePoints(EnvelopeList* target, const EnvelopeList* source, int64_t offset, int32_t key,
                                 BOOL includeEffects, BOOL mark) {
  if (!target || !source) return E_POINTER;
  for (int32_t k = 0; k < EnvelopeList_Count(source); ++k) {
    const Envelope* from = EnvelopeList_At(source, k);
    if (!Matches(from, key) || Envelope_PointCount(from) == 0) continue;
    if (EnvelopeKey_IsFx(from->typeKey) && !includeEffects) continue;
    Envelope* to = EnvelopeList_Find(target, from->typeKey);
    if (!to) {
      // A list that already holds envelopes keeps its owner range: adding one
      // must not cut an event's envelopes loose from the event.
      const bool hadRange = EnvelopeList_Count(target) > 0;
      const int64_t start = target->start, length = target->length;
      HRESULT hr = EnvelopeList_Add(target, 0, INT64_MAX, from->minimum, from->maximum, from->defaultValue,
                                    from->typeKey, 0, nullptr);
      // Restored before the error check, so a failed add leaves the range intact too.
      if (hadRange) {
        target->start = start;
        target->length = length;
      }
      if (FAILED(hr)) return hr;
      to = EnvelopeList_Find(target, from->typeKey);
      if (EnvelopeKey_IsFx(from->typeKey)) TakeIdentity(to, from);
    }
    const HRESULT hr = Envelope_PastePoints(to, offset, Envelope_Points(from), Envelope_PointCount(from), mark);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT EnvelopeList_RipplePoints(EnvelopeList* list, int64_t from, int64_t shift, int32_t key, BOOL keepMarked) {
  return EnvelopeList_ShiftPoints(list, from, shift, key, keepMarked);
}

void EnvelopeList_InsertTime(EnvelopeList* list, int64_t at, int64_t shift, int32_t key) {
  if (!list || shift == 0) return;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    const int32_t count = Envelope_PointCount(e);
    if (!Matches(e, key) || count == 0 || Envelope_Points(e)[count - 1].time < at) continue;
    std::vector<tQZENVELOPE_PT> points = PointsOf(e);
    // The first point stays in place even if it lies at or after `at`.
    size_t first = 1;
    while (first < points.size() && points[first].time < at) ++first;
    if (shift < 0) {
      // Removed time: the run's points inside it go first.
      while (first < points.size() && points[first].time <= at - shift)
        points.erase(points.begin() + static_cast<ptrdiff_t>(first));
    }
    // With `at` 1000 and shift -500, points at 0, 1200, 1500 and 1800 lose 1200 and 1500, both
    // within the removed time, and 1800 moves to 1300. Without the erasure, 1200 would land at
    // 700, before `at`.
    for (size_t i = first; i < points.size(); ++i) points[i].time += shift;
    Envelope_ReplacePoints(e, points.data(), static_cast<int32_t>(points.size()));
  }
}

void EnvelopeList_ScaleTimes(EnvelopeList* list, double factor) {
  if (!list) return;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    if (!e || Envelope_PointCount(e) == 0 || FAILED(Envelope_PrepareEdit(e, 0))) continue;
    for (int32_t i = 0; i < Envelope_PointCount(e); ++i) {
      tQZENVELOPE_PT* p = QzList_Item<tQZENVELOPE_PT>(e->editPoints, i);
      // With a factor of 0.5, 1001 becomes 500; 2 and 3 both become 1, so neighbouring points can
      // come to share a time.
      p->time = static_cast<int64_t>(std::trunc(static_cast<double>(p->time) * factor));
    }
    Envelope_Publish(e);
  }
}

int EnvelopeList_NormalizeTimes(EnvelopeList* list, int64_t* origin, int64_t* span, int32_t key) {
  if (!list) return 0;
  bool any = false;
  // The bounds are gathered over the matching envelopes before any point moves, so they shift
  // together and keep their distance. Ranges 200 to 700 and 300 to 900 become 0 to 500 and 100 to
  // 700, with a span of 701.
  int64_t earliest = INT64_MAX, latest = INT64_MIN;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    const Envelope* e = EnvelopeList_At(list, k);
    const int32_t n = Envelope_PointCount(e);
    if (!Matches(e, key) || n == 0) continue;
    any = true;
    earliest = std::min(earliest, Envelope_Points(e)[0].time);
    latest = std::max(latest, Envelope_Points(e)[n - 1].time + 1);
  }
  // Without a matching point both outputs are left untouched.
  if (!any || latest <= earliest) return 0;
  if (origin) *origin += earliest;
  if (span) *span = latest - earliest;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    if (!Matches(e, key) || Envelope_PointCount(e) == 0 || FAILED(Envelope_PrepareEdit(e, 0))) continue;
    for (int32_t i = 0; i < Envelope_PointCount(e); ++i)
      QzList_Item<tQZENVELOPE_PT>(e->editPoints, i)->time -= earliest;
    Envelope_Publish(e);
  }
  return 1;
}
