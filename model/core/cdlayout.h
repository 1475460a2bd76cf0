// The audio-CD layout of a project as a disc sees it: which entries of the
// CD list start tracks and which add index points, their numbers, the CD
// frame and sector arithmetic, and the 2-second pregap the first track needs.
// The timeline's CD bar draws the same list (timeline/rulers/markerbarcd.h).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/discresults.h"
#include "model/core/cdnumbering.h"
#include "model/core/markers.h"

constexpr int64_t kCdUnitsPerSecond = 10000000;
constexpr int64_t kCdFramesPerSecond = 75;        // a CD frame (sector) is 1/75 s
constexpr int64_t kCdSampleRate = 44100;
constexpr int64_t kCdSamplesPerSector = 588;      // stereo samples of one sector
constexpr int64_t kCdBytesPerSector = 2352;       // 588 x 2 channels x 2 bytes
constexpr int64_t kCdFirstTrackPregap = 20000000;  // 2 s before the first track
constexpr int kCdHighestNumber = 99;               // of a track or an index
// Bit of a CD entry's extra block: the entry is an index marker.
constexpr uint32_t kCdDataIndexMarker = 0x1;
constexpr uint32_t kCdDataCopyPermitted = 0x2;
constexpr uint32_t kCdDataPreEmphasis = 0x4;

// The CD frame a time lies in: floor(time x 75 / 10^7 + 0.00001).
int64_t CdLayout_FrameOf(int64_t time);
// A time as 44.1 kHz samples, rounded to the nearest.
int64_t CdLayout_TimeToSamples(int64_t time);


// A time moved down / up onto a CD frame boundary.
int64_t CdLayout_SnapDown(int64_t time);
int64_t CdLayout_SnapUp(int64_t time);

// How far the first track must move so that it starts 2 s into the disc
// (0 when it starts at 2 s or later, or the list has no track).
int64_t CdLayout_PregapShortfall(const tQZLIST* list);

// Whether every entry's position and length lies on a sector boundary (a
// whole number of 588-sample sectors at 44.1 kHz). With `fix` each value off
// a boundary moves to the nearest one (a tie moves up), one 100-ns unit past
// it so that a later conversion to samples lands on the boundary; with
// `report` each one adds a line naming the entry (numbered from 1) and its
// remainder to the error details under QZ_E_CDNOTALIGNED. The length is
// checked from its own value, whatever the position's fix did. A negative
// value is left as it is (nothing on a disc lies before its start).
bool CdLayout_CheckSectorAlignment(tQZLIST* list, bool fix, bool report);

// The CD time of a time as the disc's tracks read it: the number of the track
// that holds it (counted from 1 over the track starts, the first one whose
// end lies after the time, else the last; 00 without tracks), '+' and the
// time past that track's start or '-' and the time before it, as
// minutes:seconds:frames at 75 frames a second (whole hours are not shown).
// "01-00:03:00" is 3 s before a first track. Returns the text's size in bytes
// with its terminator (0 when `out` has no room).
size_t CdLayout_FormatCdTime(const tQZLIST* list, int64_t time, wchar_t* out, size_t capacity);
