// The clipboard video stream against pictures put on the real clipboard.
#include "video/sources/clipboardstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/vocabulary/results.h"

namespace {

// Puts a packed DIB on the clipboard: 32-bit BI_RGB, or a JPEG-compressed header.
bool PutDib(int width, int height, DWORD compression, BYTE seed) {
  const size_t pixels = static_cast<size_t>(width) * height * 4;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + pixels);
  if (!block) return false;
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 32, compression, 0, 0, 0, 0, 0};
  BYTE* p = reinterpret_cast<BYTE*>(h + 1);
  // Each byte is the seed plus its index, wrapping at 256, so a test can work out any expected
  // byte without keeping the picture.
  for (size_t i = 0; i < pixels; ++i) p[i] = static_cast<BYTE>(seed + i);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    // The block still belongs to this function until SetClipboardData succeeds. From then on the
    // system owns it and it must not be freed here.
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_DIB, block) != nullptr;
  if (!ok) GlobalFree(block);
  CloseClipboard();
  return ok;
}

void ClearClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

struct Read {
  HRESULT hr;
  QzFrameRecord record;
  std::vector<BYTE> bytes;
};

Read ReadOne(IQzReadVideoStream* s, int64_t frame, uint32_t capacity, uint32_t flags = 0) {
  Read r{};
  // Filled with 0xEE so that a read which writes nothing can be told from one that writes zeros.
  r.bytes.assign(capacity, 0xEE);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, r.bytes.data(), capacity);
  QzFrameRequest request{};
  request.flags = flags;
  int32_t written = 0;
  r.hr = s->ReadFrame(frame, &request, token, &r.record, &written);
  return r;
}

TEST(ClipboardStream, ShowsTheClipboardPictureAtEveryFrameAndFollowsNewCopies) {
  IQzReadVideoStream* s = nullptr;
  ASSERT_EQ(VideoClipboardStream_Create(TRUE, &s), S_OK);
  // Whatever was on the clipboard before the test would otherwise be read as the first picture.
  ClearClipboard();
  Read r = ReadOne(s, 0, 64);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.record.header.biWidth, 2) << "an empty clipboard gives the 2 x 2 transparent picture";
  EXPECT_EQ(r.record.header.biHeight, 2);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.bytes[i], 0);
  // Only this first put may skip the test, for sessions that have no usable clipboard. The stream
  // is released by hand because the skip returns at once.
  if (!PutDib(5, 3, BI_RGB, 7)) {
    s->Release();
    GTEST_SKIP() << "the clipboard takes no picture here";
  }
  for (int64_t frame : {0, 17, 100000}) {
    r = ReadOne(s, frame, 5 * 3 * 4);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.record.frame, frame);
    EXPECT_EQ(r.record.header.biWidth, 5);
    EXPECT_EQ(r.record.header.biHeight, 3);
    // 5 x 3 pixels of 4 bytes make 60; rows of 32-bit pixels need no padding.
    EXPECT_EQ(r.record.imageSize, 60u);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(r.bytes[i], static_cast<BYTE>(7 + i)) << i;
  }
  ASSERT_TRUE(PutDib(8, 2, BI_RGB, 1));
  r = ReadOne(s, 0, 8 * 2 * 4);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.record.header.biWidth, 8) << "another size is read at the next frame";
  // A compressed clipboard picture is ignored: the last one stays.
  ASSERT_TRUE(PutDib(4, 4, BI_JPEG, 50));
  // The 4 x 4 picture would need the same 64 bytes as the 8 x 2 one, so the size of the buffer
  // proves nothing. The width (8, not 4) and the first byte (1, not 50) show which picture was
  // read.
  r = ReadOne(s, 0, 8 * 2 * 4);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.record.header.biWidth, 8);
  EXPECT_EQ(r.bytes[0], 1);
  // Too small a buffer gets nothing.
  r = ReadOne(s, 0, 10);
  // The picture needs 64 bytes and 10 are offered; the first byte must still hold the 0xEE fill.
  EXPECT_EQ(r.hr, QZ_E_BUFFERTOOSMALL);
  EXPECT_EQ(r.bytes[0], 0xEE);
  // A native read answers S_FALSE.
  EXPECT_EQ(ReadOne(s, 0, 64, 0x4).hr, S_FALSE);
  QzFrameRecord info{};
  EXPECT_EQ(s->GetFrameInfo(3, nullptr, &info), S_OK);
  EXPECT_EQ(info.header.biWidth, 8);
  double rate = 0;
  EXPECT_EQ(s->GetPlaybackRate(&rate), S_OK);
  EXPECT_EQ(rate, 1.0);
  // Leaves no test picture behind for whatever uses the clipboard next.
  ClearClipboard();
  s->Release();
}

// Puts nothing on the clipboard: the sizes expected here are those of the 2 x 2 picture.
TEST(ClipboardStream, AskedForAnotherLayoutItConvertsAndFormatChangesAreReported) {
  IQzReadVideoStream* s = nullptr;
  ASSERT_EQ(VideoClipboardStream_Create(FALSE, &s), S_OK);
  QzFrameRequest request{};
  request.flags = QZFRAMEREQUEST_USE_FORMAT;
  request.compression = BI_RGB;
  request.bitCount = 24;
  QzFrameRecord info{};
  ASSERT_EQ(s->GetFrameInfo(0, &request, &info), S_OK);
  EXPECT_EQ(info.header.biBitCount, 24);
  EXPECT_EQ(info.imageSize, 16u) << "two rows of 6 bytes padded to 8";
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = sizeof(format);
  ASSERT_EQ(s->GetFormat(&format), S_OK);
  EXPECT_EQ(format.format.header.biWidth, 2);
  EXPECT_EQ(s->SetFormat(&format), S_OK) << "the same format";
  format.format.header.biWidth = 3;
  EXPECT_EQ(s->SetFormat(&format), S_FALSE) << "a changed format";
  // The refused call also writes the stream's own format back, so the width of 3 set above has
  // become 2 again.
  EXPECT_EQ(format.format.header.biWidth, 2);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(s->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // Gives back only the reference that QueryInterface added; the stream itself is released at the
  // end.
  unknown->Release();
  void* other = nullptr;
  EXPECT_EQ(s->QueryInterface(IID_IQzReadStream, &other), E_NOINTERFACE);
  s->Release();
}

}  // namespace
