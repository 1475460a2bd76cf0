// The caption segmenter's CEA-708 half: caption channel packets, fed one
// frame at a time as packet-start and packet bytes, are split into service
// blocks, and each of the 63 services' data is cut into caption data records
// (standard 1, channel = service index) that close after DeleteWindows,
// DisplayWindows or ToggleWindows and before a DefineWindow. A packet out of
// sequence or a broken service block header clears the state until a packet
// with sequence number 0 starts. Records go to the callback, which owns them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "captions/cc608/captionrecordcallback.h"

namespace CCLib {

constexpr int kCea708Services = 63;
constexpr size_t kCea708UnitBytes = 4096;

class Cc708Segmenter {
 public:
  Cc708Segmenter(CaptionRecordCallback callback, void* user);
  ~Cc708Segmenter();
  Cc708Segmenter(const Cc708Segmenter&) = delete;
  Cc708Segmenter& operator=(const Cc708Segmenter&) = delete;

  void SetFrameRate(double rate);
  // One frame's packet bytes: `packetStart` when the first byte starts a
  // packet (a "708h" pair), else all are packet bytes ("708d").
  HRESULT EncodeAt(int64_t frame, bool packetStart, const uint8_t* bytes, size_t count);
  // Closes every service's open unit and delivers every pending record.
  HRESULT Flush();

 private:
  struct Unit {
    std::vector<uint8_t> data;
    int64_t start = 0;
    int argumentsLeft = 0;
    bool extended = false;
    bool closeAfterArguments = false;
  };

  void Reset();
  void PacketStart(uint8_t byte);
  HRESULT PacketByte(uint8_t byte);
  HRESULT ServiceByte(int service, uint8_t byte);
  HRESULT Close(int service);
  HRESULT Deliver(int service);

  CaptionRecordCallback callback_;
  void* user_;
  double rate_;
  int64_t time_ = 0;
  int expectedSequence_ = 0;
  int packetLeft_ = 0;
  bool packetError_ = false;
  bool headerNext_ = false;
  bool extendedNumberNext_ = false;
  int service_ = 0;
  int blockLeft_ = 0;
  Unit units_[kCea708Services];
  CaptionData* pending_[kCea708Services] = {};
};

}  // namespace CCLib
