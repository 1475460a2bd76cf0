/*
 * Turns a caption file's raw bytes into lines of UTF-8 text, and a caption's text into records for
 * a reader's callback. CaptionText_SplitLines comes first: it settles the encoding and the line
 * end, so the field, tag and search helpers after it work on plain UTF-8 strings. The two emit
 * functions go the other way: they build a CaptionText request with a snapped time, a checked
 * channel and a usable frame rate, and pass it to Deliver, which encodes it and calls the
 * callback. Nothing is kept between calls.
 */
#include "captions/files/captiontextlines.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "framework/rounding.h"

namespace CCLib {

namespace {

constexpr wchar_t kEraseDisplayedMarkup[] = L"{EDM}";

bool StartsWith(const CaptionFileBytes& file, const uint8_t* mark, size_t size) {
  return file.size >= size && memcmp(file.data, mark, size) == 0;
}

// UTF-16 text (after its mark) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const uint8_t* bytes, size_t size, bool bigEndian) {
  // Two bytes make one unit, so an odd byte at the end is dropped.
  std::wstring wide(size / 2, L'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
    wide[i] = static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return CaptionText_WideToUtf8(wide);
}

// The callback's result is returned as it is, so a receiver can stop the reading with a failure.
// The record is not touched after the call: freeing it is the callback's task.
HRESULT Deliver(const CaptionReader& reader, CaptionText* request) {
  CaptionData* record = nullptr;
  const HRESULT hr = CC608_TextToData(request, &record, false);
  if (hr == E_OUTOFMEMORY) return hr;
  if (FAILED(hr) || !record) return S_OK;  // a text the codec cannot make is passed over
  return reader.callback(record, reader.user);
}

}  // namespace

std::wstring CaptionText_Utf8ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures. The length is passed explicitly, so no terminator is counted and
  // a NUL inside the text is converted like any other character.
  const int need = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(need > 0 ? static_cast<size_t>(need) : 0, L'\0');
  if (need > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), need);
  // A NUL inside the text would end it early further on: it reads as a space.
  for (wchar_t& c : out)
    if (c == L'\0') c = L' ';
  return out;
}

std::string CaptionText_WideToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int need = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(need > 0 ? static_cast<size_t>(need) : 0, '\0');
  if (need > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), need, nullptr, nullptr);
  return out;
}

int32_t CaptionReader_Channel(const CaptionReader& reader) {
  // A channel outside 0-3 falls back to 0.
  return reader.channel >= 0 && reader.channel <= 3 ? reader.channel : 0;
}

double CaptionReader_FrameRate(const CaptionReader& reader) {
  // A rate at or below the lowest one, 0 included, gives the default, so that the time arithmetic
  // has a usable rate.
  return reader.frameRate > kCaptionLowestFrameRate ? reader.frameRate : kCc608DefaultFrameRate;
}

HRESULT CaptionText_SplitLines(const CaptionFileBytes& file, size_t maxLineBytes, CaptionTextLines* out) {
  // Null data is accepted only with size 0, which gives no lines and S_OK.
  if (!out || (!file.data && file.size)) return E_INVALIDARG;
  out->lines.clear();
  out->utf16 = false;
  static const uint8_t kUtf16Le[] = {0xFF, 0xFE}, kUtf16Be[] = {0xFE, 0xFF}, kUtf8[] = {0xEF, 0xBB, 0xBF};
  std::string text;
  if (StartsWith(file, kUtf16Le, 2) || StartsWith(file, kUtf16Be, 2)) {
    out->utf16 = true;
    text = Utf16ToUtf8(file.data + 2, file.size - 2, file.data[0] == 0xFE);
  } else {
    const size_t skip = StartsWith(file, kUtf8, 3) ? 3 : 0;
    text.assign(reinterpret_cast<const char*>(file.data) + skip, file.size - skip);
  }
  const size_t firstLf = text.find('\n');
  const size_t firstCr = text.find('\r');
  // "a\rb\nc" has its CR before the LF and 'b' after it, so CR ends the lines; in "a\r\nb" an LF
  // follows the CR, so LF does. A CR that is the last byte of the text does not switch to CR.
  const bool crEnds = firstCr != std::string::npos && (firstLf == std::string::npos || firstCr < firstLf) &&
                      firstCr + 1 < text.size() && text[firstCr + 1] != '\n';
  const char end = crEnds ? '\r' : '\n';
  size_t at = 0;
  while (at < text.size()) {
    size_t stop = text.find(end, at);
    const bool last = stop == std::string::npos;
    if (last) stop = text.size();
    size_t length = stop - at;
    // The test of length keeps an empty line from looking at the byte before its own start. A CR
    // at the end of a last line without LF is dropped too.
    if (!crEnds && length && text[stop - 1] == '\r') --length;
    // With a limit of 256, 254 bytes pass and 255 are refused. The lines split before the long one
    // stay in `out`.
    if (length + 1 >= maxLineBytes) return kCaptionFileLineTooLong;
    out->lines.emplace_back(text, at, length);
    // A terminator at the very end adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and
    // an empty one.
    at = last ? stop : stop + 1;
  }
  return S_OK;
}

// `count` limits the characters looked at, not the digits found: "1:2" with a count of 3 gives 12.
// Up to nine digits fit the result.
int32_t CaptionText_Digits(const std::string& text, size_t at, size_t count) {
  int32_t value = 0;
  for (size_t i = at; i < text.size() && i < at + count; ++i)
    if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
  return value;
}

int32_t CaptionText_DigitsAround(const std::string& text, size_t at, int offset, size_t count) {
  // The sum is signed, so a field before the text shows as negative instead of wrapping round:
  // `at` 3 with offset -5 gives -2, which returns 0.
  const int64_t start = static_cast<int64_t>(at) + offset;
  if (start < 0) return 0;
  return CaptionText_Digits(text, static_cast<size_t>(start), count);
}

std::string CaptionText_DropTags(const std::string& line) {
  std::string out;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == '<') {
      // A '<' that is never closed stays as text: "a<b>c<d" becomes "ac<d".
      const size_t close = line.find('>', at + 1);
      if (close != std::string::npos) {
        at = close + 1;
        continue;
      }
    }
    out.push_back(line[at++]);
  }
  return out;
}

size_t CaptionText_FindNoCase(const std::string& text, const std::string& what, size_t from) {
  if (what.empty() || text.size() < what.size()) return std::string::npos;
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    // The casts matter: UTF-8 bytes above 0x7F can be negative as char, which tolower does not
    // accept.
    while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                  std::tolower(static_cast<unsigned char>(what[k])))
      ++k;
    if (k == what.size()) return i;
  }
  return std::string::npos;
}

int64_t CaptionText_SnapTime(int64_t time, double rate) {
  if (time < 0) time = 0;
  return FrameToTime(TimeToFrame(time, rate), rate);
}

HRESULT CaptionText_Emit(const CaptionReader& reader, int64_t time, const std::string& utf8) {
  if (!reader.callback) return E_INVALIDARG;
  std::string limited = utf8.substr(0, kCaptionMaxTextBytes);
  const std::wstring text = CaptionText_Utf8ToWide(limited);
  wchar_t* markup = CC608_TextToPopOnMarkup(text.c_str());
  // Without markup there is nothing to encode, so the callback is not called and the caller reads
  // on.
  if (!markup) return S_OK;
  CaptionText request;
  request.time = CaptionText_SnapTime(time, CaptionReader_FrameRate(reader));
  request.channel = CaptionReader_Channel(reader);
  request.mode = 0;
  request.text = markup;
  request.length = static_cast<int32_t>(wcslen(markup));
  request.shortMnemonics = 1;
  request.frameRate = CaptionReader_FrameRate(reader);
  const HRESULT hr = Deliver(reader, &request);
  // The request points into the markup, so it is freed only after Deliver has returned.
  free(markup);
  return hr;
}

HRESULT CaptionText_EmitErase(const CaptionReader& reader, int64_t time) {
  if (!reader.callback) return E_INVALIDARG;
  CaptionText request;
  request.time = CaptionText_SnapTime(time, CaptionReader_FrameRate(reader));
  request.channel = CaptionReader_Channel(reader);
  request.text = kEraseDisplayedMarkup;
  request.length = static_cast<int32_t>(wcslen(kEraseDisplayedMarkup));
  request.shortMnemonics = 1;
  request.frameRate = CaptionReader_FrameRate(reader);
  return Deliver(reader, &request);
}

}  // namespace CCLib
