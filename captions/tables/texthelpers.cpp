/*
 * Lays plain text out in caption rows and decodes small pieces of CEA-608 data, such as control
 * pairs, preamble codes, parity and numbers in text. The splitter feeds characters one at a time
 * to a RowWriter, which fills the caller's rows directly and decides when a row counts. Token and
 * preamble lookups depend on the CEA-608 command table and the order of its rows. No function
 * keeps state between calls.
 */
#include "captions/tables/texthelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "captions/tables/cc608tables.h"

namespace {

constexpr int kWrapSearchFirstColumn = 16;  // characters 17 to 32
constexpr size_t kCommandTokenScan = 63;
constexpr wchar_t kLineBreak[] = L"[br]";
constexpr size_t kLineBreakLength = 4;
constexpr int kPopOnMode = 1, kRollUpMode = 2, kPaintOnMode = 3, kTextMode = 4;
constexpr uint8_t kPacFirstIndentAttribute = 0x10;
constexpr int kPacIndentStep = 4;

bool IsLineBreakAt(const wchar_t* text, size_t length, size_t i) {
  // The length test comes first so that the comparison stays inside the text. Case matters: "[BR]"
  // remains ordinary text.
  return i + kLineBreakLength <= length && wmemcmp(text + i, kLineBreak, kLineBreakLength) == 0;
}

// The rows being filled: each row's cells, its length, how many were counted.
class RowWriter {
 public:
  RowWriter(wchar_t (*rows)[kCc608RowUnits]) : rows_(rows) {}
  bool Full() const { return count_ >= kCc608MaxCaptionRows; }
  int Length() const { return length_; }
  wchar_t* Row() { return rows_[count_]; }
  // Checks no bounds: the caller must stop once the writer is full and must end or carry a row at
  // 32 characters, which leaves the 33rd cell as its zero.
  void Put(wchar_t c) { rows_[count_][length_++] = c; }
  void End() {
    // An empty row is not counted, so "[br][br]" makes no blank row.
    if (length_ > 0 && !Full()) ++count_;
    length_ = 0;
  }
  // Moves the characters after the row's last space among characters 17 to
  // 32 to the next row; false when there is no such space.
  bool CarryLastWord() {
    int space = -1;
    for (int i = length_ - 1; i >= kWrapSearchFirstColumn; --i) {
      if (rows_[count_][i] == L' ') {
        space = i;
        break;
      }
    }
    if (space < 0) return false;
    wchar_t carried[kCc608RowUnits] = {};
    // With the space at index 20 of a full row, 11 characters move and 21 stay, the space
    // included.
    const int moved = length_ - space - 1;
    wmemcpy(carried, rows_[count_] + space + 1, static_cast<size_t>(moved));
    wmemset(rows_[count_] + space + 1, 0, static_cast<size_t>(moved));
    length_ = space + 1;
    End();
    // That was the last row, so the carried word is dropped.
    if (Full()) return true;
    wmemcpy(rows_[count_], carried, static_cast<size_t>(moved));
    length_ = moved;
    return true;
  }
  int Count() const { return count_; }

 private:
  wchar_t (*rows_)[kCc608RowUnits];
  int count_ = 0;
  int length_ = 0;
};

}  // namespace

bool CC608_SplitCaptionLines(const wchar_t* text, wchar_t rows[kCc608MaxCaptionRows][kCc608RowUnits],
                             int32_t* rowCount) {
  if (rowCount) *rowCount = 0;
  if (!rows || !rowCount) return false;
  // Cleared before the null check, so even a null text leaves empty, terminated rows.
  for (int r = 0; r < kCc608MaxCaptionRows; ++r) wmemset(rows[r], 0, kCc608RowUnits);
  if (!text) return false;
  const size_t length = wcslen(text);
  RowWriter writer(rows);
  for (size_t i = 0; i < length && !writer.Full();) {
    if (IsLineBreakAt(text, length, i)) {
      writer.End();
      i += kLineBreakLength;
      continue;
    }
    const wchar_t c = text[i++];
    if (writer.Length() == 0 && c == L' ') continue;
    writer.Put(c);
    if (writer.Length() < kCc608CaptionColumns || i >= length) continue;
    // The word ends exactly at the edge, so nothing is carried; a space that follows is skipped as
    // the next row's leading space.
    if (c == L' ' || text[i] == L' ') {
      writer.End();
    } else if (IsLineBreakAt(text, length, i)) {
      // Without this case a last word that just fits would be carried to the next row.
      writer.End();
      i += kLineBreakLength;
    } else if (!writer.CarryLastWord()) {
      writer.End();
    }
  }
  writer.End();
  *rowCount = writer.Count();
  return true;
}

bool CC608_ClassifyControlPair(uint16_t pair, uint32_t* channel, uint32_t* mode) {
  const uint8_t a = (pair >> 8) & 0x7F;
  const uint8_t b = pair & 0x7F;
  int knownChannel = -1, knownMode = -1;
  switch (a) {
    case 0x14: knownChannel = 0; break;
    case 0x1C: knownChannel = 1; break;
    case 0x15: knownChannel = 2; break;
    case 0x1D: knownChannel = 3; break;
    default: break;
  }
  switch (b) {
    case 0x20: case 0x2C: case 0x2E: case 0x2F: knownMode = kPopOnMode; break;
    case 0x25: case 0x26: case 0x27: knownMode = kRollUpMode; break;
    case 0x29: knownMode = kPaintOnMode; break;
    case 0x2A: case 0x2B: knownMode = kTextMode; break;
    default: break;
  }
  // A pair may be half recognised: 0x942D sets channel 0, leaves the mode as the caller had it and
  // returns false.
  if (knownChannel >= 0 && channel) *channel = static_cast<uint32_t>(knownChannel);
  if (knownMode >= 0 && mode) *mode = static_cast<uint32_t>(knownMode);
  return knownChannel >= 0 && knownMode >= 0;
}

bool CC608_IsCommandToken(const wchar_t* text) {
  if (!text || text[0] != L'{') return false;
  const size_t scan = std::min(wcslen(text), kCommandTokenScan);
  for (size_t j = 1; j < scan; ++j) {
    // The length passed includes both braces, 5 for "{EDM}Hello"; whatever follows the first
    // closing brace is ignored.
    if (text[j] == L'}') return CC608_FindCommandByText(text, j + 1) != kCc608NoRow;
  }
  return false;
}

uint8_t CC608_PacRow(uint16_t pair) {
  const uint16_t stripped = pair & 0x7F7F;
  for (int channel = 0; channel < 2; ++channel) {
    for (int row = kCc608FirstRowCodeRow; row <= kCc608LastRowCodeRow; ++row) {
      if ((CC608_Command(row).codes[channel] & 0x7F7F) == stripped) {
        // Relies on the table holding 32 consecutive codes for each caption row, top row first:
        // offset 40 gives row 1.
        return static_cast<uint8_t>((row - kCc608FirstRowCodeRow) / 32);
      }
    }
  }
  return kCc608NoPacRow;
}

int CC608_PacIndent(uint16_t pair) {
  if (CC608_PacRow(pair) == kCc608NoPacRow) return 0;
  const uint8_t attribute = pair & 0x1F;
  if (attribute < kPacFirstIndentAttribute) return 0;
  // Two neighbouring attributes share an indent, as bit 0 is the underline flag. Dividing first
  // drops it: 0x14 and 0x15 both give 8.
  return (attribute - kPacFirstIndentAttribute) / 2 * kPacIndentStep;
}

namespace CCLib {

int Parity7(uint8_t byte) { return __builtin_popcount(byte & 0x7F) & 1; }
// For CEA-608 bytes 1 means correct odd parity: 0x94 gives 1 here, but 0 in Parity7.
int Parity8(uint8_t byte) { return __builtin_popcount(byte) & 1; }

bool ParseHexWord(uint16_t* value, const char* text) {
  if (!value || !text || !*text) return false;
  char* end = nullptr;
  // strtoul reports overflow only through errno, so an old value must be cleared first.
  errno = 0;
  const unsigned long parsed = strtoul(text, &end, 16);
  if (errno != 0 || end == text || parsed > 0xFFFF) return false;
  *value = static_cast<uint16_t>(parsed);
  return true;
}

int32_t ParseDecimal(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  // Reading stops at the first non-digit, so "12:34" gives 12.
  const long parsed = strtol(text, &end, 10);
  return end == text ? 0 : static_cast<int32_t>(parsed);
}

}  // namespace CCLib
