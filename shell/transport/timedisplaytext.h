// The time display's texts: the large time it shows (the cursor or play
// position in the project's time format, the MIDI time code heard at the sync
// input, or the position the time code or MIDI clock generator sends) and,
// under a label, the state of that source. The pane record the window side
// (shell/timedisplay.*) draws from.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/appprefs.h"
#include "kernel/base/qzmetric.h"

enum TimeDisplayMode : int32_t {
  kTimeDisplayPosition = 0,
  kTimeDisplayTimeCodeIn = 1,
  kTimeDisplayTimeCodeOut = 2,
  kTimeDisplayClockOut = 3,
  kTimeDisplayModeCount = 4,
};

// A colour preference with this bit holds a skin colour index, not an RGB.
constexpr COLORREF kTimeDisplaySkinColor = 0x4000000;

// The display's preferences, with their factory values.
struct TimeDisplayPrefs {
  int32_t mode = kTimeDisplayPosition;      // the mode the pane opens in
  COLORREF textColor = 0x00FFFF00;          // "Time Text Color (Active)"
  COLORREF backgroundColor = 0;             // "Time Background Color (Active)"
  wchar_t font[LF_FACESIZE] = L"Arial";     // "Font for Time display"
  int32_t widthChars = 9;                   // "TimeDisplayWidth (chars)", 4..20
  int32_t lazyPaint = 0;                    // "TimeDisplayLazyPaint": a changed time only invalidates
  int32_t paintOffscreen = 1;               // "TimeDisplayPaintOffscreen": paints through a memory bitmap
};
extern TimeDisplayPrefs g_timeDisplayPrefs;

// The preferences are kept under their own settings key, one value each:
// read back (a value out of its range takes its factory value; no key leaves
// them as they are) and stored.
void TimeDisplayPrefs_Load(HQZMETRIC key);
void TimeDisplayPrefs_Store(HQZMETRIC key);

constexpr int32_t kTimeDisplayDefaultWidth = 9;
constexpr int32_t kTimeDisplayMinWidth = 4, kTimeDisplayMaxWidth = 20;
constexpr int32_t kTimeDisplayTimeCodeWidth = 11;  // the input's and output's codes need at least this many
constexpr int kTimeDisplayTextChars = 64, kTimeDisplayLabelChars = 32;

// Strings: the pane's title, the label of each mode, the sources' states.
constexpr UINT kStringTimeDisplayTitle = 16637;
constexpr UINT kStringTimeCodeInLabel = 16638, kStringTimeCodeOutLabel = 16639, kStringClockOutLabel = 16640;
constexpr UINT kStringSyncWaiting = 16630, kStringSyncWrongFormat = 16631, kStringSyncLocked = 16632;
constexpr UINT kStringSyncOk = 16635, kStringSyncNotActive = 16636;

// Transport status bits the display reads.
constexpr uint32_t kTimeDisplayStatusWaiting = 0x00010000;
constexpr uint32_t kTimeDisplayStatusWrongFormat = 0x00020000;
constexpr uint32_t kTimeDisplayStatusLocked = 0x00040000;
constexpr uint32_t kTimeDisplayStatusTimeCodeSending = 0x00100000;
constexpr uint32_t kTimeDisplayStatusClockSending = 0x00400000;

struct TimeDisplayPane {
  int32_t mode = -1;           // TimeDisplayMode; -1 until the first TimeDisplay_SetMode
  bool textCurrent = false;    // the time text was stored by a refresh and not painted since
  uint32_t status = 0;         // the transport status at the last text update
  wchar_t timeText[kTimeDisplayTextChars] = {};
  wchar_t label[kTimeDisplayLabelChars] = {};
  wchar_t statusText[kTimeDisplayTextChars] = {};
  int32_t textLength = 0;
  int32_t widthChars = kTimeDisplayDefaultWidth;
  RECT layout = {};            // the client rectangle the font and origin were made for
  HFONT bigFont = nullptr;
  HDC memoryDc = nullptr;
  HBITMAP memoryBitmap = nullptr;
  HGDIOBJ savedBitmap = nullptr;
  POINT origin = {};           // where the time text is drawn
  bool wideGlyphs = false;     // client width / (characters + 1) > 20
  bool vertical = false;       // laid out turned by 90 degrees (narrower than high)
  HWND window = nullptr;       // the client window it paints in, or null
  bool compact = false;        // drawn small, in the UI fonts
};

// The time-format record of a time code format as the "MTC ... SMPTE Format"
// preferences number them (1 30, 2 29.97 drop, 3 25, 4 24, 5 29.97, 6 23.976;
// any other 29.97 non-drop at 30).
QZTIMESETTINGS TimeDisplay_TimeCodeFormat(int32_t code);

// The status text of the mode into the pane (and the status word): S_FALSE
// for the position mode (no status), S_OK for the others, E_UNEXPECTED for an
// unknown mode.
HRESULT TimeDisplay_FormatStatus(TimeDisplayPane* pane);
// The time of the mode as text; returns the value shown (100 ns).
int64_t TimeDisplay_FormatTime(const TimeDisplayPane* pane, wchar_t* text, int capacity);
// The width in characters the mode needs for the stored text.
int32_t TimeDisplay_WidthChars(const TimeDisplayPane* pane);
// The characters the layout makes room for: the width, at least 13 for the
// position in samples or units, at least the text.
int32_t TimeDisplay_LayoutChars(const TimeDisplayPane* pane);
// Sets the mode: label, status, time text and width; the layout is made
// afresh at the next paint. Nothing when the mode is already set.
void TimeDisplay_SetMode(TimeDisplayPane* pane, int32_t mode);
