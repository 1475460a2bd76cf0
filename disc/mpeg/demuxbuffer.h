// The demultiplexing buffer: a read buffer (kind 1) whose bytes are one
// elementary stream of a program stream, the payloads of its packets one
// after another. Two resume points (the packet a read began in and the
// last one it reached) make sequential reads cost one packet walk each.
// With its file reader's packet lists on it keeps the packets each read
// used, so a byte's time stamps can be looked up. Following a DVD's
// interleaved units for one camera angle is not built (the DVD title-set
// input is not): navigation packets are passed over.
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
  // the cursor and cache go back to 0.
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
  struct ResumePoint {
    bool valid = false;
    uint64_t packet = 0;  // source bits: the packet's start
    uint64_t offset = 0;  // stream bytes before its payload
  };
  struct ListedPacket {
    uint64_t streamBits;
    MPEG_PES_HEADER header;
  };
  // The next packet of the stream from the source's cursor, passing over navigation packets.
  HRESULT NextPacket(MPEG_PES_HEADER* header);

  CQzMpegFileReader* reader_;
  uint32_t code_;
  int32_t subStream_;
  uint32_t angle_;
  ResumePoint origin_{true, 0, 0};  // the stream's byte 0
  ResumePoint first_, last_;
  std::vector<ListedPacket> packets_;
};
