// The render stream over the project of real media: the frames it hands out,
// which the engine's render threads render ahead of the reader, equal the
// engine's own frames whatever order they are asked in (with events stretched
// to the frame and kept at their aspect between bars), and a stream let go
// with frames still queued leaves the engine able to render the next one.
// A writer that asks for a YUV layout gets the engine's frames made into it,
// and one that asks for another layout or size is refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/dib/qzyuv.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "render/renderstream.h"
#include "render/tests/renderfixture.h"
#include "video/frames/projectframes.h"

namespace {

using rendertest::kHeight;
using rendertest::kPixelAspect;
using rendertest::kRate;
using rendertest::kWidth;

constexpr int64_t kFrames = 50;  // the project's two seconds

class RenderStreamFrames : public rendertest::RenderProject, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    keepAspect_ = GetParam();
    RenderProject::SetUp();
  }
  IQzReadVideoRenderStream* MakeStream() {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    tQZVIDEOEXTENSION extension{};
    extension.size = sizeof(extension);
    extension.frameRate = kRate;
    extension.pixelAspect = kPixelAspect;
    extension.fieldWord = QZFIELDWORD_LOWER_FIRST;
    IQzReadVideoRenderStream* stream = nullptr;
    EXPECT_EQ(RenderStream_Create(project_, header, extension, 0, kFrames, &stream), S_OK);
    return stream;
  }

  // The stream's frame as bgr24 rows, top first (the stream's rows are
  // bottom-up): lent by the stream, or read into a buffer of the caller's.
  static std::vector<uint8_t> StreamFrame(IQzReadVideoRenderStream* stream, int64_t frame, bool read = false) {
    _qzmemorytoken token{};
    void* handle = nullptr;
    QzFrameRecord record{};
    int32_t bytes = 0;
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3, 0);
    std::vector<uint8_t> target(read ? size_t(kWidth) * kHeight * 3 + 64 : 0, 0xA5);
    HRESULT hr = S_OK;
    if (read) {
      QzMemoryToken_Init(&token, target.data(), uint32_t(target.size()));
      hr = stream->ReadFrame(frame, nullptr, token, &record, &bytes);
      EXPECT_EQ(uint32_t(bytes), record.imageSize) << "frame " << frame;
    } else {
      hr = stream->LockFrame(frame, &token, &handle, &record, &bytes);
    }
    EXPECT_EQ(hr, S_OK) << "frame " << frame;
    if (hr != S_OK) return rows;
    const auto* pixels = read ? target.data() : reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(token.offset));
    EXPECT_EQ(record.header.biWidth, kWidth);
    EXPECT_EQ(std::abs(record.header.biHeight), kHeight);
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&rows[size_t(y) * kWidth * 3], pixels + size_t(kHeight - 1 - y) * record.stride, size_t(kWidth) * 3);
    if (!read) EXPECT_EQ(stream->UnlockFrame(handle), S_OK);
    return rows;
  }
};

TEST_P(RenderStreamFrames, FramesAskedInAnyOrderAreTheEnginesOwn) {
  REQUIRE_RENDER_MEDIA();
  ASSERT_GT(VideoEngine_RenderLookAhead(), 0) << "no render threads: the stream would not render ahead";
  struct Order {
    const char* name;
    std::vector<int64_t> frames;
  };
  const Order orders[] = {
      {"in order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {"backwards", {30, 29, 28, 27, 26, 25}},
      {"jumps over and back", {0, 1, 40, 41, 2, 3, 49, 12}},
      {"the same frame twice", {5, 5, 6, 6}},
      {"past the queued window", {0, 35, 36, 37}},
  };
  // Each order with the frames lent, read into the caller's buffer, and the two in turn.
  for (const Order& order : orders) {
    for (const char* way : {"lent", "read", "in turn"}) {
      SCOPED_TRACE(std::string(order.name) + ", " + way);
      IQzReadVideoRenderStream* stream = MakeStream();
      ASSERT_NE(stream, nullptr);
      for (size_t i = 0; i < order.frames.size(); ++i) {
        const int64_t frame = order.frames[i];
        const bool read = way[0] == 'r' || (way[0] == 'i' && i % 2 == 1);
        const std::vector<uint8_t> got = StreamFrame(stream, frame, read);
        EXPECT_TRUE(got == EngineFrame(frame)) << "frame " << frame << " differs from the engine's";
      }
      stream->Release();
    }
  }
  // The 16:9 H.264 clip between bars of studio black when it keeps its
  // aspect, over the whole frame when stretched: its top row.
  const std::vector<uint8_t> h264 = EngineFrame(30);
  const bool topRowBlack = std::all_of(h264.begin(), h264.begin() + kWidth * 3, [](uint8_t v) { return v == 16; });
  EXPECT_EQ(topRowBlack, GetParam()) << "the top row of frame 30";
}

TEST_P(RenderStreamFrames, AWriterAskingForYuvGetsTheEnginesFramesInItsLayout) {
  REQUIRE_RENDER_MEDIA();
  constexpr int64_t kFrame = 12;
  // The engine's frame (bottom-up rows) made into each layout by the kernel.
  const std::vector<uint8_t> top = EngineFrame(kFrame);
  std::vector<uint8_t> bottomUp(top.size());
  const size_t row = size_t(kWidth) * 3;
  for (int y = 0; y < kHeight; ++y) std::memcpy(&bottomUp[size_t(kHeight - 1 - y) * row], &top[size_t(y) * row], row);
  const BITMAPINFOHEADER rgb{sizeof(rgb), kWidth, kHeight, 1, 24, BI_RGB};
  for (DWORD code : {QZFOURCC_UYVY, QZFOURCC_YUY2, QZFOURCC_V210, QZFOURCC_I420}) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    IQzReadVideoRenderStream* stream = MakeStream();
    ASSERT_NE(stream, nullptr);
    BITMAPINFOHEADER asked{sizeof(asked), kWidth, kHeight, 1, 16, code};
    tQZVIDEOEXTENSION extension{};
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    ASSERT_EQ(QzFio_SetStreamFormatInfo(&format, &asked, &extension, 0), S_OK);
    ASSERT_EQ(stream->SetFormat(&format), S_OK);
    _QZFILESTREAMFORMATINFOv2 now{};
    ASSERT_EQ(stream->GetFormat(&now), S_OK);
    EXPECT_EQ(now.format.header.biCompression, code);
    const uint32_t bytes = QzYUV_FrameBytes(code, kWidth, kHeight);
    std::vector<uint8_t> expected(bytes);
    const BITMAPINFOHEADER yuv{sizeof(yuv), kWidth, kHeight, 1, 16, code};
    ASSERT_EQ(QzYUV_RGBToYUV(&yuv, expected.data(), bytes, &rgb, bottomUp.data(), 0), S_OK);
    _qzmemorytoken token{};
    void* handle = nullptr;
    QzFrameRecord record{};
    int32_t got = 0;
    ASSERT_EQ(stream->LockFrame(kFrame, &token, &handle, &record, &got), S_OK);
    EXPECT_EQ(uint32_t(got), bytes);
    EXPECT_EQ(record.header.biCompression, code);
    EXPECT_EQ(record.stride, QzYUV_RowBytes(code, kWidth));
    const auto* pixels = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(token.offset));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pixels)) << "not the engine's frame in the layout";
    EXPECT_EQ(stream->UnlockFrame(handle), S_OK);
    stream->Release();
  }
  // Another layout, or another size, is refused and changes nothing.
  IQzReadVideoRenderStream* stream = MakeStream();
  ASSERT_NE(stream, nullptr);
  for (const BITMAPINFOHEADER& asked : {BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 32,
                                                         QzYUV_FourCC('R', 'G', 'B', 'A')},
                                        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth / 2, kHeight, 1, 16,
                                                         QZFOURCC_V210}}) {
    tQZVIDEOEXTENSION extension{};
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    ASSERT_EQ(QzFio_SetStreamFormatInfo(&format, &asked, &extension, 0), S_OK);
    EXPECT_TRUE(FAILED(stream->SetFormat(&format)));
  }
  _QZFILESTREAMFORMATINFOv2 now{};
  ASSERT_EQ(stream->GetFormat(&now), S_OK);
  EXPECT_EQ(now.format.header.biCompression, DWORD(BI_RGB));
  EXPECT_TRUE(StreamFrame(stream, kFrame) == top);
  stream->Release();
}

TEST_P(RenderStreamFrames, AStreamLetGoWithFramesQueuedLeavesTheEngineWhole) {
  REQUIRE_RENDER_MEDIA();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    IQzReadVideoRenderStream* never = MakeStream();  // its first frames are queued as it is made
    ASSERT_NE(never, nullptr);
    never->Release();
    IQzReadVideoRenderStream* once = MakeStream();
    ASSERT_NE(once, nullptr);
    StreamFrame(once, 10);
    once->Release();
  }
  IQzReadVideoRenderStream* stream = MakeStream();
  ASSERT_NE(stream, nullptr);
  for (int64_t frame : {0, 20, 49}) EXPECT_TRUE(StreamFrame(stream, frame) == EngineFrame(frame)) << frame;
  stream->Release();
}

// Stretched events, and events kept at their media's aspect between bars
// (the H.264 clip and the square-pixel still in the 625-line frame).
INSTANTIATE_TEST_SUITE_P(Events, RenderStreamFrames, ::testing::Bool(), rendertest::EventPlacementName);

}  // namespace
