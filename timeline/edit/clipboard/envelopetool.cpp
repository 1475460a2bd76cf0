/*
 * Moves points between the current envelope of a list and the event clipboard. A copy stores the
 * points twice in one item, as a checked byte payload and as an ordinary envelope, with times
 * counted from the selection's start. A paste takes the payload if there is one, otherwise the
 * envelope, fits the values to the target's range and writes the copies one after another. Edits
 * begin the list's undo step before they touch points, then commit a change or merely notify.
 */
#include "timeline/edit/clipboard/envelopetool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/base/qzlist.h"
#include "model/core/envelopeeval.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopesection.h"
#include "timeline/view/clipboard/eventclipboard.h"

namespace {

// Range and default of the volume envelope a paste adds when the list has no current envelope.
constexpr float kVolumeMaximum = 2.0f;
constexpr float kVolumeDefault = 1.0f;

Envelope* Current(const EnvelopeList* list) { return list ? EnvelopeList_At(list, list->currentEnvelope) : nullptr; }

// The current envelope's points of the selection, times relative to its start.
std::vector<tQZENVELOPE_PT> PointsIn(const EnvelopeList* list, const Envelope* e, int64_t start, int64_t length) {
  std::vector<tQZENVELOPE_PT> out;
  // Stored point times count from the list's start. With the list at 1000 and a selection at 1500
  // of length 200, points from 500 to 700 are taken, and one at 620 comes out as 120.
  const int64_t from = start - list->start;
  for (int32_t i = 0; i < Envelope_PointCount(e); ++i) {
    tQZENVELOPE_PT p = Envelope_Points(e)[i];
    // Both ends belong to the selection, so a point exactly at its end is copied.
    if (p.time < from || p.time > from + length) continue;
    p.time -= from;
    p.flags = 0;
    out.push_back(p);
  }
  return out;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

std::vector<uint8_t> EnvelopeClip_Serialize(const EnvelopeClip& clip) {
  EnvelopeClipHead head = clip.head;
  // These three fields are overwritten whatever the caller put there, so the count always matches
  // the points written.
  head.magic = kEnvelopeClipMagic;
  head.version = kEnvelopeClipVersion;
  head.count = static_cast<int32_t>(clip.points.size());
  // Three points of 32 bytes after the 48-byte head make 144 bytes, the exact size the parser asks
  // for.
  std::vector<uint8_t> bytes(sizeof(head) + clip.points.size() * sizeof(tQZENVELOPE_PT));
  memcpy(bytes.data(), &head, sizeof(head));
  if (!clip.points.empty())
    memcpy(bytes.data() + sizeof(head), clip.points.data(), clip.points.size() * sizeof(tQZENVELOPE_PT));
  return bytes;
}

HRESULT EnvelopeClip_Parse(const void* bytes, size_t size, EnvelopeClip* out) {
  if (!bytes || !out) return E_POINTER;
  EnvelopeClipHead head;
  if (size < sizeof(head)) return kEnvelopeClipDamaged;
  // Copied into a local instead of read in place, so the bytes need no particular alignment.
  memcpy(&head, bytes, sizeof(head));
  if (head.magic != kEnvelopeClipMagic || head.version != kEnvelopeClipVersion) return kEnvelopeClipDamaged;
  // The count is bounded before it is used to work out a size or allocate the points.
  if (head.count < 1 || head.count > kEnvelopeClipMaxPoints) return kEnvelopeClipDamaged;
  if (size != sizeof(head) + static_cast<size_t>(head.count) * sizeof(tQZENVELOPE_PT)) return kEnvelopeClipDamaged;
  // NaN would slip through the comparisons below, so it is ruled out first. Equal minimum and
  // maximum are allowed; the paste handles the zero span.
  if (!Finite(head.minimum) || !Finite(head.maximum) || !Finite(head.defaultValue) || head.minimum > head.maximum)
    return kEnvelopeClipDamaged;
  if (head.length < 0 || head.start < 0) return kEnvelopeClipDamaged;
  std::vector<tQZENVELOPE_PT> points(static_cast<size_t>(head.count));
  memcpy(points.data(), static_cast<const uint8_t*>(bytes) + sizeof(head), points.size() * sizeof(tQZENVELOPE_PT));
  // Times must rise strictly within the clip. For length 200, the times 0, 120, 200 pass, while 0,
  // 120, 120 are refused.
  for (size_t i = 0; i < points.size(); ++i) {
    const tQZENVELOPE_PT& p = points[i];
    if (p.time < 0 || p.time > head.length) return kEnvelopeClipDamaged;
    if (i > 0 && p.time <= points[i - 1].time) return kEnvelopeClipDamaged;
    if (!Finite(p.value) || p.value < head.minimum || p.value > head.maximum) return kEnvelopeClipDamaged;
  }
  // The output is written only after the last check, so a refused payload leaves it as it was.
  out->head = head;
  out->points = std::move(points);
  return S_OK;
}

bool EnvelopePoints_CanCutCopy(const EnvelopeList* list, int64_t start, int64_t length) {
  const Envelope* e = Current(list);
  return length > 0 && e && !PointsIn(list, e, start, length).empty();
}

HRESULT EnvelopePoints_Copy(EnvelopeList* list, int64_t start, int64_t length, tQZLIST* clipboard, BOOL cut) {
  if (!clipboard) return E_POINTER;
  // Nothing to copy leaves the clipboard's contents alone. Passing this test also means the
  // current envelope exists and at least one point is taken, which the code below relies on.
  if (!EnvelopePoints_CanCutCopy(list, start, length)) return S_FALSE;
  Envelope* e = Current(list);
  EnvelopeClip clip;
  clip.head.typeKey = e->typeKey;
  clip.head.paramType = e->paramType;
  clip.head.minimum = e->minimum;
  clip.head.maximum = e->maximum;
  clip.head.defaultValue = e->defaultValue;
  clip.head.start = start;
  clip.head.length = length;
  clip.points = PointsIn(list, e, start, length);
  ClipEventBody* payload = ClipEventBody_Create();
  if (!payload) return E_OUTOFMEMORY;
  try {
    payload->pointClip = EnvelopeClip_Serialize(clip);
  } catch (const std::bad_alloc&) {
    // No list holds the body yet, so it has to be freed here.
    ClipEventBody_Free(payload);
    return E_OUTOFMEMORY;
  }
  // The points also go as the item's envelope, the form the Windows
  // clipboard's event data carries to other strips and instances.
  HRESULT added = EnvelopeList_Add(&payload->envelopes, 0, kEnvelopeEndless, clip.head.minimum, clip.head.maximum,
                                   clip.head.defaultValue, clip.head.typeKey, static_cast<int32_t>(clip.points.size()),
                                   clip.points.data());
  if (SUCCEEDED(added)) {
    // The add call takes no parameter type, so it is set on the stored envelope afterwards.
    if (Envelope* copy = EnvelopeList_At(&payload->envelopes, 0)) copy->paramType = clip.head.paramType;
  } else {
    ClipEventBody_Free(payload);
    return added;
  }
  // The old contents go only once the new body is complete; running out of memory above keeps
  // them.
  EventClipboard_Clear(clipboard);
  ClipEventHead item{};
  item.kind = kClipItemEnvelope;
  item.start = start;
  item.length = length;
  HRESULT hr = EventClipboard_AppendEventItemWithBody(clipboard, item, nullptr, payload);
  if (SUCCEEDED(hr)) hr = EventClipboard_AddHeader(clipboard, start, length);
  if (FAILED(hr)) return hr;
  // The points are removed last, when the clipboard already holds them, so a failed copy deletes
  // nothing.
  if (cut) return EnvelopePoints_Delete(list, start, length);
  return S_OK;
}

HRESULT EnvelopePoints_Delete(EnvelopeList* list, int64_t start, int64_t length) {
  Envelope* e = Current(list);
  if (length <= 0 || !e) return S_FALSE;
  HRESULT hr = EnvelopeList_BeginUndo(list);
  if (FAILED(hr)) return hr;
  const std::vector<tQZENVELOPE_PT> before(Envelope_Points(e), Envelope_Points(e) + Envelope_PointCount(e));
  EnvelopeList_DeletePointsInRange(list, start - list->start, length, e->typeKey);
  // Whether anything changed is judged by the number of points alone; an empty range ends in a
  // notification and S_FALSE.
  const bool changed = Envelope_PointCount(e) != static_cast<int32_t>(before.size());
  if (changed) EnvelopeList_CommitEdit(list, e);
  else EnvelopeList_NotifyChange(list, e, 0);
  EnvelopeList_Invalidate(list);
  return changed ? S_OK : S_FALSE;
}

HRESULT EnvelopePoints_Paste(EnvelopeList* list, const tQZLIST* clipboard, int64_t at, int count) {
  return EnvelopePoints_PasteSpaced(list, clipboard, at, count, 0, nullptr);
}

HRESULT EnvelopeClip_FromItem(const ClipEventItem* item, EnvelopeClip* out) {
  if (!item || !item->body || item->head.kind != kClipItemEnvelope) return S_FALSE;
  const std::vector<uint8_t>& payload = item->body->pointClip;
  // A payload that is present decides the result: if it is damaged, the error is returned and the
  // item's envelope is not tried instead.
  if (!payload.empty()) return EnvelopeClip_Parse(payload.data(), payload.size(), out);
  // Read back from the Windows clipboard: the points are the item's envelope.
  const Envelope* e = EnvelopeList_At(&item->body->envelopes, 0);
  const int32_t count = e ? Envelope_PointCount(e) : 0;
  if (count <= 0) return S_FALSE;
  EnvelopeClip clip;
  clip.head.typeKey = e->typeKey;
  clip.head.paramType = e->paramType;
  clip.head.minimum = e->minimum;
  clip.head.maximum = e->maximum;
  clip.head.defaultValue = e->defaultValue;
  clip.head.count = count;
  // The envelope's points are already relative to the selection, so the range comes from the item
  // and the times need no shift.
  clip.head.start = item->head.start;
  clip.head.length = item->head.length;
  try {
    clip.points.assign(Envelope_Points(e), Envelope_Points(e) + count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *out = std::move(clip);
  return S_OK;
}

HRESULT EnvelopePoints_PasteSpaced(EnvelopeList* list, const tQZLIST* clipboard, int64_t at, int count,
                                   int64_t spacing, int64_t* clipLength) {
  if (clipLength) *clipLength = 0;
  if (!list || !clipboard) return E_POINTER;
  if (count < 1) count = 1;
  // The clip: a header, then its envelope item with the point payload.
  const ClipEventItem* item = nullptr;
  // Takes the first envelope item and passes over other kinds, so the header's place in the list
  // does not matter.
  for (int i = 0; i < clipboard->count && !item; ++i) {
    const auto* candidate = *QzList_Item<const ClipEventItem*>(const_cast<tQZLIST*>(clipboard), i);
    if (candidate && candidate->head.kind == kClipItemEnvelope) item = candidate;
  }
  EnvelopeClip clip;
  HRESULT hr = EnvelopeClip_FromItem(item, &clip);
  // S_FALSE returns here too, before an undo step is begun.
  if (hr != S_OK) return hr;
  if (clipLength) *clipLength = clip.head.length;
  hr = EnvelopeList_BeginUndo(list);
  if (FAILED(hr)) return hr;
  Envelope* target = Current(list);
  if (!target) {
    // A list that has envelopes but no current one keeps its range, whatever the add below does to
    // it; an empty list keeps what the add gives it.
    const bool hadRange = EnvelopeList_Count(list) > 0;
    const int64_t start = list->start, length = list->length;
    hr = EnvelopeList_Add(list, 0, int64_t{1} << 61, 0.0f, kVolumeMaximum, kVolumeDefault, kEnvVolume, 0, nullptr);
    if (hadRange) {
      list->start = start;
      list->length = length;
    }
    // Looked up by type because the list's current index may not point at the new envelope.
    target = SUCCEEDED(hr) ? EnvelopeList_Find(list, kEnvVolume) : nullptr;
    if (!target) {
      EnvelopeList_NotifyChange(list, nullptr, 0);
      return FAILED(hr) ? hr : E_FAIL;
    }
  }
  // Values map from the clip's range into the target's.
  const double sourceSpan = static_cast<double>(clip.head.maximum) - clip.head.minimum;
  const double targetSpan = static_cast<double>(target->maximum) - target->minimum;
  // A value of 0.75 from a clip of range 0 to 1 becomes 1.5 in a target of 0 to 2. With the same
  // type, span and minimum the value is left untouched, which avoids rounding. A clip with zero
  // span lands on the target's minimum.
  for (tQZENVELOPE_PT& p : clip.points) {
    if (clip.head.typeKey != target->typeKey || sourceSpan != targetSpan || clip.head.minimum != target->minimum) {
      const double f = sourceSpan > 0 ? (p.value - clip.head.minimum) / sourceSpan : 0.0;
      p.value = static_cast<float>(target->minimum + f * targetSpan);
    }
    // Rounding to float can step just past an end of the range.
    p.value = std::clamp(p.value, target->minimum, target->maximum);
  }
  int64_t placeAt = at;
  // From 1000 with a clip length of 200, three copies start at 1000, 1200 and 1400; with spacing
  // 500 they start at 1000, 1500 and 2000. Each start is turned into list time for the call.
  for (int k = 0; k < count && SUCCEEDED(hr); ++k) {
    hr = Envelope_PastePoints(target, placeAt - list->start, clip.points.data(),
                              static_cast<int32_t>(clip.points.size()), FALSE);
    placeAt += spacing > 0 ? spacing : clip.head.length;
  }
  if (SUCCEEDED(hr)) EnvelopeList_CommitEdit(list, target);
  else EnvelopeList_NotifyChange(list, target, 0);
  EnvelopeList_Invalidate(list);
  return FAILED(hr) ? hr : S_OK;
}
