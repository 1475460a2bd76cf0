// The progress object of every disc operation: a small modeless window with
// the operation's text, a meter with its percentage, the remaining (or
// elapsed) time, a write-buffer meter and Cancel. The drive library reports
// into it through IQZCDIProgressEx; a Cancel the user confirms turns every
// later CheckCancel into 0x8004E00C.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "disc/drivelib/cdiprogress.h"

enum : UINT {
  kDiscProgressText = 1494,
  kDiscProgressMeter = 1498,
  kDiscProgressPercent = 1499,
  kDiscRemainingLabel = 1500,
  kDiscRemainingValue = 1501,
  kDiscBufferLabel = 1469,
  kDiscBufferMeter = 1472,
  kDiscElapsedLabel = 2228,
  IDS_DISC_CANCEL_TEST_WRITE = 16280,
  IDS_DISC_CANCEL_BURN = 16281,
  IDS_DISC_CANCELLED_WAITING = 16282,
};

// The title of the progress window.
constexpr wchar_t kDiscProgressTitle[] = L"Disc Progress";

// "hh:mm:ss" of a time in milliseconds; "--:--:--" for 0.
std::wstring FormatElapsedTime(uint32_t milliseconds);
// "mm:ss" of a remaining time in milliseconds (minutes not limited).
std::wstring FormatRemainingTime(uint32_t milliseconds);
// The meter's percentage of a position in a range (a range of 0 counts as 1).
int DiscProgress_Percent(uint32_t position, uint32_t range);

// A progress object with its window (owner, text, test-write flag): one
// reference, the caller's; null when it cannot be made.
IQZCDIProgressEx* CNGBurnProgress_Create(HWND owner, const wchar_t* text, bool testWrite);
// The drive library's factory of progress objects: a test write's Cancel asks
// the test's question.
IQZCDIProgressEx* CNGBurnProgress_CreateForLibrary(HWND owner, const wchar_t* text, BOOL testWrite);
// The elapsed-time mode of the disc burns that cannot tell their remaining
// time: from now on the time line shows the time since the start (refreshed
// by UpdateElapsedTime at most once a second) in place of the remaining time.
// `now` is the multimedia timer's milliseconds (timeGetTime).
void CNGBurnProgress_StartElapsedTime(IQZCDIProgressEx* progress, DWORD now);
void CNGBurnProgress_UpdateElapsedTime(IQZCDIProgressEx* progress, DWORD now);
// The total and the position at once, the meter in one step.
void CNGBurnProgress_SetRangeAndPos(IQZCDIProgressEx* progress, uint64_t total, uint64_t position);
// The object's window (for tests), or null.
HWND CNGBurnProgress_Window(IQZCDIProgressEx* progress);
