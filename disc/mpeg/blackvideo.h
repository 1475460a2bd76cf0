// Black video for the DVD image builder: an MPEG-2 video elementary stream
// that shows only black at DVD size, for either television system and
// either display aspect, made without an encoder. The read buffer's bytes
// come from four pre-coded black I-pictures (one per system and aspect),
// repeated as often as the duration needs and closed by a sequence end code.
#pragma once

#include <windows.h>

#include <cstdint>

#include "disc/mpeg/videostreamreader.h"

// Twelve words; the stream reads two of them.
struct MPEG_BLACKVIDEO_INFO {
  int32_t field[12];
};
constexpr int32_t kBlackVideoNtsc = 1, kBlackVideoPal = 2;    // field 1: the television system
constexpr int32_t kBlackVideoNarrow = 1, kBlackVideoWide = 2;  // field 3: 4:3 or 16:9

// One coded black picture (59 bytes of headers and a 249-byte slice per
// macroblock row): 7,529 bytes for NTSC, 9,023 for PAL; null for another
// system or aspect.
const uint8_t* BlackVideo_Picture(int32_t system, int32_t aspect, uint32_t* bytes);

class CQzMpegReadStreamBufferBlackVideo final : public CQzMpegReadStreamBuffer {
 public:
  CQzMpegReadStreamBufferBlackVideo(uint32_t frames, const MPEG_BLACKVIDEO_INFO& info)
      : frames_(frames), info_(info) {}
  // The pictures, then the end code; E_INVALIDARG for a bad system or aspect.
  HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) override;
  // The cursor's share of the pictures (the end code not counted).
  HRESULT Progress(uint32_t* percent) override;
  uint32_t Frames() const { return frames_; }

 private:
  uint32_t frames_;
  MPEG_BLACKVIDEO_INFO info_;
};

// A video reader (one reference) over black video lasting at least
// `duration` (27 MHz ticks): one picture more than the whole pictures in it.
// `actualDuration` (may be null) gets the stream's length in ticks. The
// reader has parsed the stream's first headers and stands at its start.
// E_INVALIDARG for a bad system (nothing made) or aspect, E_OUTOFMEMORY.
HRESULT Mpeg_CreateBlackVideoReader(const MPEG_BLACKVIDEO_INFO* info, int64_t duration,
                                    CQzMpegVideoStreamReader** reader, int64_t* actualDuration);
