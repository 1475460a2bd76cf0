// What the file readers ask of the DV codec: checking and decoding single DV
// frames. The DV codec (dv/) implements it; start-up installs it. Without one
// the DV readers report QZ_E_NOCODEC.
#pragma once

#include <windows.h>

#include <cstdint>

struct IQzDVCodecService {
  // S_OK when the bytes are one whole DV frame; `is625` tells its system.
  virtual HRESULT CheckFrame(const uint8_t* frame, uint32_t bytes, bool* is625) = 0;
  // A decoder for one thread at a time, and its release.
  virtual HRESULT CreateDecoder(void** decoder) = 0;
  virtual void DestroyDecoder(void* decoder) = 0;
  // Decodes a checked frame at full size into BGR (24) or BGRA (32) pixels:
  // `pixels` is the top row, `stride` may be negative for a bottom-up image.
  virtual HRESULT DecodeFrame(void* decoder, const uint8_t* frame, uint32_t bytes, int bitCount, uint8_t* pixels,
                              int stride) = 0;

 protected:
  ~IQzDVCodecService() = default;
};

// Installs the implementation (null takes it back).
void QzFio_SetDVCodecService(IQzDVCodecService* service);
IQzDVCodecService* QzFio_GetDVCodecService();
