// ".sub" subtitle lines: "number start end text", the times as
// HH:MM:SS.hh. Each line is a caption as soon as it is read; one that starts
// more than a frame after the previous one ended is preceded by "{EDM}".
#include <cstring>
#include <string>
#include <vector>

#include "captions/files/captiontextlines.h"
#include "captions/files/textreaders.h"
#include "framework/rounding.h"

namespace CCLib {

namespace {

constexpr size_t kMinLineBytes = 2;
constexpr size_t kFieldsBeforeText = 3;
// The middle of the hundredth the field names.
constexpr int64_t kHalfHundredthMs = 5;

struct Field {
  size_t at;
  size_t length;
};

std::vector<Field> Fields(const std::string& line, size_t most) {
  std::vector<Field> fields;
  size_t at = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (at < line.size() && fields.size() < most) {
    while (at < line.size() && blank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    if (end > at) fields.push_back({at, end - at});
    at = end;
  }
  return fields;
}

// "HH:MM:SS.hh" by position.
int64_t FieldTime(const std::string& field) {
  const int64_t h = CaptionText_Digits(field, 0, 2), m = CaptionText_Digits(field, 3, 2);
  const int64_t s = CaptionText_Digits(field, 6, 2), hundredths = CaptionText_Digits(field, 9, 2);
  return ((h * 3600 + m * 60 + s) * 1000 + hundredths * 10 + kHalfHundredthMs) * kCaptionTicksPerMillisecond;
}

}  // namespace

HRESULT CaptionReader_ReadSub(const CaptionReader& reader, const CaptionFileBytes& file) {
  if (!reader.callback) return E_INVALIDARG;
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, kSubMaxLineBytes, &text);
  if (FAILED(hr)) return hr;
  const int64_t frame = FrameToTime(1, CaptionReader_FrameRate(reader));
  int64_t previousEnd = -1;
  for (const std::string& line : text.lines) {
    if (line.size() < kMinLineBytes) continue;
    const std::vector<Field> fields = Fields(line, kFieldsBeforeText + 1);
    if (fields.size() <= kFieldsBeforeText) continue;  // no text: no caption
    const int64_t start = FieldTime(line.substr(fields[1].at, fields[1].length));
    const int64_t end = FieldTime(line.substr(fields[2].at, fields[2].length));
    if (previousEnd >= 0 && start > previousEnd + frame) {
      hr = CaptionText_EmitErase(reader, previousEnd);
      if (FAILED(hr)) return hr;
    }
    previousEnd = end;
    hr = CaptionText_Emit(reader, start, CaptionText_DropTags(line.substr(fields[kFieldsBeforeText].at)));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace CCLib
