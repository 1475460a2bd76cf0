// A 48 or 96 kHz PCM WAV file read as DVD linear PCM: a read buffer whose
// bytes are the file's samples in the disc's order, so a WAV can stand
// where an LPCM stream is expected. Samples go in groups of two sample
// frames: each sample's two most significant bytes, most significant
// first, then for depths above 16 bits the third most significant byte of
// each sample in the same order (32-bit files lose their lowest byte).
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "disc/mpeg/pcmstreamreader.h"
#include "disc/mpeg/readstreambuffer.h"

class CQzMpegReadStreamBufferWav final : public CQzMpegReadStreamBuffer {
 public:
  CQzMpegReadStreamBufferWav() = default;
  ~CQzMpegReadStreamBufferWav() override;

  // E_FAIL for a file that is not PCM WAV at 48 or 96 kHz with 16, 24 or
  // 32 bits a sample, E_NOTIMPL for 20 bits.
  HRESULT OpenWav(const wchar_t* path);
  HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) override;
  HRESULT Progress(uint32_t* percent) override;
  HRESULT SourceSize(uint64_t* bytes) override {
    *bytes = outputLength_;
    return S_OK;
  }
  const MpegLpcmHeader& Description() const { return description_; }
  uint64_t OutputLength() const { return outputLength_; }

 private:
  HMMIO file_ = nullptr;
  MpegLpcmHeader description_;
  uint64_t dataOffset_ = 0, outputLength_ = 0;
  uint32_t channels_ = 0, inputFrameBytes_ = 0, inputSampleBytes_ = 0, outputSampleBytes_ = 0;
};

// A WAV file as an LPCM reader (sub-stream 0xA0) over a new WAV buffer.
HRESULT Mpeg_OpenWavLpcm(const wchar_t* path, CQzMpegPCMAudioStreamReader** reader);
