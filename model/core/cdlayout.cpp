/*
 * Numbers the entries of a CD list and converts between times in 100-ns units, CD frames and 44.1
 * kHz samples. Numbering and the pregap test walk the list in order and let CdLayout_IsIndexMarker
 * tell index points from track starts. The alignment check works apart from these, in 128-bit
 * integers, rounding to samples and back so that a fixed value passes the next check. The CD time
 * text finds its track by its own walk and counts frames in integers too.
 */
#include "model/core/cdlayout.h"

#include <cmath>
#include <cstdint>
#include <cwchar>

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"

namespace {

const _qzmarker* EntryAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

// 99 stays 99; 100 becomes -1.
int Limited(int value) { return value > kCdHighestNumber ? -1 : value; }

}  // namespace

// An entry with another tag or without an extra block is no index marker, so the walks below count
// it as a track.
bool CdLayout_IsIndexMarker(const _qzmarker* entry) {
  if (!entry || entry->tag != QZMARKER_TAG_CDTRACK || !entry->extra) return false;
  return (static_cast<const QZCDTRACKEXTRA*>(entry->extra)->flags & kCdDataIndexMarker) != 0;
}

int64_t CdLayout_FrameOf(int64_t time) {
  // The small addend catches times cut to whole units: frame 1 starts at 133,333.3, and 133,333 x
  // 75 / 10^7 is 0.9999975, which would otherwise floor to frame 0.
  return static_cast<int64_t>(std::floor(double(time) * kCdFramesPerSecond / kCdUnitsPerSecond + 0.00001));
}

int64_t CdLayout_TimeToSamples(int64_t time) {
  return static_cast<int64_t>(std::llround(double(time) * kCdSampleRate / kCdUnitsPerSecond));
}

// Track, index, index, track number as 1/1, 1/2, 1/3 and 2/1: a track start resets the index to 1.
// Without a match the loop runs to the end and the totals remain.
void CdLayout_Number(const tQZLIST* list, int32_t firstTrack, const _qzmarker* entry, int* track, int* index) {
  int tracks = 0, indices = 1;
  int64_t lastPointFrame = -1, start = 0, end = 0;
  bool found = false;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = EntryAt(list, i);
    const int64_t frame = CdLayout_FrameOf(m->position);
    const bool isIndex = CdLayout_IsIndexMarker(m);
    if (isIndex) {
      // An index marker on the frame of the point before it takes no number, so later ones do not
      // skip a number.
      if (frame != lastPointFrame) ++indices;
    } else {
      ++tracks, indices = 1, start = m->position, end = m->position + m->length;
    }
    if (m == entry) {
      found = true;
      if (isIndex) {
        const bool valid = tracks > 0 && CdLayout_FrameOf(start) < frame && frame < CdLayout_FrameOf(end) &&
                           frame != lastPointFrame;
        if (!valid) {
          if (track) *track = -1;
          if (index) *index = -1;
          return;
        }
      }
      break;
    }
    // Regions are left out here; an index marker on a track's start frame is refused by the
    // comparison with `start` instead.
    if (!(m->flags & QZMARKER_F_REGION)) lastPointFrame = frame;
  }
  (void)found;
  // With `firstTrack` 5 the second track is 2 + 5 - 1 = 6.
  const int number = firstTrack > 1 ? tracks + firstTrack - 1 : tracks;
  if (track) *track = Limited(number);
  if (index) *index = Limited(indices);
}

int64_t CdLayout_PregapShortfall(const tQZLIST* list) {
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = EntryAt(list, i);
    if (CdLayout_IsIndexMarker(m)) continue;
    // The first track start alone decides: at 5,000,000 units the shortfall is 15,000,000.
    return m->position < kCdFirstTrackPregap ? kCdFirstTrackPregap - m->position : 0;
  }
  return 0;
}

namespace {

// The division drops the fraction, so frame 1 is 133,333 and frame 2 is 266,666.
int64_t FramesToTime(int64_t frames) { return frames * kCdUnitsPerSecond / kCdFramesPerSecond; }

}  // namespace

int64_t CdLayout_SnapDown(int64_t time) {
  return FramesToTime(static_cast<int64_t>(double(time) * kCdFramesPerSecond / kCdUnitsPerSecond));
}

int64_t CdLayout_SnapUp(int64_t time) {
  // Adding just under 1 keeps a boundary in place: 133,333 gives 1.9999965, so frame 1, while
  // 133,334 passes 2 and moves to frame 2.
  return FramesToTime(static_cast<int64_t>(double(time) * kCdFramesPerSecond / kCdUnitsPerSecond + 0.999999));
}

namespace {

constexpr int64_t kCdHalfSector = kCdSamplesPerSector / 2;

// The conversions in exact integer arithmetic (a double loses the low units
// of long times, and a value fixed once must stay fixed): samples =
// truncate(value x 44,100 / 10^7 + 0.5), and back.
int64_t SamplesOf(int64_t value) {
  // Doubling both sides keeps the added half a whole number. The product needs 128 bits because a
  // long time times 88,200 overflows 64.
  return static_cast<int64_t>((static_cast<__int128>(value) * kCdSampleRate * 2 + kCdUnitsPerSecond) /
                              (kCdUnitsPerSecond * 2));
}

__int128 TimeOfSamples(int64_t samples) {
  // 588 samples give 133,333 and then 133,334 with the extra unit, which SamplesOf turns back into
  // exactly 588.
  return (static_cast<__int128>(samples) * kCdUnitsPerSecond * 2 + kCdSampleRate) / (kCdSampleRate * 2) + 1;
}

// Checks one value; false when it is off a sector (then fixed and reported as asked).
bool CheckValue(int64_t* value, int entry, const wchar_t* which, bool fix, bool report) {
  if (*value < 0) return true;  // before the disc: nothing a sector can hold (the layout's checks refuse it)
  const int64_t samples = SamplesOf(*value);
  const int64_t remainder = samples % kCdSamplesPerSector;
  if (remainder == 0) return true;
  if (report) {
    wchar_t line[96];
    swprintf(line, 96, L"Track Marker %d, %ls cCellMod = %d", entry, which, static_cast<int>(remainder));
    QzErrorHandler_DetailsAddString(QZ_E_CDNOTALIGNED, line);
  }
  if (fix) {
    // A value of 200,000 is 882 samples with remainder 294, exactly half a sector, so it moves up
    // to 1,176 samples and is stored as 266,668.
    const int64_t down = samples - remainder;
    const __int128 up = TimeOfSamples(down + kCdSamplesPerSector);
    // The boundary above a time at the end of the range is past what a time holds.
    const bool upward = remainder >= kCdHalfSector && up <= INT64_MAX;
    *value = static_cast<int64_t>(upward ? up : TimeOfSamples(down));
  }
  // A fixed value still answers false: the result tells how the value was found, not how it was
  // left.
  return false;
}

}  // namespace

bool CdLayout_CheckSectorAlignment(tQZLIST* list, bool fix, bool report) {
  bool aligned = true;
  for (int32_t i = 0; list && i < list->count; ++i) {
    _qzmarker* entry = *QzList_Item<_qzmarker*>(list, i);
    if (!entry) continue;
    // The call stands left of && so that it runs even after an earlier value was off; the other
    // order would skip the remaining fixes and reports.
    aligned = CheckValue(&entry->position, i + 1, L"start", fix, report) && aligned;
    aligned = CheckValue(&entry->length, i + 1, L"length", fix, report) && aligned;
  }
  return aligned;
}

size_t CdLayout_FormatCdTime(const tQZLIST* list, int64_t time, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  int tracks = 0;
  int64_t start = 0;
  for (int32_t i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = EntryAt(list, i);
    if (!m || CdLayout_IsIndexMarker(m)) continue;
    ++tracks, start = m->position;
    // When no track ends after the time, the loop runs out and the last track's number and start
    // remain.
    if (m->position + m->length > time) break;
  }
  const bool after = time >= start;
  // The difference is taken in unsigned arithmetic because two distant signed times could
  // overflow.
  const uint64_t offset = after ? uint64_t(time) - uint64_t(start) : uint64_t(start) - uint64_t(time);
  // Frame n starts at the whole unit n/75 s truncates to, as the time texts split a time.
  const uint64_t frames = offset / kCdUnitsPerSecond * kCdFramesPerSecond +
                          ((offset % kCdUnitsPerSecond + 1) * kCdFramesPerSecond - 1) / kCdUnitsPerSecond;
  // An offset of 133,333 units gives (133,334 x 75 - 1) / 10^7 = frame 1, while 133,332 still
  // gives 0.
  const uint64_t seconds = frames / kCdFramesPerSecond;
  wchar_t text[48];
  const int written = swprintf(text, 48, L"%02d%lc%02u:%02u:%02u", tracks, after ? L'+' : L'-',
                               unsigned(seconds / 60 % 60), unsigned(seconds % 60),
                               unsigned(frames % kCdFramesPerSecond));
  const size_t length = written > 0 ? size_t(written) : 0;
  const size_t kept = length < capacity ? length : capacity - 1;
  wmemcpy(out, text, kept);
  out[kept] = 0;
  // A text that was cut short is left terminated in `out`, but the result is 0.
  return kept == length ? (length + 1) * sizeof(wchar_t) : 0;
}
