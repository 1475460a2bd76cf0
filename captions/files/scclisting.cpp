/*
 * Reads SCC files as whitespace-separated words, either to write their captions out as a plain
 * text listing or to find a caption that starts before the one ahead of it in the same field has
 * been sent. For the listing, the pairs after a time code gather into a caption record, which is
 * decoded into a text state and appended to the output as a stamped entry. The overlap check
 * decodes no text and counts pairs instead, one to a frame. Both pass over the words that follow a
 * time code with a '/', and both use the default frame rate when given too low a one.
 */
#include "captions/files/scclisting.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <cwchar>
#include <string>
#include <vector>

#include "captions/files/captionformats.h"
#include "captions/files/captiontextlines.h"
#include "captions/files/timecodes.h"
#include "captions/tables/cc608tables.h"
#include "captions/tables/texthelpers.h"
#include "framework/rounding.h"

namespace {

constexpr uint8_t kChannelBit = 0x08;
constexpr size_t kTimecodeMinChars = 11;
constexpr size_t kPairDigits = 4;
constexpr double kLowestRate = 0.1;
constexpr char kServiceSeparator = '/';
constexpr wchar_t kRowBreak[] = L"\r\n";
constexpr char kListingLineEnd[] = "\r\n";

// The bytes tested here and in the next three functions have lost their parity bit. The second
// data channel uses the same codes with 08 added to the first byte, such as 19 for 11.
bool IsSpecial(uint8_t a, uint8_t b, bool second) { return a == (second ? 0x19 : 0x11) && b >= 0x30 && b <= 0x3F; }
bool IsExtended(uint8_t a, uint8_t b, bool second) {
  const uint8_t first = second ? 0x1A : 0x12;
  return (a == first || a == first + 1) && b >= 0x20 && b <= 0x3F;
}
bool IsPreamble(uint8_t a, uint8_t b) { return a >= 0x10 && a <= 0x1F && b >= 0x40; }
bool IsTabOffset(uint8_t a, uint8_t b, bool second) { return a == (second ? 0x1F : 0x17) && b >= 0x21 && b <= 0x23; }

// Refuses units beyond kCc608TextStateUnits, so text that does not fit is cut there. No null is
// added; textLength alone marks the end.
class TextSink {
 public:
  explicit TextSink(CC608_TextState* state) : s_(state) {}
  bool Put(wchar_t c) {
    if (s_->textLength >= kCc608TextStateUnits) return false;
    s_->text[s_->textLength++] = c;
    return true;
  }
  bool Full() const { return s_->textLength >= kCc608TextStateUnits; }

 private:
  CC608_TextState* s_;
};

// The length is tested first, which makes the indexes valid. Longer words pass too, so a time code
// with a '/' part after it is still taken for one.
bool IsTimecodeWord(const std::string& word) {
  return word.size() >= kTimecodeMinChars && word[2] == ':' && word[5] == ':' && (word[8] == ':' || word[8] == ';');
}

bool IsPairWord(const std::string& word, uint16_t* pair) {
  if (word.size() != kPairDigits) return false;
  for (char c : word)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return CCLib::ParseHexWord(pair, word.c_str());
}

double RateOf(double rate) { return rate < kLowestRate ? kCc608DefaultFrameRate : rate; }

int64_t TimeOfWord(const std::string& word, double rate) {
  const int32_t h = CCLib::CaptionText_Digits(word, 0, 2), m = CCLib::CaptionText_Digits(word, 3, 2);
  const int32_t s = CCLib::CaptionText_Digits(word, 6, 2), f = CCLib::CaptionText_Digits(word, 9, 2);
  return CCLib::CaptionTimecode_ToTime(h, m, s, f, rate, CCLib::CaptionTimecode_IsNtscRate(rate) && word[8] == ';');
}

// The file's whitespace-separated words (its bytes as the caption files read
// them: marks, UTF-16 and CR-only lines handled).
HRESULT Words(const wchar_t* path, std::vector<std::string>* words) {
  std::vector<uint8_t> bytes;
  if (!path || FAILED(CCLib::CaptionFile_ReadBytes(path, &bytes))) return E_INVALIDARG;
  CCLib::CaptionTextLines text;
  constexpr size_t kAnyLine = static_cast<size_t>(-1);
  if (FAILED(CCLib::CaptionText_SplitLines(CCLib::CaptionFileBytes{bytes.data(), bytes.size()}, kAnyLine, &text)))
    return E_INVALIDARG;
  for (const std::string& line : text.lines) {
    size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && isspace(static_cast<unsigned char>(line[at]))) ++at;
      size_t end = at;
      while (end < line.size() && !isspace(static_cast<unsigned char>(line[end]))) ++end;
      if (end > at) words->emplace_back(line, at, end - at);
      at = end;
    }
  }
  return S_OK;
}

// The data must hold at least one pair, as its first two bytes are read to set channel and mode.
// The block has one spare zero byte beyond the recorded size, and is released with free.
CCLib::CaptionData* NewRecord(const std::vector<uint8_t>& data, int64_t time) {
  auto* record = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + data.size() + 1));
  if (!record) return nullptr;
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + data.size());
  record->standard = CCLib::kCaptionStandard608;
  uint32_t channel = 0, mode = CCLib::kCaptionModePopOn;
  CC608_ClassifyControlPair(static_cast<uint16_t>(data[0] << 8 | data[1]), &channel, &mode);
  record->channel = channel;
  record->mode = mode;
  record->start = record->display = time;
  memcpy(record->data, data.data(), data.size());
  return record;
}

}  // namespace

HRESULT CC608_RecordToPlainText(const CCLib::CaptionData* record, CC608_TextState* state) {
  if (!record || !state || record->kind != CCLib::kCaptionDataKind || record->standard != CCLib::kCaptionStandard608 ||
      (record->size & 1) != 0 || record->size <= CCLib::kCaptionDataHeaderSize)
    return E_INVALIDARG;
  *state = CC608_TextState{};
  state->channel = record->channel & 0xFF;
  state->start = record->start;
  state->end = record->display;
  state->secondChannel = (state->channel & 1) != 0;
  const bool second = state->secondChannel;
  TextSink out(state);
  const size_t bytes = record->size - CCLib::kCaptionDataHeaderSize;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const uint8_t a = record->data[i] & 0x7F, b = record->data[i + 1] & 0x7F;
    // Padding leaves lastPair alone, so a repeat is still recognised after it.
    if (a == 0 && b == 0) continue;
    if (out.Full()) return E_UNEXPECTED;
    const uint16_t pair = static_cast<uint16_t>(a << 8 | b);
    // Control pairs are commonly sent twice. The second clears lastPair, so a third equal pair
    // counts as new. Text pairs ignore the flag, as the same two letters sent twice are real text.
    const bool repeat = pair == state->lastPair;
    state->lastPair = repeat ? 0 : pair;  // a repeat is forgotten, not handled
    bool fits = true;
    if (a < 0x10) continue;
    if (a >= 0x20) {
      fits = out.Put(static_cast<wchar_t>(CC608_CharToUnicode(a)));
      if (fits && b != 0) fits = out.Put(static_cast<wchar_t>(CC608_CharToUnicode(b)));
    } else if (IsSpecial(a, b, second) || IsExtended(a, b, second)) {
      // Extended characters follow the standard one sent before them: nothing is replaced.
      if (!repeat) fits = out.Put(static_cast<wchar_t>(CC608_CharToUnicode(static_cast<uint16_t>((a & ~kChannelBit) << 8 | b))));
    } else if (IsPreamble(a, b)) {
      if (repeat) continue;
      const uint8_t row = CC608_PacRow(pair);
      // A preamble for the row already in use adds its indent but no line break.
      if (row != state->lastPreambleRow) {
        for (const wchar_t* c = kRowBreak; *c && fits; ++c) fits = out.Put(*c);
        state->lastPreambleRow = row;
      }
      for (int n = CC608_PacIndent(pair); n > 0 && fits; --n) fits = out.Put(L' ');
    } else if (IsTabOffset(a, b, second)) {
      if (repeat) continue;
      for (int n = b - 0x20; n > 0 && fits; --n) fits = out.Put(L' ');
    }
    if (!fits) return E_UNEXPECTED;
  }
  return S_OK;
}

// Takes over the record and frees it on each path past the null check, also when nothing is
// listed.
HRESULT CC608_WriteTextListingEntry(CCLib::CaptionData* record, std::string* out, double frameRate) {
  if (!record) return E_INVALIDARG;
  CC608_TextState* state = new (std::nothrow) CC608_TextState;
  if (!state) {
    free(record);
    return E_OUTOFMEMORY;
  }
  HRESULT hr = CC608_RecordToPlainText(record, state);
  // A decode that ran out of room still leaves its text in the state, so the length and not hr
  // decides whether there is an entry.
  if (state->textLength > 0 && out) {
    const CCLib::CaptionTimecode t = CCLib::CaptionTimecode_FromTime(record->start, RateOf(frameRate));
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d;%02d\\%02u", t.hours, t.minutes, t.seconds, t.frames,
                  state->channel % 100);
    *out += kListingLineEnd;
    *out += stamp;
    *out += CCLib::CaptionText_WideToUtf8(std::wstring(state->text, state->textLength));
    *out += kListingLineEnd;
    if (hr == E_UNEXPECTED) hr = S_OK;  // what fitted is listed
  }
  delete state;
  free(record);
  return hr;
}

HRESULT CC608_SccToTextListing(const wchar_t* sccPath, const wchar_t* listingPath, double frameRate) {
  if (!listingPath) return E_INVALIDARG;
  std::vector<std::string> words;
  if (FAILED(Words(sccPath, &words))) return E_INVALIDARG;
  const double rate = RateOf(frameRate);
  std::string listing;
  std::vector<uint8_t> pairs;
  int64_t time = 0;
  bool cea708 = false;
  // Lists the pairs gathered so far as one entry. It uses time as it stands, so it must run before
  // a new time code changes it. Only lack of memory is passed on; a caption that fails otherwise
  // is skipped.
  auto flush = [&]() -> HRESULT {
    if (pairs.size() <= 1) {
      pairs.clear();
      return S_OK;
    }
    CCLib::CaptionData* record = NewRecord(pairs, time);
    pairs.clear();
    if (!record) return E_OUTOFMEMORY;
    const HRESULT hr = CC608_WriteTextListingEntry(record, &listing, rate);
    return hr == E_OUTOFMEMORY ? hr : S_OK;
  };
  for (const std::string& word : words) {
    if (IsTimecodeWord(word)) {
      if (FAILED(flush())) return E_OUTOFMEMORY;
      // The words after such a time code are passed over until a time code without a '/' comes.
      cea708 = word.find(kServiceSeparator) != std::string::npos;
      if (!cea708) time = TimeOfWord(word, rate);
      continue;
    }
    uint16_t pair = 0;
    if (cea708 || !IsPairWord(word, &pair)) continue;
    pairs.push_back(static_cast<uint8_t>(pair >> 8));
    pairs.push_back(static_cast<uint8_t>(pair));
    // A caption that reaches the limit is split into entries with the same time.
    if (pairs.size() >= kCc608ListingMaxBytes && FAILED(flush())) return E_OUTOFMEMORY;
  }
  if (FAILED(flush())) return E_OUTOFMEMORY;
  return CCLib::CaptionFile_WriteWhole(listingPath, listing.data(), listing.size());
}

// Returns E_FAIL at the first overlap, with a copy of its time code in *word that the caller must
// free; otherwise *word stays null.
HRESULT CC608_CheckSccOverlap(const wchar_t* sccPath, wchar_t** word, double frameRate) {
  if (!word) return E_INVALIDARG;
  *word = nullptr;
  std::vector<std::string> words;
  if (FAILED(Words(sccPath, &words))) return E_INVALIDARG;
  const double rate = RateOf(frameRate);
  constexpr int kFields = 2;
  int64_t fieldEnd[kFields] = {-1, -1};  // the frame after the last caption's last pair
  bool anyTimecode = false;
  size_t i = 0;
  while (i < words.size() && !IsTimecodeWord(words[i])) ++i;
  while (i < words.size()) {
    const std::string& stamp = words[i++];
    if (stamp.find(kServiceSeparator) != std::string::npos) {
      anyTimecode = true;
      while (i < words.size() && !IsTimecodeWord(words[i])) ++i;
      continue;
    }
    anyTimecode = true;
    uint16_t first = 0;
    // The first pair tells the channel and with it the field, so a time code without a pair right
    // after it ends the check.
    if (i >= words.size() || !IsPairWord(words[i], &first)) return E_UNEXPECTED;
    uint32_t channel = 0;
    CC608_ClassifyControlPair(first, &channel, nullptr);
    const int field = channel >= 2 ? 1 : 0;
    int64_t pairs = 0;
    for (uint16_t pair = 0; i < words.size() && !IsTimecodeWord(words[i]); ++i) pairs += IsPairWord(words[i], &pair);
    const int64_t start = TimeToFrame(TimeOfWord(stamp, rate), rate);
    // With 33 pairs from frame 100 the field's end is 133, so its next caption overlaps at frame
    // 132 but not at 133.
    if (start < fieldEnd[field]) {
      const std::wstring wide = CCLib::CaptionText_Utf8ToWide(stamp);
      *word = static_cast<wchar_t*>(calloc(wide.size() + 1, sizeof(wchar_t)));
      if (!*word) return E_OUTOFMEMORY;
      wmemcpy(*word, wide.c_str(), wide.size());
      return E_FAIL;
    }
    // The start is not below the old end here, so a field's end never moves back.
    fieldEnd[field] = start + pairs;
  }
  return anyTimecode ? S_OK : E_UNEXPECTED;
}
