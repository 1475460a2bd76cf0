// A small stream of our own intra encoder (176 x 144, 25 a second) for the
// readers' tests: `frames` pictures of a moving ramp at `bitRate`; and the
// same pictures in groups of `group` with a stereo tone's LPCM as a DVD
// video object from our DVD multiplexer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "disc/mpeg/dvdmultiplexer.h"
#include "mpeg2/intraencoder.h"

inline std::vector<uint8_t> IntraTestStream(int frames, int64_t bitRate) {
  Mpeg2StreamSettings s;
  s.width = 176, s.height = 144, s.bitRate = bitRate, s.vbvBufferBits = 1835008;
  Mpeg2IntraEncoder encoder;
  EXPECT_TRUE(encoder.Start(s));
  std::vector<uint8_t> bgr(176 * 144 * 3), coded;
  for (int f = 0; f < frames; ++f) {
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(16 + (i * 7 + size_t(f) * 13) % 200);
    encoder.EncodeFrame(bgr.data(), 176 * 3, 24, &coded);
  }
  encoder.Finish(&coded);
  return coded;
}

struct VideoObjectSink final : IQzDvdMuxSink {
  std::vector<uint8_t> bytes;
  HRESULT Append(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return S_OK;
  }
  HRESULT Overwrite(int64_t offset, const uint8_t* data, size_t n) override {
    if (offset < 0 || size_t(offset) + n > bytes.size()) return E_FAIL;
    std::copy(data, data + n, bytes.begin() + offset);
    return S_OK;
  }
};

inline std::vector<uint8_t> IntraTestVideoObject(int frames, int group) {
  Mpeg2StreamSettings s;
  s.width = 176, s.height = 144, s.bitRate = 4000000, s.vbvBufferBits = 1835008, s.groupLength = group;
  Mpeg2IntraEncoder encoder;
  EXPECT_TRUE(encoder.Start(s));
  VideoObjectSink sink;
  QzDvdMuxSettings m;
  m.frameRate = 25.0, m.sampleRate = 48000, m.channels = 2;
  CQzDvdMultiplexer mux(m, &sink);
  std::vector<uint8_t> bgr(176 * 144 * 3), coded, sound(1920 * 4);
  for (int f = 0; f < frames; ++f) {
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(16 + (i * 7 + size_t(f) * 13) % 200);
    coded.clear();
    encoder.EncodeFrame(bgr.data(), 176 * 3, 24, &coded);
    EXPECT_EQ(mux.AddVideo(coded.data(), coded.size(), true, f % group == 0), S_OK);
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = uint8_t(i * 31 + size_t(f));
    EXPECT_EQ(mux.AddAudio(sound.data(), sound.size()), S_OK);
  }
  coded.clear();
  encoder.Finish(&coded);
  EXPECT_EQ(mux.AddVideo(coded.data(), coded.size(), false, false), S_OK);
  EXPECT_EQ(mux.Finish(), S_OK);
  return sink.bytes;
}
