/*
 * Unpacks caption channel packets and cuts the data of each service into records. EncodeAt sets
 * the time and passes bytes to PacketStart and PacketByte, which follow the packet and its service
 * blocks by counting down what is left. ServiceByte then follows the codes of one service and
 * calls Close where a record should end. Packet state is shared by all services, while code state
 * sits in each service's unit, so a code may run on into a later block or packet. As finished
 * records wait in pending_ for a possible join, Flush is needed to get the last ones.
 */
#include "captions/segmenter/cc708segmenter.h"

#include <cstdlib>
#include <cstring>

#include "captions/tables/cc708tables.h"
#include "framework/rounding.h"

namespace CCLib {

namespace {

constexpr uint8_t kExt1 = 0x10;
constexpr uint8_t kDisplayWindows = 0x89, kToggleWindows = 0x8B, kDeleteWindows = 0x8C;
constexpr uint8_t kDefineWindowFirst = 0x98;
constexpr uint8_t kC1First = 0x80, kC1Last = 0x9F;
constexpr int kSequenceMask = 0x03;
constexpr int kMaxPacketBytes = 128;
constexpr int kExtendedServiceFirst = 7;

// The argument bytes after an extended code (the byte after EXT1).
int ExtendedArgumentsOf(uint8_t code) {
  if (code >= 0x08 && code <= 0x0F) return 1;
  if (code >= 0x10 && code <= 0x17) return 2;
  if (code >= 0x18 && code <= 0x1F) return 3;
  if (code >= 0x80 && code <= 0x87) return 4;
  if (code >= 0x88 && code <= 0x8F) return 5;
  if (code >= 0x90 && code <= 0x9F) return code & 0x3F;
  return 0;
}

}  // namespace

Cc708Segmenter::Cc708Segmenter(CaptionRecordCallback callback, void* user)
    : callback_(callback), user_(user), rate_(kCc608DefaultFrameRate) {}

Cc708Segmenter::~Cc708Segmenter() {
  for (CaptionData*& record : pending_) {
    free(record);
    record = nullptr;
  }
}

void Cc708Segmenter::SetFrameRate(double rate) {
  if (rate > kCaptionLowestFrameRate) rate_ = rate;
}

// Drops the open units and ignores packet bytes until a packet start is accepted. Finished records
// in pending_ are kept and can still be delivered.
void Cc708Segmenter::Reset() {
  packetError_ = true;
  expectedSequence_ = 0;
  packetLeft_ = 0;
  headerNext_ = false;
  extendedNumberNext_ = false;
  blockLeft_ = 0;
  for (Unit& unit : units_) unit = Unit{};
}

void Cc708Segmenter::PacketStart(uint8_t byte) {
  // The byte holds a 2-bit sequence number and a 6-bit size code: 0x45 is sequence 1 and code 5,
  // so 10 bytes with 9 still to come.
  const int sizeCode = byte & 0x3F;
  const int size = sizeCode == 0 ? kMaxPacketBytes : sizeCode * 2;
  const int sequence = byte >> 6;
  // The previous packet must also be complete. A packet that fails here is skipped whole, even if
  // its own number is 0.
  if (sequence == expectedSequence_ && packetLeft_ == 0) {
    expectedSequence_ = (expectedSequence_ + 1) & kSequenceMask;
    packetLeft_ = size - 1;
    packetError_ = false;
    headerNext_ = true;
    extendedNumberNext_ = false;
    // A block cut off by the end of its packet is not continued in this one.
    blockLeft_ = 0;
    return;
  }
  Reset();
}

HRESULT Cc708Segmenter::PacketByte(uint8_t byte) {
  if (packetError_ || packetLeft_ <= 0) return S_OK;
  --packetLeft_;
  if (extendedNumberNext_) {
    extendedNumberNext_ = false;
    const int number = byte & 0x3F;
    // Numbers below 7 fit the normal header and are refused in the extended form. The rest, 7 to
    // 63, give indexes 6 to 62, within units_.
    if (number < kExtendedServiceFirst) {
      Reset();
      return S_OK;
    }
    service_ = number - 1;
    headerNext_ = blockLeft_ == 0;
    return S_OK;
  }
  if (headerNext_) {
    // The next byte is again read as a header.
    if (byte == 0) return S_OK;  // padding
    // For example, 0x25 is service 1, index 0, with 5 bytes of data. Number 7 says that the real
    // number is in the next byte, which the block size does not count.
    const int number = byte >> 5, size = byte & 0x1F;
    if (number == 0 || size == 0) {
      Reset();
      return S_OK;
    }
    blockLeft_ = size;
    headerNext_ = false;
    if (number == kExtendedServiceFirst) {
      extendedNumberNext_ = true;
    } else {
      service_ = number - 1;
    }
    return S_OK;
  }
  if (blockLeft_ <= 0) {  // not reached: a block's end asks for the next header
    headerNext_ = true;
    return S_OK;
  }
  --blockLeft_;
  if (blockLeft_ == 0) headerNext_ = true;
  return ServiceByte(service_, byte);
}

HRESULT Cc708Segmenter::ServiceByte(int service, uint8_t byte) {
  Unit& unit = units_[service];
  auto append = [&]() {
    // Bytes past the limit are dropped, but the argument counts below go on, so the codes stay in
    // step.
    if (unit.data.size() < kCea708UnitBytes) unit.data.push_back(byte);
  };
  // Arguments are taken first because their values may look like codes: a 0x98 among them must not
  // open a window definition.
  if (unit.argumentsLeft > 0) {
    append();
    if (--unit.argumentsLeft == 0 && unit.closeAfterArguments) return Close(service);
    return S_OK;
  }
  if (unit.extended) {
    unit.extended = false;
    append();
    unit.argumentsLeft = ExtendedArgumentsOf(byte);
    return S_OK;
  }
  if (byte == 0) return S_OK;
  if (byte == kExt1) {
    append();
    unit.extended = true;
    return S_OK;
  }
  if (byte >= kC1First && byte <= kC1Last) {
    if (byte >= kDefineWindowFirst) {
      // Closing first makes the definition the first code of a new unit. Close resets the unit in
      // place, so the reference stays valid.
      const HRESULT hr = Close(service);
      if (FAILED(hr)) return hr;
    }
    if (unit.data.empty()) unit.start = time_;
    append();
    unit.argumentsLeft = CC708_ParameterLength(byte);  // EXT1 is taken above
    // The close waits for the arguments, so the record includes the window bitmap of its last
    // command.
    unit.closeAfterArguments = byte == kDeleteWindows || byte == kDisplayWindows || byte == kToggleWindows;
    return S_OK;
  }
  append();
  unit.argumentsLeft = CC708_ParameterLength(byte);  // EXT1 is taken above
  unit.closeAfterArguments = false;
  return S_OK;
}

HRESULT Cc708Segmenter::Deliver(int service) {
  CaptionData* record = pending_[service];
  // Ownership passes to the callback whatever it returns, so the slot is cleared first.
  pending_[service] = nullptr;
  if (!record) return S_OK;
  if (!callback_) {
    free(record);
    return S_OK;
  }
  return callback_(record, user_);
}

HRESULT Cc708Segmenter::Close(int service) {
  Unit& unit = units_[service];
  if (unit.data.empty()) {
    unit = Unit{};
    return S_OK;
  }
  const int64_t startFrame = TimeToFrame(unit.start, rate_);
  const int64_t end = FrameToTime(TimeToFrame(time_, rate_), rate_);
  HRESULT hr = S_OK;
  CaptionData* pending = pending_[service];
  // Units that start on the same frame share one record: if two start at frame 40, the second is
  // added to the first's data and moves its end.
  if (pending && TimeToFrame(pending->start, rate_) == startFrame) {
    const size_t had = pending->size - kCaptionDataHeaderSize;
    auto* grown = static_cast<CaptionData*>(realloc(pending, kCaptionDataHeaderSize + had + unit.data.size() + 1));
    if (!grown) return E_OUTOFMEMORY;
    memcpy(grown->data + had, unit.data.data(), unit.data.size());
    grown->size = static_cast<uint32_t>(kCaptionDataHeaderSize + had + unit.data.size());
    grown->display = end;
    pending_[service] = grown;
  } else {
    // A failure here is returned after the new record is stored, so that record is not lost with
    // it.
    hr = Deliver(service);
    auto* record = static_cast<CaptionData*>(calloc(1, kCaptionDataHeaderSize + unit.data.size() + 1));
    if (!record) return E_OUTOFMEMORY;
    record->kind = kCaptionDataKind;
    record->size = static_cast<uint32_t>(kCaptionDataHeaderSize + unit.data.size());
    record->standard = kCaptionStandard708;
    record->channel = static_cast<uint32_t>(service);
    record->mode = kCaptionModePopOn;
    record->start = FrameToTime(startFrame, rate_);
    record->display = end;
    memcpy(record->data, unit.data.data(), unit.data.size());
    pending_[service] = record;
  }
  unit = Unit{};
  return hr;
}

HRESULT Cc708Segmenter::EncodeAt(int64_t frame, bool packetStart, const uint8_t* bytes, size_t count) {
  // Set even when no bytes follow, because Close takes the end time of a unit from it.
  time_ = FrameToTime(frame, rate_);
  if (!bytes || !count) return S_OK;
  size_t i = 0;
  if (packetStart) PacketStart(bytes[i++]);
  for (; i < count; ++i) {
    const HRESULT hr = PacketByte(bytes[i]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Stops at the first failure, leaving later services untouched. The packet state is not reset, so
// the next packet must still carry the expected number.
HRESULT Cc708Segmenter::Flush() {
  for (int service = 0; service < kCea708Services; ++service) {
    HRESULT hr = Close(service);
    if (SUCCEEDED(hr)) hr = Deliver(service);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace CCLib
