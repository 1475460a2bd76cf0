/*
 * Adapts the DV codec to the interface of the file readers: frame checks, video decoding and
 * encoding, and audio extraction. The service holds no state; a decoder or encoder handle is a
 * DVCodecContext passed as void*, which the caller returns to the matching destroy call. Decoding
 * and audio extraction first run DV_CheckFrame, whose 525/625 answer picks the kernel or the audio
 * layout. Encoding has no finished frame to inspect, so the row count decides there.
 */
#include "dv/filecodecservice.h"

#include "dv/audio.h"
#include "dv/codeccontext.h"
#include "dv/decode.h"
#include "dv/difframe.h"

namespace {

class FileCodecService final : public IQzDVCodecService {
 public:
  HRESULT CheckFrame(const uint8_t* frame, uint32_t bytes, bool* is625) override {
    if (!frame) return E_POINTER;
    return DV_CheckFrame(frame, bytes, is625);
  }
  HRESULT CreateDecoder(void** decoder) override {
    if (!decoder) return E_POINTER;
    DVCodecContext* context = nullptr;
    // The second argument is 0 here and 1 in CreateEncoder. On failure the caller's handle is set
    // to null.
    HRESULT hr = DVCodec_Create(&context, 0);
    *decoder = SUCCEEDED(hr) ? context : nullptr;
    return hr;
  }
  void DestroyDecoder(void* decoder) override {
    if (decoder) DVCodec_Destroy(static_cast<DVCodecContext*>(decoder));
  }
  HRESULT DecodeFrame(void* decoder, const uint8_t* frame, uint32_t bytes, int bitCount, uint8_t* pixels,
                      int stride) override {
    // The size of the pixel buffer is not a parameter: the caller must provide 480 or 576 rows,
    // whichever the frame itself calls for.
    if (!decoder || !frame || !pixels) return E_POINTER;
    if (bitCount != 24 && bitCount != 32) return E_INVALIDARG;
    bool is625 = false;
    HRESULT hr = DV_CheckFrame(frame, bytes, &is625);
    if (FAILED(hr)) return hr;
    const int slot = is625 ? (bitCount == 32 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE625_24)
                           : (bitCount == 32 ? DV_SLOT_DECODE525_32 : DV_SLOT_DECODE525_24);
    DVKernel kernel = DVCodec_Kernels[slot].load();
    if (!kernel) return E_UNEXPECTED;
    // The kernels take the buffer's start and find the top row of a bottom-up
    // image themselves; they read the frame only but take it without const.
    const int rows = is625 ? 576 : 480;
    // With a negative stride, pixels is the top row and has the highest address. For 480 rows and
    // a stride of -2880 the start lies 2880 * 479 = 1,379,520 bytes lower.
    uint8_t* start = stride < 0 ? pixels - int64_t(-stride) * (rows - 1) : pixels;
    kernel(static_cast<DVCodecContext*>(decoder), const_cast<uint8_t*>(frame), start, stride);
    return S_OK;
  }
  HRESULT DecodeFramePlanes(void* decoder, const uint8_t* frame, uint32_t bytes, const QzDVPlanes& planes) override {
    if (!decoder || !frame || !planes.y || !planes.cb || !planes.cr) return E_POINTER;
    bool is625 = false;
    const HRESULT hr = DV_CheckFrame(frame, bytes, &is625);
    if (FAILED(hr)) return hr;
    const DVPlanes to{planes.y, planes.yPitch, planes.cb, planes.cr, planes.chromaPitch};
    DV_DecodePlanes(static_cast<DVCodecContext*>(decoder), frame, is625, to);
    return S_OK;
  }
  HRESULT AudioFrameSamples(int rate, bool is625, int64_t frame, int* least, int* most, int* locked) override {
    if (!least || !most || !locked) return E_POINTER;
    // Negative numbers are refused before the unsigned casts below would turn them into huge ones.
    if (frame < 0 || !DVAudio_FrameLimits(rate, is625, least, most, nullptr)) return E_INVALIDARG;
    // The call needs this output, but its value is not handed back.
    uint64_t first = 0;
    return DVAudio_SamplesPerFrame(rate, DWORD(uint64_t(frame)), DWORD(uint64_t(frame) >> 32), is625, locked,
                                   &first);
  }
  HRESULT ExtractAudio(const uint8_t* frame, uint32_t bytes, QzDVAudioLayout layout, int samples,
                       int16_t* out) override {
    if (!frame || !out) return E_POINTER;
    bool is625 = false;
    HRESULT hr = DV_CheckFrame(frame, bytes, &is625);
    if (FAILED(hr)) return hr;
    const int sequences = is625 ? kSequencesPerArea625 : kSequencesPerArea525;
    // An unknown layout also counts as a pair here and gets that limit; the switch then refuses
    // it.
    const bool pair = layout != QzDVAudioLayout::kStereo16;
    // A 525-line frame allows 5 * 324 = 1620 samples or 5 * 216 = 1080 pairs, a 625-line frame
    // 1944 or 1296.
    const int capacity = sequences * (pair ? kPairsPerSequence12 : kSamplesPerSequence16);
    if (samples < 0 || samples > capacity) return E_INVALIDARG;
    switch (layout) {
      case QzDVAudioLayout::kStereo16: DVAudio_Extract16Stereo(frame, is625, out, samples); break;
      case QzDVAudioLayout::kPair12First: DVAudio_Extract12Pair(frame, is625, out, samples); break;
      case QzDVAudioLayout::kPair12Second:
        // The second pair starts right after the sequences of the first, at sequence 5 or 6
        // counted from 0.
        DVAudio_Extract12Pair(DVAudio_Sequence(frame, sequences), is625, out, samples);
        break;
      default: return E_INVALIDARG;
    }
    return S_OK;
  }

 private:
  static constexpr int kSequencesPerArea525 = 5, kSequencesPerArea625 = 6;
  // Nine audio blocks of 72 data bytes: 36 16-bit samples or 24 12-bit pairs each.
  static constexpr int kSamplesPerSequence16 = 9 * 36, kPairsPerSequence12 = 9 * 24;
  // Private here, yet still callable through an interface pointer, since C++ checks access against
  // the static type.
  HRESULT CreateEncoder(void** encoder) override {
    if (!encoder) return E_POINTER;
    DVCodecContext* context = nullptr;
    HRESULT hr = DVCodec_Create(&context, 1);
    *encoder = SUCCEEDED(hr) ? context : nullptr;
    return hr;
  }
  void DestroyEncoder(void* encoder) override {
    if (encoder) DVCodec_Destroy(static_cast<DVCodecContext*>(encoder));
  }
  HRESULT EncodeFrame(void* encoder, const uint8_t* pixels, int stride, int bitCount, int rows, uint8_t* frame,
                      uint32_t bytes) override {
    if (!encoder || !pixels || !frame) return E_POINTER;
    if ((bitCount != 24 && bitCount != 32) || (rows != 480 && rows != 576)) return E_INVALIDARG;
    const bool is625 = rows == 576;
    // Ten sequences of 12,000 bytes, or twelve for 576 rows; a larger buffer is accepted.
    if (bytes < (is625 ? 144000u : 120000u)) return E_INVALIDARG;
    const int slot = is625 ? (bitCount == 32 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE625_24)
                           : (bitCount == 32 ? DV_SLOT_ENCODE525_32 : DV_SLOT_ENCODE525_24);
    DVKernel kernel = DVCodec_Kernels[slot].load();
    if (!kernel) return E_UNEXPECTED;
    // As the decode kernels: the buffer's start; the kernel finds the top row of a bottom-up image.
    uint8_t* start = const_cast<uint8_t*>(stride < 0 ? pixels - int64_t(-stride) * (rows - 1) : pixels);
    // The frame comes before the pixels as in decoding, although the data now flows from pixels to
    // frame.
    kernel(static_cast<DVCodecContext*>(encoder), frame, start, stride);
    return S_OK;
  }
};

}  // namespace

// One instance serves all callers and lives until the program ends, so the pointer must not be
// deleted.
IQzDVCodecService* DV_FileCodecService() {
  static FileCodecService service;
  return &service;
}
