#include "captions/cc608/cc608codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#include "framework/rounding.h"
#include "captions/tables/cc608tables.h"
#include "captions/tables/texthelpers.h"

namespace {

// A zero byte with its odd parity bit set; it pads a pair without showing a character.
constexpr uint8_t kFillerByte = 0x80;
constexpr wchar_t kCc608CodecLineBreak[] = L"[br]";
constexpr int kLastCaptionRow = 15;
constexpr int kTabColumns = 4;
constexpr size_t kRollUpMaxCharacters = 30;
constexpr int kRollUpRows = 4;
// Room a markup buffer keeps free: the longest token has 37 characters.
constexpr size_t kMarkupSlack = 64;

// Channels 0 and 2 use data channel 1, channels 1 and 3 data channel 2. The data channel decides
// the first byte of a special or extended character.
int DataChannelOf(uint32_t channel) { return (channel & 1) ? 2 : 1; }

// Collects the bytes of one record and keeps two-byte codes on even offsets. A false result means
// the fixed buffer is full, which the encoder reports as QZ_E_CAPTIONTOOLONG.
class PairWriter {
 public:
  bool Byte(uint8_t b) {
    if (count_ >= kCc608MaxDataBytes) return false;
    bytes_[count_++] = b;
    return true;
  }
  bool CompletePair() { return (count_ & 1) == 0 || Byte(kFillerByte); }
  // A lone character before a code is padded first: "A" followed by the code 0x94 0x20 is stored
  // as C1 80 94 20. Without the filler the code would straddle two pairs and be read as something
  // else.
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
    // A second '{' before any '}' means the first brace opens no token, so the caller encodes it
    // as an ordinary character.
    if (text[j] == L'{') return kCc608NoRow;
    if (text[j] == L'}') {
      *end = j + 1;
      return CC608_FindCommandByText(text + i, j + 1 - i, !shortFirst);
    }
  }
  return kCc608NoRow;
}

}  // namespace

// Walks the text once, writing a token as its command code and anything else as characters. On
// success *out is a new record the caller owns; on failure it is null.
HRESULT CC608_TextToData(CCLib::CaptionText* request, CCLib::CaptionData** out, bool doubleControlCodes) {
  if (out) *out = nullptr;
  if (!out || !request || !request->text || request->frameRate < 0 || request->channel < 0 ||
      request->channel > 3 || request->length < 0) {
    return E_INVALIDARG;
  }
  // Rates from 0 to 0.1 count as unset. The default is written back into the caller's request, so
  // the caller sees the rate that was used.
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
      // A command that has no code on this channel yields 0, just like an unknown token. Its text
      // is then encoded character by character from the brace on.
      const uint16_t code = row == kCc608NoRow ? 0 : CC608_Command(row).codes[request->channel];
      if (code != 0) {
        // Control codes may be sent twice so that a receiver that misses one still gets the other;
        // the decoders below drop the second copy.
        for (int copy = 0; copy < (doubleControlCodes ? 2 : 1) && fits; ++copy) {
          fits = writer->Pair(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
        }
        i = end;
        continue;
      }
    }
    const uint16_t code = CC608_UnicodeToChar(text[i++], dataChannel);
    // Codes above 0xFF are two-byte characters, which are paired and doubled like commands.
    // Smaller ones take one byte and are never doubled, and 0 means the character has no code and
    // is left out.
    if (code > 0xFF) {
      for (int copy = 0; copy < (doubleControlCodes ? 2 : 1) && fits; ++copy) {
        fits = writer->Pair(CC608_WithParity(static_cast<uint8_t>(code >> 8)),
                            CC608_WithParity(static_cast<uint8_t>(code)));
      }
    } else if (code != 0) {
      fits = writer->Byte(CC608_WithParity(static_cast<uint8_t>(code)));
    }
  }
  // The last odd character gets its filler here, so the byte count is even, as the decoders and
  // CC608_ConvertChannel require.
  if (!fits || !writer->CompletePair()) return QZ_E_CAPTIONTOOLONG;

  const size_t bytes = writer->Count();
  uint32_t channel = 0, mode = CCLib::kCaptionModePopOn;
  // Channel and mode are read from the first pair written, not from the request. Empty text gives
  // a record of just the header, with channel 0 and pop-on mode.
  if (bytes >= 2) CC608_ClassifyControlPair(static_cast<uint16_t>(writer->Bytes()[0] << 8 | writer->Bytes()[1]), &channel, &mode);
  auto* record = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + bytes + 1));
  if (!record) return E_OUTOFMEMORY;
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes);
  record->standard = CCLib::kCaptionStandard608;
  record->channel = channel;
  record->mode = mode;
  memcpy(record->data, writer->Bytes(), bytes);
  // One pair is sent per frame, so 60 bytes take 30 frames, or one second at 30 frames a second.
  const int64_t duration = FrameToTime(static_cast<int64_t>(bytes / 2), request->frameRate);
  // Paint-on text appears while it arrives, so sending starts at the requested time. In other
  // modes the data must be in before that time, so sending starts earlier by the duration, but not
  // before 0.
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

namespace {

// A wide text that grows by doubling, keeping kMarkupSlack places free.
class GrowingText {
 public:
  explicit GrowingText(size_t capacity) : capacity_(std::max(capacity, kMarkupSlack * 2)) {
    text_ = static_cast<wchar_t*>(calloc(capacity_, sizeof(wchar_t)));
  }
  ~GrowingText() { free(text_); }
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;
  bool Ok() const { return text_ != nullptr; }
  bool Append(const wchar_t* s, size_t n) {
    // After each successful append at least kMarkupSlack places are free, so this subtraction
    // cannot wrap. With capacity 128 and length 60, adding 10 characters needs 74 places where 68
    // are left, and the buffer doubles to 256.
    if (capacity_ - length_ < n + kMarkupSlack) {
      size_t grown = capacity_;
      while (grown - length_ < n + kMarkupSlack) grown *= 2;
      auto* bigger = static_cast<wchar_t*>(realloc(text_, grown * sizeof(wchar_t)));
      // When realloc fails the old block is still valid and still owned by text_, so the
      // destructor frees it.
      if (!bigger) return false;
      wmemset(bigger + capacity_, 0, grown - capacity_);
      text_ = bigger;
      capacity_ = grown;
    }
    wmemcpy(text_ + length_, s, n);
    length_ += n;
    return true;
  }
  bool Append(const wchar_t* s) { return Append(s, wcslen(s)); }
  bool Append(wchar_t c) { return Append(&c, 1); }
  size_t Length() const { return length_; }
  // A new zero-terminated copy of exactly the text; null when empty or when
  // the copy cannot be had (`failed` says which).
  wchar_t* Copy(bool* failed) const {
    *failed = false;
    if (length_ == 0) return nullptr;
    auto* copy = static_cast<wchar_t*>(calloc(length_ + 1, sizeof(wchar_t)));
    if (!copy) *failed = true;
    else wmemcpy(copy, text_, length_);
    return copy;
  }

 private:
  wchar_t* text_ = nullptr;
  size_t capacity_;
  size_t length_ = 0;
};

// Expects bytes without parity. After the special first byte only 0x30 to 0x3F are characters;
// 0x20 to 0x2F there are mid-row codes and must not match.
bool IsSpecialOrExtended(uint8_t a, uint8_t b, bool channel2) {
  const uint8_t special = channel2 ? 0x19 : 0x11;
  const uint8_t extended = channel2 ? 0x1A : 0x12;
  return (a == special && b >= 0x30 && b <= 0x3F) || ((a == extended || a == extended + 1) && b >= 0x20 && b <= 0x3F);
}

// `units` is the allocated size in characters and must exceed `length` for the copy to end in a
// zero.
wchar_t* NewString(const wchar_t* text, size_t length, size_t units) {
  auto* copy = static_cast<wchar_t*>(calloc(units, sizeof(wchar_t)));
  if (copy) wmemcpy(copy, text, length);
  return copy;
}

}  // namespace

// Writes pairs back as markup that CC608_TextToData can read. A record that yields no text still
// succeeds, with a null text and length 0.
HRESULT CC608_DataToMarkup(const CCLib::CaptionData* record, CCLib::CaptionText* out, bool shortMnemonics) {
  if (out) *out = CCLib::CaptionText{};
  if (!record || !out || (record->size & 1) != 0 || record->standard != CCLib::kCaptionStandard608 ||
      (record->channel & 0xFF) > 3) {
    return E_INVALIDARG;
  }
  if (record->size <= CCLib::kCaptionDataHeaderSize) return E_UNEXPECTED;
  const uint32_t channel = record->channel & 0xFF;
  const bool channel2 = DataChannelOf(channel) == 2;
  const size_t bytes = record->size - CCLib::kCaptionDataHeaderSize;
  GrowingText markup(static_cast<size_t>(record->size) * 64);
  if (!markup.Ok()) return E_OUTOFMEMORY;
  const CC608CommandEntry& holder = CC608_Command(kCc608TimeHolderRow);
  int previous = -1;  // the last control pair, a << 8 | b as stored
  bool ok = true;
  for (size_t i = 0; i + 1 < bytes && ok; i += 2) {
    const uint8_t a = record->data[i], b = record->data[i + 1];
    const int pair = a << 8 | b;
    if (pair == kCc608NullPair) {
      ok = markup.Append(shortMnemonics ? holder.mnemonic : holder.description);
      continue;
    }
    // Drops the second copy of a doubled control pair. Resetting `previous` lets a third copy
    // count as new, so four equal pairs give two tokens. Text pairs are never remembered, so
    // repeated letters survive.
    if (pair == previous) {
      previous = -1;
      continue;
    }
    const uint8_t A = a & 0x7F, B = b & 0x7F;
    if (A <= 0x0F) {
      previous = -1;
    } else if (A >= 0x20) {
      ok = markup.Append(static_cast<wchar_t>(CC608_CharToUnicode(A)));
      if (ok && B != 0) ok = markup.Append(static_cast<wchar_t>(CC608_CharToUnicode(B)));
      previous = -1;
    } else {
      previous = pair;
      if (IsSpecialOrExtended(A, B, channel2)) {
        ok = markup.Append(static_cast<wchar_t>(CC608_CharToUnicode(static_cast<uint16_t>(A << 8 | B))));
      } else {
        // The lookup takes the pair as stored, parity included. A pair without a table row is left
        // out of the markup.
        const int row = CC608_FindCommandByCode(static_cast<uint16_t>(pair), static_cast<int>(channel));
        if (row != kCc608NoRow) {
          ok = markup.Append(shortMnemonics ? CC608_Command(row).mnemonic : CC608_Command(row).description);
        }
      }
    }
  }
  if (!ok) return E_OUTOFMEMORY;
  bool failed = false;
  wchar_t* text = markup.Copy(&failed);
  if (failed) return E_OUTOFMEMORY;
  // Mirrors the timing in CC608_TextToData: the requested time is the start of a paint-on record
  // and the display time of the others.
  out->time = record->mode == CCLib::kCaptionModePaintOn ? record->start : record->display;
  out->channel = static_cast<int32_t>(channel);
  out->mode = static_cast<int32_t>(record->mode);
  out->text = text;
  out->length = static_cast<int32_t>(text ? markup.Length() : 0);
  out->shortMnemonics = shortMnemonics ? 1 : 0;
  out->frameRate = 29.97;
  return S_OK;
}

// Reduces a record to its characters, with a row change as "[br]" and a mid-row code as a space.
// `count` leaves out the closing zero and may be null.
HRESULT CC608_DataToText(const CCLib::CaptionData* record, wchar_t** text, int32_t* count) {
  if (text) *text = nullptr;
  if (count) *count = 0;
  if (!record || !text || record->kind != CCLib::kCaptionDataKind ||
      record->standard != CCLib::kCaptionStandard608 || record->size <= CCLib::kCaptionDataHeaderSize ||
      ((record->size - CCLib::kCaptionDataHeaderSize) & 1) != 0) {
    return E_INVALIDARG;
  }
  const bool channel2 = DataChannelOf(record->channel & 0xFF) == 2;
  const size_t bytes = record->size - CCLib::kCaptionDataHeaderSize;
  // Each pair writes at most four characters ("[br]"): twice the byte count.
  const size_t units = bytes * 2;
  auto* plain = static_cast<wchar_t*>(calloc(units + 1, sizeof(wchar_t)));
  if (!plain) return E_OUTOFMEMORY;
  size_t n = 0;
  uint8_t previousA = 0, previousB = 0;
  for (size_t i = 0; i < bytes; i += 2) {
    const uint8_t a = record->data[i] & 0x7F;
    const uint8_t b = record->data[i + 1] & 0x7F;
    const bool repeat = a == previousA && b == previousB;
    if (a <= 0x0F) continue;
    if (a >= 0x20) {
      plain[n++] = static_cast<wchar_t>(CC608_CharToUnicode(a));
      if (b != 0) plain[n++] = static_cast<wchar_t>(CC608_CharToUnicode(b));
    } else if (IsSpecialOrExtended(a, b, channel2)) {
      // Clearing the remembered pair after a dropped copy lets the same character be written
      // again, so a doubled character that occurs twice in the text comes out twice.
      if (repeat) {
        previousA = previousB = 0;
        continue;
      }
      plain[n++] = static_cast<wchar_t>(CC608_CharToUnicode(static_cast<uint16_t>(a << 8 | b)));
    } else if (b >= 0x40) {
      // Row codes break the line only once something has been written, so the text never begins
      // with "[br]". A run of the same row code gives one break.
      if (!repeat && n > 0) {
        wmemcpy(plain + n, kCc608CodecLineBreak, 4);
        n += 4;
      }
    } else if ((a == 0x11 || a == 0x19) && b >= 0x20 && b <= 0x2F) {
      // A mid-row code takes up a column on screen, hence the space, unless one is already there.
      if (n > 0 && plain[n - 1] != L' ') plain[n++] = L' ';
    }
    previousA = a;
    previousB = b;
  }
  *text = plain;
  if (count) *count = static_cast<int32_t>(n);
  return S_OK;
}

wchar_t* CC608_TextToPopOnMarkup(const wchar_t* text) {
  wchar_t rows[kCc608MaxCaptionRows][kCc608RowUnits];
  int32_t count = 0;
  if (!CC608_SplitCaptionLines(text, rows, &count) || count == 0) return nullptr;
  size_t widest = 0;
  for (int i = 0; i < count; ++i) widest = std::max(widest, wcslen(rows[i]));
  // Centres the block by its widest line, and the lines share that left edge. In 32 columns a
  // widest line of 21 gives half 5, made of indent 4 and tab 1, because row codes indent only in
  // steps of four.
  const int half = static_cast<int>((kCc608CaptionColumns - widest) / 2);
  const int tab = half % kTabColumns;
  const int indent = half - tab;
  GrowingText markup(256);
  bool ok = markup.Ok() && markup.Append(L"{RCL}{ENM}");
  for (int i = 0; i < count && ok; ++i) {
    wchar_t code[32];
    // Lines are stacked upwards from row 15: two lines land on rows 14 and 15.
    swprintf(code, 32, L"{R%02dIn%02dWh}", kLastCaptionRow + 1 - count + i, indent);
    ok = markup.Append(code);
    if (ok && tab != 0) {
      swprintf(code, 32, L"{TabOff%1d}", tab);
      ok = markup.Append(code);
    }
    if (ok) ok = markup.Append(rows[i]);
  }
  // The caption is built in hidden memory; the old one is erased from the screen just before {EOC}
  // swaps the new one in.
  if (ok) ok = markup.Append(L"{EDM}{EOC}");
  if (!ok) return nullptr;
  bool failed = false;
  wchar_t* exact = markup.Copy(&failed);
  if (!exact) return nullptr;
  // Two characters longer than the markup, zero-filled.
  wchar_t* result = NewString(exact, markup.Length(), markup.Length() + 2);
  free(exact);
  return result;
}

// Builds one bottom-row line and cuts longer text to 30 characters. Ten characters in 32 columns
// give half 11, so the head ends in {R15In08Wh}{TabOff3}. Null text yields the head alone.
wchar_t* CC608_TextToRollUpMarkup(const wchar_t* text) {
  const size_t length = text ? std::min(wcslen(text), kRollUpMaxCharacters) : 0;
  const int half = static_cast<int>((kCc608CaptionColumns - length) / 2);
  const int tab = half % kTabColumns;
  wchar_t head[64];
  int written = swprintf(head, 64, L"{RU%1d}{CR}{R%02dIn%02dWh}", kRollUpRows, kLastCaptionRow, half - tab);
  if (tab != 0) written += swprintf(head + written, 64 - static_cast<size_t>(written), L"{TabOff%1d}", tab);
  const size_t total = static_cast<size_t>(written) + length;
  auto* result = static_cast<wchar_t*>(calloc(total + 1, sizeof(wchar_t)));
  if (!result) return nullptr;
  wmemcpy(result, head, static_cast<size_t>(written));
  if (length) wmemcpy(result + written, text, length);
  return result;
}

namespace {

// The row of the pair (as stored) in `channel`'s column among rows
// [first, last]; kCc608NoRow when none.
int FindInRows(uint16_t pair, uint32_t channel, int first, int last) {
  for (int row = first; row <= last; ++row) {
    if (CC608_Command(row).codes[channel] == pair) return row;
  }
  return kCc608NoRow;
}

}  // namespace

// Rewrites the record in place without changing its size. Characters in the basic set are the same
// on every channel and stay as they are; only two-byte codes are changed.
HRESULT CC608_ConvertChannel(CCLib::CaptionData* record, uint32_t target) {
  if (!record || target > 3 || record->size <= CCLib::kCaptionDataHeaderSize ||
      record->standard != CCLib::kCaptionStandard608 || (record->channel & 0xFF) > 3 ||
      ((record->size - CCLib::kCaptionDataHeaderSize) & 1) != 0) {
    return E_INVALIDARG;
  }
  uint32_t source = record->channel & 0xFF;
  uint32_t firstChannel = source, unusedMode = 0;
  // The first pair decides which table column the old codes are looked up in; the record's own
  // channel is the starting value. Only the low byte of the channel field is then replaced.
  CC608_ClassifyControlPair(static_cast<uint16_t>(record->data[0] << 8 | record->data[1]), &firstChannel, &unusedMode);
  source = firstChannel;
  record->channel = (record->channel & ~0xFFu) | target;
  const bool toChannel2 = DataChannelOf(target) == 2;
  const size_t bytes = record->size - CCLib::kCaptionDataHeaderSize;
  for (size_t i = 0; i < bytes; i += 2) {
    uint8_t& first = record->data[i];
    const uint8_t A = first & 0x7F, B = record->data[i + 1] & 0x7F;
    if ((A == 0x11 || A == 0x19) && B >= 0x30 && B <= 0x3F) {
      // Special characters differ between data channels only in the first byte. These are 0x19 and
      // 0x11 with odd parity, and 0x11 has an even number of set bits, so it becomes 0x91.
      first = toChannel2 ? 0x19 : 0x91;
      continue;
    }
    if ((A == 0x12 || A == 0x13 || A == 0x1A || A == 0x1B) && B >= 0x20 && B <= 0x3F) {
      // Only first bytes of the other data channel are changed; one that already fits the target
      // is kept as stored.
      if (toChannel2) {
        if (A == 0x12) first = 0x1A;
        else if (A == 0x13) first = 0x9B;
      } else {
        if (A == 0x1A) first = 0x92;
        else if (A == 0x1B) first = 0x13;
      }
      continue;
    }
    // Picks the table section by the kind of code, so that only its rows are searched. Pairs
    // outside these ranges, such as 0x17 0x2B, keep `lo` at -1 and stay unchanged.
    int lo = -1, hi = -1;
    if (A >= 0x10 && A <= 0x1F && B >= 0x40 && B <= 0x7F) {
      lo = kCc608FirstRowCodeRow, hi = kCc608LastRowCodeRow;
    } else if (B >= 0x20 && B <= 0x2F && (A == 0x11 || A == 0x19)) {
      lo = kCc608FirstMidRowRow, hi = kCc608LastMidRowRow;
    } else if (B >= 0x20 && B <= 0x2F && (A == 0x14 || A == 0x15 || A == 0x1C || A == 0x1D ||
                                          ((A == 0x17 || A == 0x1F) && B >= 0x21 && B <= 0x23))) {
      lo = kCc608FirstMiscRow, hi = kCc608LastMiscRow;
    } else if (B >= 0x20 && B <= 0x2F && (A == 0x10 || A == 0x18 || ((A == 0x17 || A == 0x1F) && B >= 0x2D))) {
      lo = kCc608FirstBackgroundRow, hi = kCc608LastBackgroundRow;
    } else if ((A == 0x17 || A == 0x1F) && B >= 0x24 && B <= 0x2A) {
      lo = kCc608FirstCharSetRow, hi = kCc608LastCharSetRow;
    }
    if (lo < 0) continue;
    // Both bytes are read with their parity, as the table holds them, before either is
    // overwritten. A pair not found in the source column is left alone.
    const uint16_t pair = static_cast<uint16_t>(first << 8 | record->data[i + 1]);
    const int row = FindInRows(pair, source, lo, hi);
    if (row == kCc608NoRow) continue;
    const uint16_t code = CC608_Command(row).codes[target];
    first = static_cast<uint8_t>(code >> 8);
    record->data[i + 1] = static_cast<uint8_t>(code);
  }
  return S_OK;
}
