/*
 * Keeps a running time code and a recording date and time as BCD packs and stamps both into a DV
 * frame. Initialisation fills the clock from a zone record and a local time; each frame written
 * stamps the present values first and then ticks, so the first frame carries the starting time.
 * Packs are edited bytewise under masks, and the flag bits set at initialisation survive later
 * updates. The plain counters drive the arithmetic, while a separate hour mark lets the tick ask
 * Windows for the local date and hour again.
 */
#include "dv/recordingclock.h"

#include <cstring>

namespace {

// Holds two digits, so v must stay below 100: 59 gives 0x59.
inline uint32_t Bcd(unsigned v) { return ((v / 10) << 4) | (v % 10); }

// Replaces the bits of byte `index` (0 = PC1) selected by mask.
inline void SetByte(uint32_t* pack, int index, uint32_t mask, uint32_t value) {
  const int sh = 8 * index;
  *pack = (*pack & ~(mask << sh)) | ((value & mask) << sh);
}

// Windows bias is UTC minus local time in minutes, so zones west of Greenwich are positive and
// wrap: 300 gives 24 - 5 = 19, stored as 0x19, while -60 gives 0x01.
uint32_t ZoneHours(int32_t bias) {
  const int32_t h = bias / 60;
  return Bcd(unsigned(h > 0 ? 24 - h : -h)) & 0x3F;
}

inline void PutPack(uint8_t* p, uint8_t header, uint32_t data) {
  p[0] = header;
  p[1] = uint8_t(data);
  p[2] = uint8_t(data >> 8);
  p[3] = uint8_t(data >> 16);
  p[4] = uint8_t(data >> 24);
}

// One hour in FILETIME units of 100 ns.
constexpr uint64_t kHour = 36000000000ull;

}  // namespace

void DVClock_FormatTimePack(DVTimePackBlock* b) {
  SetByte(&b->packB, 0, 0x3F, Bcd(b->frames));
  SetByte(&b->packB, 1, 0x7F, Bcd(b->seconds));
  SetByte(&b->packB, 2, 0x7F, Bcd(b->minutes));
  SetByte(&b->packB, 3, 0x3F, Bcd(b->hours));
}

void DVClock_FormatDatePack(DVTimePackBlock* b) {
  SetByte(&b->packA, 1, 0x3F, Bcd(b->day));
  // Weekday in the top three bits, month below: a Wednesday (3) in December gives 0x60 | 0x12 =
  // 0x72.
  SetByte(&b->packA, 2, 0xFF, (uint32_t(b->dayOfWeek & 7) << 5) | (Bcd(b->month) & 0x1F));
  SetByte(&b->packA, 3, 0xFF, Bcd(b->year % 100));
}

// Returns 1 only when the hour changes. The hour wraps from 23 to 0 without touching the date,
// which DVClock_Tick corrects.
int DVClock_AdvanceFrame(DVTimePackBlock* b, int is625) {
  const unsigned rate = is625 ? 25 : 30;
  bool carry = false;
  if (++b->frames >= rate) {
    b->frames = 0;
    carry = true;
  }
  SetByte(&b->packB, 0, 0x3F, Bcd(b->frames));
  if (!carry) return 0;
  if (++b->seconds < 60) {
    SetByte(&b->packB, 1, 0x7F, Bcd(b->seconds));
    return 0;
  }
  b->seconds = 0;
  SetByte(&b->packB, 1, 0x7F, 0);
  ++b->minutes;
  // Drop-frame count: 0:59 frame 29 is followed by 1:00 frame 2, except in every tenth minute. The
  // test precedes the wrap at 60, and 60 % 10 is 0, so a new hour starts at frame 0.
  if (!is625 && b->minutes % 10 != 0) {
    b->frames = 2;
    SetByte(&b->packB, 0, 0x3F, 2);
  }
  if (b->minutes < 60) {
    SetByte(&b->packB, 2, 0x7F, Bcd(b->minutes));
    return 0;
  }
  b->minutes = 0;
  SetByte(&b->packB, 2, 0x7F, 0);
  b->hours = uint16_t((b->hours + 1) % 24);
  SetByte(&b->packB, 3, 0x3F, Bcd(b->hours));
  return 1;
}

void DVClock_InitAt(DVRecordingClock* c, int is625, DWORD zoneId, const TIME_ZONE_INFORMATION& tz,
                    const SYSTEMTIME& local) {
  std::memset(c, 0, sizeof(*c));
  // The set bits are exactly those outside the masks of DVClock_FormatTimePack, so they persist
  // through every update.
  c->timeCode.packA = c->timeCode.packB = 0xC08080C0;
  c->recDateTime.packB = 0xC08080C0;
  c->recDateTime.packA = 0x0000C0C0;
  c->flags = DVCLOCK_TIMECODE;
  c->is625 = is625 ? 1 : 0;
  c->sequenceCount = is625 ? 12 : 10;
  DVTimePackBlock& r = c->recDateTime;
  r.year = local.wYear;
  r.month = local.wMonth;
  r.dayOfWeek = local.wDayOfWeek;
  r.day = local.wDay;
  r.hours = local.wHour;
  r.minutes = local.wMinute;
  r.seconds = local.wSecond;
  r.frames = 0;
  SYSTEMTIME hour = local;
  // The mark must lie on a full hour, since the tick moves it by whole hours.
  hour.wMinute = hour.wSecond = hour.wMilliseconds = 0;
  FILETIME ft = {};
  SystemTimeToFileTime(&hour, &ft);
  if (zoneId == TIME_ZONE_ID_UNKNOWN) {
    r.packA |= 0x3F;
    c->hourTime = ft;
  } else {
    c->flags |= DVCLOCK_ZONE_KNOWN;
    // Standard time in a zone with bias 300 gives 0x80 | 0x40 | 0x19 = 0xD9.
    const uint32_t pc1 = (zoneId == TIME_ZONE_ID_STANDARD ? 0x80u : 0u) | (tz.Bias % 30 == 0 ? 0x40u : 0u) |
                         ZoneHours(tz.Bias);
    SetByte(&r.packA, 0, 0xFF, pc1);
    c->daylightBias = c->standardBias = c->lastBias = tz.Bias;
    // A zero month means that the zone has no transition date; the three biases then stay equal.
    if (tz.StandardDate.wMonth && tz.DaylightDate.wMonth) {
      c->flags |= DVCLOCK_DST_RULES;
      c->daylightBias = tz.Bias + tz.DaylightBias;
      c->standardBias = tz.Bias + tz.StandardBias;
      c->daylightMonth = tz.DaylightDate.wMonth;
      c->standardMonth = tz.StandardDate.wMonth;
    }
    LocalFileTimeToFileTime(&ft, &c->hourTime);
  }
  if (!is625 && r.seconds == 0 && r.minutes % 10 != 0) r.frames = 2;
  DVClock_FormatTimePack(&c->timeCode);
  DVClock_FormatDatePack(&r);
  DVClock_FormatTimePack(&r);
  // The recording time shows all ones in place of its frame digits, though r.frames keeps
  // counting. Formatting writes the digits back, so this has to follow it, here and in the tick.
  r.packB |= 0x3F;
}

void DVClock_Init(DVRecordingClock* c, int is625) {
  TIME_ZONE_INFORMATION tz = {};
  const DWORD id = GetTimeZoneInformation(&tz);
  SYSTEMTIME local = {};
  GetLocalTime(&local);
  DVClock_InitAt(c, is625, id == TIME_ZONE_ID_INVALID ? TIME_ZONE_ID_UNKNOWN : id, tz, local);
}

void DVClock_Tick(DVRecordingClock* c) {
  if (c->flags & DVCLOCK_TIMECODE) DVClock_AdvanceFrame(&c->timeCode, int(c->is625));
  DVTimePackBlock& r = c->recDateTime;
  const int hourChanged = DVClock_AdvanceFrame(&r, int(c->is625));
  r.packB |= 0x3F;
  if (!hourChanged) return;
  // The hour mark follows every hour, so that the date is right when it is re-read.
  ULARGE_INTEGER t;
  t.LowPart = c->hourTime.dwLowDateTime;
  t.HighPart = c->hourTime.dwHighDateTime;
  t.QuadPart += kHour;
  c->hourTime.dwLowDateTime = t.LowPart;
  c->hourTime.dwHighDateTime = t.HighPart;
  // The date can change only at midnight and the offset only in a transition month, so other hours
  // skip the system calls.
  const bool transitionMonth = (c->flags & DVCLOCK_DST_RULES) && (r.month == c->daylightMonth || r.month == c->standardMonth);
  if (r.hours != 0 && !transitionMonth) return;
  SYSTEMTIME utc = {}, local = {};
  FileTimeToSystemTime(&c->hourTime, &utc);
  // With no known zone the mark is already local time and is used unconverted.
  local = utc;
  if (c->flags & DVCLOCK_ZONE_KNOWN) {
    TIME_ZONE_INFORMATION tz = {};
    GetTimeZoneInformation(&tz);
    SystemTimeToTzSpecificLocalTime(&tz, &utc, &local);
  }
  if (local.wDay != r.day || local.wMonth != r.month || local.wYear != r.year) {
    r.year = local.wYear;
    r.month = local.wMonth;
    r.dayOfWeek = local.wDayOfWeek;
    r.day = local.wDay;
    DVClock_FormatDatePack(&r);
  }
  if (local.wHour == r.hours) return;
  r.hours = local.wHour;
  SetByte(&r.packB, 3, 0x3F, Bcd(r.hours));
  if (!(c->flags & DVCLOCK_ZONE_KNOWN)) return;
  int32_t bias;
  // With a daylight bias of 240, local hour 3 at 7 UTC matches (4 + 3 = 7) and means daylight
  // time; local hour 1 at 6 UTC does not (5), so standard time applies.
  if ((c->daylightBias / 60 + int32_t(local.wHour)) % 24 == int32_t(utc.wHour)) {
    SetByte(&r.packA, 0, 0x80, 0);
    bias = c->daylightBias;
  } else {
    SetByte(&r.packA, 0, 0x80, 0x80);
    bias = c->standardBias;
  }
  SetByte(&r.packA, 0, 0x40, c->standardBias % 30 == 0 ? 0x40 : 0);
  if (bias != c->lastBias) {
    c->lastBias = bias;
    SetByte(&r.packA, 0, 0x3F, ZoneHours(bias));
  }
}

void DV_WriteRecordingDateTime(DVRecordingClock* c, uint8_t* frame) {
  static const uint8_t kFirstHalf[12] = {0xFF, 0xFF, 0xFF, 0x13, 0x13, 0x13, 0xFF, 0xFF, 0xFF, 0x13, 0x13, 0x13};
  static const uint8_t kSecondHalf[12] = {0xFF, 0xFF, 0xFF, 0x13, 0x62, 0x63, 0xFF, 0xFF, 0xFF, 0x13, 0x62, 0x63};
  const int n = int(c->sequenceCount);
  const uint32_t date = c->recDateTime.packA, time = c->recDateTime.packB;
  bool even = true;
  for (int i = 0; i < n; ++i, even = !even) {
    uint8_t* seq = frame + 12000 * i;
    if (c->flags & DVCLOCK_TIMECODE) {
      const uint8_t* headers = i < n / 2 ? kFirstHalf : kSecondHalf;
      for (int j = 0; j < 12; ++j) {
        // Skips the 80-byte header block, then takes six 8-byte groups per block, each with its
        // pack after 3 ID bytes: j = 7 lands at 160 + 3 + 8 + 3 = 174.
        uint8_t* pack = seq + 80 * (1 + j / 6) + 3 + 8 * (j % 6) + 3;
        const uint8_t h = headers[j];
        PutPack(pack, h, h == 0x13 ? c->timeCode.packB : h == 0x62 ? date : h == 0x63 ? time : 0xFFFFFFFF);
      }
    }
    // The position alternates between sequences: offset 458 in even ones, 253 in odd ones, with
    // the time pack 5 bytes on.
    uint8_t* vaux = even ? seq + 240 + 160 + 3 + 5 * 11 : seq + 240 + 3 + 5 * 2;
    PutPack(vaux, 0x62, date);
    PutPack(vaux + 5, 0x63, time);
    const int k = even ? 5 : 2;
    PutPack(seq + 480 + 1280 * k + 3, 0x52, date);
    PutPack(seq + 480 + 1280 * (k + 1) + 3, 0x53, time);
  }
  DVClock_Tick(c);
}
