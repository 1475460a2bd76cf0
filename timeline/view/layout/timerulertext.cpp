/*
 * Writes times as text in the format the settings choose, and parses such text back. Both
 * directions work on an unsigned magnitude with the sign carried beside it; formatting subtracts
 * the ruler offset first and parsing adds it last. Samples, frames and ticks follow one rule: a
 * function gives the start time of unit n, and IndexOf inverts it. Formatter and parser must share
 * that function and the same fallback rates, or a label would read back into a neighbouring unit.
 */
#include "timeline/view/layout/timerulertext.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "timeline/view/layout/timeboxtext.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

using u128 = unsigned __int128;

constexpr int64_t kDefaultSampleRate = 48000;
constexpr double kDefaultFrameRate = 30.0;
constexpr double kDefaultTempo = 120.0;
constexpr int kDefaultBeatsPerMeasure = 4;
constexpr int kMaxFields = 4;
constexpr int kSecondDigits = 7;
constexpr int kMinSecondDigits = 3;
constexpr int64_t kFieldLimit = int64_t(1) << 40;
// Added before flooring a boundary time, as the timeline's frame quantizing does.
constexpr long double kBoundarySlack = 1e-5L;

int64_t ShownTime(int64_t time, int64_t offset) {
  int64_t r;
  // Subtracting a positive offset can only overflow downwards and a negative one only upwards, so
  // the offset's sign picks the limit.
  if (__builtin_sub_overflow(time, offset, &r)) return offset > 0 ? INT64_MIN : INT64_MAX;
  return r;
}

// The subtraction is unsigned because negating the lowest int64 as a signed value would overflow.
uint64_t Magnitude(int64_t t) { return t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t); }

int64_t Signed(bool negative, uint64_t magnitude) {
  // Magnitudes beyond int64 are held at the limit on their side of zero.
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return negative ? INT64_MIN : INT64_MAX;
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// Frame n (or sample, or tick) starts at floor(n * period + 1e-5), as the
// timeline's frame quantizing places it; a time belongs to the last frame
// that starts at or before it.
uint64_t UnitsOfFrame(uint64_t frame, int64_t num, int64_t den) {
  // The product is formed in 128 bits and divided as integers, so the floor is exact and no slack
  // is added. Frame 1 at 30000/1001 starts at 333666 units.
  return static_cast<uint64_t>(static_cast<u128>(frame) * den * kUnitsPerSecond / num);
}
uint64_t UnitsOfFrameAtRate(uint64_t frame, double fps) {
  // The slack keeps a boundary that should be whole, but computes a hair below it, from being
  // floored one unit too low.
  return static_cast<uint64_t>(std::floor(static_cast<long double>(frame) * kUnitsPerSecond / fps + kBoundarySlack));
}

// The floating-point estimate may miss by a unit, so it is only the starting point and the exact
// starts decide. At 30 fps, 333333 units estimate to 0.999999, thus 0; frame 1 starts at 333333,
// so the second loop moves on to 1. The start function must not decrease with n.
template <typename StartOf>
uint64_t IndexOf(uint64_t units, long double estimate, StartOf startOf) {
  uint64_t n = estimate <= 0 ? 0 : static_cast<uint64_t>(estimate);
  while (n > 0 && startOf(n) > units) --n;
  while (startOf(n + 1) <= units) ++n;
  return n;
}

uint64_t FramesOf(uint64_t units, int64_t num, int64_t den) {
  const long double estimate = static_cast<long double>(units) * num / (static_cast<long double>(den) * kUnitsPerSecond);
  return IndexOf(units, estimate, [&](uint64_t n) { return UnitsOfFrame(n, num, den); });
}
uint64_t FramesAtRate(uint64_t units, double fps) {
  const long double estimate = static_cast<long double>(units) * fps / kUnitsPerSecond;
  return IndexOf(units, estimate, [&](uint64_t n) { return UnitsOfFrameAtRate(n, fps); });
}

// These four getters replace zero or negative settings with defaults, which also keeps the rates
// usable as divisors.
double FrameRateOf(const QZTIMESETTINGS* f) { return f->frameRate > 0.0 ? f->frameRate : kDefaultFrameRate; }
int64_t SampleRateOf(const QZTIMESETTINGS* f) { return f->sampleRate > 0 ? f->sampleRate : kDefaultSampleRate; }
double TempoOf(const QZTIMESETTINGS* f) { return f->tempo > 0.0 ? f->tempo : kDefaultTempo; }
int BeatsPerMeasureOf(const QZTIMESETTINGS* f) {
  return f->beatsPerMeasure > 0 ? f->beatsPerMeasure : kDefaultBeatsPerMeasure;
}

int SmpteKindOfFormat(int32_t code) {
  switch (code) {
    case kTimeFormatSmpteNonDrop: return kSmpteNonDrop2997;
    case kTimeFormatSmpte30: return kSmpte30;
    case kTimeFormatSmpteDrop: return kSmpteDrop2997;
    case kTimeFormatSmpteEbu: return kSmpteEbu25;
    case kTimeFormatSmpteFilm: return kSmpteFilm24;
    case kTimeFormatSmpteIvtc: return kSmpteIvtc23976;
    // 0 tells the callers that the code is no SMPTE format, so no kind may have that value.
    default: return 0;
  }
}

int DroppedPerMinute(int32_t kind) {
  return kind == kSmpteDrop2997 ? 2 : kind == kSmpteDrop5994 ? 4 : 0;
}

// Whether a displayed magnitude shows the same label as 0 (less than one
// sample, frame, tick or millisecond): a time that little before the offset
// shows the offset's own label rather than a "-0" no time reads back to.
bool ShowsAsZero(const QZTIMESETTINGS* format, int64_t magnitude) {
  constexpr size_t kChars = 64;
  // The copy has no offset and both times below are at least 0, so the nested formatting never
  // takes the path that leads back here. With the offset left in, the two functions could call
  // each other without end.
  QZTIMESETTINGS base = *format;
  base.rulerOffset = 0;
  wchar_t zero[kChars], shown[kChars];
  QzNanoTimeToText(&base, 0, zero, kChars);
  QzNanoTimeToText(&base, magnitude, shown, kChars);
  return wcscmp(zero, shown) == 0;
}

int Finish(int n, wchar_t* out) {
  if (n < 0) {
    // A failed swprintf, as when the buffer is too small, may leave part of a text behind; the
    // caller gets an empty string and length 0 instead.
    out[0] = 0;
    return 0;
  }
  return n;
}

int FormatSeconds(bool negative, uint64_t units, wchar_t* out, size_t capacity) {
  wchar_t fraction[kSecondDigits + 1];
  std::swprintf(fraction, kSecondDigits + 1, L"%07llu", static_cast<unsigned long long>(units % kUnitsPerSecond));
  // Trailing zeros go, but three digits stay: 1.5 s shows as 1.500 and 1.2345 s as 1.2345.
  int digits = kSecondDigits;
  while (digits > kMinSecondDigits && fraction[digits - 1] == L'0') --digits;
  fraction[digits] = 0;
  return std::swprintf(out, capacity, L"%ls%llu.%ls", negative ? L"-" : L"",
                       static_cast<unsigned long long>(units / kUnitsPerSecond), fraction);
}

// A label read as up to four unsigned fields with their separators.
struct Fields {
  bool negative = false;
  int count = 0;
  int64_t value[kMaxFields] = {};
  wchar_t separator[kMaxFields] = {};  // separator[i] stands before value[i]
  int digits[kMaxFields] = {};
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads blanks, one optional minus, then digit groups with a single separator between them. The
// whole text must be used up. A separator at the end fails, because the next round expects a
// digit, and so does a fifth field. The record must come in fresh, since its count and sign are
// not reset here.
bool ReadFields(const wchar_t* text, const wchar_t* separators, Fields* f) {
  const wchar_t* p = text;
  while (IsBlank(*p)) ++p;
  if (*p == L'-') {
    f->negative = true;
    ++p;
  }
  for (;;) {
    if (!IsDigit(*p) || f->count == kMaxFields) return false;
    int64_t v = 0;
    int digits = 0;
    while (IsDigit(*p)) {
      // The limit is tested before each further digit, so a field ends below ten times the limit
      // and cannot overflow.
      if (v >= kFieldLimit) return false;
      v = v * 10 + (*p++ - L'0');
      ++digits;
    }
    f->value[f->count] = v;
    f->digits[f->count] = digits;
    ++f->count;
    // The end of the text is tested first because wcschr also finds the terminating null, which
    // would then pass for a separator.
    if (*p && std::wcschr(separators, *p)) {
      f->separator[f->count] = *p++;
      continue;
    }
    break;
  }
  while (IsBlank(*p)) ++p;
  return *p == 0;
}

// h:m:s:f style fields, right-aligned: the last field is the smallest unit.
// Writes hours, minutes, seconds and the last field; a field above the first
// must stay below its limit.
bool SplitClock(const Fields& f, int fieldsWanted, int64_t* parts) {
  if (f.count > fieldsWanted) return false;
  // Missing leading fields become 0: "5:12" with four wanted gives 0, 0, 5, 12. The first written
  // field is exempt from the limit of 60, so "90:12" passes here. The last field's limit depends
  // on the format and is left to the callers.
  const int pad = fieldsWanted - f.count;
  for (int i = 0; i < fieldsWanted; ++i) parts[i] = i < pad ? 0 : f.value[i - pad];
  // Minutes and seconds below 60 whenever a larger field was written.
  for (int i = pad + 1; i < fieldsWanted - 1; ++i)
    if (parts[i] >= 60) return false;
  return true;
}

HRESULT ParseUnsignedInteger(const wchar_t* text, bool* negative, uint64_t* value) {
  Fields f;
  // Without separators a second field cannot begin, so "1:2" fails as unread text.
  if (!ReadFields(text, L"", &f) || f.count != 1) return E_INVALIDARG;
  *negative = f.negative;
  *value = static_cast<uint64_t>(f.value[0]);
  return S_OK;
}

HRESULT ParseSeconds(const wchar_t* text, bool* negative, uint64_t* units) {
  Fields f;
  if (!ReadFields(text, L".", &f) || f.count > 2) return E_INVALIDARG;
  uint64_t fraction = 0;
  if (f.count == 2) {
    // More digits than the time unit can hold are refused rather than rounded.
    if (f.digits[1] > kSecondDigits) return E_INVALIDARG;
    fraction = static_cast<uint64_t>(f.value[1]);
    // The digit count, not the value, sets the scale: "1.5" gives 5000000 units and "1.05" gives
    // 500000.
    for (int d = f.digits[1]; d < kSecondDigits; ++d) fraction *= 10;
  }
  *negative = f.negative;
  *units = static_cast<uint64_t>(f.value[0]) * kUnitsPerSecond + fraction;
  return S_OK;
}

HRESULT ParseSmpte(const wchar_t* text, int32_t kind, bool* negative, uint64_t* units) {
  Fields f;
  int64_t parts[4];
  if (!ReadFields(text, L":;.", &f) || !SplitClock(f, 4, parts)) return E_INVALIDARG;
  // The sign is kept out of the code, so the time comes back non-negative and can be cast. The
  // conversion also holds the first field to its limit, so "90:12" is refused here although
  // SplitClock accepts it.
  QZSMPTE code{kind, 0, parts[0], static_cast<int32_t>(parts[1]), static_cast<int32_t>(parts[2]),
               static_cast<int32_t>(parts[3])};
  int64_t time = 0;
  const HRESULT hr = QZSMPTE_SMPTEToNano(&code, &time);
  if (FAILED(hr)) return hr;
  *negative = f.negative;
  *units = static_cast<uint64_t>(time);
  return S_OK;
}

uint64_t TickStart(uint64_t tick, long double tickRate) {
  return static_cast<uint64_t>(std::floor(tick * kUnitsPerSecond / tickRate + kBoundarySlack));
}

HRESULT ParseMeasures(const QZTIMESETTINGS* format, const wchar_t* text, bool* negative, uint64_t* units) {
  Fields f;
  if (!ReadFields(text, L".:", &f) || f.count > 3) return E_INVALIDARG;
  const int64_t measure = f.value[0];
  // Measures and beats count from 1 and ticks from 0, so an omitted beat is 1 and an omitted tick
  // is 0.
  const int64_t beat = f.count > 1 ? f.value[1] : 1;
  const int64_t tick = f.count > 2 ? f.value[2] : 0;
  const uint32_t ticksPerBeat = TimeFormat_TicksPerBeat(format);
  const int beats = BeatsPerMeasureOf(format);
  if (measure < 1 || beat < 1 || beat > beats || tick >= ticksPerBeat) return E_INVALIDARG;
  // "2.3" in four beats is (2 - 1) * 4 + 2 = 6 whole beats, which start at 3 s at a tempo of 120.
  const long double totalTicks =
      (static_cast<long double>(measure - 1) * beats + (beat - 1)) * ticksPerBeat + static_cast<long double>(tick);
  *negative = f.negative;
  *units = TickStart(static_cast<uint64_t>(totalTicks), TempoOf(format) * ticksPerBeat / 60.0L);
  return S_OK;
}

}  // namespace

bool Smpte_KindRate(int32_t kind, int64_t* num, int64_t* den, int32_t* nominal) {
  // The rate is an exact fraction, used to place frames in time; the nominal rate is the whole
  // number of frame labels in a second. An unknown kind returns false and leaves the outputs as
  // they were.
  int64_t n = 0, d = 1;
  int32_t nom = 0;
  switch (kind) {
    case kSmpte30: n = 30, nom = 30; break;
    case kSmpteDrop2997:
    case kSmpteNonDrop2997: n = 30000, d = 1001, nom = 30; break;
    case kSmpteEbu25: n = 25, nom = 25; break;
    case kSmpteFilm24: n = 24, nom = 24; break;
    case kSmpteIvtc23976: n = 24000, d = 1001, nom = 24; break;
    case kSmpteNonDrop5994:
    case kSmpteDrop5994: n = 60000, d = 1001, nom = 60; break;
    default: return false;
  }
  if (num) *num = n;
  if (den) *den = d;
  if (nominal) *nominal = nom;
  return true;
}

double Smpte_KindFps(int32_t kind) {
  int64_t num = 0, den = 1;
  return Smpte_KindRate(kind, &num, &den, nullptr) ? static_cast<double>(num) / static_cast<double>(den) : 0.0;
}

bool Smpte_IsDropFrame(int32_t kind) { return DroppedPerMinute(kind) != 0; }

HRESULT QZSMPTE_NanoToSMPTE(int64_t time, QZSMPTE* code) {
  if (!code) return E_POINTER;
  int64_t num, den;
  int32_t nominal;
  // The kind is an input in the caller's record; the other fields are filled in below.
  if (!Smpte_KindRate(code->kind, &num, &den, &nominal)) return E_INVALIDARG;
  uint64_t n = FramesOf(Magnitude(time), num, den);
  if (const int drop = DroppedPerMinute(code->kind)) {
    // Labels skip the first `drop` frame numbers of every minute but each tenth.
    const uint64_t perMinute = 60 * nominal - drop;
    // Ten minutes hold nine shortened minutes and one full one: 18000 - 18 = 17982 frames at a
    // nominal 30.
    const uint64_t perTenMinutes = 600 * nominal - 9 * drop;
    const uint64_t tens = n / perTenMinutes, rest = n % perTenMinutes;
    // Turns the frame count into a label number by adding the skipped labels. At 29.97 drop, frame
    // 1799 stays 1799 and shows 00:00:59;29, while frame 1800 becomes 1802 and shows 00:01:00;02.
    // The test on rest keeps the unsigned subtraction from wrapping in the first frames of a
    // ten-minute block.
    n += 9 * drop * tens + (rest >= static_cast<uint64_t>(drop) ? drop * ((rest - drop) / perMinute) : 0);
  }
  const uint64_t seconds = n / nominal;
  code->negative = time < 0;
  code->frames = static_cast<int32_t>(n % nominal);
  code->seconds = static_cast<int32_t>(seconds % 60);
  code->minutes = static_cast<int32_t>(seconds / 60 % 60);
  code->hours = static_cast<int64_t>(seconds / 3600);
  return S_OK;
}

HRESULT QZSMPTE_SMPTEToNano(const QZSMPTE* code, int64_t* time) {
  if (!code || !time) return E_POINTER;
  int64_t num, den;
  int32_t nominal;
  if (!Smpte_KindRate(code->kind, &num, &den, &nominal)) return E_INVALIDARG;
  if (code->hours < 0 || code->hours >= kFieldLimit || code->minutes < 0 || code->minutes >= 60 ||
      code->seconds < 0 || code->seconds >= 60 || code->frames < 0 || code->frames >= nominal)
    return E_INVALIDARG;
  const int drop = DroppedPerMinute(code->kind);
  // Skipped labels name no frame, so 00:01:00;00 is refused in a drop kind while 00:10:00;00 is
  // accepted.
  if (drop && code->seconds == 0 && code->frames < drop && code->minutes % 10 != 0) return E_INVALIDARG;
  const uint64_t totalMinutes = static_cast<uint64_t>(code->hours) * 60 + code->minutes;
  uint64_t n = (totalMinutes * 60 + code->seconds) * nominal + code->frames;
  // Takes the skipped labels out again: 00:01:00;02 is label 1802, less 2 for one shortened
  // minute, thus frame 1800.
  n -= drop * (totalMinutes - totalMinutes / 10);
  *time = Signed(code->negative != 0, UnitsOfFrame(n, num, den));
  return S_OK;
}

uint32_t TimeFormat_TicksPerBeat(const QZTIMESETTINGS* format) {
  // This field serves as the ticks per beat; 0 or a null format selects the default, so the result
  // can divide.
  return format && format->signatureExtra ? format->signatureExtra : kDefaultTicksPerBeat;
}

void QzNanoTimeToMeasures(int64_t time, const QZTIMESETTINGS* format, QZMEASURES* out) {
  if (!out || !format) return;
  const uint32_t ticksPerBeat = TimeFormat_TicksPerBeat(format);
  const int beats = BeatsPerMeasureOf(format);
  const long double tickRate = TempoOf(format) * ticksPerBeat / 60.0L;  // ticks per second
  const uint64_t u = Magnitude(time);
  // Inverts the same TickStart that ParseMeasures uses, so a label reads back to the start of its
  // own tick.
  const uint64_t total = IndexOf(u, u * tickRate / kUnitsPerSecond, [&](uint64_t n) { return TickStart(n, tickRate); });
  const uint64_t totalBeats = total / ticksPerBeat;
  out->negative = time < 0;
  out->ticks = static_cast<int64_t>(total % ticksPerBeat);
  // Beats and measures are stored from 0; the formatter adds the 1.
  out->beats = static_cast<int32_t>(totalBeats % beats);
  out->measures = static_cast<int64_t>(totalBeats / beats);
}

QZTIMESETTINGS TimeFormat_Program() {
  QZTIMESETTINGS format = g_appPrefs.defaultTime;
  // CD time is shown without the ruler offset. The change is made on a copy, so the preferences
  // stay as they are.
  if (format.timeFormat == kTimeFormatCdTime) format.rulerOffset = 0;
  return format;
}

QZTIMESETTINGS TimeFormat_ForLength(QZTIMESETTINGS format) {
  // A length is not a position, so the offset must not shift it. The parameter is a copy and the
  // caller's settings are untouched.
  format.rulerOffset = 0;
  return format;
}

int QzNanoTimeToText(const QZTIMESETTINGS* format, int64_t time, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  // The buffer is emptied first so that a null format still leaves a valid string.
  out[0] = 0;
  if (!format) return 0;
  int64_t shown = ShownTime(time, format->rulerOffset);
  // The lowest int64 is left out because it cannot be negated. The sign is taken only afterwards,
  // so a time reset to 0 loses its minus.
  if (shown < 0 && shown != INT64_MIN && ShowsAsZero(format, -shown)) shown = 0;
  const bool negative = shown < 0;
  const uint64_t u = Magnitude(shown);
  const wchar_t* sign = negative ? L"-" : L"";
  const int32_t code = format->timeFormat;
  switch (code) {
    case kTimeFormatSamples:
      return Finish(std::swprintf(out, capacity, L"%ls%llu", sign,
                                  static_cast<unsigned long long>(FramesOf(u, SampleRateOf(format), 1))),
                    out);
    // This writer adds the sign itself, so it gets the signed time and not the magnitude.
    case kTimeFormatTime: return TimeBoxText_Format(shown, out, capacity);
    case kTimeFormatTimeAndFrames: {
      // Frames are counted afresh in each second at the rounded rate, so 29.97 counts as 30 and
      // 1.5 s shows as 00:00:01:15.
      const int64_t fps = std::llround(FrameRateOf(format));
      const uint64_t seconds = u / kUnitsPerSecond;
      return Finish(std::swprintf(out, capacity, L"%ls%02llu:%02llu:%02llu:%02llu", sign,
                                  static_cast<unsigned long long>(seconds / 3600),
                                  static_cast<unsigned long long>(seconds / 60 % 60),
                                  static_cast<unsigned long long>(seconds % 60),
                                  static_cast<unsigned long long>(FramesOf(u % kUnitsPerSecond, fps, 1))),
                    out);
    }
    case kTimeFormatAbsoluteFrames:
      return Finish(std::swprintf(out, capacity, L"%ls%llu", sign,
                                  static_cast<unsigned long long>(FramesAtRate(u, FrameRateOf(format)))),
                    out);
    case kTimeFormatFeet16mm:
    case kTimeFormatFeet35mm: {
      const uint64_t perFoot = code == kTimeFormatFeet16mm ? kFramesPerFoot16mm : kFramesPerFoot35mm;
      const uint64_t frames = FramesAtRate(u, FrameRateOf(format));
      return Finish(std::swprintf(out, capacity, L"%ls%llu+%02llu", sign,
                                  static_cast<unsigned long long>(frames / perFoot),
                                  static_cast<unsigned long long>(frames % perFoot)),
                    out);
    }
    case kTimeFormatMeasures:
    case kTimeFormatMeasuresAlt:
    case kTimeFormatMeasuresAlt2: {
      QZMEASURES m;
      QzNanoTimeToMeasures(shown, format, &m);
      return Finish(std::swprintf(out, capacity, L"%ls%lld.%d.%03lld", sign, static_cast<long long>(m.measures + 1),
                                  m.beats + 1, static_cast<long long>(m.ticks)),
                    out);
    }
    case kTimeFormatCdTime: {
      // The time is first reduced to whole frames and the fields are split from that count.
      // Minutes are not folded into hours: 61 minutes show as 61:00:00.
      const uint64_t frames = FramesOf(u, kCdFramesPerSecond, 1);
      const uint64_t seconds = frames / kCdFramesPerSecond;
      return Finish(std::swprintf(out, capacity, L"%ls%02llu:%02llu:%02llu", sign,
                                  static_cast<unsigned long long>(seconds / 60),
                                  static_cast<unsigned long long>(seconds % 60),
                                  static_cast<unsigned long long>(frames % kCdFramesPerSecond)),
                    out);
    }
    default:
      break;
  }
  if (const int kind = SmpteKindOfFormat(code)) {
    QZSMPTE s{kind, 0, 0, 0, 0, 0};
    // The result needs no check, since the kinds SmpteKindOfFormat returns all have a rate.
    QZSMPTE_NanoToSMPTE(shown, &s);
    return Finish(std::swprintf(out, capacity, L"%ls%02lld:%02d:%02d%lc%02d", sign, static_cast<long long>(s.hours),
                                s.minutes, s.seconds, Smpte_IsDropFrame(kind) ? L';' : L':', s.frames),
                  out);
  }
  // Codes that match no case are written as plain seconds; the parser's default branch reads them
  // the same way.
  return Finish(FormatSeconds(negative, u, out, capacity), out);
}

HRESULT QzTextToNanoTime(const QZTIMESETTINGS* format, const wchar_t* text, int64_t* time) {
  if (!format || !text || !time) return E_POINTER;
  bool negative = false;
  uint64_t u = 0;
  HRESULT hr = S_OK;
  const int32_t code = format->timeFormat;
  switch (code) {
    case kTimeFormatSamples: {
      uint64_t samples = 0;
      hr = ParseUnsignedInteger(text, &negative, &samples);
      // After a failed parse the count is still 0 and the result is dropped by the check behind
      // the switch.
      u = UnitsOfFrame(samples, SampleRateOf(format), 1);
      break;
    }
    case kTimeFormatTime: {
      const wchar_t* p = text;
      while (IsBlank(*p)) ++p;
      if (*p == L'-') {
        negative = true;
        ++p;
      }
      // The clock parser returns 0 for unreadable text, which would pass for a valid time zero, so
      // a digit is required first.
      if (!IsDigit(*p)) return E_INVALIDARG;
      const wchar_t* stop = nullptr;
      u = static_cast<uint64_t>(TimeBoxText_Parse(p, &stop));
      while (IsBlank(*stop)) ++stop;
      // The parser stops quietly at what it cannot read; text left over makes the whole entry
      // invalid.
      if (*stop) return E_INVALIDARG;
      break;
    }
    case kTimeFormatTimeAndFrames: {
      Fields f;
      int64_t parts[4];
      if (!ReadFields(text, L":;.", &f) || !SplitClock(f, 4, parts)) return E_INVALIDARG;
      const int64_t fps = std::llround(FrameRateOf(format));
      if (fps <= 0 || parts[3] >= fps) return E_INVALIDARG;
      negative = f.negative;
      // The last field is placed within its second at the rounded rate, matching how the formatter
      // counted it.
      u = static_cast<uint64_t>((parts[0] * 3600 + parts[1] * 60 + parts[2]) * kUnitsPerSecond) +
          UnitsOfFrame(static_cast<uint64_t>(parts[3]), fps, 1);
      break;
    }
    case kTimeFormatAbsoluteFrames: {
      uint64_t frames = 0;
      hr = ParseUnsignedInteger(text, &negative, &frames);
      u = UnitsOfFrameAtRate(frames, FrameRateOf(format));
      break;
    }
    case kTimeFormatFeet16mm:
    case kTimeFormatFeet35mm: {
      const int64_t perFoot = code == kTimeFormatFeet16mm ? kFramesPerFoot16mm : kFramesPerFoot35mm;
      Fields f;
      if (!ReadFields(text, L"+", &f) || f.count > 2) return E_INVALIDARG;
      const int64_t frames = f.count == 2 ? f.value[1] : 0;
      // The part after the plus must be less than a foot, so each frame count has one spelling. A
      // number without a plus means whole feet.
      if (frames >= perFoot) return E_INVALIDARG;
      negative = f.negative;
      u = UnitsOfFrameAtRate(static_cast<uint64_t>(f.value[0] * perFoot + frames), FrameRateOf(format));
      break;
    }
    case kTimeFormatMeasures:
    case kTimeFormatMeasuresAlt:
    case kTimeFormatMeasuresAlt2: hr = ParseMeasures(format, text, &negative, &u); break;
    case kTimeFormatCdTime: {
      Fields f;
      int64_t parts[3];
      if (!ReadFields(text, L":;.", &f) || !SplitClock(f, 3, parts) || parts[2] >= kCdFramesPerSecond)
        return E_INVALIDARG;
      negative = f.negative;
      u = UnitsOfFrame(static_cast<uint64_t>((parts[0] * 60 + parts[1]) * kCdFramesPerSecond + parts[2]),
                       kCdFramesPerSecond, 1);
      break;
    }
    default:
      if (const int kind = SmpteKindOfFormat(code))
        hr = ParseSmpte(text, kind, &negative, &u);
      else
        hr = ParseSeconds(text, &negative, &u);
      break;
  }
  // On failure the caller's time stays unchanged. Otherwise the sign is applied before the offset
  // is added, the reverse of the formatter's order.
  if (FAILED(hr)) return hr;
  *time = TrackView_SaturatingAdd(Signed(negative, u), format->rulerOffset);
  return S_OK;
}
