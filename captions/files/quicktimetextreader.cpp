// QuickTime text: a "{QTtext}" header (with its "{timeScale:n}"), then
// captions between "[HH:MM:SS.fff]" time stamps, the fraction counted in
// units of the time scale; descriptors in braces are not text.
#include <limits>
#include <string>

#include "captions/files/captiontextlines.h"
#include "captions/files/textreaders.h"

namespace CCLib {

namespace {

constexpr char kHeaderMarker[] = "{QTtext}";
constexpr char kTimeScaleKey[] = "timescale:";
constexpr size_t kHeaderSearchLines = 50;
constexpr size_t kStampMaxChars = 20;
constexpr size_t kStampMinChars = 10;
constexpr size_t kFractionAt = 9, kFractionMaxDigits = 3;
constexpr size_t kTimeScaleMaxDigits = 30;
constexpr size_t kCaptionMaxBytes = 1024;
// Without a time scale the stamp's fraction counts milliseconds.
constexpr int64_t kDefaultTimeScale = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The stamp's time in milliseconds, or -1 when the bracket holds no stamp.
int64_t StampMs(std::string content, int64_t timeScale) {
  size_t lead = 0;
  while (lead < content.size() && content[lead] == ' ') ++lead;
  content = content.substr(lead, kStampMaxChars);
  if (content.size() < kStampMinChars) return -1;
  const char* c = content.c_str();
  // The length check above guarantees that indexes 0 to 9 exist. The separator at 8 may be
  // whatever character.
  if (!IsDigit(c[0]) || !IsDigit(c[1]) || c[2] != ':' || !IsDigit(c[3]) || !IsDigit(c[4]) || c[5] != ':' ||
      !IsDigit(c[6]) || !IsDigit(c[7]))
    return -1;
  int64_t fraction = 0;
  for (size_t i = kFractionAt; i < content.size() && i < kFractionAt + kFractionMaxDigits && IsDigit(c[i]); ++i)
    fraction = fraction * 10 + (c[i] - '0');
  const int64_t h = CaptionText_Digits(content, 0, 2), m = CaptionText_Digits(content, 3, 2);
  const int64_t s = CaptionText_Digits(content, 6, 2);
  // The time scale is above zero, as the header loop stores no other. With a scale of 600,
  // 00:00:05.300 is 5000 + 300 * 1000 / 600 = 5500 ms.
  return (h * 3600 + m * 60 + s) * 1000 + fraction * 1000 / timeScale;
}

// Holds the caption being built: the text gathered since the last stamp, and that stamp's time. A
// caption goes out when the next stamp or the end of the file arrives, and characters added before
// the first stamp are dropped.
class QtCaptions {
 public:
  explicit QtCaptions(const CaptionReader& reader) : reader_(reader) {}

  HRESULT Stamp(int64_t ms) {
    // The flush must come first, as it sends the old text with the old time.
    const HRESULT hr = Flush();
    timeBefore_ = started_ ? time_ : -1;
    time_ = ms * kCaptionTicksPerMillisecond;
    started_ = true;
    text_.clear();
    return hr;
  }
  HRESULT Flush() {
    if (!started_) return S_OK;
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
    if (!text_.empty()) return CaptionText_Emit(reader_, time_, text_);
    // An empty caption blanks the screen, except at the same time as the stamp before it, where it
    // would wipe out what was just shown.
    return time_ != timeBefore_ ? CaptionText_EmitErase(reader_, time_) : S_OK;
  }
  void Add(char c) {
    if (!started_ || text_.size() >= kCaptionMaxBytes) return;
    if (text_.empty() && c == ' ') return;
    text_.push_back(c);
  }
  // Blank lines do not stack up breaks, and no caption opens with one. A break is added whole or
  // not at all, so the size limit never cuts one.
  void EndLine() {
    const size_t n = sizeof(kCaptionLineBreak) - 1;
    if (!text_.empty() && (text_.size() < n || text_.compare(text_.size() - n, n, kCaptionLineBreak) != 0) &&
        text_.size() + n <= kCaptionMaxBytes)
      text_ += kCaptionLineBreak;
  }
  HRESULT Finish() {
    TrimBreak();
    return Flush();
  }
  // A caption's text does not end with a row break.
  void TrimBreak() {
    const size_t n = sizeof(kCaptionLineBreak) - 1;
    while (text_.size() >= n && text_.compare(text_.size() - n, n, kCaptionLineBreak) == 0) text_.resize(text_.size() - n);
  }

 private:
  const CaptionReader& reader_;
  bool started_ = false;
  int64_t time_ = 0, timeBefore_ = -1;
  std::string text_;
};

}  // namespace

HRESULT CaptionReader_ReadQuickTimeText(const CaptionReader& reader, const CaptionFileBytes& file) {
  if (!reader.callback) return E_INVALIDARG;
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, std::numeric_limits<size_t>::max(), &text);
  if (FAILED(hr)) return hr;
  if (text.utf16) return E_UNEXPECTED;
  size_t headerLine = text.lines.size();
  bool scaleSeen = false;
  int64_t timeScale = kDefaultTimeScale;
  for (size_t i = 0; i < text.lines.size() && i < kHeaderSearchLines; ++i) {
    const std::string& line = text.lines[i];
    if (headerLine == text.lines.size() && line.find(kHeaderMarker) != std::string::npos) headerLine = i;
    const size_t key = CaptionText_FindNoCase(line, kTimeScaleKey);
    if (key != std::string::npos && !scaleSeen) {
      size_t at = key + sizeof(kTimeScaleKey) - 1;
      while (at < line.size() && line[at] == ' ') ++at;
      int64_t scale = 0;
      // Once the value reaches 2^40 further digits are ignored, so a long number cannot overflow.
      for (size_t d = 0; at < line.size() && IsDigit(line[at]) && d < kTimeScaleMaxDigits; ++at, ++d)
        scale = scale < (int64_t(1) << 40) ? scale * 10 + (line[at] - '0') : scale;
      if (scale > 0) timeScale = scale;
      scaleSeen = true;
    }
    // The later of the marker and time scale lines ends the header, so captions start after both;
    // with no time scale in the lines searched, they start after the marker.
    if (headerLine != text.lines.size() && scaleSeen) {
      headerLine = i;
      break;
    }
  }
  // E_UNEXPECTED makes CaptionReader_ReadTextFile try the file as plain text. The line length is
  // checked only after this, so a long line in a file without the marker does not stop that second
  // try.
  if (headerLine == text.lines.size()) return E_UNEXPECTED;
  for (const std::string& line : text.lines)
    if (line.size() + 1 >= kQuickTimeTextMaxLineBytes) return kCaptionFileLineTooLong;
  QtCaptions captions(reader);
  for (size_t i = headerLine + 1; i < text.lines.size(); ++i) {
    const std::string& line = text.lines[i];
    for (size_t at = 0; at < line.size();) {
      if (line[at] == '{') {  // a descriptor
        const size_t close = line.find('}', at + 1);
        at = close == std::string::npos ? line.size() : close + 1;
        continue;
      }
      if (line[at] == '[') {
        const size_t close = line.find(']', at + 1);
        // A closed bracket is dropped from the text even when it holds no stamp; an unclosed one
        // is kept as text.
        if (close != std::string::npos) {
          const int64_t ms = StampMs(line.substr(at + 1, close - at - 1), timeScale);
          if (ms >= 0) {
            // The break that EndLine left must go before the stamp sends the caption off.
            captions.TrimBreak();
            hr = captions.Stamp(ms);
            if (FAILED(hr)) return hr;
          }
          at = close + 1;
          continue;
        }
      }
      captions.Add(line[at++]);
    }
    captions.EndLine();
  }
  return captions.Finish();
}

}  // namespace CCLib
