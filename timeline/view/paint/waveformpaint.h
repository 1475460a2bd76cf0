// Waveforms inside audio events: the active take's peaks, read through the
// stream's peak reader at the drawn zoom only (one cell per pixel column, or
// one per sample when fewer samples than pixels are visible), shaped by the
// event's channel mode, phase, gain and fade curves, and drawn as per-column
// bars or as a line through the samples. The peaks of each event are cached
// while its view, position and take stay the same.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct VisibleItem;
struct VisibleItemList;

// Stereo channel modes of an audio event.
enum : int32_t {
  kChannelModeBoth = 1000,
  kChannelModeSecondOnly = 1001,
  kChannelModeFirstOnly = 1002,
  kChannelModeFirstSilenced = 1003,
  kChannelModeSecondSilenced = 1004,
  kChannelModeMonoMix = 1005,
  kChannelModeSwapped = 1006,
};

constexpr int32_t kWaveMinItemHeight = 5;
constexpr int32_t kWaveDefaultScale = 0x8000;

// Texts shown in an audio event whose stream has no peaks to read.
enum : UINT {
  kIdsPeaksBuilding = 16420,
  kIdsPeaksUnavailable = 16421,
};

// The colours of the waveform painter that have no stored name (they last
// for the run); its stored switches are the event painters' settings
// (framework/eventpaintprefs.h), waveform drawing itself the View menu's
// switch in the preference block.
struct WaveformSettings {
  COLORREF centreLineColor = 0x808080;
  COLORREF separatorColor = 0x000000;
};
extern WaveformSettings g_waveformSettings;

// Samples of a time at a rate: floor, and time x rate + (rate - 1) / rate
// truncated (rounded up for times that fall between samples).
int64_t Samples_FloorFromTime(int64_t time, double rate);
int64_t Samples_CeilFromTime(int64_t time, double rate);
// a x b / c rounded down, and rounded up, on unsigned 64-bit intermediates.
uint64_t MulDivFloor(uint64_t a, uint64_t b, uint64_t c);
uint64_t MulDivCeil(uint64_t a, uint64_t b, uint64_t c);

// Applies the stereo channel mode to `cells` cells of 2-channel peaks in place;
// returns the channels left to draw (1 or 2).
int Wave_ApplyChannelMode(int16_t* peaks, int cells, int mode);
// Bitwise complement of each (min, max) pair, swapped: the peaks of the inverted phase.
void Wave_InvertPhase(int16_t* peaks, int cells, int channels);
// The level shape of a fade curve type at t (0..1): linear for |type| <= 1,
// the smooth (positive) or sharp (negative) cubic for types with bit 2 of
// |type| set, the fast (positive) or slow (negative) quadratic otherwise.
double Wave_FadeShape(int curve, double t);
// Multiplies each column by the fade gain a + (b - a) * shape(t), t = (first + column) / extent.
void Wave_ApplyFade(int16_t* peaks, int columns, int channels, int curve, double a, double b, int extent, int first);

// Per-column bars of 1 or 2 channels in the rectangle, amplitude scale s.
void Wave_DrawPeakBars(HDC dc, const RECT* rect, int channels, const int16_t* peaks, int columns, int scale,
                       COLORREF colour);
// A line through `samples` samples spread over the rectangle's columns.
void Wave_DrawSampleLines(COLORREF colour, HDC dc, const RECT* rect, int samples, int channels,
                          const int16_t* peaks, int scale);

// The colours of a waveform and the x span drawn in the highlight colour
// (empty for none).
struct WaveColours {
  COLORREF normal;
  COLORREF highlight;
  int32_t highlightLeft, highlightRight;
};
// Draws the waveform of an audio item; 1 when one was drawn, 0 when not
// (drawing off, item too low, no take or media, media offline, no peaks).
// A stream without a peak reader shows that its peaks are being built, or
// that they cannot be, repeated along the event (with a list to place it).
int TrackView_PaintWaveformSpans(HDC dc, const VisibleItem* item, const VisibleItemList* list,
                                 const WaveColours& colours);
// The same in one colour.
int TrackView_PaintWaveform(HDC dc, const VisibleItem* item, const VisibleItemList* list, COLORREF colour);
// The blend of a waveform colour toward a target: BlendColorRef while
// "Blend waveforms with selection color" or data inversion is on, else the
// target itself.
COLORREF Wave_BlendColor(COLORREF colour, COLORREF target, int alpha);
// The waveform colours of an item: from its track's palette colour, lighter
// for a selected event, dimmed for a muted one, pure red for an event so
// marked; the highlight over the item's time-selected part.
WaveColours Wave_ItemColours(const VisibleItem* item);
// The data painter of audio items (the visible item list's painter slot).
int TrackView_PaintAudioItem(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list);
// Drops every cached peak block (the media changed or the program shuts down).
void EventPeaks_ReleaseAll();
// Peak reads the painter has made (a measure for tests and benchmarks).
int64_t EventPeaks_ReadCount();
