// Plain text: every line of two characters or more is a caption; the first
// at the reader's start time, each next two seconds after the one before.
#include <string>

#include "captions/files/captiontextlines.h"
#include "captions/files/textreaders.h"

namespace CCLib {

namespace {
constexpr size_t kPlainTextReaderMinLineBytes = 2;
constexpr int64_t kCaptionSpacing = 2 * kCaptionTicksPerSecond;
}  // namespace

HRESULT CaptionReader_ReadPlainText(const CaptionReader& reader, const CaptionFileBytes& file) {
  if (!reader.callback) return E_INVALIDARG;
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, kPlainTextMaxLineBytes, &text);
  if (FAILED(hr)) return hr;
  const double rate = CaptionReader_FrameRate(reader);
  int64_t time = CaptionText_SnapTime(reader.startTime, rate);
  bool first = true;
  for (const std::string& line : text.lines) {
    if (line.size() < kPlainTextReaderMinLineBytes || (line[0] == 0 && line[1] == 0)) continue;
    if (!first) time = CaptionText_SnapTime(time + kCaptionSpacing, rate);
    first = false;
    hr = CaptionText_Emit(reader, time, CaptionText_DropTags(line));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CaptionReader_ReadTextFile(const CaptionReader& reader, const CaptionFileBytes& file) {
  const HRESULT hr = CaptionReader_ReadQuickTimeText(reader, file);
  return hr == E_UNEXPECTED ? CaptionReader_ReadPlainText(reader, file) : hr;
}

}  // namespace CCLib
