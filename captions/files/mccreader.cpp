/*
 * Turns the lines of an MCC file into CEA-608 caption records for the reader's callback. Each data
 * line sets or keeps the current time, and its packet, once the letters are expanded, yields
 * three-byte entries that go into one of two segmenters. The probe decides which: with CEA-608
 * pairs in the file their segmenter calls the callback directly, otherwise the CEA-708 segmenter
 * hands its records to a converter that calls it. Entries go in line by line, and the closing
 * flush brings out what the chosen segmenter still holds.
 */
#include "captions/files/mccreader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "captions/cc708/cc708codec.h"
#include "captions/files/captiontextlines.h"
#include "captions/segmenter/cc608segmenter.h"
#include "captions/segmenter/cc708segmenter.h"
#include "framework/rounding.h"

namespace CCLib {

namespace {

constexpr char kRateKey[] = "Time Code Rate=";
constexpr char kComment[] = "//";
// Matched against the line as written, before its letters are expanded: 72 opens the caption
// entries, F4 & 1F is a count of 20, and Q and R stand for a field 1 and a field 2 entry with the
// bytes 80 80.
constexpr char kEmpty608Entries[] = "72F4QR";
constexpr size_t kDataLineMinChars = 11;
constexpr int64_t kDefaultTimeCodeRate = 30;

struct Letter {
  char letter;
  const char* expansion;
};
// No letter here is a hexadecimal digit and no expansion contains a letter of the table, so one
// pass over a line is enough and plain digits come through unchanged.
const Letter kLetters[] = {
    {'G', "FA0000"},
    {'H', "FA0000FA0000"},
    {'I', "FA0000FA0000FA0000"},
    {'J', "FA0000FA0000FA0000FA0000"},
    {'K', "FA0000FA0000FA0000FA0000FA0000"},
    {'L', "FA0000FA0000FA0000FA0000FA0000FA0000"},
    {'M', "FA0000FA0000FA0000FA0000FA0000FA0000FA0000"},
    {'N', "FA0000FA0000FA0000FA0000FA0000FA0000FA0000FA0000"},
    {'O', "FA0000FA0000FA0000FA0000FA0000FA0000FA0000FA0000FA0000"},
    {'P', "FB8080"},
    {'Q', "FC8080"},
    {'R', "FD8080"},
    {'S', "9669"},
    {'T', "6101"},
    {'U', "E10000"},
    {'Z', "00"},
};

struct RateName {
  const char* text;
  int64_t rate;
};
const RateName kRateNames[] = {{"60", 60}, {"50", 50}, {"30DF", 30}, {"30", 30}, {"25", 25}, {"24", 24}};

// The CDP's entry types and the tags their pairs travel with.
constexpr uint8_t kCdpId1 = 0x96, kCdpId2 = 0x69, kCcDataId = 0x72, kTimeCodeSectionId = 0x71;
constexpr size_t kCdpHeaderBytes = 7, kTimeCodeSectionBytes = 5;
constexpr uint8_t kCcCountMask = 0x1F;
constexpr uint8_t kTypeField1 = 0xFC, kTypeField2 = 0xFD, kType708Data = 0xFE, kType708Start = 0xFF;
constexpr uint32_t kCc1 = 0, kCc3 = 2;
constexpr wchar_t kEraseDisplayedMarkup[] = L"{EDM}";

bool IsRateLine(const std::string& line) {
  return line.find(kRateKey) != std::string::npos && line.find(kComment) == std::string::npos;
}

bool IsDataLine(const std::string& line) {
  return line.size() >= kDataLineMinChars && line.find(kComment) == std::string::npos;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The CEA-608 entries of the packet in the line's data: {type, byte 1, byte 2}.
std::vector<uint8_t> PacketEntries(const std::string& data) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < data.size();) {
    const int high = HexDigit(data[i]), low = HexDigit(data[i + 1]);
    // A character that is no hexadecimal digit is stepped over alone, so a blank before the packet
    // does not upset the pairing of the digits after it.
    if (high < 0 || low < 0) {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    i += 2;
  }
  std::vector<uint8_t> entries;
  for (size_t at = 0; at + 1 < bytes.size(); ++at) {
    if (bytes[at] != kCdpId1 || bytes[at + 1] != kCdpId2) continue;
    // The optional time code section moves the caption entries back: with the packet at byte 0
    // they are looked for at byte 7, or at byte 12 when byte 7 is 71.
    size_t p = at + kCdpHeaderBytes;
    if (p < bytes.size() && bytes[p] == kTimeCodeSectionId) p += kTimeCodeSectionBytes;
    if (p + 1 >= bytes.size() || bytes[p] != kCcDataId) continue;
    const size_t count = bytes[p + 1] & kCcCountMask;
    p += 2;
    // The count comes from the file, so the bytes present bound the loop too; a packet cut short
    // gives only its whole entries.
    for (size_t k = 0; k < count && p + 3 <= bytes.size(); ++k, p += 3)
      entries.insert(entries.end(), bytes.begin() + static_cast<ptrdiff_t>(p), bytes.begin() + static_cast<ptrdiff_t>(p + 3));
    // The first packet with a caption section ends the search; a 96 69 without one lets it go on.
    break;
  }
  return entries;
}

// A CEA-708 record as a CEA-608 pop-on caption of the reader's import: its
// text (rows joined by spaces) on CC1 for even service indices and CC3 for
// odd ones, shown at the record's end; no text blanks the screen.
HRESULT Mcc708To608(CaptionData* record, void* user) {
  const CaptionReader& reader = *static_cast<const CaptionReader*>(user);
  if (!record) return S_OK;
  if (record->standard != kCaptionStandard708) {
    free(record);
    return S_OK;
  }
  wchar_t* text = nullptr;
  int32_t count = 0;
  const HRESULT decoded = CC708_DataToText(record, &text, &count);
  // A decoding failure other than lack of memory leaves the text empty, and so blanks the screen.
  std::wstring plain = SUCCEEDED(decoded) && text ? std::wstring(text, static_cast<size_t>(count)) : std::wstring();
  free(text);
  // Channel and time are read before the record is freed; this function owns the record and must
  // free it on each path.
  const uint32_t channel = record->channel % 2 ? kCc3 : kCc1;
  const int64_t time = record->display;
  free(record);
  if (decoded == E_OUTOFMEMORY) return decoded;
  for (size_t at; (at = plain.find(L"[br]")) != std::wstring::npos;) plain.replace(at, 4, L" ");
  wchar_t* markup = nullptr;
  if (plain.find_first_not_of(L' ') != std::wstring::npos) {
    markup = CC608_TextToPopOnMarkup(plain.c_str());
    if (!markup) return S_OK;
  }
  CaptionText request;
  request.time = time;
  request.channel = static_cast<int32_t>(channel);
  request.mode = kCaptionModePopOn;
  request.text = markup ? markup : kEraseDisplayedMarkup;
  request.length = static_cast<int32_t>(wcslen(request.text));
  request.shortMnemonics = 1;
  request.frameRate = CaptionReader_FrameRate(reader);
  CaptionData* made = nullptr;
  const HRESULT hr = CC608_TextToData(&request, &made, false);
  // The request only points to the markup, so it cannot be freed before the conversion.
  free(markup);
  if (hr == E_OUTOFMEMORY) return hr;
  if (FAILED(hr) || !made) return S_OK;
  return reader.callback(made, reader.user);
}

}  // namespace

std::string Mcc_ExpandLine(const std::string& line) {
  std::string out;
  out.reserve(line.size() * 2);
  for (char c : line) {
    const Letter* found = nullptr;
    for (const Letter& letter : kLetters)
      if (letter.letter == c) found = &letter;
    if (found) {
      out += found->expansion;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// has608 may be null when only the file type matters. One data line with a colon and without the
// empty-entry text settles the answer, so the scan stops there.
HRESULT CaptionReader_ProbeMcc(const CaptionFileBytes& file, bool* has608) {
  if (has608) *has608 = false;
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, kMccMaxLineBytes, &text);
  if (FAILED(hr)) return hr;
  size_t rateLine = text.lines.size();
  for (size_t i = 0; i < text.lines.size() && i < kMccHeaderSearchLines; ++i) {
    if (IsRateLine(text.lines[i])) {
      rateLine = i;
      break;
    }
  }
  if (rateLine == text.lines.size()) return E_FAIL;
  for (size_t i = rateLine + 1; i < text.lines.size(); ++i) {
    const std::string& line = text.lines[i];
    if (IsDataLine(line) && line.find(':') != std::string::npos && line.find(kEmpty608Entries) == std::string::npos) {
      if (has608) *has608 = true;
      break;
    }
  }
  return S_OK;
}

HRESULT CaptionReader_ReadMcc(const CaptionReader& reader, const CaptionFileBytes& file) {
  if (!reader.callback) return E_FAIL;
  bool has608 = false;
  HRESULT hr = CaptionReader_ProbeMcc(file, &has608);
  if (FAILED(hr)) return hr;
  CaptionTextLines text;
  hr = CaptionText_SplitLines(file, kMccMaxLineBytes, &text);
  if (FAILED(hr)) return hr;
  size_t rateLine = 0;
  while (rateLine < text.lines.size() && !IsRateLine(text.lines[rateLine])) ++rateLine;
  if (rateLine == text.lines.size()) return E_UNEXPECTED;
  int64_t tcRate = kDefaultTimeCodeRate;
  {
    const std::string& line = text.lines[rateLine];
    const std::string value = line.substr(line.find(kRateKey) + sizeof(kRateKey) - 1);
    for (const RateName& name : kRateNames) {
      if (value.find(name.text) != std::string::npos) {
        tcRate = name.rate;
        break;
      }
    }
  }
  // Two rates are in play: tcRate, from the file, turns the frame digits into a fraction of a
  // second, while the reader's rate gives the frame numbers handed to the segmenters.
  const double rate = CaptionReader_FrameRate(reader);
  // CEA-608 pairs go straight to the import; without them the CEA-708
  // captions are made into CEA-608 ones.
  Cc608Segmenter segmenter608(reader.callback, reader.user);
  segmenter608.SetFrameRate(rate);
  Cc708Segmenter segmenter708(Mcc708To608, const_cast<CaptionReader*>(&reader));
  segmenter708.SetFrameRate(rate);
  int64_t time = 0;
  for (size_t i = rateLine + 1; i < text.lines.size(); ++i) {
    const std::string& line = text.lines[i];
    if (!IsDataLine(line)) continue;
    // Searching from index 2 leaves room for the two hour digits before the colon. In
    // "00:00:01:15" the colon is at 2, the seconds are read at 6 and the frames at 9; at a rate of
    // 30 that is 1.5 seconds before snapping, and the data starts at 11.
    const size_t colon = line.find(':', 2);
    // A line without a time code keeps the time of the line before it and is read as data from its
    // first character.
    size_t dataAt = 0;
    if (colon != std::string::npos) {
      const int64_t h = CaptionText_DigitsAround(line, colon, -2, 2), m = CaptionText_DigitsAround(line, colon, 1, 2);
      const int64_t s = CaptionText_DigitsAround(line, colon, 4, 2), f = CaptionText_DigitsAround(line, colon, 7, 2);
      time = (h * 3600 + m * 60 + s) * kCaptionTicksPerSecond +
             static_cast<int64_t>(static_cast<double>(f) / static_cast<double>(tcRate) * kCaptionTicksPerSecond);
      time = CaptionText_SnapTime(time, rate);
      // A colon late in the line would put the start past its end, where substr throws; the clamp
      // makes the data empty instead.
      dataAt = std::min(line.size(), colon + 9);
    }
    const std::vector<uint8_t> entries = PacketEntries(Mcc_ExpandLine(line.substr(dataAt)));
    const int64_t frame = TimeToFrame(time, rate);
    for (size_t e = 0; e + 3 <= entries.size(); e += 3) {
      const uint8_t type = entries[e];
      const uint8_t pair[2] = {entries[e + 1], entries[e + 2]};
      if (has608 && (type == kTypeField1 || type == kTypeField2)) {
        hr = segmenter608.EncodeAt(frame, type == kTypeField1 ? kTagCea608Field1 : kTagCea608Field2, pair, 2);
      } else if (!has608 && (type == kType708Start || type == kType708Data)) {
        hr = segmenter708.EncodeAt(frame, type == kType708Start, pair, 2);
      } else {
        continue;  // padding, and the other standard's entries
      }
      if (hr == E_UNEXPECTED) break;  // a full unit takes nothing more of this frame
      if (FAILED(hr)) return hr;
    }
  }
  return has608 ? segmenter608.Flush() : segmenter708.Flush();
}

}  // namespace CCLib
