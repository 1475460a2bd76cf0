// What the file readers ask of the DV codec: checking and decoding single DV
// frames, and the sound they carry. The DV codec (dv/) implements it; start-up
// installs it. Without one the DV readers report QZ_E_NOCODEC.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// How a stream of sound lies in a frame's two audio areas.
enum class QzDVAudioLayout : int32_t {
  kStereo16 = 0,     // 16 bits: left in the first area, right in the second
  kPair12First = 1,  // 12 bits: the pair of the first area
  kPair12Second = 2, // 12 bits: the pair of the second area
};

// A frame's pictures as coded, 8-bit studio-range BT.601 codes: luminance 720 x
// rows, Cb and Cr in planes of their own with one pitch at the system's sampling.
// 625/50 is 4:2:0 (360 x 288) whose chroma rows alternate between the fields:
// chroma row c belongs to field c mod 2, so each field is a 4:2:0 picture of its
// own. 525/60 is 4:1:1 (180 x 480).
struct QzDVPlanes {
  uint8_t* y = nullptr;
  ptrdiff_t yPitch = 0;
  uint8_t* cb = nullptr;
  uint8_t* cr = nullptr;
  ptrdiff_t chromaPitch = 0;
};
constexpr int kQzDVWidth = 720;
constexpr int kQzDVChromaWidth625 = 360, kQzDVChromaRows625 = 288;
constexpr int kQzDVChromaWidth525 = 180, kQzDVChromaRows525 = 480;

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
  // Decodes a checked frame into its planes (QzDVPlanes), for one conversion of
  // the reader's own (the pixels above repeat each chroma sample).
  virtual HRESULT DecodeFramePlanes(void* decoder, const uint8_t* frame, uint32_t bytes, const QzDVPlanes& planes) = 0;
  // The sample counts of a rate and system: the least and most one frame may
  // carry, and what frame `frame` of a locked stream carries. E_INVALIDARG
  // for a rate DV does not carry.
  virtual HRESULT AudioFrameSamples(int rate, bool is625, int64_t frame, int* least, int* most, int* locked) = 0;
  // Decodes `samples` sample frames of a checked frame's sound as interleaved
  // 16-bit stereo; E_INVALIDARG when the layout's areas hold fewer.
  virtual HRESULT ExtractAudio(const uint8_t* frame, uint32_t bytes, QzDVAudioLayout layout, int samples,
                               int16_t* out) = 0;
  // An encoder for one thread at a time, and its release.
  virtual HRESULT CreateEncoder(void** encoder) = 0;
  virtual void DestroyEncoder(void* encoder) = 0;
  // Encodes a 720-pixel BGR (24) or BGRA (32) picture of 480 (525/60) or 576
  // (625/50) rows into one whole DV frame of 120,000 or 144,000 bytes (with
  // silent audio): `pixels` is the top row, `stride` may be negative for a
  // bottom-up image. E_INVALIDARG for another size or bit count.
  virtual HRESULT EncodeFrame(void* encoder, const uint8_t* pixels, int stride, int bitCount, int rows,
                              uint8_t* frame, uint32_t bytes) = 0;

 protected:
  ~IQzDVCodecService() = default;
};

// Installs the implementation (null takes it back); without one the DV
// readers answer QZ_E_NOCODEC.
void QzFio_InstallDVCodec(IQzDVCodecService* service);
IQzDVCodecService* QzFio_GetDVCodecService();
