/*
 * Works out which stretch of a media stream an event plays and collects those stretches per
 * stream. Event time is scaled by the event's effective rate, widened by the handle and then, if
 * asked, snapped to samples or frames. Event_AddUsedMediaRange takes that range, maps it through
 * sub-clips to the medium they are cut from, and hands it to RangeList_Add, which merges it into
 * the usedRanges list of the stream found there.
 */
#include "model/media/mediaranges.h"

#include <cmath>

#include "kernel/maths/samplestime.h"
#include "framework/rounding.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"

namespace {

constexpr int64_t kWholeSlack = 5;  // units of tolerance for a range that is the whole stream
constexpr int kMaxSourceDepth = 8;  // sub-clips of sub-clips

int64_t Scale(double rate, int64_t value) { return QzRoundNearestInt64(rate * static_cast<double>(value)); }

int64_t StreamSpan(const MediaStream* stream) { return static_cast<int64_t>(static_cast<double>(stream->length) + 0.5); }

bool Playable(const QZTAKE* take, const MediaStream* stream) {
  return take && stream && take->media && !(take->media->flags & QZMEDIA_F_OFFLINE) && !(stream->flags & 0x1);
}

int64_t SnapToSample(int64_t time, int64_t rate) { return QzSamplesToNanoTime(QzNanoTimeToSamples(time, rate), rate); }

// Time counts 10,000,000 units per second: at 25 frames per second, 900,000 units are 2.25 frames
// and snap to the start of frame 2.
int64_t SnapToFrame(int64_t time, double rate) {
  return FrameToTime(QzRoundNearestInt64(static_cast<double>(time) * rate / 10000000.0), rate);
}

// Widens [lo, hi) by the handle on both sides inside [0, end).
void ApplyHandle(int64_t lo, int64_t hi, int64_t handle, int64_t end, int64_t* start, int64_t* length) {
  *start = lo - handle < 0 ? 0 : lo - handle;
  // The far end is cut at the stream's end: lo 100, hi 200, handle 30 and end 220 give start 70
  // and a span of 160, reduced to 150.
  int64_t span = hi - lo + 2 * handle;
  if (span > end - *start) span = end - *start;
  *length = span < 0 ? 0 : span;
}

// The media positions a velocity envelope reaches: every point, each sign
// change of the speed and the event's end, relative to the take offset.
bool VelocityExtent(const QZEVENT* event, double rate, int64_t offset, int64_t* lo, int64_t* hi) {
  // The extent is written only once points are found, so on false the caller's lo and hi still
  // hold the range of even playback.
  const VelocityPoint* points = nullptr;
  int count = 0;
  if (!Event_GetVelocityPoints(event, &points, &count) || count <= 0) return false;
  auto position = [&](int64_t t) { return Scale(rate, offset + Event_VelocityIntegral(event, t, nullptr, nullptr)); };
  auto note = [&](int64_t p) {
    if (p < *lo) *lo = p;
    if (p > *hi) *hi = p;
  };
  *lo = *hi = position(0);
  // The furthest position need not be at the event's end: an event that plays forward and then in
  // reverse may end near where it began, so the turning points have to be measured too.
  note(position(event->length));
  for (int i = 0; i < count; ++i) {
    int64_t t = points[i].time;
    if (t < 0 || t > event->length) continue;
    note(position(t));
    if (i + 1 >= count) continue;
    int64_t a = t;
    // The search stops at the event's end, as a turn beyond it is never played.
    int64_t b = points[i + 1].time < event->length ? points[i + 1].time : event->length;
    if (b <= a) continue;
    // Where the speed changes sign the playback turns: find the crossing by
    // bisection down to adjacent units.
    bool forward = Velocity_ValueAt(points, count, a) > 0;
    if ((Velocity_ValueAt(points, count, b) > 0) == forward) continue;
    while (b - a > 1) {
      int64_t mid = a + (b - a) / 2;
      if ((Velocity_ValueAt(points, count, mid) > 0) == forward)
        a = mid;
      else
        b = mid;
    }
    // The turn lies between these two adjacent units, so noting both covers it whichever side it
    // falls on.
    note(position(a));
    note(position(b));
  }
  return true;
}

}  // namespace

// The order of the tests matters: equal ranges are caught first as INSIDE. Ranges that only touch
// count as overlapping, so a = [10, 20) and b = [20, 30) give OVERLAPS_END rather than AFTER.
int Range_Relate(int64_t aStart, int64_t aLength, int64_t bStart, int64_t bLength) {
  int64_t as = aStart, ae = aStart + aLength, bs = bStart, be = bStart + bLength;
  if (bs >= as && be <= ae) return QZRANGE_INSIDE;
  if (bs <= as && be >= ae) return QZRANGE_COVERS;
  if (be >= as && ae >= bs && bs >= as) return QZRANGE_OVERLAPS_END;
  if (be >= as && ae >= bs && bs < as) return QZRANGE_OVERLAPS_START;
  if (be >= as && ae < bs) return QZRANGE_AFTER;
  return QZRANGE_BEFORE;
}

HRESULT Event_GetUsedMediaRange(const QZEVENT* event, int64_t* start, int64_t* length, int32_t* whole, int64_t handle,
                                BOOL snap) {
  int64_t s = 0, l = 0;
  int32_t w = 0;
  // Cleared before any check, so an S_FALSE return leaves an empty range in the outputs.
  if (start) *start = 0;
  if (length) *length = 0;
  if (whole) *whole = 0;
  if (!event || (event->type != 2 && event->type != 3)) return S_FALSE;
  const QZTAKE* take = event->activeTake;
  const MediaStream* stream = Take_GetStream(take);
  if (!Playable(take, stream)) return S_FALSE;
  if (handle < 0) handle = 0;
  int64_t end = StreamSpan(stream);
  double rate = Event_GetEffectiveRate(event);
  bool loops = (event->flags & QZEVENT_F_LOOP) != 0;
  // Offset and length are both scaled: rate 2, offset 100 and length 50 give media positions 200
  // to 300.
  int64_t m0 = Scale(rate, take->offset);
  int64_t span = Scale(rate, event->length);
  bool wholeStream = false;
  int64_t lo = m0, hi = m0 + span;

  if (event->type == 2) {
    // A loop that runs past the end wraps to the start and can reach everything. With an end of
    // 100, position 80 and span 50 reach 130, so the whole stream is taken.
    if (loops && m0 + span > end) {
      wholeStream = true;
    } else {
      if (snap && stream->sampleRate > 0) {
        int64_t sample = QzSamplesToNanoTime(1, stream->sampleRate);
        // Snapping can move an edge inwards, so at least one sample of handle is added first to
        // keep played samples from being cut off.
        if (handle < sample) handle = sample;
      }
      ApplyHandle(lo, hi, handle, end, &s, &l);
      if (snap && stream->sampleRate > 0) {
        int64_t a = SnapToSample(s, stream->sampleRate);
        int64_t b = SnapToSample(s + l, stream->sampleRate);
        s = a;
        l = b - a;
      }
    }
  } else {
    if (VelocityExtent(event, rate, take->offset, &lo, &hi)) {
      if (loops) {
        // With an envelope, reverse playback can also leave the stream at its start, so both sides
        // are tested for wrapping.
        wholeStream = lo < 0 || hi > end;
      } else {
        // Without a loop nothing outside the stream is used: positions -20 to 150 in a stream of
        // 120 become 0 to 120.
        lo = lo < 0 ? 0 : (lo > end ? end : lo);
        hi = hi < 0 ? 0 : (hi > end ? end : hi);
      }
    } else {
      wholeStream = loops && hi > end;
    }
    if (!wholeStream) {
      bool frames = snap && stream->frameRate > 0;
      if (frames) {
        int64_t frame = FrameToTime(1, stream->frameRate);
        if (handle < frame) handle = frame;
      }
      ApplyHandle(lo, hi, handle, end, &s, &l);
      if (frames) {
        int64_t a = SnapToFrame(s, stream->frameRate);
        int64_t b = SnapToFrame(s + l, stream->frameRate);
        s = a;
        l = b - a;
      }
    }
  }
  if (wholeStream) {
    s = 0;
    l = end;
  }
  // Judged on the final range, after handle and snapping: in a stream of 1000, start 3 with length
  // 996 still counts as whole, while start 5 does not.
  w = s < kWholeSlack && l >= end - kWholeSlack ? 1 : 0;
  if (start) *start = s;
  if (length) *length = l;
  if (whole) *whole = w;
  return S_OK;
}

HRESULT Event_GetUsedMediaRangeEx(const QZEVENT* event, int64_t* start, int64_t* length, int32_t* whole,
                                  int64_t handle, BOOL snap, UsedRangeWholeCallback callback) {
  if (callback && event) {
    const QZTAKE* take = event->activeTake;
    MediaStream* stream = Take_GetStream(take);
    // The callback is asked only about a playable stream; when it declines, the range is measured
    // as usual.
    if ((event->type == 2 || event->type == 3) && Playable(take, stream) && callback(stream)) {
      if (start) *start = 0;
      // At least 1, so that Event_AddUsedMediaRange does not drop the range of an empty stream as
      // having no length.
      if (length) *length = stream->length > 0 ? stream->length : 1;
      if (whole) *whole = 1;
      return S_OK;
    }
  }
  return Event_GetUsedMediaRange(event, start, length, whole, handle, snap);
}

HRESULT Event_AddUsedMediaRange(const QZEVENT* event, int64_t handle, UsedRangeWholeCallback callback) {
  if (!event) return E_POINTER;
  const QZTAKE* take = event->activeTake;
  if (!take || !take->media || (take->media->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_OFFLINE))) return S_FALSE;
  int64_t start = 0, length = 0;
  int32_t whole = 0;
  HRESULT hr = Event_GetUsedMediaRangeEx(event, &start, &length, &whole, handle, TRUE, callback);
  if (FAILED(hr) || hr == S_FALSE) return hr;
  if (length <= 0) return S_OK;
  QZMEDIA* media = take->media;
  // Each pass replaces media, start and length with those of the source one level up. Eight levels
  // are followed; a ninth is refused, which also ends a chain that refers back to itself.
  for (int depth = 0; media && (media->flags & QZMEDIA_F_PSEUDO); ++depth) {
    if (depth >= kMaxSourceDepth) return E_UNEXPECTED;
    hr = QZMEDIA::MapToSourceTime(&media, &start, &length);
    if (FAILED(hr)) return hr;
  }
  // Checked again because the medium reached through sub-clips is not the one tested above.
  if (!media || (media->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_OFFLINE))) return S_FALSE;
  MediaStream* stream = media->GetStreamOfType(event->type, take->streamIndex);
  if (!stream) return S_FALSE;
  hr = UsedRangeList_Create(&stream->usedRanges);
  if (FAILED(hr)) return E_OUTOFMEMORY;
  int64_t end = StreamSpan(stream);
  // Whole again against the stream the range now lies in.
  if (media != take->media) whole = start < kWholeSlack && length >= end - kWholeSlack ? 1 : 0;
  if (!(media->flags & QZMEDIA_F_WHOLE) && !whole) return RangeList_Add(stream->usedRanges, start, length, 0);
  return RangeList_Add(stream->usedRanges, 0, end, UsedRange_Whole);
}

// The list stays sorted by start, with a gap between neighbours. Adding [8, 22) to [0, 10) and
// [20, 30) first absorbs the one, giving [0, 22), then the other, leaving the single range [0,
// 30).
HRESULT RangeList_Add(tQZLIST* list, int64_t start, int64_t length, uint32_t flags) {
  if (!list) return QZ_E_NOLIST;
  if (start < 0 || length < 0) return E_INVALIDARG;
  UsedRange added{start, length, flags, nullptr};
  for (int i = 0; i < list->count;) {
    UsedRange* a = QzList_Item<UsedRange>(list, i);
    switch (Range_Relate(a->start, a->length, added.start, added.length)) {
      case QZRANGE_INSIDE:
        return S_OK;
      case QZRANGE_BEFORE:
        // The earlier records all end before the added range and this one starts after it, so
        // inserting here keeps the order.
        return QzList_InsertList(list, i, &added, 1);
      case QZRANGE_AFTER:
        ++i;
        continue;
      case QZRANGE_OVERLAPS_START:
        added.length = a->start + a->length - added.start;
        break;
      case QZRANGE_OVERLAPS_END: {
        // The end is saved first, because changing the start would otherwise shift it.
        int64_t end = added.start + added.length;
        added.start = a->start;
        added.length = end - a->start;
        break;
      }
      default:  // covers
        break;
    }
    // The existing record merges into the added range; start over.
    UsedRange_FreeText(a);
    HRESULT hr = QzList_DeleteList(list, i, 1, 0);
    if (FAILED(hr)) return hr;
    i = 0;
  }
  // Reached when every remaining record lies before the added range, so it goes last.
  return QzList_InsertList(list, -1, &added, 1);
}

UsedRange* RangeList_FindOverlap(const tQZLIST* list, int64_t start, int64_t length) {
  for (int i = 0; list && i < list->count; ++i) {
    UsedRange* a = QzList_Item<UsedRange>(list, i);
    // A record of length 0 is treated as running from its start without an end: one at 100 matches
    // a request for [90, 101) but not [90, 100).
    if (a->length == 0) {
      if (start + length > a->start) return a;
      continue;
    }
    int relation = Range_Relate(a->start, a->length, start, length);
    if (relation != QZRANGE_BEFORE && relation != QZRANGE_AFTER) return a;
  }
  return nullptr;
}
