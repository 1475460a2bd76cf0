// Time texts in every ruler format: timeline times (100-ns units) to the
// labels the ruler, the time boxes and the grids show, and labels back to
// times. The displayed time is the timeline time minus the format's ruler
// offset; parsing adds it back. A time that lies on a boundary of its format
// (a frame, a sample, a tick, a millisecond) formats and parses back exactly.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "framework/appprefs.h"
#include "kernel/maths/hmsftime.h"
#include "kernel/vocabulary/commandids.h"

// Format codes of the ruler; the command that selects code c is CMD_OPTIONS_RULER_FORMAT_SAMPLES + c.
enum TimeFormatCode : int32_t {
  kTimeFormatSamples = 0,
  kTimeFormatTime = 1,
  kTimeFormatSeconds = 2,
  kTimeFormatTimeAndFrames = 3,
  kTimeFormatAbsoluteFrames = 4,
  kTimeFormatMeasures = 5,
  kTimeFormatSmpteNonDrop = 6,
  kTimeFormatSmpte30 = 7,
  kTimeFormatSmpteDrop = 8,
  kTimeFormatSmpteEbu = 9,
  kTimeFormatSmpteFilm = 10,
  kTimeFormatUnits = 11,
  kTimeFormatTenthUnits = 12,
  kTimeFormatMeasuresAlt = 13,
  kTimeFormatMeasuresAlt2 = 14,
  kTimeFormatFeet16mm = 15,
  kTimeFormatFeet35mm = 16,
  kTimeFormatCdTime = 17,
  kTimeFormatSmpteIvtc = 18,
  kTimeFormatUnitsAlt = 19,
  kTimeFormatCodeCount = 20,
};
constexpr int32_t kTimeFormatCommandBase = CMD_OPTIONS_RULER_FORMAT_SAMPLES;

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kUnitsPerDay = 864000000000;
// Ticks per beat when the format record leaves the field 0.
constexpr uint32_t kDefaultTicksPerBeat = 960;
constexpr uint32_t kFramesPerFoot16mm = 40;
constexpr uint32_t kFramesPerFoot35mm = 16;
constexpr int kCdFramesPerSecond = 75;

// SMPTE kinds (the first field of a SMPTE record).
enum SmpteKind : int32_t {
  kSmpte30 = 1,
  kSmpteDrop2997 = 2,
  kSmpteEbu25 = 3,
  kSmpteFilm24 = 4,
  kSmpteNonDrop2997 = 5,
  kSmpteIvtc23976 = 6,
  kSmpteNonDrop5994 = 7,
  kSmpteDrop5994 = 8,
};

// A SMPTE time code. Hours count on past 24.
struct QZSMPTE {
  int32_t kind;
  int32_t negative;
  int64_t hours;
  int32_t minutes, seconds, frames;
};


// Measures, beats and ticks, counted from 0.
struct QZMEASURES {
  int32_t negative;
  int64_t measures;
  int32_t beats;
  int64_t ticks;
};

// Exact frame rate of a SMPTE kind (frames = units * num / (den * 1e7)); the
// nominal rate its frame numbers count to; 0 for an unknown kind.
bool Smpte_KindRate(int32_t kind, int64_t* num, int64_t* den, int32_t* nominal);
double Smpte_KindFps(int32_t kind);
bool Smpte_IsDropFrame(int32_t kind);

// The SMPTE code of a time (kind read from *code), frames counted down.
HRESULT QZSMPTE_NanoToSMPTE(int64_t time, QZSMPTE* code);
// The first time that shows the code; E_INVALIDARG for a code the kind does
// not show (frames past the rate, a dropped frame number).
HRESULT QZSMPTE_SMPTEToNano(const QZSMPTE* code, int64_t* time);

// Splits a time by the format's tempo, beats per measure and ticks per beat.
void QzNanoTimeToMeasures(int64_t time, const QZTIMESETTINGS* format, QZMEASURES* out);
uint32_t TimeFormat_TicksPerBeat(const QZTIMESETTINGS* format);

// The program's time format (the preferences' default format), which texts
// outside a project's rulers show: the CD time without the ruler's offset.
QZTIMESETTINGS TimeFormat_Program();
// The format for a length or a media time (a span, no point on the ruler):
// the given format without the ruler's offset.
QZTIMESETTINGS TimeFormat_ForLength(QZTIMESETTINGS format);

// The label of a timeline time in the format; returns the character count
// (0 when out is too small, with out holding an empty text).
int QzNanoTimeToText(const QZTIMESETTINGS* format, int64_t time, wchar_t* out, size_t capacity);
// Reads a label of the format (surrounding blanks allowed) into a timeline time.
// E_INVALIDARG for text the format does not read, E_POINTER without text or out.
HRESULT QzTextToNanoTime(const QZTIMESETTINGS* format, const wchar_t* text, int64_t* time);
