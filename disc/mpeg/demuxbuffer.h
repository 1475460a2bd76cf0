// The demultiplexing buffer: a read buffer (kind 1) whose bytes are one
// elementary stream of a program stream, the payloads of its packets one
// after another. Two resume points (the packet a read began in and the
// last one it reached) make sequential reads cost one packet walk each.
// With its file reader's packet lists on it keeps the packets each read
// used, so a byte's time stamps can be looked up. With a camera angle
// chosen (1 the first) it follows a DVD's interleaved units for that angle
// through the data search information of the navigation packs; without
// one the navigation packets are passed over.
#pragma once

#include <cstdint>
#include <vector>

#include "disc/mpeg/programstreamreader.h"

class CQzMpegReadStreamBufferMux final : public CQzMpegReadStreamBuffer {
 public:
  static constexpr int32_t kDemuxKind = 1;
  static constexpr int64_t kPacketSearchLimit = 73728;

  // The buffer as a demultiplexing buffer; nullptr when it is another kind.
  static CQzMpegReadStreamBufferMux* Of(CQzMpegReadStreamBuffer* buffer) {
    return buffer->Kind() == kDemuxKind ? static_cast<CQzMpegReadStreamBufferMux*>(buffer) : nullptr;
  }
  // Holds a reference to the file reader.
  CQzMpegReadStreamBufferMux(CQzMpegFileReader* reader, uint32_t code, int32_t subStream, uint32_t angle);
  ~CQzMpegReadStreamBufferMux() override;

  HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) override;
  HRESULT Progress(uint32_t* percent) override;
  intptr_t NativeHandle() const override;
  // Makes the packet at the source's bit `position` the stream's byte 0;
  // the cursor and cache go back to 0. E_FAIL while a read is inside an
  // interleaved unit; with an angle the walk from there skips the units of
  // the angles before it, as from the stream's start.
  HRESULT StartAt(uint64_t position);
  // Clears both resume points and sets the cursor, keeping the cache.
  void ResetAt(uint64_t cursor);

  CQzMpegFileReader* FileReader() const { return reader_; }
  uint32_t Code() const { return code_; }
  int32_t SubStream() const { return subStream_; }
  // The header of the packet that delivered the stream's bit `position` in
  // the last read; S_FALSE when none did (or no list is kept).
  HRESULT PacketAt(uint64_t position, MPEG_PES_HEADER* header) const;

 private:
  static constexpr uint64_t kNoUnit = 0;
  // Where a walk stands among the interleaved units of its angle.
  struct UnitState {
    uint32_t anglesToSkip = 0;
    uint64_t unitEnd = kNoUnit;  // source bits just past the unit being read
    uint64_t nextUnit = kNoUnit;  // source bits of the angle's next unit
  };
  // A walk from the stream's start: the units of the angles before this one to skip.
  UnitState StartOfWalk() const;
  struct ResumePoint {
    bool valid = false;
    uint64_t packet = 0;  // source bits: the packet's start
    uint64_t offset = 0;  // stream bytes before its payload
    UnitState units;
  };
  struct ListedPacket {
    uint64_t streamBits;
    MPEG_PES_HEADER header;
  };
  // The next packet of the stream from the source's cursor, passing over
  // navigation packets and following the angle's interleaved units.
  HRESULT NextPacket(MPEG_PES_HEADER* header, UnitState* units);
  // A data search packet (the cursor at its sub-stream id): the unit it
  // starts or is in; `jumped` when the cursor moved to another unit.
  HRESULT FollowUnits(const MPEG_PES_HEADER& navigation, UnitState* units, bool* jumped);

  CQzMpegFileReader* reader_;
  uint32_t code_;
  int32_t subStream_;
  uint32_t angle_;
  ResumePoint origin_;  // the stream's byte 0
  ResumePoint first_, last_;
  std::vector<ListedPacket> packets_;
};
