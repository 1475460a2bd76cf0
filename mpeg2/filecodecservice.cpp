/*
 * Puts the intra-only encoder behind the codec service interface and hands it out as an untyped
 * handle. CreateEncoder turns the caller's settings into stream settings; the handle then goes
 * through EncodeFrame for each picture, EndStream after the last, and DestroyEncoder. The service
 * keeps no state itself: rate control and the picture count live in the encoder behind the handle.
 */
#include "mpeg2/filecodecservice.h"

#include <new>

#include "kernel/fileio/qzrenderinterfaces.h"
#include "mpeg2/intraencoder.h"

namespace {

constexpr uint8_t kVideoFormatPal = 1, kVideoFormatNtsc = 2, kVideoFormatUnspecified = 5;
constexpr uint8_t kColourBt709 = 1, kColourBt470bg = 5, kColourSmpte170 = 6;
constexpr int32_t kLargestStandardHeight = 576;
constexpr uint32_t kNtscRateCode = 4;  // 30,000/1,001

class FileCodecService final : public IQzMpeg2CodecService {
 public:
  HRESULT CreateEncoder(const QzMpeg2VideoSettings& settings, void** encoder) override {
    if (!encoder) return E_POINTER;
    *encoder = nullptr;
    Mpeg2StreamSettings s;
    s.width = settings.width;
    s.height = settings.height;
    s.frameRateCode = Mpeg2_FrameRateCode(settings.frameRate);
    s.aspectCode = Mpeg2_AspectCode(settings.width, settings.height, settings.pixelAspect);
    s.bitRate = settings.bitRate;
    s.vbvBufferBits = settings.vbvBufferBits;
    s.profileLevel = settings.profileLevel;
    s.groupLength = settings.groupLength > 1 ? settings.groupLength : 1;
    // Pulldown's pictures are progressive film shown at the NTSC rate.
    s.pulldown = settings.pulldown;
    // Set before the check for code 0 below, so pulldown passes it whatever frame rate was given;
    // Start refuses pulldown at another code.
    if (s.pulldown) s.frameRateCode = kNtscRateCode;
    s.progressive = settings.fieldWord == QZFIELDWORD_PROGRESSIVE || s.pulldown;
    s.topFieldFirst = settings.fieldWord == QZFIELDWORD_UPPER_FIRST;
    const bool standard = settings.height <= kLargestStandardHeight;
    // Codes 3 and 6 are 25 and 50 frames a second. At code 3, height 576 gives format 1 with
    // primaries and matrix 5; height 1080 gives format 5 and primaries 1, the matrix staying 5.
    const bool fiftyHz = s.frameRateCode == 3 || s.frameRateCode == 6;
    s.videoFormat = !standard ? kVideoFormatUnspecified : fiftyHz ? kVideoFormatPal : kVideoFormatNtsc;
    // The pictures are coded with the standard-definition matrix at every size.
    s.colourPrimaries = !standard ? kColourBt709 : fiftyHz ? kColourBt470bg : kColourSmpte170;
    s.matrixCoefficients = fiftyHz ? kColourBt470bg : kColourSmpte170;
    if (s.frameRateCode == 0 || s.vbvBufferBits == 0) return E_INVALIDARG;
    auto* made = new (std::nothrow) Mpeg2IntraEncoder();
    if (!made) return E_OUTOFMEMORY;
    if (!made->Start(s)) {
      // The caller's pointer is still null here, so refused settings leave no handle behind.
      delete made;
      return E_INVALIDARG;
    }
    *encoder = made;
    return S_OK;
  }
  // The cast is unchecked, so the handle must come from CreateEncoder; null does nothing.
  void DestroyEncoder(void* encoder) override { delete static_cast<Mpeg2IntraEncoder*>(encoder); }
  HRESULT EncodeFrame(void* encoder, const uint8_t* top, int stride, int bitCount,
                      std::vector<uint8_t>* coded) override {
    if (!encoder || !top || !coded) return E_POINTER;
    if (bitCount != 24 && bitCount != 32) return E_INVALIDARG;
    try {
      return static_cast<Mpeg2IntraEncoder*>(encoder)->EncodeFrame(top, stride, bitCount, coded) ? S_OK
                                                                                                : E_INVALIDARG;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT EndStream(void* encoder, std::vector<uint8_t>* coded) override {
    if (!encoder || !coded) return E_POINTER;
    try {
      static_cast<Mpeg2IntraEncoder*>(encoder)->Finish(coded);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
};

}  // namespace

IQzMpeg2CodecService* Mpeg2_FileCodecService() {
  // Built on the first call and shared by all callers, who must not delete it.
  static FileCodecService service;
  return &service;
}
