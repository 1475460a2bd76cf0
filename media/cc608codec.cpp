/*
 * Converts between caption text with braced command tokens and CEA-608 byte pairs.
 * CC608_TextToData encodes tokens and characters, keeps the pairs aligned and times the record by
 * the frames its pairs need; CC608_DataToText goes back, but yields plain text with [br] between
 * rows. CC608_TextToPopOnMarkup wraps plain text into at most 15 rows of 32 columns and adds
 * pop-on commands in the same brace form that CC608_TextToData reads.
 */
#include "media/cc608codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#include "framework/rounding.h"
#include "media/cc608tables.h"

namespace {

constexpr uint8_t kFillerByte = 0x80;
constexpr size_t kMaxCaptionRows = 15;
constexpr size_t kCaptionColumns = 32;
constexpr size_t kWrapSearchFirstColumn = 16;  // characters 17 to 32
constexpr size_t kCommandTokenScan = 63;
constexpr wchar_t kLineBreak[] = L"[br]";
constexpr size_t kLineBreakLength = 4;
constexpr int kLastCaptionRow = 15;
constexpr int kTabColumns = 4;

int DataChannelOf(uint32_t channel) { return (channel & 1) ? 2 : 1; }

bool IsLineBreakAt(const wchar_t* text, size_t length, size_t i) {
  return i + kLineBreakLength <= length && wmemcmp(text + i, kLineBreak, kLineBreakLength) == 0;
}

class PairWriter {
 public:
  bool Byte(uint8_t b) {
    if (count_ >= kCc608MaxDataBytes) return false;
    bytes_[count_++] = b;
    return true;
  }
  bool CompletePair() { return (count_ & 1) == 0 || Byte(kFillerByte); }
  // A pair must start at an even offset, so a lone character before it is filled up first: the
  // letter A followed by a command gives A, 0x80, then the command's two bytes.
  bool Pair(uint8_t high, uint8_t low) { return CompletePair() && Byte(high) && Byte(low); }
  size_t Count() const { return count_; }
  const uint8_t* Bytes() const { return bytes_; }

 private:
  uint8_t bytes_[kCc608MaxDataBytes] = {};
  size_t count_ = 0;
};

// The command row of the token that starts at text[i] ('{'), with the index
// just past its '}'; kCc608NoRow when none starts there.
int CommandAt(const wchar_t* text, size_t length, size_t i, bool shortFirst, size_t* end) {
  if (i + 2 >= length) return kCc608NoRow;
  for (size_t j = i + 1; j < length; ++j) {
    if (text[j] == L'{') return kCc608NoRow;
    if (text[j] == L'}') {
      *end = j + 1;
      return CC608_FindCommandByText(text + i, j + 1 - i, !shortFirst);
    }
  }
  return kCc608NoRow;
}

}  // namespace

// Parity is masked off first, so 0x9420 reads as 0x14 0x20: channel 0, pop-on. Each output is
// written once its own byte is known, even if the result is false, which lets a caller preset
// defaults.
bool CC608_ClassifyControlPair(uint16_t pair, uint32_t* channel, uint32_t* mode) {
  const uint8_t a = (pair >> 8) & 0x7F;
  const uint8_t b = pair & 0x7F;
  bool knownChannel = true, knownMode = true;
  switch (a) {
    case 0x14: *channel = 0; break;
    case 0x1C: *channel = 1; break;
    case 0x15: *channel = 2; break;
    case 0x1D: *channel = 3; break;
    default: knownChannel = false; break;
  }
  switch (b) {
    case 0x20: case 0x2C: case 0x2E: case 0x2F: *mode = CCLib::kCaptionModePopOn; break;
    case 0x25: case 0x26: case 0x27: *mode = CCLib::kCaptionModeRollUp; break;
    case 0x29: *mode = CCLib::kCaptionModePaintOn; break;
    case 0x2A: case 0x2B: *mode = CCLib::kCaptionModeText; break;
    default: knownMode = false; break;
  }
  return knownChannel && knownMode;
}

// Timing counts one pair per frame: 60 bytes are 30 pairs, or one second at 30 frames per second.
// On success the caller owns the calloc block in *out. A frame rate from 0 to 0.1 is replaced in
// the request itself.
HRESULT CC608_TextToData(CCLib::CaptionText* request, CCLib::CaptionData** out, bool doubleControlCodes) {
  if (out) *out = nullptr;
  if (!out || !request || !request->text || request->frameRate < 0 || request->channel < 0 ||
      request->channel > 3 || request->length < 0) {
    return E_INVALIDARG;
  }
  if (request->frameRate <= 0.1) request->frameRate = kCc608DefaultFrameRate;
  auto writer = std::make_unique<PairWriter>();
  const int dataChannel = DataChannelOf(static_cast<uint32_t>(request->channel));
  const wchar_t* text = request->text;
  const size_t length = static_cast<size_t>(request->length);
  bool fits = true;
  for (size_t i = 0; i < length && fits;) {
    if (text[i] == L'{') {
      size_t end = 0;
      const int row = CommandAt(text, length, i, request->shortMnemonics != 0, &end);
      // A token without a code for this channel counts as text, brace included, and falls through
      // to the character path.
      const uint16_t code = row == kCc608NoRow ? 0 : CC608_Command(row).codes[request->channel];
      if (code != 0) {
        for (int copy = 0; copy < (doubleControlCodes ? 2 : 1) && fits; ++copy) {
          fits = writer->Pair(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
        }
        i = end;
        continue;
      }
    }
    const uint16_t code = CC608_UnicodeToChar(text[i++], dataChannel);
    // Codes above one byte need a pair of their own and are doubled like commands; code 0 drops
    // the character.
    if (code > 0xFF) {
      for (int copy = 0; copy < (doubleControlCodes ? 2 : 1) && fits; ++copy) {
        fits = writer->Pair(CC608_WithParity(static_cast<uint8_t>(code >> 8)),
                            CC608_WithParity(static_cast<uint8_t>(code)));
      }
    } else if (code != 0) {
      fits = writer->Byte(CC608_WithParity(static_cast<uint8_t>(code)));
    }
  }
  if (!fits || !writer->CompletePair()) return QZ_E_CAPTIONTOOLONG;

  const size_t bytes = writer->Count();
  uint32_t channel = 0, mode = CCLib::kCaptionModePopOn;
  // The first pair sets channel and mode; what it does not tell keeps the defaults, channel 0 and
  // pop-on.
  if (bytes >= 2) CC608_ClassifyControlPair(static_cast<uint16_t>(writer->Bytes()[0] << 8 | writer->Bytes()[1]), &channel, &mode);
  auto* record = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + bytes + 1));
  if (!record) return E_OUTOFMEMORY;
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes);
  record->standard = CCLib::kCaptionStandard608;
  record->channel = channel;
  record->mode = mode;
  memcpy(record->data, writer->Bytes(), bytes);
  const int64_t duration = FrameToTime(static_cast<int64_t>(bytes / 2), request->frameRate);
  // Paint-on text shows while it arrives, so sending begins at the requested time. The other modes
  // count back from that time, so that the last pair has arrived when the caption is due, but not
  // to before 0.
  if (mode == CCLib::kCaptionModePaintOn) {
    record->start = request->time;
    record->display = request->time + duration;
  } else {
    record->display = request->time;
    record->start = request->time <= duration ? 0 : request->time - duration;
  }
  *out = record;
  return S_OK;
}

// Sorts pairs by their first byte without parity: up to 0x0F is skipped, 0x20 and above is text,
// and the range between holds control codes. Doubled control codes must count once, while equal
// character pairs both count, as in "lala".
HRESULT CC608_DataToText(const CCLib::CaptionData* record, std::wstring* text) {
  if (!record || !text || record->kind != CCLib::kCaptionDataKind ||
      record->standard != CCLib::kCaptionStandard608 || record->size <= CCLib::kCaptionDataHeaderSize ||
      ((record->size - CCLib::kCaptionDataHeaderSize) & 1) != 0) {
    return E_INVALIDARG;
  }
  const bool channel2 = DataChannelOf(record->channel & 0xFF) == 2;
  const uint8_t specialFirst = channel2 ? 0x19 : 0x11;
  const uint8_t extendedFirst = channel2 ? 0x1A : 0x12;
  const size_t bytes = record->size - CCLib::kCaptionDataHeaderSize;
  std::wstring plain;
  uint8_t previousA = 0, previousB = 0;
  for (size_t i = 0; i < bytes; i += 2) {
    const uint8_t a = record->data[i] & 0x7F;
    const uint8_t b = record->data[i + 1] & 0x7F;
    const bool repeat = a == previousA && b == previousB;
    if (a <= 0x0F) continue;
    if (a >= 0x20) {
      plain += static_cast<wchar_t>(CC608_CharToUnicode(a));
      if (b != 0) plain += static_cast<wchar_t>(CC608_CharToUnicode(b));
    } else if ((a == specialFirst && b >= 0x30 && b <= 0x3F) ||
               ((a == extendedFirst || a == extendedFirst + 1) && b >= 0x20 && b <= 0x3F)) {
      if (repeat) {
        // Forgetting the pair makes a third copy count as new, so two equal symbols in a row, sent
        // as four pairs, come out as two.
        previousA = previousB = 0;
        continue;
      }
      plain += static_cast<wchar_t>(CC608_CharToUnicode(static_cast<uint16_t>(a << 8 | b)));
    } else if (b >= 0x40) {
      if (!repeat && !plain.empty()) plain += kLineBreak;
    } else if ((a == 0x11 || a == 0x19) && b >= 0x20 && b <= 0x2F) {
      // Mid-row style codes take up a column on screen, hence the space; the check for an earlier
      // space also absorbs the doubled copy.
      if (!plain.empty() && plain.back() != L' ') plain += L' ';
    }
    previousA = a;
    previousB = b;
  }
  *text = std::move(plain);
  return S_OK;
}

// Greedy wrap into rows of 1 to 32 characters. Text beyond the 15th row is dropped and the result
// is still true; false means a null text.
bool CC608_SplitCaptionLines(const wchar_t* text, std::vector<std::wstring>* rows) {
  rows->clear();
  if (!text) return false;
  const size_t length = wcslen(text);
  std::wstring row;
  for (size_t i = 0; i < length && rows->size() < kMaxCaptionRows;) {
    if (IsLineBreakAt(text, length, i)) {
      if (!row.empty()) rows->push_back(row);
      row.clear();
      i += kLineBreakLength;
      continue;
    }
    const wchar_t c = text[i++];
    if (row.empty() && c == L' ') continue;
    row += c;
    if (row.size() < kCaptionColumns || i >= length) continue;
    if (c == L' ' || text[i] == L' ') {
      rows->push_back(row);
      row.clear();
    } else if (IsLineBreakAt(text, length, i)) {
      rows->push_back(row);
      row.clear();
      i += kLineBreakLength;
    } else {
      const size_t space = row.find_last_of(L' ');
      std::wstring carried;
      // With the last space at index 27 the row keeps 28 characters and the last 4 move on. A
      // space before index 16 would leave at most half a row, so the word is cut at 32 instead.
      if (space != std::wstring::npos && space >= kWrapSearchFirstColumn) {
        carried = row.substr(space + 1);
        row.resize(space + 1);
      }
      rows->push_back(row);
      row = carried;
    }
  }
  if (!row.empty() && rows->size() < kMaxCaptionRows) rows->push_back(row);
  return true;
}

std::wstring CC608_TextToPopOnMarkup(const wchar_t* text) {
  std::vector<std::wstring> rows;
  if (!CC608_SplitCaptionLines(text, &rows) || rows.empty()) return {};
  size_t widest = 0;
  for (const std::wstring& row : rows) widest = std::max(widest, row.size());
  // Centres the widest row: 20 columns leave 6 on the left, sent as indent 4 plus tab 2. No row
  // exceeds 32, so the subtraction cannot wrap.
  const int half = static_cast<int>((kCaptionColumns - widest) / 2);
  const int tab = half % kTabColumns;
  const int indent = half - tab;
  std::wstring markup = L"{RCL}{ENM}";
  const int count = static_cast<int>(rows.size());
  for (int i = 0; i < count; ++i) {
    wchar_t code[32];
    // Rows sit at the bottom of the screen: two rows go to 14 and 15.
    swprintf(code, 32, L"{R%02dIn%02dWh}", kLastCaptionRow + 1 - count + i, indent);
    markup += code;
    if (tab != 0) {
      swprintf(code, 32, L"{TabOff%1d}", tab);
      markup += code;
    }
    markup += rows[static_cast<size_t>(i)];
  }
  markup += L"{EDM}{EOC}";
  return markup;
}

// Tests the start of the text; the first closing brace decides, and it must lie within the first
// 63 characters.
bool CC608_IsCommandToken(const wchar_t* text) {
  if (!text || text[0] != L'{') return false;
  const size_t scan = std::min(wcslen(text), kCommandTokenScan);
  for (size_t j = 1; j < scan; ++j) {
    if (text[j] == L'}') return CC608_FindCommandByText(text, j + 1) != kCc608NoRow;
  }
  return false;
}
