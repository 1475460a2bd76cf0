// The caption text stream: caption data records of a source (a render's
// caption markers, say) turned into the bytes a video signal carries a
// frame, at most one CEA-608 pair for field 1 (CC1, else CC2) and one for
// field 2 (CC3, else CC4), and CEA-708 caption channel packets of the
// services' data spread over the frames before each item is due, handed out
// as tagged caption records ("6081", "6082", "708h", "708d") through the
// kernel's text-stream interface. Frames are read in rising order; a read
// of an earlier frame (or a second read of frame 0) asks the source for
// every item again. Each channel and service holds one item at a time and
// fetches its next from the source when it is sent. With the derive-708
// flag and no CEA-708 item of its own, each CEA-608 caption that starts
// sending also becomes the CEA-708 caption of its channel's service. One
// reader at a time; no lock.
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

  // IUnknown: IUnknown, IQzReadStream and IQzReadTextStream; not IStream,
  // whose operations this object does not have.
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
  struct ServiceSlot {
    int64_t due = 0;  // the frame by which the item is sent
    const uint8_t* data = nullptr;
    uint32_t length = 0, position = 0;
    int32_t index = -1;  // -1: empty; a derived item's count
    int32_t toCome = 0;
    CaptionData* record = nullptr;
    bool Sending() const { return record && position < length; }
  };
  static constexpr int kChannels = 4;
  static constexpr int kServices = 63;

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
  void EmptyService(ServiceSlot* slot);
  void PlaceService(ServiceSlot* slot, CaptionData* record, int32_t index);
  void FetchNextService(int service);
  // The current caption of a CEA-608 channel as the CEA-708 caption of its
  // service, due when the 608 caption shows.
  void Derive708Service(int channel);
  HRESULT WriteFirstFrameDelete(IStream* out, int channel, uint32_t* budget);
  HRESULT ServeServices(IStream* out, int64_t frame, uint32_t budget);

  LONG references_ = 1;
  CaptionSourceCallback source_ = nullptr;
  double frameRate_ = 0.0;
  int32_t count_ = 0;
  void* user_ = nullptr;
  int64_t lateness_ = 0;
  int64_t lastFrame_ = 0;
  ChannelSlot channels_[kChannels];
  ServiceSlot services_[kServices];
  int32_t loaded708_ = 0;  // native 708 items taken (or, derived, the channels holding items)
  uint8_t sequence_ = 0;   // of the next caption channel packet, 0-3
  uint8_t derive708_ = 0;
};

}  // namespace CCLib
