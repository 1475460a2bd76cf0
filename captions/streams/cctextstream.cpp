#include "captions/streams/cctextstream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
  return S_OK;
}

HRESULT CQzReadCCTextStream::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Not IStream: the object offers none of its operations.
  if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadTextStream) return E_NOINTERFACE;
  *out = static_cast<IQzReadTextStream*>(this);
  AddRef();
  return S_OK;
}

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

void CQzReadCCTextStream::Reload() {
  for (ChannelSlot& slot : channels_) {
    Empty(&slot);
    slot.toCome = 0;
  }
  for (int32_t i = 0; i <= count_; ++i) {
    CaptionData* record = source_(i, user_);
    if (!record) continue;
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
  return S_OK;
}

}  // namespace CCLib
