#include "dv/filecodecservice.h"

#include "dv/codeccontext.h"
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
    HRESULT hr = DVCodec_Create(&context, 0);
    *decoder = SUCCEEDED(hr) ? context : nullptr;
    return hr;
  }
  void DestroyDecoder(void* decoder) override {
    if (decoder) DVCodec_Destroy(static_cast<DVCodecContext*>(decoder));
  }
  HRESULT DecodeFrame(void* decoder, const uint8_t* frame, uint32_t bytes, int bitCount, uint8_t* pixels,
                      int stride) override {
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
    uint8_t* start = stride < 0 ? pixels - int64_t(-stride) * (rows - 1) : pixels;
    kernel(static_cast<DVCodecContext*>(decoder), const_cast<uint8_t*>(frame), start, stride);
    return S_OK;
  }
};

}  // namespace

IQzDVCodecService* DV_FileCodecService() {
  static FileCodecService service;
  return &service;
}
