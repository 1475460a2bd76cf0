// The text side of the caption file readers: the file's bytes as lines of
// UTF-8 text (byte-order marks, UTF-16 files and lines ended by CR alone
// handled once for every format), the small field readers of their time
// stamps, the tag rule of collected caption lines, and the caption records a
// caption's text and the blanking "{EDM}" become.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "captions/files/captionreader.h"

namespace CCLib {

struct CaptionTextLines {
  std::vector<std::string> lines;  // UTF-8, without their terminators
  bool utf16 = false;              // the file began with a UTF-16 byte-order mark
};

// Splits the file into lines. FF FE and FE FF mark UTF-16 (little and big
// endian), EF BB BF UTF-8 (skipped); a CR followed by something other than LF
// in the first line makes CR the line end, else lines end with LF (a CR
// before it is dropped). kCaptionFileLineTooLong when a line holds
// `maxLineBytes` - 1 bytes or more (the terminator needs the last byte).
HRESULT CaptionText_SplitLines(const CaptionFileBytes& file, size_t maxLineBytes, CaptionTextLines* out);

// UTF-8 text as UTF-16 (a NUL inside it reads as a space) and back.
std::wstring CaptionText_Utf8ToWide(const std::string& text);
std::string CaptionText_WideToUtf8(const std::wstring& text);

// The decimal number of `count` characters at `at`, its non-digits passed
// over; 0 when none is a digit or `at` lies outside the text.
int32_t CaptionText_Digits(const std::string& text, size_t at, size_t count);
// The same for a field that starts `offset` characters away from `at` (which
// may lie before it): out of the text counts as 0.
int32_t CaptionText_DigitsAround(const std::string& text, size_t at, int offset, size_t count);

// A collected caption line with its tags dropped: a '<' with a '>' later in
// the line starts a tag that ends with that '>'.
std::string CaptionText_DropTags(const std::string& line);
// Case-blind search; npos when absent.
size_t CaptionText_FindNoCase(const std::string& text, const std::string& what, size_t from = 0);

// The most lines one caption collects, and the most bytes of its text.
constexpr size_t kCaptionMaxTextLines = 15;
constexpr size_t kCaptionMaxTextBytes = 3836;
constexpr char kCaptionLineBreak[] = "[br]";

// A time snapped to the frame at or before it.
int64_t CaptionText_SnapTime(int64_t time, double rate);
// The caption of a UTF-8 text at `time` (snapped): laid out as a pop-on
// caption and encoded on the reader's channel, then handed to the
// reader's callback. Texts that make no caption are passed over (S_OK).
HRESULT CaptionText_Emit(const CaptionReader& reader, int64_t time, const std::string& utf8);
// The caption that blanks the screen ("{EDM}") at `time` (snapped).
HRESULT CaptionText_EmitErase(const CaptionReader& reader, int64_t time);

constexpr int64_t kCaptionTicksPerMillisecond = 10000;
constexpr int64_t kCaptionTicksPerSecond = 10000000;

}  // namespace CCLib
