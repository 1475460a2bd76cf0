/*
 * Tests one media item against search criteria by way of a field table that ties each field id to
 * a list column, a kind of value and a label. MediaSearch_Make expands a field choice into ids,
 * and MediaSearch_Matches looks each id up and stops at the first field that matches. Text
 * conditions search the item's column text without regard to case, while the other conditions
 * compare numbers read from the item with numbers parsed from the typed text. Times take a detour
 * through text so both sides are rounded alike.
 */
#include "mediapool/mediasearch.h"

#include <cwctype>
#include <cstdlib>

#include "mediapool/mediapoolitem.h"

namespace {

constexpr int64_t kMediaSearchUnitsPerSecond = 10000000;

// What each search field reads of an item.
enum class Value { None, UseCount, Effects, TimecodeIn, TimecodeOut, Length, Size, TotalRate, AudioRate, VideoRate,
                   SampleRate, BitDepth, Channels, ColorDepth };
struct Field {
  // Not the position in the table: 25 and 26 stand before 24, so a field is found by id and not by
  // index.
  int id;
  int column;
  // None marks a field with text only; the less, greater, equal and between conditions never match
  // it.
  Value value;
  // When set, an offline item does not match on this field, whatever text or value it still holds.
  bool onlineOnly;
  const wchar_t* label;
};
// In the dialog's order.
const Field kFields[kMediaSearchFieldCount] = {
    {0, kColName, Value::None, false, L"Name"},
    {1, kColComment, Value::None, false, L"Comment"},
    {2, kColUseCount, Value::UseCount, false, L"Used"},
    {3, kColType, Value::None, false, L"Type"},
    {4, kColMediaFx, Value::Effects, false, L"Media FX"},
    {5, kColTimecodeIn, Value::TimecodeIn, true, L"Timecode In"},
    {6, kColTimecodeOut, Value::TimecodeOut, true, L"Timecode Out"},
    {7, kColLength, Value::Length, true, L"Length"},
    {8, kColTapeName, Value::None, false, L"Tape Name"},
    {9, kColSize, Value::Size, false, L"Size"},
    {10, kColModified, Value::None, false, L"Modified"},
    {11, kColPath, Value::None, false, L"Path"},
    {12, kColTotalRate, Value::TotalRate, true, L"Average Data Rate"},
    {13, kColAudioRate, Value::AudioRate, true, L"Average Audio Rate"},
    {14, kColVideoRate, Value::VideoRate, true, L"Average Video Rate"},
    {15, kColSampleRate, Value::SampleRate, true, L"Sample Rate"},
    {16, kColBitDepth, Value::BitDepth, true, L"Bit Depth"},
    {17, kColChannels, Value::Channels, true, L"Channels"},
    {18, kColFrameRate, Value::None, false, L"Frame Rate"},
    {19, kColFieldOrder, Value::None, false, L"Field Order"},
    {20, kColAlpha, Value::None, false, L"Alpha"},
    {21, kColPixelAspect, Value::None, false, L"Pixel Aspect"},
    {22, kColFrameSize, Value::None, true, L"Frame Size"},
    {23, kColColorDepth, Value::ColorDepth, true, L"Color Depth"},
    {25, kColAudioFormat, Value::None, true, L"Audio Format"},
    {26, kColTimestamp, Value::None, true, L"Date/Time Stamp"},
    {24, kColVideoFormat, Value::None, true, L"Video Format"},
    {27, kColRating, Value::None, true, L"Rating"},
    {28, kColCaptureComment, Value::None, true, L"Capture Comment"},
};

// Null for an id not in the table, kMediaSearchAllFields included.
const Field* FindField(int id) {
  for (const Field& f : kFields)
    if (f.id == id) return &f;
  return nullptr;
}

std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(towupper(c));
  return s;
}

bool IsTime(Value v) { return v == Value::TimecodeIn || v == Value::TimecodeOut || v == Value::Length; }

// The field's value, false when it gives none.
bool ValueOf(const MediaPoolItem& item, const Field& f, int64_t* out) {
  // A negative stream index means the item has no such stream. Values of a missing stream are
  // refused, so a silent clip does not match "Channels less than 2" with a leftover number.
  const bool audio = item.audioStream >= 0, video = item.videoStream >= 0;
  switch (f.value) {
    case Value::UseCount: *out = item.useCount; return true;
    case Value::Effects: *out = item.effects; return video;
    case Value::TimecodeIn: *out = item.timecodeIn; return true;
    case Value::TimecodeOut: *out = item.timecodeOut; return true;
    case Value::Length: *out = item.length; return true;
    case Value::Size: *out = static_cast<int64_t>(item.fileSize); return true;
    case Value::TotalRate: *out = item.totalRate; return true;
    case Value::AudioRate: *out = item.audioRate; return audio;
    case Value::VideoRate: *out = item.videoRate; return video;
    case Value::SampleRate: *out = item.sampleRate; return audio;
    case Value::BitDepth: *out = item.bitDepth; return audio;
    case Value::Channels: *out = item.channels; return audio;
    case Value::ColorDepth: *out = item.colorDepth; return video;
    default: return false;
  }
}

// A digit before any white space.
bool HasDigit(const std::wstring& text) {
  for (wchar_t c : text) {
    if (iswdigit(c)) return true;
    if (iswspace(c)) return false;
  }
  return false;
}

// "h:mm:ss.fff", "mm:ss", or seconds, as 100-ns time at milliseconds.
int64_t ParseHoursMinutesSeconds(const std::wstring& text) {
  // "1:02:03.5" fills the parts with 1, 2 and 3.5; text after the third part is ignored.
  double parts[3] = {0, 0, 0};
  int count = 0;
  const wchar_t* p = text.c_str();
  while (*p && count < 3) {
    wchar_t* end = nullptr;
    parts[count++] = wcstod(p, &end);
    // Nothing numeric here: the part stays counted as 0, so "1:x" reads as one minute.
    if (end == p) break;
    p = end;
    if (*p != L':') break;
    ++p;
  }
  double seconds = 0;
  // Folding by 60 lets the number of parts set the units: "2:30" gives 2, then 2 * 60 + 30 = 150
  // seconds, and "1:02:03.5" gives 1, 62, 3723.5.
  for (int i = 0; i < count; ++i) seconds = seconds * 60 + parts[i];
  return static_cast<int64_t>(seconds * 1000 + 0.5) * (kMediaSearchUnitsPerSecond / 1000);
}

// A time typed in the list's time format; text that format does not read is
// taken as hours, minutes and seconds. The media's own times are written and
// read back the same way, so both sides compare at the precision shown.
int64_t ParseTime(const std::wstring& text) {
  int64_t time = 0;
  if (SUCCEEDED(MediaPool_ParseTime(text.c_str(), &time))) return time;
  return ParseHoursMinutesSeconds(text);
}

// Plain numbers end at the first character that is not a digit: "44100 Hz" reads as 44100, but
// "44,100" as 44.
int64_t Criterion(const Field& f, const std::wstring& text) {
  if (IsTime(f.value)) return ParseTime(text);
  if (f.value == Value::Size) return MediaSearch_ParseSize(text.c_str());
  return static_cast<int64_t>(static_cast<int32_t>(wcstol(text.c_str(), nullptr, 10)));
}

// Values other than times stay exact, so a size equal to "1 MB" matches only a file of 1024000
// bytes.
int64_t AtTextPrecision(const Field& f, int64_t value) {
  return IsTime(f.value) ? ParseTime(MediaPool_FormatTime(value)) : value;
}

// Both text conditions return whether the text was found; MediaSearch_Matches does the inversion
// for "not contains" after all fields have been tried.
bool FieldMatches(const MediaPoolItem& item, const Field& f, const MediaSearchCriteria& c, const std::wstring& upper) {
  if (f.onlineOnly && item.offline) return false;
  if (c.condition == kSearchContains || c.condition == kSearchNotContains) {
    const std::wstring& text = item.text[f.column];
    // Needed because an empty search text is found in every string: it then matches an item with
    // text in a searched field, but not one whose fields are blank.
    if (text.empty()) return false;
    return Upper(text).find(upper) != std::wstring::npos;
  }
  int64_t value = 0;
  if (!ValueOf(item, f, &value)) return false;
  // Without a digit the typed text would parse as 0 and could match real zeros. A range is checked
  // at its end only; a blank start counts as 0 for numbers and sizes.
  if (!HasDigit(c.condition == kSearchBetween ? c.rangeEnd : c.text)) return false;
  value = AtTextPrecision(f, value);
  switch (c.condition) {
    case kSearchLess: return value < Criterion(f, c.text);
    case kSearchGreater: return value > Criterion(f, c.text);
    // Both ends are excluded: 10 to 20 matches 11 through 19.
    case kSearchBetween: return value > Criterion(f, c.rangeStart) && value < Criterion(f, c.rangeEnd);
    default: return value == Criterion(f, c.text);
  }
}

}  // namespace

MediaSearchCriteria MediaSearch_Make(int field, int condition, const wchar_t* text, const wchar_t* rangeStart,
                                     const wchar_t* rangeEnd) {
  MediaSearchCriteria c;
  if (field == kMediaSearchAllFields) {
    for (const Field& f : kFields) c.fields.push_back(f.id);
  } else {
    c.fields.push_back(field);
  }
  c.condition = condition;
  // Null texts become empty, as a std::wstring cannot be built from a null pointer.
  c.text = text ? text : L"";
  c.rangeStart = rangeStart ? rangeStart : L"";
  c.rangeEnd = rangeEnd ? rangeEnd : L"";
  return c;
}

bool MediaSearch_Matches(const MediaPoolItem& item, const MediaSearchCriteria& criteria) {
  const std::wstring upper = Upper(criteria.text);
  bool matched = false;
  // Unknown ids are skipped. With "not contains" one field holding the text is enough to reject
  // the item, while fields that are blank or barred for offline media count as not holding it.
  for (int id : criteria.fields) {
    const Field* f = FindField(id);
    if (f && FieldMatches(item, *f, criteria, upper)) {
      matched = true;
      break;
    }
  }
  return criteria.condition == kSearchNotContains ? !matched : matched;
}

// The unit may stand anywhere after the number, in either case, with or without a space: "12 KB"
// gives 12288, "1.5 mb" 1536000 and "2GB" 2048000000. No unit means bytes, and fractions of a byte
// are cut off.
int64_t MediaSearch_ParseSize(const wchar_t* text) {
  if (!text) return 0;
  const double number = wcstod(text, nullptr);
  const std::wstring upper = Upper(text);
  double factor = 1;
  if (upper.find(L"GB") != std::wstring::npos) factor = 1024000000.0;
  else if (upper.find(L"MB") != std::wstring::npos) factor = 1024000.0;
  else if (upper.find(L"KB") != std::wstring::npos) factor = 1024.0;
  return static_cast<int64_t>(number * factor);
}

bool MediaSearch_IsValueField(int field) {
  const Field* f = FindField(field);
  return f && f->value != Value::None;
}

const wchar_t* MediaSearch_FieldLabel(int field) {
  const Field* f = FindField(field);
  return f ? f->label : L"";
}

// The array is static and refilled with the same ids on each call; callers don't free it and must
// stop after kMediaSearchFieldCount entries, as it has no end mark.
const int* MediaSearch_FieldOrder() {
  static int order[kMediaSearchFieldCount];
  for (int i = 0; i < kMediaSearchFieldCount; ++i) order[i] = kFields[i].id;
  return order;
}
