// The caption segmenter's CEA-608 half: byte pairs of both fields, one
// frame at a time, cut into caption data records, one per caption unit and
// channel, timed on the frame grid. A unit opens with the command that
// starts a caption (resume caption loading, roll-up, direct captioning, text
// restart) and closes at end of caption, erase displayed memory or the next
// unit; a unit that follows the channel's previous record without a gap may
// join it. Records of CC1 to CC4 go to the callback, which owns them; text
// channels (T1-T4) and XDS are followed but never delivered. CEA-708
// packets go to the other half, cc708segmenter.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "captions/cc608/captionrecordcallback.h"

namespace CCLib {

constexpr uint32_t kTagCea608Field1 = '1' << 24 | '8' << 16 | '0' << 8 | '6';  // "6081"
constexpr uint32_t kTagCea608Field2 = '2' << 24 | '8' << 16 | '0' << 8 | '6';  // "6082"
constexpr uint32_t kTagCea708Start = 'h' << 24 | '8' << 16 | '0' << 8 | '7';   // "708h"
constexpr uint32_t kTagCea708Data = 'd' << 24 | '8' << 16 | '0' << 8 | '7';    // "708d"

// The most bytes one unit collects.
constexpr size_t kSegmenterUnitBytes = 4094;

class Cc608Segmenter {
 public:
  Cc608Segmenter(CaptionRecordCallback callback, void* user);
  ~Cc608Segmenter();
  Cc608Segmenter(const Cc608Segmenter&) = delete;
  Cc608Segmenter& operator=(const Cc608Segmenter&) = delete;

  void SetFrameRate(double rate);
  // One frame's bytes of a tag; pairs of one call are a frame apart. 708
  // tags are passed over. E_UNEXPECTED for an odd count or a full unit; the
  // callback's failure is returned.
  HRESULT EncodeAt(int64_t frame, uint32_t tag, const uint8_t* bytes, size_t count);
  // Closes every open unit of CC1-CC4 and delivers every pending record.
  HRESULT Flush();

 private:
  static constexpr int kChannels = 9;  // CC1-CC4, T1-T4, XDS
  struct Unit {
    std::vector<uint8_t> data;
    int64_t start = 0;
    uint32_t mode = 0;
  };

  HRESULT Pair(int field, uint8_t b1, uint8_t b2);
  HRESULT Append(int channel, uint8_t b1, uint8_t b2);
  HRESULT Close(int channel, int64_t extraFrames);
  HRESULT CloseTextChannels(int field);
  HRESULT Deliver(int channel);
  bool MayJoin(const CaptionData* pending, const Unit& unit) const;
  int64_t Now(int field) const;

  CaptionRecordCallback callback_;
  void* user_;
  double rate_;
  Unit units_[kChannels];
  CaptionData* pending_[kChannels] = {};
  int active_[2] = {0, 2};
  int64_t frame_ = 0;
  int64_t pairIndex_[2] = {0, 0};
  int currentField_ = 0;
};

}  // namespace CCLib
