#include "captions/files/sccreader.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "captions/cc708/cc708codec.h"
#include "captions/files/captiontextlines.h"
#include "captions/files/timecodes.h"
#include "captions/tables/texthelpers.h"
#include "framework/rounding.h"

namespace CCLib {

namespace {

constexpr size_t kTimecodeMinChars = 11;
constexpr size_t kPairDigits = 4;

bool HasTimecodeShape(const std::string& word) {
  return word.size() > 8 && word[2] == ':' && word[5] == ':' && (word[8] == ':' || word[8] == ';');
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr size_t kServiceAt = 12;

struct Block {
  bool cea708 = false;
  uint32_t service = 0;  // a CEA-708 line's service number - 1
  int64_t time = 0;
  std::vector<uint8_t> data;
};

HRESULT Finish(const CaptionReader& reader, const Block& block, bool lastBlock) {
  const size_t n = block.data.size();
  if (n <= 1) return S_OK;
  if (n > kCc608MaxDataBytes) return QZ_E_CAPTIONTOOLONG;
  const double rate = CaptionReader_FrameRate(reader);
  auto* record = static_cast<CaptionData*>(calloc(1, kCaptionDataHeaderSize + n + 1));
  if (!record) return E_OUTOFMEMORY;
  record->kind = kCaptionDataKind;
  record->size = static_cast<uint32_t>(kCaptionDataHeaderSize + n);
  memcpy(record->data, block.data.data(), n);
  if (!block.cea708) {
    uint32_t channel = 0, mode = kCaptionModePopOn;
    CC608_ClassifyControlPair(static_cast<uint16_t>(block.data[0] << 8 | block.data[1]), &channel, &mode);
    record->standard = kCaptionStandard608;
    record->channel = channel;
    record->mode = mode;
    const int64_t frame = TimeToFrame(block.time, rate);
    record->start = FrameToTime(frame, rate);
    record->display = FrameToTime(frame + static_cast<int64_t>(n / 2) + 1, rate);
  } else {
    record->standard = kCaptionStandard708;
    record->channel = block.service;
    const int64_t time = lastBlock ? FrameToTime(TimeToFrame(block.time, rate), rate) : block.time;
    record->start = record->display = time;
  }
  return reader.callback(record, reader.user);
}

void AddWord(Block* block, const std::string& word) {
  if (!block->cea708) {
    uint16_t pair = 0;
    if (word.size() == kPairDigits && ParseHexWord(&pair, word.c_str())) {
      block->data.push_back(static_cast<uint8_t>(pair >> 8));
      block->data.push_back(static_cast<uint8_t>(pair & 0xFF));
    }
    return;
  }
  for (size_t i = 0; i + 1 < word.size(); i += 2) {
    const int high = HexDigit(word[i]), low = HexDigit(word[i + 1]);
    if (high >= 0 && low >= 0) block->data.push_back(static_cast<uint8_t>(high << 4 | low));
  }
}

// Lines that go on with the caption of the line before.
namespace joining {

// Control codes (second byte) of the miscellaneous group that matter for
// joining lines.
constexpr uint8_t kParityOff = 0x7F;
constexpr uint8_t kMiscFirst = 0x20, kMiscLast = 0x2F;
constexpr uint8_t kResumeCaptionLoading = 0x20, kRollUpFirst = 0x25, kRollUpLast = 0x27;
constexpr uint8_t kResumeDirectCaptioning = 0x29, kTextRestart = 0x2A, kResumeTextDisplay = 0x2B;
constexpr uint8_t kEraseDisplayed = 0x2C, kEraseNonDisplayed = 0x2E, kEndOfCaption = 0x2F;
// The first byte of a miscellaneous command of CC1, CC2, CC3 and CC4.
constexpr uint8_t kChannelFirstBytes[] = {0x14, 0x1C, 0x15, 0x1D};

uint16_t PairAt(const std::vector<uint8_t>& data, size_t index) {
  return static_cast<uint16_t>(data[2 * index] << 8 | data[2 * index + 1]);
}

// The caption channel (0-3) of a miscellaneous control pair, or -1.
int MiscChannel(uint16_t pair) {
  const uint8_t c1 = (pair >> 8) & kParityOff, c2 = pair & kParityOff;
  if (c2 < kMiscFirst || c2 > kMiscLast) return -1;
  for (int channel = 0; channel < static_cast<int>(std::size(kChannelFirstBytes)); ++channel)
    if (c1 == kChannelFirstBytes[channel]) return channel;
  return -1;
}

// Whether line `b` goes on with the caption that line `a` began: a file that
// sends a caption over several lines (one a frame, as a muxer writes the
// pairs of a broadcast source) has each line start the frame after the one
// before ends, the caption not ended (end of caption, erase displayed
// memory) and the new line starting no caption of its own (resume caption
// loading, roll-up, direct captioning, text, erasure; erase non-displayed
// memory after a roll-up or paint-on caption) nor naming another channel. A
// repeated control code (the second of a doubled pair) goes on.
bool GoesOn(const Block& a, const Block& b, double rate) {
  if (a.cea708 || b.cea708 || a.data.size() < 2 || b.data.size() < 2) return false;
  if (a.data.size() + b.data.size() > kCc608MaxDataBytes) return false;
  const int64_t aPairs = static_cast<int64_t>(a.data.size() / 2);
  if (TimeToFrame(b.time, rate) != TimeToFrame(a.time, rate) + aPairs) return false;
  const uint16_t last = PairAt(a.data, static_cast<size_t>(aPairs) - 1), first = PairAt(b.data, 0);
  const int channel = MiscChannel(first);
  if (channel >= 0 && first == last) return true;
  const uint8_t lastCode = last & kParityOff;
  if (MiscChannel(last) >= 0 && (lastCode == kEndOfCaption || lastCode == kEraseDisplayed)) return false;
  if (channel < 0) return true;
  uint32_t aChannel = 0, aMode = kCaptionModePopOn;
  CC608_ClassifyControlPair(PairAt(a.data, 0), &aChannel, &aMode);
  if (static_cast<uint32_t>(channel) != aChannel) return false;
  const uint8_t code = first & kParityOff;
  if (code == kResumeCaptionLoading || (code >= kRollUpFirst && code <= kRollUpLast) ||
      code == kResumeDirectCaptioning || code == kTextRestart || code == kResumeTextDisplay || code == kEraseDisplayed)
    return false;
  return code != kEraseNonDisplayed || aMode == kCaptionModePopOn;
}

// The lines of a file as records: CEA-608 lines held until the next shows
// whether it goes on with them.
class BlockJoiner {
 public:
  explicit BlockJoiner(const CaptionReader& reader) : reader_(reader), rate_(CaptionReader_FrameRate(reader)) {}
  HRESULT Offer(const Block& block, bool lastBlock) {
    if (!block.cea708 && block.data.size() <= 1) return S_OK;  // nothing to send
    if (!block.cea708 && GoesOn(held_, block, rate_)) {
      held_.data.insert(held_.data.end(), block.data.begin(), block.data.end());
      return S_OK;
    }
    HRESULT hr = Flush();
    if (FAILED(hr)) return hr;
    if (block.cea708) return Finish(reader_, block, lastBlock);
    held_ = block;
    return S_OK;
  }
  HRESULT Flush() {
    const HRESULT hr = Finish(reader_, held_, false);
    held_ = Block{};
    return hr;
  }

 private:
  const CaptionReader& reader_;
  double rate_;
  Block held_;
};

}  // namespace joining

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > at) words.emplace_back(line, at, end - at);
    at = end;
  }
  return words;
}

}  // namespace

HRESULT CaptionReader_ReadScc(const CaptionReader& reader, const CaptionFileBytes& file) {
  if (!reader.callback) return E_INVALIDARG;
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, kSccMaxLineBytes, &text);
  if (FAILED(hr)) return hr;
  bool found = false;
  for (const std::string& line : text.lines) {
    if (HasTimecodeShape(line)) {
      found = true;
      break;
    }
  }
  if (!found) return E_FAIL;
  const double rate = CaptionReader_FrameRate(reader);
  const bool ntsc = CaptionTimecode_IsNtscRate(rate);
  Block block;
  joining::BlockJoiner joiner(reader);
  for (size_t i = 1; i < text.lines.size(); ++i) {
    for (const std::string& word : Words(text.lines[i])) {
      if (word.size() >= kTimecodeMinChars && HasTimecodeShape(word)) {
        hr = joiner.Offer(block, false);
        if (FAILED(hr)) return hr;
        const int32_t h = CaptionText_Digits(word, 0, 2), m = CaptionText_Digits(word, 3, 2);
        const int32_t s = CaptionText_Digits(word, 6, 2), f = CaptionText_Digits(word, 9, 2);
        block.time = CaptionTimecode_ToTime(h, m, s, f, rate, ntsc && word[8] == ';');
        block.cea708 = word.find('/') != std::string::npos;
        if (block.cea708) {
          const int32_t service = CaptionText_Digits(word, kServiceAt, 2);
          block.service = static_cast<uint32_t>(service <= static_cast<int32_t>(kCaption708MaxService) ? service : 0);
        }
        block.data.clear();
        continue;
      }
      AddWord(&block, word);
      if (block.data.size() > kCc608MaxDataBytes) return QZ_E_CAPTIONTOOLONG;
    }
  }
  hr = joiner.Offer(block, true);
  if (FAILED(hr)) return hr;
  return joiner.Flush();
}

}  // namespace CCLib
