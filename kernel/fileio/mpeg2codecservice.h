// What the MPEG-2 writer asks of the MPEG-2 video encoder: one intra-only
// video elementary stream per render. The codec library (mpeg2/)
// implements it; start-up installs it. Without one the MPEG-2 render class
// answers QZ_E_NOCODEC.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QzMpeg2VideoSettings {
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0;     // frames per second: one of the rates MPEG-2 codes
  double pixelAspect = 1;   // gives the display aspect the sequence header names
  int32_t fieldWord = 0;    // QZFIELDWORD_*: progressive, upper or lower field first
  int64_t bitRate = 0;      // average bits per second
  uint32_t vbvBufferBits = 0;
  uint8_t profileLevel = 0; // profile_and_level_indication
  int32_t groupLength = 1;  // pictures a group of pictures holds
  // Film (24,000/1,001 fps) coded at 30,000/1,001 with 3:2 pulldown flags,
  // as a DVD carries it: progressive pictures of three and two fields in turn.
  bool pulldown = false;
};

struct IQzMpeg2CodecService {
  // An encoder for one stream; E_INVALIDARG for settings MPEG-2 cannot carry
  // (a size beyond 4095, a rate it does not code, no bit rate).
  virtual HRESULT CreateEncoder(const QzMpeg2VideoSettings& settings, void** encoder) = 0;
  virtual void DestroyEncoder(void* encoder) = 0;
  // Codes one picture of the settings' size (BGR 24 or BGRA 32; `top` is its
  // top row, `stride` may be negative for a bottom-up image) and appends its
  // bytes, headers first, to `coded`.
  virtual HRESULT EncodeFrame(void* encoder, const uint8_t* top, int stride, int bitCount,
                              std::vector<uint8_t>* coded) = 0;
  // Appends the sequence end code.
  virtual HRESULT EndStream(void* encoder, std::vector<uint8_t>* coded) = 0;

 protected:
  ~IQzMpeg2CodecService() = default;
};

// Installs the implementation (null takes it back).
void QzFio_InstallMpeg2Codec(IQzMpeg2CodecService* service);
IQzMpeg2CodecService* QzFio_GetMpeg2CodecService();
