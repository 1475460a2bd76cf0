// The DVD linear PCM stream reader: private stream 1, sub-stream 0xA0 | n.
// Its bytes are the packets' samples after their sub-stream headers (16-bit
// samples big-endian, interleaved); its description is the sub-stream
// header of the stream's first packet.
#pragma once

#include <cstdint>

#include "disc/mpeg/systemheaders.h"
#include "disc/mpeg/videostreamreader.h"

class CQzMpegPCMAudioStreamReader final : public CQzMpegStreamReader {
 public:
  CQzMpegPCMAudioStreamReader(CQzMpegReadStreamBuffer* buffer, int32_t subStream)
      : CQzMpegStreamReader(buffer, 0x100 | kMpegPrivateStream1, subStream, kNoEnd) {}

  // Over a demultiplexing buffer: copies the first packet's LPCM header;
  // MPEG_E_END_OF_DATA when the stream has no packet.
  HRESULT OpenLpcm();
  void SetHeader(const MpegLpcmHeader& header) { header_ = header; }
  const MpegLpcmHeader& Header() const { return header_; }
  uint32_t Channels() const { return header_.channelsLessOne + 1; }
  // 48,000 or 96,000.
  uint32_t SampleRate() const { return header_.frequency == 1 ? 96000u : 48000u; }
  // 16, 20 or 24.
  uint32_t BitsPerSample() const { return 16 + 4 * header_.quantisation; }

 private:
  MpegLpcmHeader header_;
};
