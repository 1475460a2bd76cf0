/*
 * Sorts caption byte pairs into nine channel units and turns each closed unit into a timed record.
 * EncodeAt sets the frame and feeds Pair, which reads the command, picks the channel and appends
 * to its unit. Close builds a record from the unit, or joins the unit to the record held in
 * pending_, and Deliver hands that held record on. A record therefore leaves late, when a later
 * unit of its channel cannot join it or at Flush. Pairs that name no channel follow active_, the
 * field's current channel, so pairs must arrive in transmission order.
 */
#include "captions/segmenter/cc608segmenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/rounding.h"

namespace CCLib {

namespace {

// Indexes into units_ and pending_. Each field owns two caption and two text channels side by
// side, which lets the code reach the second of a pair by adding 1.
constexpr int kCc1 = 0, kCc3 = 2, kT1 = 4, kT3 = 6, kXds = 8, kLastCaptionChannel = 3;
// Drops the parity bit before codes are compared: 0x94 becomes 0x14. Units store the bytes as
// received, parity included.
constexpr uint8_t kParityOff = 0x7F;
// Control codes (second byte) of the miscellaneous group.
constexpr uint8_t kResumeCaptionLoading = 0x20, kRollUp2 = 0x25, kRollUp4 = 0x27, kResumeDirectCaptioning = 0x29;
constexpr uint8_t kTextRestart = 0x2A, kResumeTextDisplay = 0x2B, kEraseDisplayed = 0x2C;
constexpr uint8_t kEraseNonDisplayed = 0x2E, kEndOfCaption = 0x2F;
constexpr uint8_t kMiscFirst = 0x20, kMiscLast = 0x2F;
constexpr uint8_t kXdsFirst = 0x01, kXdsLast = 0x0E, kXdsEnd = 0x0F;

// The caption channel the first byte of a miscellaneous command names in
// the field, or -1.
int CommandChannel(int field, uint8_t c1) {
  // A first byte that belongs to the other field gives -1, and Pair then treats the pair as data
  // of the active channel.
  if (field == 0) return c1 == 0x14 ? 0 : c1 == 0x1C ? 1 : -1;
  return c1 == 0x15 ? 2 : c1 == 0x1D ? 3 : -1;
}

uint16_t PairAt(const uint8_t* data, size_t pairIndex) {
  return static_cast<uint16_t>(data[2 * pairIndex] << 8 | data[2 * pairIndex + 1]);
}

bool IsCommand(uint16_t pair, uint8_t code) {
  const uint8_t c1 = (pair >> 8) & kParityOff, c2 = pair & kParityOff;
  return (c1 == 0x14 || c1 == 0x1C || c1 == 0x15 || c1 == 0x1D) && c2 == code;
}

}  // namespace

Cc608Segmenter::Cc608Segmenter(CaptionRecordCallback callback, void* user)
    : callback_(callback), user_(user), rate_(kCc608DefaultFrameRate) {}

// Frees the held records without delivering them. Call Flush first if they are wanted.
Cc608Segmenter::~Cc608Segmenter() {
  for (CaptionData*& record : pending_) {
    free(record);
    record = nullptr;
  }
}

// A rate that is too low, or not a number, leaves the previous rate in force.
void Cc608Segmenter::SetFrameRate(double rate) {
  if (rate > kCaptionLowestFrameRate) rate_ = rate;
}

// Each pair of a call counts as one frame: the third pair of a call for frame 100 is at frame 102.
int64_t Cc608Segmenter::Now(int field) const { return FrameToTime(frame_ + pairIndex_[field], rate_); }

HRESULT Cc608Segmenter::EncodeAt(int64_t frame, uint32_t tag, const uint8_t* bytes, size_t count) {
  // The clock is set before the early returns, so a call without bytes still moves the time at
  // which a later Flush closes units.
  frame_ = frame;
  pairIndex_[0] = pairIndex_[1] = 0;
  if (!bytes || !count) return S_OK;
  if (tag != kTagCea608Field1 && tag != kTagCea608Field2) return S_OK;
  if (count % 2) return E_UNEXPECTED;
  const int field = tag == kTagCea608Field1 ? 0 : 1;
  for (size_t i = 0; i < count; i += 2) {
    const HRESULT hr = Pair(field, bytes[i], bytes[i + 1]);
    if (FAILED(hr)) return hr;
    ++pairIndex_[field];
  }
  return S_OK;
}

HRESULT Cc608Segmenter::Append(int channel, uint8_t b1, uint8_t b2) {
  Unit& unit = units_[channel];
  // Units grow by two bytes and the limit is even, so one test covers both: a unit of 4092 bytes
  // takes one more pair, and the next one fails.
  if (unit.data.size() >= kSegmenterUnitBytes) return E_UNEXPECTED;
  unit.data.push_back(b1);
  unit.data.push_back(b2);
  return S_OK;
}

HRESULT Cc608Segmenter::CloseTextChannels(int field) {
  const int first = field == 0 ? kT1 : kT3;
  HRESULT hr = Close(first, 0);
  if (SUCCEEDED(hr)) hr = Close(first + 1, 0);
  return hr;
}

// Miscellaneous commands choose a channel, low first bytes in the second field go to XDS, and
// other pairs go to the active channel if its unit is open. The active channel is changed before
// Close in the opening commands, so a failed callback leaves it switched.
HRESULT Cc608Segmenter::Pair(int field, uint8_t b1, uint8_t b2) {
  currentField_ = field;
  const uint8_t c1 = b1 & kParityOff, c2 = b2 & kParityOff;
  const int64_t now = Now(field);
  int& active = active_[field];
  // Null pairs are kept in an open paint-on unit, where they hold the place of their frames.
  // Elsewhere they are dropped.
  if (c1 == 0 && c2 == 0) {
    Unit& unit = units_[active];
    return unit.mode == kCaptionModePaintOn && !unit.data.empty() ? Append(active, b1, b2) : S_OK;
  }
  const int channel = CommandChannel(field, c1);
  HRESULT hr = S_OK;
  if (channel >= 0 && c2 >= kMiscFirst && c2 <= kMiscLast) {
    Unit& unit = units_[channel];
    if (c2 >= kRollUp2 && c2 <= kRollUp4) {
      if (FAILED(hr = CloseTextChannels(field))) return hr;
      active = channel;
      // Close must come before the new mode and start, because it times the old unit by them and
      // then zeroes both.
      if (FAILED(hr = Close(channel, 0))) return hr;
      unit.mode = kCaptionModeRollUp;
      unit.start = now;
      return Append(channel, b1, b2);
    }
    switch (c2) {
      case kResumeDirectCaptioning:
        if (FAILED(hr = CloseTextChannels(field))) return hr;
        active = channel;
        if (FAILED(hr = Close(channel, 0))) return hr;
        unit.mode = kCaptionModePaintOn;
        unit.start = now;
        return Append(channel, b1, b2);
      case kResumeCaptionLoading:
        if (FAILED(hr = CloseTextChannels(field))) return hr;
        active = channel;
        if (field == 0 && pending_[channel] && pending_[channel]->mode != kCaptionModePopOn &&
            FAILED(hr = Close(channel, 0)))
          return hr;
        unit.mode = kCaptionModePopOn;
        unit.start = now;
        return Append(channel, b1, b2);
      case kEraseNonDisplayed:
        unit.mode = kCaptionModePopOn;
        unit.start = now;
        return Append(channel, b1, b2);
      case kEraseDisplayed:
        // Roll-up or paint-on text ends before the erase, so it is closed without this command.
        // The erase then finds the unit empty and becomes a record of its own: at frame 200 it
        // runs from 200 to 201. A pop-on unit still loading is not closed and takes the command as
        // data.
        if (!unit.data.empty() && (unit.mode == kCaptionModeRollUp || unit.mode == kCaptionModePaintOn) &&
            FAILED(hr = Close(channel, 0)))
          return hr;
        if (unit.data.empty()) {
          unit.start = now;
          if (FAILED(hr = Append(channel, b1, b2))) return hr;
          return Close(channel, 1);
        }
        return Append(channel, b1, b2);
      case kEndOfCaption:
        if (FAILED(hr = CloseTextChannels(field))) return hr;
        active = channel;
        if (unit.data.empty()) unit.start = now;
        if (FAILED(hr = Append(channel, b1, b2))) return hr;
        // The extra frame puts the end after the frame that carries this pair.
        return Close(channel, 1);
      case kTextRestart:
      case kResumeTextDisplay: {
        // The remainder picks the text channel with the same place in the field: CC2 (1) leads to
        // T2 (5), CC3 (2) to T3 (6).
        const int text = (field == 0 ? kT1 : kT3) + (channel % 2);
        active = text;
        if (FAILED(hr = Close(text, 0))) return hr;
        units_[text].mode = kCaptionModeText;
        units_[text].start = std::max<int64_t>(0, FrameToTime(TimeToFrame(now, rate_) - 1, rate_));
        return Append(text, b1, b2);
      }
      default:
        break;
    }
  } else if (field == 1 && c1 >= kXdsFirst && c1 <= kXdsEnd) {
    if (FAILED(hr = CloseTextChannels(field))) return hr;
    // Later pairs of the field that name no channel go to XDS from here, until a command makes
    // another channel active.
    active = kXds;
    if (c1 == kXdsEnd) {
      if (FAILED(hr = Append(kXds, b1, b2))) return hr;
      return Close(kXds, 1);
    }
    if (units_[kXds].data.empty()) {
      units_[kXds].mode = kCaptionModePopOn;
      units_[kXds].start = now;
    }
    return Append(kXds, b1, b2);
  }
  // Data with no open unit is dropped, such as characters that arrive before any opening command.
  return units_[active].data.empty() ? S_OK : Append(active, b1, b2);
}

// Tells whether the unit's first pair may follow the record's last one. Equal pairs may, which
// covers a command sent twice: an end of caption at frame 300 closes a record ending at 301, and
// its repeat at 301 joins that record.
bool Cc608Segmenter::MayJoin(const CaptionData* pending, const Unit& unit) const {
  const size_t pendingPairs = (pending->size - kCaptionDataHeaderSize) / 2;
  // Without this test the index of the last pair would wrap below zero.
  if (!pendingPairs || unit.data.size() < 2) return false;
  const uint16_t last = PairAt(pending->data, pendingPairs - 1);
  const uint16_t first = PairAt(unit.data.data(), 0);
  const bool popOn = pending->mode == kCaptionModePopOn;
  if (first != last) {
    // A record that ended with end of caption is complete, and direct captioning or a roll-up
    // command starts a new caption. Loading or erasing splits off from a record that is not
    // pop-on.
    if (IsCommand(last, kEndOfCaption) || IsCommand(first, kResumeDirectCaptioning) ||
        IsCommand(first, kRollUp2) || IsCommand(first, kRollUp2 + 1) || IsCommand(first, kRollUp4) ||
        (!popOn && IsCommand(first, kResumeCaptionLoading)))
      return false;
    if (!popOn && IsCommand(first, kEraseDisplayed)) return false;
  }
  return true;
}

HRESULT Cc608Segmenter::Deliver(int channel) {
  CaptionData* record = pending_[channel];
  // The slot is emptied before the callback, which takes ownership even when it fails, so the
  // record cannot be freed or delivered a second time.
  pending_[channel] = nullptr;
  if (!record) return S_OK;
  if (channel > kLastCaptionChannel || !callback_) {
    free(record);
    return S_OK;
  }
  return callback_(record, user_);
}

// Turns the channel's open unit into a record and empties the unit; an empty unit is left alone.
// The new record stays in pending_ so that the next unit can still join it.
HRESULT Cc608Segmenter::Close(int channel, int64_t extraFrames) {
  Unit& unit = units_[channel];
  if (unit.data.empty()) return S_OK;
  // The two fields have separate pair counts, so the end time must come from the channel's own
  // field.
  const int field = channel == kXds || (channel >= kCc3 && channel <= 3) || channel >= kT3 ? 1 : 0;
  const int64_t pairs = static_cast<int64_t>(unit.data.size() / 2);
  int64_t endFrame = TimeToFrame(Now(field), rate_) + extraFrames;
  int64_t startFrame = TimeToFrame(unit.start, rate_);
  // Pop-on is timed back from its end, one frame per pair: 20 pairs ending at frame 301 start at
  // 281.
  if (unit.mode == kCaptionModePopOn) startFrame = std::max<int64_t>(0, endFrame - pairs);
  // Roll-up is timed forward from its start: 12 pairs from frame 100 end at 112.
  if (unit.mode == kCaptionModeRollUp) endFrame = startFrame + pairs;
  HRESULT hr = S_OK;
  CaptionData* pending = pending_[channel];
  if (pending && TimeToFrame(pending->display, rate_) == startFrame && MayJoin(pending, unit)) {
    const size_t had = pending->size - kCaptionDataHeaderSize;
    auto* grown = static_cast<CaptionData*>(realloc(pending, kCaptionDataHeaderSize + had + unit.data.size() + 1));
    // The old block is still held by pending_ and the unit is unchanged, so nothing is lost here.
    if (!grown) return E_OUTOFMEMORY;
    memcpy(grown->data + had, unit.data.data(), unit.data.size());
    grown->size = static_cast<uint32_t>(kCaptionDataHeaderSize + had + unit.data.size());
    int64_t start = TimeToFrame(grown->start, rate_);
    if (unit.mode == kCaptionModePopOn) start = std::max<int64_t>(0, endFrame - pairs);
    if (unit.mode == kCaptionModeRollUp) endFrame = start + pairs;
    grown->start = FrameToTime(start, rate_);
    grown->display = FrameToTime(endFrame, rate_);
    // A unit made of a lone erase or end of caption has mode 0 and leaves the record's mode as it
    // was.
    if (unit.mode) grown->mode = unit.mode;
    pending_[channel] = grown;
  } else {
    // A callback failure is kept and returned at the end, after the new unit has been stored, so
    // the new caption survives it.
    hr = Deliver(channel);
    auto* record = static_cast<CaptionData*>(calloc(1, kCaptionDataHeaderSize + unit.data.size() + 1));
    if (!record) return E_OUTOFMEMORY;
    record->kind = kCaptionDataKind;
    record->size = static_cast<uint32_t>(kCaptionDataHeaderSize + unit.data.size());
    record->standard = kCaptionStandard608;
    record->channel = static_cast<uint32_t>(channel);
    record->mode = unit.mode;
    record->start = FrameToTime(startFrame, rate_);
    record->display = FrameToTime(endFrame, rate_);
    memcpy(record->data, unit.data.data(), unit.data.size());
    pending_[channel] = record;
  }
  unit.data.clear();
  unit.start = 0;
  unit.mode = 0;
  return hr;
}

// Close runs before Deliver because it may still extend the held record, or replace it after
// sending it on. The first failure stops the loop and leaves the later channels as they are.
HRESULT Cc608Segmenter::Flush() {
  for (int channel = kCc1; channel <= kLastCaptionChannel; ++channel) {
    HRESULT hr = Close(channel, 0);
    if (SUCCEEDED(hr)) hr = Deliver(channel);
    if (FAILED(hr)) return hr;
  }
  for (int channel = kLastCaptionChannel + 1; channel < kChannels; ++channel) {
    units_[channel].data.clear();
    free(pending_[channel]);
    pending_[channel] = nullptr;
  }
  return S_OK;
}

}  // namespace CCLib
