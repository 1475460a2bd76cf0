// Effects for the engine's tests, as the effect host would cook them: one
// that inverts colour in place, one that shows its input as it was some
// frames earlier (reading its frame set), and one that always fails; each
// records what it saw.
#pragma once

#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "video/cookedeffect.h"

namespace frametest {

constexpr int64_t kFrameTime = 400000;  // one frame at 25 a second, 100 ns units

// What an effect saw of one render call.
struct Seen {
  int64_t time;
  int bits;  // bits per pixel of its output
  RECT rect;
};

// Inverts colour in place (8-bit or float).
class Invert final : public IVideoCookedEffect {
 public:
  HRESULT ApplyFilter(const VideoEffectImage& out, const VideoEffectImage& in, int32_t, IQzFrameSetRead*, int32_t,
                      int32_t, int32_t, double, int32_t, int32_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    const RECT all{0, 0, out.header->biWidth, std::abs(out.header->biHeight)};
    const RECT r = out.rect ? *out.rect : all;
    seen.push_back(Seen{out.time, out.header->biBitCount, r});
    if (in.header) return E_UNEXPECTED;  // an in-place effect gets no input image
    for (int y = r.top; y < r.bottom; ++y) {
      BYTE* row = static_cast<BYTE*>(out.pixels) + ptrdiff_t(y) * out.stride;
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < 3; ++c) {
          if (out.header->biBitCount == 128) {
            float* f = reinterpret_cast<float*>(row) + x * 4 + c;
            *f = 1.0f - *f;
          } else {
            row[x * 4 + c] = BYTE(255 - row[x * 4 + c]);
          }
        }
    }
    return S_OK;
  }
  HRESULT ApplyTransition(const VideoEffectImage&, const VideoEffectImage&, int32_t, const VideoEffectImage&, int32_t,
                          IQzFrameSetRead*, int32_t, int32_t, int32_t, int64_t, int32_t) override {
    return E_NOTIMPL;
  }
  std::vector<Seen> seen;

 private:
  std::mutex lock_;
};

// Shows its input as it was `back` frames earlier: reads its frame set at
// time - back frames and copies that frame out. Records the times it asks.
class Echo final : public IVideoCookedEffect {
 public:
  explicit Echo(int back) : back_(back) {}
  HRESULT ApplyFilter(const VideoEffectImage& out, const VideoEffectImage& in, int32_t, IQzFrameSetRead* frames,
                      int32_t, int32_t, int32_t, double, int32_t, int32_t) override {
    if (!in.header) return E_UNEXPECTED;
    const int64_t at = out.time - back_ * kFrameTime;
    asked.push_back(at);
    IQzFrameSurface* earlier = nullptr;
    const HRESULT hr = frames->GetFrame(0, at, &earlier);
    if (FAILED(hr)) return hr;
    BYTE* top = nullptr;
    int32_t step = 0, rows = 0;
    earlier->LockRead(&top, &step, &rows);
    const int h = std::abs(out.header->biHeight);
    for (int y = 0; y < h && y < rows; ++y) {
      // Row y from the top of the output, in memory order of a bottom-up picture.
      BYTE* dst = static_cast<BYTE*>(out.pixels) + ptrdiff_t(h - 1 - y) * out.stride;
      std::memcpy(dst, top + ptrdiff_t(y) * step, size_t(out.header->biWidth) * 4);
    }
    earlier->UnlockRead();
    earlier->Release();
    return S_OK;
  }
  HRESULT ApplyTransition(const VideoEffectImage&, const VideoEffectImage&, int32_t, const VideoEffectImage&, int32_t,
                          IQzFrameSetRead*, int32_t, int32_t, int32_t, int64_t, int32_t) override {
    return E_NOTIMPL;
  }
  std::vector<int64_t> asked;

 private:
  int back_;
};

class Failing final : public IVideoCookedEffect {
 public:
  HRESULT ApplyFilter(const VideoEffectImage&, const VideoEffectImage&, int32_t, IQzFrameSetRead*, int32_t, int32_t,
                      int32_t, double, int32_t, int32_t) override {
    ++calls;
    return E_FAIL;
  }
  HRESULT ApplyTransition(const VideoEffectImage&, const VideoEffectImage&, int32_t, const VideoEffectImage&, int32_t,
                          IQzFrameSetRead*, int32_t, int32_t, int32_t, int64_t, int32_t) override {
    return E_NOTIMPL;
  }
  int calls = 0;
};

}  // namespace frametest
