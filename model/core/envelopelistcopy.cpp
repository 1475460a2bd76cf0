// Copying envelope lists from an offset and trimming them to a length.
#include <cstring>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"

namespace {

// A copy of `source` holding its points from `offset` on, moved earlier by `offset`.
HRESULT CopyTail(const Envelope* source, int64_t offset, Envelope** out) {
  *out = nullptr;
  // Points must be in time order. For linear points of value 0, 1, 0 at times 0, 100, 200 and an
  // offset of 150, a point of value 0.5 is made at 150, the point at 200 follows, and the result
  // has times 0 and 50.
  const int32_t n = Envelope_PointCount(source);
  const tQZENVELOPE_PT* pts = Envelope_Points(source);
  std::vector<tQZENVELOPE_PT> tail;
  tail.reserve(static_cast<size_t>(n) + 1);
  int32_t i = 0;
  while (i < n && pts[i].time < offset) ++i;
  // A point exactly at `offset` serves as the first one itself; otherwise one is made from the
  // curve, which also gives an envelope without points one point holding its default.
  if (i == n || pts[i].time != offset) {
    tQZENVELOPE_PT first{};
    if (i > 0) first = pts[i - 1];  // keeps reserved bytes and the running curve
    else if (n > 0) first = pts[0];
    first.value = Envelope_ValueAtTime(source, offset);
    // The made point stands for no existing one, so it does not inherit a selection or paste mark;
    // the copied points keep theirs.
    first.flags = 0;
    first.time = offset;
    tail.push_back(first);
  }
  for (; i < n; ++i) tail.push_back(pts[i]);
  for (tQZENVELOPE_PT& p : tail) p.time -= offset;

  Envelope* e = nullptr;
  HRESULT hr = Envelope_Create(&e, source->minimum, source->maximum, source->defaultValue,
                               source->typeKey, static_cast<int32_t>(tail.size()), tail.data());
  if (FAILED(hr)) return hr;
  // Envelope_Create takes only the range, default, key and points; a field added to Envelope that
  // a copy should carry must be added here too.
  e->flags = source->flags;
  e->paramIndex = source->paramIndex;
  e->effectSlot = source->effectSlot;
  e->classId = source->classId;
  e->paramType = source->paramType;
  e->paramCaps = source->paramCaps;
  e->defaultCurve = source->defaultCurve;
  e->paramInfoValid = source->paramInfoValid;
  std::memcpy(e->pluginName, source->pluginName, sizeof(e->pluginName));
  std::memcpy(e->paramLabel, source->paramLabel, sizeof(e->paramLabel));
  std::memcpy(e->paramUnit, source->paramUnit, sizeof(e->paramUnit));
  // The copy gets a label list of its own instead of sharing the source's pointer, so each
  // envelope can be freed by itself.
  if (source->enumLabels) {
    hr = QzList_CreateExZ(&e->enumLabels, source->enumLabels->itemSize, 16, 16, 0x40000000,
                          nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr))
      hr = QzList_InsertList(e->enumLabels, 0, source->enumLabels->items, source->enumLabels->count);
    if (FAILED(hr)) {
      Envelope_Destroy(e);
      return hr;
    }
  }
  *out = e;
  return S_OK;
}

}  // namespace

// Works in two phases: all copies are built before `to` is touched, so running out of memory while
// copying leaves it as it was. A key that only `from` has is added as well.
HRESULT EnvelopeList_CopyFrom(EnvelopeList* to, const EnvelopeList* from, int64_t offset) {
  if (!to || !from) return E_POINTER;
  if (to == from) return E_INVALIDARG;
  if (offset < 0) offset = 0;
  const int32_t n = EnvelopeList_Count(from);
  std::vector<Envelope*> copies;
  copies.reserve(static_cast<size_t>(n));
  HRESULT hr = S_OK;
  for (int32_t i = 0; i < n && SUCCEEDED(hr); ++i) {
    const Envelope* source = EnvelopeList_At(from, i);
    if (!source) continue;
    Envelope* copy = nullptr;
    hr = CopyTail(source, offset, &copy);
    if (SUCCEEDED(hr)) copies.push_back(copy);
  }
  if (FAILED(hr)) {
    for (Envelope* e : copies) Envelope_Destroy(e);
    return hr;
  }
  size_t next = 0;
  for (; next < copies.size(); ++next) {
    Envelope* copy = copies[next];
    // The old envelope has to go first, because inserting a key that is already listed is refused
    // with 1. The copy is appended, so a replaced envelope moves to the end of the order.
    EnvelopeList_Remove(to, nullptr, copy->typeKey);
    hr = EnvelopeList_Insert(to, copy, -1);
    // A result of 1 means the copy was not taken in and still belongs to this function; it is
    // freed and the loop goes on.
    if (hr != S_OK) {
      Envelope_Destroy(copy);
      if (FAILED(hr)) break;
    }
  }
  // The copy that failed is already destroyed, so the cleanup starts at the one after it.
  if (FAILED(hr))
    for (++next; next < copies.size(); ++next) Envelope_Destroy(copies[next]);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT EnvelopeList_AppendFrom(EnvelopeList* to, const EnvelopeList* from, int64_t offset) {
  if (!to || !from) return E_POINTER;
  if (to == from) return E_INVALIDARG;
  // Build every continued envelope first, then swap them in.
  struct Pending {
    // Still in `to` until the swap; null when `to` has no envelope of the key.
    Envelope* old;
    Envelope* made;
  };
  std::vector<Pending> pending;
  HRESULT hr = S_OK;
  for (int32_t i = 0; i < EnvelopeList_Count(from) && SUCCEEDED(hr); ++i) {
    const Envelope* source = EnvelopeList_At(from, i);
    if (!source) continue;
    Envelope* old = EnvelopeList_Find(to, source->typeKey);
    std::vector<tQZENVELOPE_PT> points;
    // Below any valid time, so that an old envelope without points can still take a point at 0.
    int64_t last = -1;
    if (old) {
      points.assign(Envelope_Points(old), Envelope_Points(old) + Envelope_PointCount(old));
      if (!points.empty()) last = points.back().time;
    } else {
      tQZENVELOPE_PT first{};
      first.value = source->defaultValue;
      // Hold keeps the default up to the first appended point instead of sliding towards it.
      first.curve = kCurveHold;
      points.push_back(first);
      last = 0;
    }
    const tQZENVELOPE_PT* tail = Envelope_Points(source);
    for (int32_t k = 0; k < Envelope_PointCount(source); ++k) {
      tQZENVELOPE_PT p = tail[k];
      p.time += offset;
      // Keeps the times strictly rising. With `last` 1200 and an offset of 1000, source points at
      // 0 and 100 land on 1000 and 1100 and are dropped, while one at 300 lands on 1300 and stays.
      if (p.time <= last) continue;
      points.push_back(p);
    }
    Envelope* made = nullptr;
    const Envelope* model = old ? old : source;
    // Used here for the settings and labels; the copied points are replaced by the joined ones
    // below.
    hr = CopyTail(model, 0, &made);
    if (SUCCEEDED(hr)) {
      hr = Envelope_PrepareEdit(made, static_cast<int32_t>(points.size()));
      if (SUCCEEDED(hr)) hr = QzList_DeleteList(made->editPoints, 0, -1, 0);
      if (SUCCEEDED(hr))
        hr = QzList_InsertList(made->editPoints, 0, points.data(), static_cast<int32_t>(points.size()));
      Envelope_Publish(made);
      if (FAILED(hr)) Envelope_Destroy(made);
      else pending.push_back({old, made});
    }
  }
  if (FAILED(hr)) {
    for (const Pending& p : pending) Envelope_Destroy(p.made);
    return hr;
  }
  for (const Pending& p : pending) {
    // The position is looked up before the removal so that the new envelope takes the old one's
    // place; -1 appends one that had no predecessor.
    int32_t index = -1;
    for (int32_t k = 0; k < EnvelopeList_Count(to); ++k)
      if (EnvelopeList_At(to, k) == p.old) index = k;
    if (p.old) EnvelopeList_Remove(to, nullptr, p.old->typeKey);
    if (EnvelopeList_Insert(to, p.made, index) != S_OK) Envelope_Destroy(p.made);
  }
  return S_OK;
}

void EnvelopeList_TrimToLength(EnvelopeList* list, int64_t length) {
  if (!list) return;
  if (length < 0) length = 0;
  list->length = length;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    const int32_t n = Envelope_PointCount(e);
    if (n <= 1 || Envelope_Points(e)[n - 1].time <= length) continue;
    // Must run before the later points go, since the value at `length` depends on the point after
    // it.
    Envelope_AddPointAt(list, e, length, FALSE);
    // Counted anew because a point may just have been added. With points at 0, 100, 300 and a
    // length of 200 there are now four, and `keep` ends at 3. The first point is kept in any case.
    int32_t keep = Envelope_PointCount(e);
    while (keep > 1 && Envelope_Points(e)[keep - 1].time > length) --keep;
    if (FAILED(Envelope_PrepareEdit(e, 0))) continue;
    QzList_DeleteList(e->editPoints, keep, -1, 0);
    // The selection is a run of indexes into the current envelope only. With `keep` 4, a run of
    // three from index 2 shrinks to two; a run starting at or after `keep` is emptied.
    if (list->selectedCount > 0 && list->currentEnvelope == k) {
      if (list->selectedFirst >= keep) list->selectedCount = 0;
      else if (list->selectedFirst + list->selectedCount > keep) list->selectedCount = keep - list->selectedFirst;
    }
    Envelope_Publish(e);
  }
}

// Only stores the range: points beyond the new length stay, unlike in EnvelopeList_TrimToLength,
// and displayLength is left alone.
void EnvelopeList_SetOwnerRange(EnvelopeList* list, int64_t start, int64_t length) {
  if (!list) return;
  list->start = start;
  list->length = length;
}

// Reads the value from the edit list before inserting; an envelope without points gives its
// default value.
int32_t Envelope_AddPointAt(EnvelopeList* list, Envelope* envelope, int64_t time, BOOL overwrite) {
  if (!envelope) return -1;
  return Envelope_InsertPoint(list, envelope, time, Envelope_ValueAtTime(envelope, time), overwrite);
}
