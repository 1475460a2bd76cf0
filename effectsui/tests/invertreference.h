// A small picture the video FX window tests run through chains of the invert
// filter, the chain applied to it as the renderer's event layer applies it,
// and what the filter is documented to make of it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/cookedstate.h"

constexpr int kInvertPictureW = 48, kInvertPictureH = 16;

// The source colour of pixel i (blue, green, red).
inline void InvertSourcePixel(int i, uint8_t out[3]) {
  out[0] = static_cast<uint8_t>(i * 5);
  out[1] = static_cast<uint8_t>(200 - i);
  out[2] = static_cast<uint8_t>(i * 3 + 7);
}

// The source through every enabled effect of the chain, each cooked at
// `cookTime` for an owner starting at `ownerStart` and `ownerLength` long,
// from one buffer into the next.
inline std::vector<uint8_t> InvertRenderChain(CVideoEffectChain* chain, double rate, int64_t cookTime,
                                              int64_t ownerStart, int64_t ownerLength, int64_t frameTime) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kInvertPictureW) * kInvertPictureH * 4), other(pixels.size());
  for (int i = 0; i < kInvertPictureW * kInvertPictureH; ++i) {
    InvertSourcePixel(i, &pixels[i * 4]);
    pixels[i * 4 + 3] = 255;
  }
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), kInvertPictureW, kInvertPictureH, 1, 32, BI_RGB};
  for (int i = 0; chain && i < chain->Count(); ++i) {
    CVideoPluginInstance* instance = chain->GetAt(i);
    if (!instance || instance->IsBypassed()) continue;
    CVideoPluginCookedInfo* made = nullptr;
    EXPECT_EQ(instance->CreateCooked(&made, FALSE, cookTime, ownerStart, ownerLength, rate), S_OK);
    std::unique_ptr<CVideoPluginCookedInfo> cooked(made);
    if (!cooked) continue;
    const VideoFxImage in{&header, pixels.data(), nullptr, kInvertPictureW * 4, nullptr, frameTime};
    const VideoFxImage out{&header, other.data(), nullptr, kInvertPictureW * 4, nullptr, frameTime};
    EXPECT_EQ(cooked->ApplyFilter(out, in, TRUE, nullptr, 0, 1, 0, 0.0, 0, 0), S_OK);
    pixels.swap(other);
  }
  return pixels;
}

// The source inverted by mix, worked out here.
inline std::vector<uint8_t> InvertExpected(double mix) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kInvertPictureW) * kInvertPictureH * 4);
  for (int i = 0; i < kInvertPictureW * kInvertPictureH; ++i) {
    uint8_t in[3];
    InvertSourcePixel(i, in);
    for (int c = 0; c < 3; ++c) pixels[i * 4 + c] = static_cast<uint8_t>(in[c] + mix * (255 - 2 * in[c]) + 0.5);
    pixels[i * 4 + 3] = 255;
  }
  return pixels;
}
