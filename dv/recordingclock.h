// Recording clock of DV writers: a running time code and the recording date and
// time, stamped into the subcode, VAUX and AAUX packs of every written frame.
#pragma once
#include <windows.h>

#include <cstdint>

// Pack A, pack B, then year, month, day of week, day, hours, minutes, seconds, frames. 24 bytes.
struct DVTimePackBlock {
  uint32_t packA;
  uint32_t packB;
  uint16_t year, month, dayOfWeek, day, hours, minutes, seconds, frames;
};
static_assert(sizeof(DVTimePackBlock) == 24);

constexpr uint32_t DVCLOCK_TIMECODE = 0x1;      // write a time code
constexpr uint32_t DVCLOCK_ZONE_KNOWN = 0x8;
constexpr uint32_t DVCLOCK_DST_RULES = 0x10;

struct DVRecordingClock {
  uint32_t flags;
  uint32_t is625;
  uint32_t sequenceCount;
  int32_t daylightBias;
  uint32_t daylightMonth;
  int32_t standardBias;
  uint32_t standardMonth;
  int32_t lastBias;
  FILETIME hourTime;            // the current hour, UTC when the zone is known, else local
  DVTimePackBlock timeCode;     // pack B = time-code pack data
  DVTimePackBlock recDateTime;  // pack A = REC DATE, pack B = REC TIME
};
static_assert(sizeof(DVRecordingClock) == 88);

void DVClock_Init(DVRecordingClock* clock, int is625);
// The same from a given zone answer (GetTimeZoneInformation's result and record) and local time.
void DVClock_InitAt(DVRecordingClock* clock, int is625, DWORD zoneId, const TIME_ZONE_INFORMATION& zone,
                    const SYSTEMTIME& localTime);
void DV_WriteRecordingDateTime(DVRecordingClock* clock, uint8_t* frame);
void DVClock_Tick(DVRecordingClock* clock);
int DVClock_AdvanceFrame(DVTimePackBlock* block, int is625);
void DVClock_FormatTimePack(DVTimePackBlock* block);
void DVClock_FormatDatePack(DVTimePackBlock* block);
