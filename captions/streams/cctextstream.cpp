#include "captions/streams/cctextstream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "captions/cc708/cc708codec.h"
#include "captions/cc708/cc708derive.h"
#include "captions/segmenter/cc608segmenter.h"

namespace CCLib {

namespace {

constexpr uint32_t kStreamPairBytes = 2;
constexpr double kStreamLowestRate = 0.01;
constexpr double kStreamFrameTolerance = 0.00001;
constexpr uint8_t kStreamParityOff = 0x7F;
constexpr uint8_t kStreamEraseDisplayed = 0x2C;
// The erase of the shown screen a first frame sends, by channel (parity set).
constexpr uint8_t kStreamClears[4][2] = {{0x94, 0x2C}, {0x1C, 0x2C}, {0x15, 0x2C}, {0x9D, 0x2C}};

// Caption channel packets: at most 63 two-byte units with their header, a
// service block at most 31 bytes; services from 7 on take a second header
// byte for their number.
constexpr uint32_t kStreamMostPacketBytes = 126;
constexpr uint32_t kStreamMostBlockBytes = 31;
constexpr int kStreamFirstExtendedService = 7;
constexpr uint8_t kStreamExtendedBlock = 0xE0;
constexpr uint8_t kStreamReset708 = 0x8F;
// The least budget a frame's service data needs: a packet header, a block
// header and a byte.
constexpr uint32_t kStreamLeastServiceBudget = 3;
// The packet a first frame sends after each clear when 708 captions are
// derived: its header (one unit of two bytes besides it) and a block that
// deletes every window of the service.
constexpr uint8_t kStreamDeletePacketUnits = 2;
constexpr uint8_t kStreamDeleteBlock[] = {0x8C, 0xFF};

#pragma pack(push, 1)
struct StreamRecordHeader {
  uint32_t tag;
  uint32_t size;
};
#pragma pack(pop)

}  // namespace

CQzReadCCTextStream::CQzReadCCTextStream() = default;

CQzReadCCTextStream::~CQzReadCCTextStream() {
  for (ChannelSlot& slot : channels_) Empty(&slot);
  for (ServiceSlot& slot : services_) EmptyService(&slot);
}

HRESULT CQzReadCCTextStream::Setup(CaptionSourceCallback source, int32_t count, double frameRate, void* user,
                                   uint32_t latenessLow, int32_t latenessHigh, uint8_t derive708) {
  if (!source || !(frameRate >= kStreamLowestRate) || count < 1) return E_FAIL;
  source_ = source;
  count_ = count;
  frameRate_ = frameRate;
  user_ = user;
  lateness_ = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(latenessHigh)) << 32 | latenessLow);
  derive708_ = derive708;
  lastFrame_ = 0;
  sequence_ = 0;
  return S_OK;
}

HRESULT CQzReadCCTextStream::QueryInterface(REFIID iid, void** out) { return AnswerTextStreamFaces(iid, out); }

ULONG CQzReadCCTextStream::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG CQzReadCCTextStream::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

int64_t CQzReadCCTextStream::FrameOf(int64_t time) const {
  return static_cast<int64_t>(std::floor(static_cast<double>(time) * 1e-7 * frameRate_ + kStreamFrameTolerance));
}

void CQzReadCCTextStream::Empty(ChannelSlot* slot) {
  std::free(slot->record);
  const int32_t toCome = slot->toCome;
  *slot = ChannelSlot{};
  slot->toCome = toCome;
}

// Pop-on and roll-up captions end their pairs at the frame they show;
// others start at their first pair's frame.
void CQzReadCCTextStream::Place(ChannelSlot* slot, CaptionData* record, int32_t index) {
  slot->record = record;
  slot->index = index;
  slot->data = record->data;
  slot->length = record->size - kCaptionDataHeaderSize;
  slot->started = false;
  const int64_t pairs = slot->length / kStreamPairBytes;
  if (record->mode == kCaptionModePopOn || record->mode == kCaptionModeRollUp) {
    slot->end = std::max(FrameOf(record->display), pairs);
    slot->start = slot->end - pairs;
  } else {
    slot->start = FrameOf(record->start);
    slot->end = slot->start + pairs;
  }
}

void CQzReadCCTextStream::Move(ChannelSlot* slot, int64_t start) {
  slot->end += start - slot->start;
  slot->start = start;
}

void CQzReadCCTextStream::EmptyService(ServiceSlot* slot) {
  std::free(slot->record);
  const int32_t toCome = slot->toCome;
  *slot = ServiceSlot{};
  slot->toCome = toCome;
}

void CQzReadCCTextStream::PlaceService(ServiceSlot* slot, CaptionData* record, int32_t index) {
  slot->record = record;
  slot->index = index;
  slot->data = record->data;
  slot->length = record->size - kCaptionDataHeaderSize;
  slot->position = 0;
  slot->due = FrameOf(record->display);
  ++loaded708_;
}

void CQzReadCCTextStream::FetchNextService(int service) {
  ServiceSlot& slot = services_[service];
  const int32_t from = slot.index + 1;
  EmptyService(&slot);
  for (int32_t i = from; i <= count_; ++i) {
    CaptionData* record = source_(i, user_);
    if (!record) continue;
    if (record->size > kCaptionDataHeaderSize && record->standard == kCaptionStandard708 &&
        record->channel == static_cast<uint32_t>(service)) {
      PlaceService(&slot, record, i);
      if (slot.toCome > 0) --slot.toCome;
      return;
    }
    std::free(record);
  }
}

void CQzReadCCTextStream::Derive708Service(int channel) {
  if (channel < 0 || channel >= kChannels || !channels_[channel].record) return;
  const int32_t service = CC708_DerivedServiceOf(static_cast<uint32_t>(channel));
  if (service < 0 || service >= kServices) return;
  ServiceSlot& slot = services_[service];
  CaptionData* derived = nullptr;
  // The service's first caption starts with a reset of the service.
  if (FAILED(CC708_DeriveFrom608(channels_[channel].record, slot.index < 0, &derived)) || !derived) return;
  if (slot.Sending()) {
    // The caption before is not all sent: its rest goes first, so that no
    // command is cut off in the middle of its parameters.
    const uint32_t rest = slot.length - slot.position;
    const size_t bytes = derived->size - kCaptionDataHeaderSize;
    auto* joined = static_cast<CaptionData*>(std::malloc(kCaptionDataHeaderSize + rest + bytes));
    if (!joined) {
      std::free(derived);
      return;  // the caption before goes on alone
    }
    std::memcpy(joined, derived, kCaptionDataHeaderSize);
    joined->size = static_cast<uint32_t>(kCaptionDataHeaderSize + rest + bytes);
    std::memcpy(joined->data, slot.data + slot.position, rest);
    std::memcpy(joined->data + rest, derived->data, bytes);
    std::free(derived);
    derived = joined;
  }
  const int32_t index = slot.index + 1;
  std::free(slot.record);
  slot.record = derived;
  slot.index = index;
  slot.data = derived->data;
  slot.length = derived->size - kCaptionDataHeaderSize;
  slot.position = 0;
  slot.due = channels_[channel].end;
  ++slot.toCome;
}

void CQzReadCCTextStream::Reload() {
  for (ChannelSlot& slot : channels_) {
    Empty(&slot);
    slot.toCome = 0;
  }
  for (ServiceSlot& slot : services_) {
    EmptyService(&slot);
    slot.toCome = 0;
  }
  loaded708_ = 0;
  for (int32_t i = 0; i <= count_; ++i) {
    CaptionData* record = source_(i, user_);
    if (!record) continue;
    if (record->size > kCaptionDataHeaderSize && record->standard == kCaptionStandard708 &&
        record->channel <= kCaption708MaxService) {
      ServiceSlot& slot = services_[record->channel];
      if (slot.index < 0) PlaceService(&slot, record, i);
      else std::free(record);
      ++slot.toCome;
      continue;
    }
    const uint32_t channel = record->channel & 0xFF;
    if (record->size <= kCaptionDataHeaderSize || record->standard != kCaptionStandard608 ||
        channel >= static_cast<uint32_t>(kChannels) || (record->size & 1) != 0) {
      std::free(record);
      continue;
    }
    ChannelSlot& slot = channels_[channel];
    if (slot.index < 0) Place(&slot, record, i);
    else std::free(record);
    ++slot.toCome;
  }
  // Native 708 captions win over derived ones.
  if (loaded708_ > 0) {
    derive708_ = 0;
  } else if (derive708_) {
    for (const ChannelSlot& slot : channels_) loaded708_ += slot.index >= 0 ? 1 : 0;
  }
}

void CQzReadCCTextStream::FetchNext(int channel) {
  ChannelSlot& slot = channels_[channel];
  const int32_t from = slot.index + 1;
  Empty(&slot);
  for (int32_t i = from; i <= count_; ++i) {
    CaptionData* record = source_(i, user_);
    if (!record) continue;
    if (record->size > kCaptionDataHeaderSize && record->standard == kCaptionStandard608 &&
        (record->channel & 0xFF) == static_cast<uint32_t>(channel) && (record->size & 1) == 0) {
      Place(&slot, record, i);
      if (slot.toCome > 0) --slot.toCome;
      return;
    }
    std::free(record);
  }
}

HRESULT CQzReadCCTextStream::WritePair(IStream* out, uint32_t tag, const uint8_t* pair) {
  uint8_t bytes[sizeof(StreamRecordHeader) + kStreamPairBytes];
  const StreamRecordHeader header{tag, kStreamPairBytes};
  std::memcpy(bytes, &header, sizeof(header));
  std::memcpy(bytes + sizeof(header), pair, kStreamPairBytes);
  ULONG written = 0;
  const HRESULT hr = out->Write(bytes, sizeof(bytes), &written);
  return FAILED(hr) ? hr : written == sizeof(bytes) ? S_OK : STG_E_MEDIUMFULL;
}

// An item whose window the reading passed without sending it starts again
// at the frame, unless it is more than the lateness limit late: then the
// channel's next item takes its place.
void CQzReadCCTextStream::DropLate(int channel, int64_t frame) {
  ChannelSlot& slot = channels_[channel];
  while (slot.index >= 0 && frame >= slot.end) {
    if (frame - slot.start < lateness_) {
      Move(&slot, frame);
      break;
    }
    FetchNext(channel);
    if (slot.index >= 0 && slot.start <= frame && frame < slot.end) Move(&slot, frame);
  }
}

HRESULT CQzReadCCTextStream::SendIfDue(IStream* out, int channel, int64_t frame, uint32_t tag, bool* sent) {
  ChannelSlot& slot = channels_[channel];
  *sent = false;
  if (slot.index < 0 || frame < slot.start || frame >= slot.end) return S_OK;
  const HRESULT hr = WritePair(out, tag, slot.data + kStreamPairBytes * (frame - slot.start));
  if (FAILED(hr)) return hr;
  *sent = true;
  slot.started = true;
  if (frame == slot.start && derive708_) Derive708Service(channel);
  if (frame + 1 == slot.end) {
    FetchNext(channel);
    if (slot.index >= 0 && slot.start <= frame && frame < slot.end) Move(&slot, frame + 1);
  }
  return S_OK;
}

// One field: its first channel sends when it has a pair due; else its second
// channel, whose item is kept out of the first channel's window until it starts.
HRESULT CQzReadCCTextStream::ServeField(IStream* out, int first, int64_t frame, uint32_t tag) {
  const int second = first + 1;
  DropLate(first, frame);
  bool sent = false;
  HRESULT hr = SendIfDue(out, first, frame, tag, &sent);
  if (FAILED(hr) || sent) return hr;
  ChannelSlot& a = channels_[first];
  ChannelSlot& b = channels_[second];
  DropLate(second, frame);
  if (b.index >= 0 && !b.started && a.index >= 0) {
    if (b.start < frame) Move(&b, frame);
    // Any overlap, a window holding the other's too.
    const bool overlaps = b.start < a.end && b.end > a.start;
    if (overlaps) {
      const int64_t length = b.end - b.start;
      if (length >= a.start - frame) Move(&b, a.end);
      else Move(&b, a.start - length);
    }
  }
  return SendIfDue(out, second, frame, tag, &sent);
}

// After a first frame's clear of a channel, a packet deleting every window
// of the service its captions are derived into.
HRESULT CQzReadCCTextStream::WriteFirstFrameDelete(IStream* out, int channel, uint32_t* budget) {
  const int32_t service = CC708_DerivedServiceOf(static_cast<uint32_t>(channel));
  if (service < 0 || *budget < 2 * kStreamPairBytes) return S_OK;
  // A block of the two bytes that delete the windows (service number, size 2).
  const uint8_t start[2] = {static_cast<uint8_t>(sequence_ << 6 | kStreamDeletePacketUnits),
                            static_cast<uint8_t>((service + 1) << 5 | sizeof kStreamDeleteBlock)};
  HRESULT hr = WritePair(out, kTagCea708Start, start);
  if (SUCCEEDED(hr)) hr = WritePair(out, kTagCea708Data, kStreamDeleteBlock);
  if (FAILED(hr)) return hr;
  sequence_ = (sequence_ + 1) & 3;
  *budget -= 2 * kStreamPairBytes;
  return S_OK;
}

// One caption channel packet of the services' data: each service sending an
// item gets its share of what is left spread over the frames until the item
// is due (all of it once due), within the budget.
HRESULT CQzReadCCTextStream::ServeServices(IStream* out, int64_t frame, uint32_t budget) {
  if (loaded708_ <= 0 || budget <= kStreamLeastServiceBudget) return S_OK;
  uint32_t shares[kServices] = {};
  bool any = false;
  for (int s = 0; s < kServices; ++s) {
    ServiceSlot& slot = services_[s];
    if (!slot.Sending()) continue;
    if (slot.due == frame) slot.due = frame + 1;
    const uint32_t left = slot.length - slot.position;
    const uint32_t share = slot.due > frame ? static_cast<uint32_t>(left / static_cast<uint64_t>(slot.due - frame)) : left;
    shares[s] = std::min(share, left);
    any = any || shares[s] > 0;
  }
  if (!any) return S_OK;
  std::vector<uint8_t> packet(1);  // the header goes in front
  uint32_t room = std::min(budget, kStreamMostPacketBytes) - 1;
  for (int s = 0; s < kServices; ++s) {
    ServiceSlot& slot = services_[s];
    const uint32_t left = slot.Sending() ? slot.length - slot.position : 0;
    // A share of one byte waits for more, unless it is the item's last.
    if (shares[s] == 0 || (shares[s] == 1 && left > 1)) continue;
    const int number = s + 1;
    const uint32_t headerBytes = number < kStreamFirstExtendedService ? 1 : 2;
    if (room < headerBytes + 1) continue;
    const uint32_t block = std::min({shares[s], room - headerBytes, left, kStreamMostBlockBytes});
    if (number < kStreamFirstExtendedService) {
      packet.push_back(static_cast<uint8_t>(number << 5 | block));
    } else {
      packet.push_back(static_cast<uint8_t>(kStreamExtendedBlock | block));
      packet.push_back(static_cast<uint8_t>(number));
    }
    packet.insert(packet.end(), slot.data + slot.position, slot.data + slot.position + block);
    slot.position += block;
    room -= headerBytes + block;
    if (slot.position >= slot.length) {
      if (derive708_) {
        std::free(slot.record);  // a derived item: only its count goes on
        slot.record = nullptr;
        slot.data = nullptr;
        slot.length = slot.position = 0;
        ++slot.index;
        if (slot.toCome > 0) --slot.toCome;
      } else {
        FetchNextService(s);
      }
    }
  }
  if (packet.size() < 2) return S_OK;
  if (packet.size() % 2) packet.push_back(0);
  packet[0] = static_cast<uint8_t>(sequence_ << 6 | packet.size() / 2);
  sequence_ = (sequence_ + 1) & 3;
  HRESULT hr = WritePair(out, kTagCea708Start, packet.data());
  for (size_t at = 2; SUCCEEDED(hr) && at < packet.size(); at += 2) hr = WritePair(out, kTagCea708Data, &packet[at]);
  return hr;
}

HRESULT CQzReadCCTextStream::ReadCaptionBytes(IStream* out, int64_t frame, uint32_t budget, int64_t* frameOut,
                                              QzCaptionReadInfo* info) {
  if (!out) return E_INVALIDARG;
  if (!source_) return E_UNEXPECTED;
  if (frame < lastFrame_ || (frame == 0 && lastFrame_ == 0)) Reload();
  lastFrame_ = frame;
  if (frameOut) *frameOut = frame;
  if (info) *info = QzCaptionReadInfo{1, 0.0f};
  budget = std::min(budget & ~1u, kCaptionReadMostBytes);
  LARGE_INTEGER zero{};
  HRESULT hr = out->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  if (frame == 0) {
    // The first frame clears the screens a caption of the render goes to.
    bool cleared = false;
    for (int field = 0; field < 2; ++field) {
      for (int k = 0; k < 2; ++k) {
        ChannelSlot& slot = channels_[field * 2 + k];
        if (slot.index < 0 || slot.length < kStreamPairBytes ||
            (slot.data[1] & kStreamParityOff) == kStreamEraseDisplayed) {
          continue;
        }
        if (budget < kStreamPairBytes) break;
        hr = WritePair(out, field ? kTagCea608Field2 : kTagCea608Field1, kStreamClears[field * 2 + k]);
        if (FAILED(hr)) return hr;
        budget -= kStreamPairBytes;
        cleared = true;
        if (derive708_) hr = WriteFirstFrameDelete(out, field * 2 + k, &budget);
        if (FAILED(hr)) return hr;
        break;
      }
    }
    if (cleared) {
      // The frame went to the clears: items due at it start a frame later.
      for (ChannelSlot& slot : channels_)
        if (slot.index >= 0 && slot.start <= 0) Move(&slot, 1);
      return S_OK;
    }
  }
  for (int field = 0; field < 2 && budget >= kStreamPairBytes; ++field) {
    ULARGE_INTEGER before{}, after{};
    hr = out->Seek(zero, STREAM_SEEK_CUR, &before);
    if (SUCCEEDED(hr)) hr = ServeField(out, field * 2, frame, field ? kTagCea608Field2 : kTagCea608Field1);
    if (SUCCEEDED(hr)) hr = out->Seek(zero, STREAM_SEEK_CUR, &after);
    if (FAILED(hr)) return hr;
    if (after.QuadPart != before.QuadPart) budget -= kStreamPairBytes;
  }
  return ServeServices(out, frame, budget);
}

}  // namespace CCLib
