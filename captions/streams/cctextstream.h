// The caption text stream: caption data records of a source (a render's
// caption markers, say) turned into the bytes a video signal carries a
// frame, at most one CEA-608 pair for field 1 (CC1, else CC2) and one for
// field 2 (CC3, else CC4), handed out as tagged caption records ("6081",
// "6082") through the kernel's text-stream interface. Frames are read in
// rising order; a read of an earlier frame (or a second read of frame 0)
// asks the source for every item again. Each channel holds one item at a
// time and fetches its next from the source when it is sent. One reader at
// a time; no lock.
//
// Not here yet: CEA-708 service data. Records of the 708 standard are
// passed over and the derive-708 flag is kept but not acted on (the stream
// holds no service slots).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "captions/cc608/cc608codec.h"
#include "kernel/fileio/qztextstreamface.h"

namespace CCLib {

// A newly allocated record (malloc) for item `index`, or null; the stream
// owns and frees what it returns.
using CaptionSourceCallback = CaptionData* (*)(int32_t index, void* user);

// The most data bytes one read writes (two a record).
constexpr uint32_t kCaptionReadMostBytes = 128;
// How many frames late an item may start before it is dropped.
constexpr int64_t kCaptionLatenessFrames = 60;

class CQzReadCCTextStream final : public QzTextStreamFace {
 public:
  CQzReadCCTextStream();
  CQzReadCCTextStream(const CQzReadCCTextStream&) = delete;
  CQzReadCCTextStream& operator=(const CQzReadCCTextStream&) = delete;

  // The source asked for items 0 to `count`; E_FAIL for a null source, a
  // rate below 0.01 or a count below 1.
  HRESULT Setup(CaptionSourceCallback source, int32_t count, double frameRate, void* user, uint32_t latenessLow,
                int32_t latenessHigh, uint8_t derive708);

  // IUnknown: IUnknown, IStream, IQzReadStream and IQzReadTextStream.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IQzReadTextStream.
  HRESULT STDMETHODCALLTYPE ReadCaptionBytes(IStream* out, int64_t frame, uint32_t budget, int64_t* frameOut,
                                             QzCaptionReadInfo* info) override;

 private:
  struct ChannelSlot {
    int64_t start = 0, end = 0;  // frames; end exclusive
    const uint8_t* data = nullptr;
    uint32_t length = 0;  // bytes of pairs
    int32_t index = -1;   // -1: empty
    int32_t toCome = 0;
    bool started = false;
    CaptionData* record = nullptr;
  };
  static constexpr int kChannels = 4;

  ~CQzReadCCTextStream() override;
  int64_t FrameOf(int64_t time) const;
  void Empty(ChannelSlot* slot);
  void Place(ChannelSlot* slot, CaptionData* record, int32_t index);
  void Reload();
  void FetchNext(int channel);
  void Move(ChannelSlot* slot, int64_t start);
  HRESULT WritePair(IStream* out, uint32_t tag, const uint8_t* pair);
  HRESULT SendIfDue(IStream* out, int channel, int64_t frame, uint32_t tag, bool* sent);
  void DropLate(int channel, int64_t frame);
  HRESULT ServeField(IStream* out, int first, int64_t frame, uint32_t tag);

  LONG references_ = 1;
  CaptionSourceCallback source_ = nullptr;
  double frameRate_ = 0.0;
  int32_t count_ = 0;
  void* user_ = nullptr;
  int64_t lateness_ = 0;
  int64_t lastFrame_ = 0;
  ChannelSlot channels_[kChannels];
  uint8_t derive708_ = 0;
};

}  // namespace CCLib
