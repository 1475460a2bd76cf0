/*
 * Keeps the levels, peak holds and clip lamps of a bar meter in a block its owner supplies, and
 * paints them on request. MeterInst_Init must run first, because it sets the kMeterCreated bit
 * that the other calls test before they work on the state. Levels, settings, menu commands and
 * clicks come in through MeterInst_Message; MeterInst_Draw later turns the stored state into
 * pixels, with MeterInst_LevelToPixels as the common scale. Menu commands, clicks and new colour
 * ranges invalidate the window themselves, but new levels and the other settings do not, so the
 * owner has to ask for that repaint.
 */
#include "kernel/ui/qzmeter.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <new>

const int32_t kMeterMenuFloors[8] = {4, 16, 128, 1024, 8192, 32768, 1048576, 8388608};

// The arrays have room for the largest channel count, so changing the count allocates nothing. A
// level counts only while its signal flag is set, and a hold only while its holding flag is set.
struct QzMeter {
  uint32_t options;
  RECT rect;
  HWND window;
  int32_t id;
  int32_t channels;
  // Stored as given, even 0 or a value above the range; drawing goes through EffectiveFloor.
  int32_t floor;
  int32_t range;
  BOOL enabled;
  MeterClockProc clock;
  float level[kMeterMaxChannels];
  float hold[kMeterMaxChannels];
  DWORD holdTime[kMeterMaxChannels];
  bool signal[kMeterMaxChannels];
  bool holding[kMeterMaxChannels];
  bool clipped[kMeterMaxChannels];
  // The skin's colours; empty tables and unset colours keep the built-in look.
  int32_t rangeCount[2];  // 0 low, 1 high
  // Both tables are read from index 0 up, so thresholds have to run from the highest to the
  // lowest.
  QzMeterColourRange ranges[2][kMeterColourRangeMax];
  // Separate flags are needed because a COLORREF of 0 is a real colour, black.
  bool textSet, clipTextSet, clipPeakSet;
  COLORREF textActive, textDisabled, clipBackground, clipText, clipPeak;
};

namespace {

constexpr int kLampLength = 3;       // the clip lamp along the bar
constexpr int kLampMinLength = 16;   // bars shorter than this show no lamp
constexpr int kChannelGap = 1;
constexpr double kScaleStepDb = 6.0;
constexpr double kYellowDb = -12.0;  // the bars turn yellow above this
constexpr double kRedDb = -3.0;      // and red above this
constexpr int kLabelMinLength = 48;  // horizontal bars this long show the held peak
constexpr int kLabelChars = 16;
const COLORREF kTrough = RGB(24, 24, 24);
const COLORREF kGreen = RGB(40, 200, 60);
const COLORREF kYellow = RGB(230, 210, 40);
const COLORREF kRed = RGB(230, 40, 30);
const COLORREF kHoldMark = RGB(240, 240, 240);
const COLORREF kLampOff = RGB(90, 20, 20);
const COLORREF kLampOn = RGB(255, 30, 20);
const COLORREF kTick = RGB(70, 70, 70);

bool Valid(const QzMeter* m) { return m && (m->options & kMeterCreated); }

DWORD Now(const QzMeter* m) { return m->clock ? m->clock() : GetTickCount(); }

// A floor of 0 or 1, or one above the range, means the whole range: with range 32768, a stored
// floor of 1048576 draws as 32768. The stored value is not changed, so it applies again if the
// range grows.
int32_t EffectiveFloor(const QzMeter* m) {
  if (m->floor <= 1 || m->floor > m->range) return m->range;
  return m->floor;
}

// An opaque text call without text paints the rectangle in the background colour and needs no
// brush. Callers pass empty spans freely, such as a bar with nothing lit, and rely on the test
// here to drop them.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  const COLORREF old = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

void Invalidate(const QzMeter* m) {
  if (m->window && m->rect.left < m->rect.right) InvalidateRect(m->window, &m->rect, FALSE);
}

// With holding cleared, the next level of a channel becomes its hold whatever its value, and no
// mark is drawn until then.
void ResetHolds(QzMeter* m) {
  for (int c = 0; c < kMeterMaxChannels; ++c) {
    m->hold[c] = m->level[c];
    m->holding[c] = false;
    m->clipped[c] = false;
  }
}

void SetLevels(QzMeter* m, int count, const float* levels) {
  // One reading serves all channels. A hold's age is an unsigned difference, so it stays right
  // when the tick count wraps: 100 minus 4294967196 gives 200.
  const DWORD now = Now(m);
  const bool valleys = (m->options & kMeterHoldValleys) != 0;
  const bool forever = (m->options & kMeterHoldPeaks) != 0;
  // Channels beyond the count keep their last state.
  for (int c = 0; c < std::min(count, kMeterMaxChannels); ++c) {
    const float v = levels[c];
    if (!(v >= 0.0f)) {  // no signal (also NaN)
      m->signal[c] = false;
      m->level[c] = 0.0f;
      // Skipping the rest leaves the hold and its time untouched, so a hold does not run out while
      // there is no signal.
      continue;
    }
    m->signal[c] = true;
    m->level[c] = v;
    if (v >= kMeterClipLevel) m->clipped[c] = true;
    // An equal level also counts and renews the time, so a steady peak never ages. A peak of 0.8
    // set at 0 ms and followed by 0.3 stays at 1000 ms, and falls to 0.3 with the first level that
    // comes after 1500 ms.
    const bool beyond = valleys ? v <= m->hold[c] : v >= m->hold[c];
    if (!m->holding[c] || beyond) {
      m->hold[c] = v;
      m->holdTime[c] = now;
      m->holding[c] = true;
    } else if (!forever && now - m->holdTime[c] > kMeterPeakHoldMs) {
      // The hold falls back to the level and starts again from there.
      m->hold[c] = v;
      m->holdTime[c] = now;
    }
  }
}

// Colour of a bar at a level in dB.
COLORREF ZoneColour(double db) { return db > kRedDb ? kRed : db > kYellowDb ? kYellow : kGreen; }

// The logarithm has no finite value at 0, so silence gets a figure far below any floor.
double LevelToDb(float level) { return level > 0.0f ? 20.0 * std::log10(level) : -1000.0; }

// A span [from, to) of a bar, measured along it from its low end.
RECT Span(const RECT& bar, bool vertical, int from, int to) {
  // Vertical bars grow upwards while y grows downwards: with the bottom at 100, the span 0 to 30
  // covers y 70 to 100.
  if (vertical) return RECT{bar.left, bar.bottom - to, bar.right, bar.bottom - from};
  return RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
}

constexpr int kLowTable = 0;
constexpr int kHighTable = 1;

// The lit part [0, lit) of a bar in the high table's colours.
void FillRanges(HDC dc, const QzMeter* m, const RECT& bar, bool vertical, int lit, int32_t floor, int length) {
  // Works downwards from the lit end. With ranges starting at 80, 50 and 0 pixels and 60 lit, the
  // first lies above the lit part and is skipped, the second fills 50 to 60 and the third 0 to 50.
  int top = lit;
  for (int i = 0; i < m->rangeCount[kHighTable] && top > 0; ++i) {
    const QzMeterColourRange& r = m->ranges[kHighTable][i];
    const int from = r.threshold > 0.0f ? MeterInst_LevelToPixels(r.threshold, floor, length) : 0;
    if (from < top) Fill(dc, Span(bar, vertical, from, top), m->enabled ? r.active : r.disabled);
    top = std::min(top, from);
  }
}

void DrawBar(HDC dc, const QzMeter* m, int c, const RECT& bar, bool vertical) {
  const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  const int32_t floor = EffectiveFloor(m);
  // Later fills cover earlier ones: trough, ticks, lit part, hold mark. Ticks therefore show only
  // where the bar is unlit.
  Fill(dc, bar, kTrough);
  if (m->options & kMeterScale) {
    const double floorDb = MeterInst_FloorDb(floor);
    // The floor itself gets no tick. A floor of 1024 lies at about -60.2 dB, which gives ten ticks
    // from -6 to -60.
    for (double db = -kScaleStepDb; db > floorDb; db -= kScaleStepDb) {
      const int at = MeterInst_LevelToPixels(static_cast<float>(std::pow(10.0, db / 20.0)), floor, length);
      Fill(dc, Span(bar, vertical, at, at + 1), kTick);
    }
  }
  // A disabled meter shows only its trough and ticks, though its levels are still stored.
  if (!m->enabled) return;
  if (m->signal[c] && m->rangeCount[kHighTable] > 0) {
    FillRanges(dc, m, bar, vertical, MeterInst_LevelToPixels(m->level[c], floor, length), floor, length);
  } else if (m->signal[c]) {
    // With floor 1024 and 100 pixels, yellow starts at 80 and red at 95. A level of 0.5, about -6
    // dB, lights 90 pixels: green up to 80, then yellow up to 90.
    const int lit = MeterInst_LevelToPixels(m->level[c], floor, length);
    const int yellow = MeterInst_LevelToPixels(static_cast<float>(std::pow(10.0, kYellowDb / 20.0)), floor, length);
    const int red = MeterInst_LevelToPixels(static_cast<float>(std::pow(10.0, kRedDb / 20.0)), floor, length);
    Fill(dc, Span(bar, vertical, 0, std::min(lit, yellow)), kGreen);
    if (lit > yellow) Fill(dc, Span(bar, vertical, yellow, std::min(lit, red)), kYellow);
    if (lit > red) Fill(dc, Span(bar, vertical, red, lit), kRed);
  }
  if (m->holding[c] && m->hold[c] > 0.0f) {
    // The mark is the one pixel that ends at the held level. Keeping it at 1 or more leaves a hold
    // at or below the floor visible in the first pixel.
    const int at = std::max(MeterInst_LevelToPixels(m->hold[c], floor, length), 1);
    const double db = LevelToDb(m->hold[c]);
    COLORREF mark = db > kRedDb ? kRed : kHoldMark;
    // Replaces the built-in colour only if a range of the low table matches; otherwise mark stays
    // as it is.
    MeterInst_RangeColour(m, false, m->hold[c], &mark);
    Fill(dc, Span(bar, vertical, at - 1, at), mark);
  }
}

// Shows the highest hold among the channels in use, in dB: 0.5 reads -6.0 and full scale 0.0.
void DrawLabel(HDC dc, const QzMeter* m, const RECT& area) {
  float peak = 0.0f;
  for (int c = 0; c < m->channels; ++c)
    if (m->holding[c]) peak = std::max(peak, m->hold[c]);
  wchar_t text[kLabelChars];
  if (peak > 0.0f) swprintf(text, kLabelChars, L"%.1f", LevelToDb(peak));
  else lstrcpynW(text, L"-Inf", kLabelChars);
  RECT r = area;
  InflateRect(&r, -2, 0);
  COLORREF colour = m->textSet ? (m->enabled ? m->textActive : m->textDisabled) : kHoldMark;
  if (peak >= kMeterClipLevel && m->clipTextSet) {
    // A clipped peak's label stands on the clip colour.
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    // The strip fits the text with 2 pixels on either side. With the area ending at 200 and text
    // 30 wide it starts at 166, but never left of the area.
    Fill(dc, RECT{std::max<LONG>(r.right - extent.cx - 2, area.left), area.top, area.right, area.bottom}, m->clipBackground);
    colour = m->clipText;
  }
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  DrawTextW(dc, text, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// Returns 0 for a command carried out, and 1 for an unknown one or a floor above the range, which
// changes nothing.
LRESULT OnCommand(QzMeter* m, UINT id) {
  if (id >= kMeterCmdFloorFirst && id <= kMeterCmdFloorLast) {
    const int32_t floor = kMeterMenuFloors[id - kMeterCmdFloorFirst];
    if (floor > m->range) return 1;
    m->floor = floor;
  } else if (id == kMeterCmdShowLabels) {
    m->options ^= kMeterShowLabels;
  } else if (id == kMeterCmdResetClip) {
    for (bool& clip : m->clipped) clip = false;
  } else if (id == kMeterCmdHoldPeaks) {
    m->options ^= kMeterHoldPeaks;
    // Holds gathered under the old rule are dropped, and the clip lamps go out with them.
    ResetHolds(m);
  } else if (id == kMeterCmdHoldValleys) {
    m->options ^= kMeterHoldValleys;
    ResetHolds(m);
  } else {
    return 1;
  }
  Invalidate(m);
  return 0;
}

}  // namespace

size_t MeterInst_GetSize() { return sizeof(QzMeter); }

HRESULT MeterInst_Init(QzMeter* m, uint32_t options, const RECT* rect, HWND window, int32_t id) {
  if (!m) return E_POINTER;
  // Builds the state inside the caller's block, with all fields zero before the defaults are set.
  // The block stays the caller's to free.
  new (m) QzMeter{};
  m->options = options | kMeterCreated;
  if (rect) m->rect = *rect;
  m->window = window;
  m->id = id;
  m->channels = 2;
  m->range = kMeterDefaultRange;
  m->floor = kMeterDefaultFloor;
  m->enabled = TRUE;
  return S_OK;
}

void MeterInst_Deinit(QzMeter* m) {
  // Zeroing also clears the created bit, so later calls ignore the meter until it is initialised
  // again.
  if (m) *m = QzMeter{};
}

void MeterInst_SetId(QzMeter* m, int32_t id) {
  if (Valid(m)) m->id = id;
}

void MeterInst_Move(QzMeter* m, const RECT* rect) {
  if (Valid(m) && rect) m->rect = *rect;
}

void MeterInst_SetClock(QzMeter* m, MeterClockProc clock) {
  if (Valid(m)) m->clock = clock;
}

LRESULT MeterInst_Message(QzMeter* m, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!Valid(m)) return 0;
  switch (message) {
    case kMeterEnable: m->enabled = wparam != 0; return 0;
    case kMeterSetLevels: {
      const auto* levels = reinterpret_cast<const float*>(lparam);
      if (!levels) return 0;
      // The count sits in the upper word: 0x20000 brings two levels.
      SetLevels(m, static_cast<int>(wparam >> 16), levels);
      return 1;
    }
    case kMeterGetRange: return m->range;
    case kMeterSetRange:
      // A range below 2 is ignored and the old one kept, since a floor of 1 spans no decibels.
      if (static_cast<LONG>(lparam) >= 2) m->range = static_cast<int32_t>(lparam);
      return 0;
    case kMeterGetFloor: return m->floor;
    case kMeterSetFloor: m->floor = static_cast<int32_t>(lparam); return 0;
    case kMeterGetOptions: return m->options;
    case kMeterSetOptions:
      // The creation bit stays.
      if (lparam) m->options |= static_cast<uint32_t>(wparam);
      else m->options &= ~(static_cast<uint32_t>(wparam) & ~kMeterCreated);
      return 0;
    case kMeterGetChannels: return m->channels;
    case kMeterSetChannels: {
      const int n = static_cast<int>(lparam);
      if (n >= 1 && n <= kMeterMaxChannels && n != m->channels) {
        m->channels = n;
        // All channels are cleared, also those beyond the new count, so that one shown again later
        // does not bring back an old level or lamp. Setting the same count again clears nothing.
        for (int c = 0; c < kMeterMaxChannels; ++c) m->signal[c] = m->holding[c] = m->clipped[c] = false;
      }
      return 0;
    }
    case kMeterDefaults: ResetHolds(m); return 0;
    case kMeterSetColourRanges: {
      const int table = (wparam & 0xFFFF) ? kHighTable : kLowTable;
      const int count = std::min(static_cast<int>(wparam >> 16), kMeterColourRangeMax);
      const auto* ranges = reinterpret_cast<const QzMeterColourRange*>(lparam);
      // A null pointer empties the table, which brings back the built-in colours. Otherwise the
      // ranges are copied, so the caller need not keep its array.
      m->rangeCount[table] = ranges ? count : 0;
      for (int i = 0; ranges && i < count; ++i) m->ranges[table][i] = ranges[i];
      Invalidate(m);
      return 0;
    }
    case kMeterSetInnerText:
      m->textSet = true;
      m->textActive = static_cast<COLORREF>(wparam);
      m->textDisabled = static_cast<COLORREF>(lparam);
      return 0;
    case kMeterSetClipText:
      m->clipTextSet = true;
      m->clipBackground = static_cast<COLORREF>(wparam);
      m->clipText = static_cast<COLORREF>(lparam);
      return 0;
    case kMeterSetClipPeak:
      m->clipPeakSet = true;
      m->clipPeak = static_cast<COLORREF>(wparam);
      return 0;
    case WM_COMMAND: return OnCommand(m, LOWORD(wparam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // Clicks outside the meter return 0, so the owner can tell them from those used here.
      if (!PtInRect(&m->rect, at)) return 0;
      // A click clears the holds and the clip lamps.
      ResetHolds(m);
      Invalidate(m);
      return 1;
    }
    default: return 0;
  }
}

void MeterInst_Draw(QzMeter* m, HDC dc, MeterBackgroundProc background, void* data) {
  if (!Valid(m) || !dc || m->rect.left >= m->rect.right || m->rect.top >= m->rect.bottom) return;
  if (background) background(dc, &m->rect, data);
  else Fill(dc, m->rect, GetSysColor(COLOR_BTNFACE));
  const bool vertical = (m->options & kMeterVertical) != 0;
  RECT area = m->rect;
  InflateRect(&area, -1, -1);
  const int length = vertical ? area.bottom - area.top : area.right - area.left;
  const int thickness = vertical ? area.right - area.left : area.bottom - area.top;
  const int n = m->channels;
  // Each channel needs at least one pixel of thickness; below that only the background is painted.
  if (length <= 0 || thickness < n) return;
  // The clip lamps take the top (right) end of the bars.
  const int lamp = length >= kLampMinLength ? kLampLength : 0;
  RECT bars = area;
  if (vertical) bars.top += lamp ? lamp + 1 : 0;
  else bars.right -= lamp ? lamp + 1 : 0;
  const int gaps = (n - 1) * kChannelGap;
  // The last bar takes what the division leaves over: 12 pixels for two channels give bars at 0 to
  // 5 and 6 to 12, with one pixel between them.
  const int each = std::max((thickness - gaps) / n, 1);
  for (int c = 0; c < n; ++c) {
    const int from = c * (each + kChannelGap);
    const int to = c == n - 1 ? thickness : from + each;
    RECT bar = vertical ? RECT{bars.left + from, bars.top, bars.left + to, bars.bottom}
                        : RECT{bars.left, bars.top + from, bars.right, bars.top + to};
    DrawBar(dc, m, c, bar, vertical);
    if (lamp) {
      const RECT r = vertical ? RECT{bar.left, area.top, bar.right, area.top + lamp}
                              : RECT{area.right - lamp, bar.top, area.right, bar.bottom};
      Fill(dc, r, m->clipped[c] ? (m->clipPeakSet ? m->clipPeak : kLampOn) : kLampOff);
    }
  }
  if ((m->options & kMeterShowLabels) && !vertical && length >= kLabelMinLength) DrawLabel(dc, m, bars);
}

// The first range whose threshold the level reaches wins. A level below every threshold also gives
// false, and colour is then left untouched.
bool MeterInst_RangeColour(const QzMeter* m, bool high, float level, COLORREF* colour) {
  if (!Valid(m)) return false;
  const int table = high ? kHighTable : kLowTable;
  for (int i = 0; i < m->rangeCount[table]; ++i) {
    const QzMeterColourRange& r = m->ranges[table][i];
    if (level >= r.threshold) {
      if (colour) *colour = m->enabled ? r.active : r.disabled;
      return true;
    }
  }
  return false;
}

bool MeterInst_GetChannel(const QzMeter* m, int channel, float* level, float* hold, bool* clipped) {
  if (!Valid(m) || channel < 0 || channel >= m->channels) return false;
  // No signal reads as -1, which differs from a real level of 0; a channel without a hold reads 0.
  // Each output pointer may be null.
  if (level) *level = m->signal[channel] ? m->level[channel] : -1.0f;
  if (hold) *hold = m->holding[channel] ? m->hold[channel] : 0.0f;
  if (clipped) *clipped = m->clipped[channel];
  return true;
}

double MeterInst_FloorDb(int32_t floor) { return floor > 1 ? -20.0 * std::log10(static_cast<double>(floor)) : 0.0; }

int MeterInst_LevelToPixels(float level, int32_t floor, int length) {
  if (length <= 0 || !(level > 0.0f)) return 0;
  if (level >= 1.0f) return length;
  const double floorDb = MeterInst_FloorDb(floor);
  // A floor of 1 or less leaves no span to divide by, so any level above 0 fills the bar.
  if (floorDb >= 0.0) return length;
  const double f = (LevelToDb(level) - floorDb) / -floorDb;
  if (f <= 0.0) return 0;
  return std::min(length, static_cast<int>(std::lround(f * length)));
}
