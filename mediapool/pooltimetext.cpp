// The media pool's time texts in the program's time format.
#include "mediapool/mediapoolitem.h"

#include "media/streamtexts.h"
#include "timeline/view/layout/timerulertext.h"

// Read anew on each call, so formatting and parsing follow the program's current setting.
QZTIMESETTINGS MediaPool_TimeFormat() { return TimeFormat_ForLength(TimeFormat_Program()); }

// Exact comparison, the floating-point members included: the least difference counts as another
// format.
bool MediaPool_SameTimeFormat(const QZTIMESETTINGS& a, const QZTIMESETTINGS& b) {
  return a.timeFormat == b.timeFormat && a.sampleRate == b.sampleRate && a.frameRate == b.frameRate &&
         a.tempo == b.tempo && a.beatsPerMeasure == b.beatsPerMeasure && a.beatNoteValue == b.beatNoteValue &&
         a.signatureExtra == b.signatureExtra;
}

std::wstring MediaPool_FormatTime(int64_t time) {
  constexpr size_t kTimeTextCapacity = 64;
  const QZTIMESETTINGS format = MediaPool_TimeFormat();
  wchar_t text[kTimeTextCapacity] = {};
  // A result of 0 means no text was written; the plain length text then stands in.
  if (QzNanoTimeToText(&format, time, text, kTimeTextCapacity) == 0) return Media_LengthText(time);
  return text;
}

// A failed result is the caller's cue to try another reading, as the media search does.
HRESULT MediaPool_ParseTime(const wchar_t* text, int64_t* time) {
  const QZTIMESETTINGS format = MediaPool_TimeFormat();
  return QzTextToNanoTime(&format, text, time);
}
