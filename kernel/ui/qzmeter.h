// Our own level meter control, standing in for the maker's kernel meter
// (`MeterInst_*`): a windowless control that its owner keeps in a zeroed block
// of `MeterInst_GetSize()` bytes, moves, feeds with levels, forwards mouse
// messages to and asks to draw itself into the owner's window.
//
// A meter shows one bar per channel (2, or 6 for 5.1 levels), horizontal or
// vertical, from its floor (the lowest level shown, as the divisor of full
// scale: 1024 shows down to about -60 dB) up to 0 dB, with a peak hold mark
// per channel that stays for a while after the level falls (or until reset
// while "hold peaks" is on) and a clip lamp at the top that stays lit once a
// level reached full scale. A left click on the meter clears the holds and the
// clip lamps; the meter's own menu commands choose the floor and the look.
// Everything runs on the thread that owns the window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QzMeter;

// Option bits (handed to `MeterInst_Init`, read with kMeterGetOptions and
// changed with kMeterSetOptions).
enum : uint32_t {
  kMeterVertical = 0x1,
  kMeterScale = 0x8,         // tick marks along the bars where there is room
  kMeterRowStyle = 0x10,     // laid out in a header row
  kMeterHoldValleys = 0x100, // the holds follow the lowest levels instead
  kMeterHoldPeaks = 0x200,   // peak holds stay until reset
  kMeterShowLabels = 0x400,  // the held peak of the first channel as text
  kMeterLookBits = 0x700,    // the user's choice of look
  kMeterSkinned = 0x1000,
  kMeterCreated = 0x40000000,
};

// Messages of `MeterInst_Message` (message, wParam, lParam).
enum : UINT {
  kMeterEnable = 10,           // (enabled, 0)
  kMeterSetLevels = 1548,      // (count << 16, const float* levels; -1.0 no signal)
  kMeterGetRange = 1547,       // () -> full-scale range
  kMeterSetRange = 1549,       // (0x10000, range)
  kMeterGetFloor = 1550,       // () -> floor
  kMeterSetFloor = 1551,       // (0 or 1, floor)
  kMeterGetOptions = 1552,     // () -> option bits
  kMeterSetOptions = 1553,     // (bits, 1 set or 0 clear)
  kMeterGetChannels = 1554,    // () -> channel count
  kMeterSetChannels = 1555,    // (0x10000, channels 1..8)
  kMeterDefaults = 1565,       // (0, 0) after creation
  // The skin's colours (a colour scheme hands them over):
  kMeterSetColourRanges = 1563,  // ((count << 16) | 1 high or 0 low, const QzMeterColourRange*)
  kMeterSetInnerText = 1567,     // (active, disabled): the label's text
  kMeterSetClipText = 1568,      // (background, text): the label of a clipped peak
  kMeterSetClipPeak = 1569,      // (colour, -1): a lit clip lamp
};

// One colour range of a bar: levels (linear, full scale 1.0) at or above the
// threshold take the colour, a range's span ending where the range before it
// in the table begins. The high table colours the bars, the low table the
// hold marks.
struct QzMeterColourRange {
  float threshold;
  COLORREF active;
  COLORREF disabled;
};
constexpr int kMeterColourRangeMax = 10;

// The meter's own menu commands (WM_COMMAND through `MeterInst_Message`,
// wParam the id): floors from -12 dB to -138 dB, labels, reset clip and the holds.
enum : UINT {
  kMeterCmdFloorFirst = CMD_METER_FLOOR_FIRST,
  kMeterCmdFloorLast = CMD_METER_FLOOR_LAST,
  kMeterCmdShowLabels = CMD_METER_SHOW_LABELS,
  kMeterCmdResetClip = CMD_METER_RESET_CLIP,
  kMeterCmdHoldPeaks = CMD_METER_HOLD_PEAKS,
  kMeterCmdHoldValleys = CMD_METER_HOLD_VALLEYS,
};

constexpr int kMeterMaxChannels = 8;
constexpr int32_t kMeterDefaultRange = 0x800000;
constexpr int32_t kMeterDefaultFloor = 1024;
// How long a peak hold stays before it falls back to the level.
constexpr DWORD kMeterPeakHoldMs = 1500;
// A level at or above this lights the clip lamp.
constexpr float kMeterClipLevel = 1.0f;
// The floors the menu offers, from the highest (-12 dB) to the lowest (-138 dB).
extern const int32_t kMeterMenuFloors[8];

// Paints the meter's background (the owner's skin images); null fills with
// the button face.
typedef void (*MeterBackgroundProc)(HDC dc, const RECT* rect, void* data);
// The clock of the peak holds in milliseconds; tests give their own.
typedef DWORD (*MeterClockProc)();

size_t MeterInst_GetSize();
// `meter` is a zeroed block of `MeterInst_GetSize()` bytes. E_POINTER without one.
HRESULT MeterInst_Init(QzMeter* meter, uint32_t options, const RECT* rect, HWND window, int32_t id);
void MeterInst_Deinit(QzMeter* meter);
void MeterInst_SetId(QzMeter* meter, int32_t id);
void MeterInst_Move(QzMeter* meter, const RECT* rect);
void MeterInst_SetClock(QzMeter* meter, MeterClockProc clock);
LRESULT MeterInst_Message(QzMeter* meter, UINT message, WPARAM wparam, LPARAM lparam);
void MeterInst_Draw(QzMeter* meter, HDC dc, MeterBackgroundProc background, void* data);

// The colour a level takes in the meter's high (bars) or low (hold marks)
// table; false while the table is empty (the built-in zones apply).
bool MeterInst_RangeColour(const QzMeter* meter, bool high, float level, COLORREF* colour);
// Reading the state (owners and tests): the shown level, the held level and
// the clip lamp of a channel; false for a channel the meter does not have.
bool MeterInst_GetChannel(const QzMeter* meter, int channel, float* level, float* hold, bool* clipped);
// The floor in dB (20 log10 of 1 / floor).
double MeterInst_FloorDb(int32_t floor);
// The pixel position of a level along a bar of `length` pixels: 0 at or below
// the floor, `length` at full scale and above.
int MeterInst_LevelToPixels(float level, int32_t floor, int length);
