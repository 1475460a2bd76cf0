// SubRip: a line with "-->" gives the caption's start and end; its text lines
// follow up to an empty line (15 at most), joined with "[br]". A caption
// that starts more than a frame after the previous one ended is preceded by
// "{EDM}" at that end.
#include <string>
#include <vector>

#include "captions/files/captiontextlines.h"
#include "captions/files/textreaders.h"
#include "framework/rounding.h"

namespace CCLib {

namespace {

constexpr char kArrow[] = "-->";
constexpr size_t kTimeLineMinChars = 27;

// "HH:MM:SS,mmm" around the first ':' at or after `from`.
int64_t TimeAround(const std::string& line, size_t from) {
  const size_t colon = line.find(':', from);
  if (colon == std::string::npos) return 0;
  const int64_t h = CaptionText_DigitsAround(line, colon, -2, 2);
  const int64_t m = CaptionText_DigitsAround(line, colon, 1, 2);
  const int64_t s = CaptionText_DigitsAround(line, colon, 4, 2);
  const int64_t ms = CaptionText_DigitsAround(line, colon, 7, 3);
  return ((h * 3600 + m * 60 + s) * 1000 + ms) * kCaptionTicksPerMillisecond;
}

class SrtCaptions {
 public:
  explicit SrtCaptions(const CaptionReader& reader) : reader_(reader) {}

  HRESULT Emit() {
    collecting_ = false;
    if (lines_.empty()) return S_OK;
    const int64_t frame = FrameToTime(1, CaptionReader_FrameRate(reader_));
    if (previousEnd_ >= 0 && start_ > previousEnd_ + frame) {
      const HRESULT hr = CaptionText_EmitErase(reader_, previousEnd_);
      if (FAILED(hr)) return hr;
    }
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i) text += kCaptionLineBreak;
      text += lines_[i];
    }
    lines_.clear();
    previousEnd_ = end_;
    return CaptionText_Emit(reader_, start_, text);
  }

  HRESULT Line(const std::string& line) {
    if (!collecting_) {
      const size_t arrow = line.find(kArrow);
      if (arrow != std::string::npos && line.size() >= kTimeLineMinChars) {
        start_ = TimeAround(line, 0);
        end_ = TimeAround(line, arrow);
        collecting_ = true;
        lines_.clear();
      }
      return S_OK;
    }
    if (line.empty()) return Emit();
    lines_.push_back(CaptionText_DropTags(line));
    return lines_.size() >= kCaptionMaxTextLines ? Emit() : S_OK;
  }

 private:
  const CaptionReader& reader_;
  bool collecting_ = false;
  std::vector<std::string> lines_;
  int64_t start_ = 0, end_ = 0, previousEnd_ = -1;
};

}  // namespace

HRESULT CaptionReader_ReadSrt(const CaptionReader& reader, const CaptionFileBytes& file) {
  if (!reader.callback) return E_INVALIDARG;
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, kSrtMaxLineBytes, &text);
  if (FAILED(hr)) return hr;
  SrtCaptions captions(reader);
  for (const std::string& line : text.lines) {
    hr = captions.Line(line);
    if (FAILED(hr)) return hr;
  }
  // The last caption needs no empty line after it.
  return captions.Emit();
}

}  // namespace CCLib
