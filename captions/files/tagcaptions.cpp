/*
 * Splits a tagged subtitle file into captions at the lines that hold the format's marker and
 * passes each on as text or as an erasure. The loop skips to the first marker line; from there a
 * marker line flushes the caption gathered so far and starts the next, and each line, edited by
 * the rules, is added to the current caption. One TagCaption carries the time, text and marker
 * count through the whole file.
 */
#include "captions/files/tagcaptions.h"

#include <vector>

#include "captions/files/captiontextlines.h"

namespace CCLib {

namespace {

std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return text.substr(a, b - a);
}

bool EndsWithBreak(const std::string& text) {
  const size_t n = sizeof(kCaptionLineBreak) - 1;
  return text.size() >= n && text.compare(text.size() - n, n, kCaptionLineBreak) == 0;
}

class TagCaption {
 public:
  explicit TagCaption(const CaptionReader& reader) : reader_(reader) {}

  HRESULT Flush(bool last) {
    if (!started_) return S_OK;
    while (EndsWithBreak(text_)) text_.resize(text_.size() - (sizeof(kCaptionLineBreak) - 1));
    if (Trimmed(text_).empty()) {
      // A blank caption under the first marker is dropped when another marker follows, since no
      // text has been sent that it could erase.
      if (count_ >= 2 || last) return CaptionText_EmitErase(reader_, time_);
      return S_OK;
    }
    return CaptionText_Emit(reader_, time_, text_);
  }

  void Start(int64_t time) {
    // If the first marker gives no time either, the caption starts at 0.
    if (time >= 0) time_ = time;
    started_ = true;
    text_.clear();
    lines_ = 0;
    ++count_;
  }

  // Lines of a caption join as words do in a page's text.
  void Add(const std::string& fragment) {
    const std::string trimmed = Trimmed(fragment);
    // lines_ counts fragments with text, not rows. The size is tested before appending, so the
    // last fragment taken may carry the text past kCaptionMaxTextBytes.
    if (trimmed.empty() || lines_ >= kCaptionMaxTextLines || text_.size() >= kCaptionMaxTextBytes) return;
    ++lines_;
    if (!text_.empty() && !EndsWithBreak(text_)) text_ += ' ';
    text_ += trimmed;
  }

 private:
  const CaptionReader& reader_;
  bool started_ = false;
  int64_t time_ = 0;
  std::string text_;
  size_t lines_ = 0;
  size_t count_ = 0;
};

}  // namespace

HRESULT TagCaptions_Read(const CaptionReader& reader, const CaptionFileBytes& file, const TagCaptionRules& rules) {
  if (!reader.callback) return E_INVALIDARG;
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, rules.maxLineBytes, &text);
  if (FAILED(hr)) return hr;
  size_t first = 0;
  while (first < text.lines.size() && CaptionText_FindNoCase(text.lines[first], rules.marker) == std::string::npos)
    ++first;
  if (first == text.lines.size()) return E_UNEXPECTED;
  TagCaption caption(reader);
  for (size_t i = first; i < text.lines.size(); ++i) {
    const std::string& line = text.lines[i];
    const size_t marker = CaptionText_FindNoCase(line, rules.marker);
    if (marker != std::string::npos) {
      // Flush must come before Start, which overwrites the time and clears the text.
      hr = caption.Flush(false);
      if (FAILED(hr)) return hr;
      caption.Start(rules.start(line, marker));
    }
    caption.Add(rules.edit(line));
  }
  return caption.Flush(true);
}

}  // namespace CCLib
