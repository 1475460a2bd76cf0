// The toolkit DIB: packed layouts, image replacement, the masked DIB and the
// decoder's format and container tables.
#include "ui/images/dib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "ui/images/dibwic.h"

namespace {

TEST(DibLayout, PixelsSitBehindMasksOrTheWholeColourTable) {
  // Rows are padded to whole DWORDs: 33 one-bit pixels need 5 bytes and take 8, three 24-bit
  // pixels need 9 and take 12. The pixels start behind the 40-byte header plus three DWORD masks,
  // 256 colours of 4 bytes, or 2 colours of 4 bytes.
  struct Row {
    int pixelType, width;
    size_t bitsOffset;
    int stride;
  } rows[] = {
      {QZPIXEL_BGRA32_MASKS, 5, 52, 20},  // BI_BITFIELDS: always 40 + 12
      {QZPIXEL_BGRA32, 5, 40, 20},
      {QZPIXEL_INDEXED8, 3, 40 + 1024, 4},  // biClrUsed 0: 256 colours
      {QZPIXEL_BGR24, 1, 40, 4},            // one 24-bit pixel still takes a DWORD
      {QZPIXEL_BGR24, 3, 40, 12},
      {QZPIXEL_MONO1, 33, 40 + 8, 8},
  };
  for (const Row& row : rows) {
    CQzPtr<CQzDib> dib(CQzDib::Create(row.pixelType, row.width, 2));
    ASSERT_TRUE(dib) << row.pixelType;
    const BITMAPINFOHEADER* h = dib->Header();
    EXPECT_EQ(reinterpret_cast<const BYTE*>(h) + row.bitsOffset, dib->GetBits()) << row.pixelType;
    EXPECT_EQ(row.stride, dib->Stride()) << row.pixelType << " width " << row.width;
    EXPECT_EQ(row.pixelType, dib->GetPixelType());
  }
  // biSize says more, the masks still end at 52.
  BITMAPINFOHEADER odd{};
  // A biSize of 124 must not move the pixels. The address is merely computed, never read, so a
  // bare header is enough.
  odd.biSize = 124;
  odd.biBitCount = 32;
  odd.biCompression = BI_BITFIELDS;
  EXPECT_EQ(reinterpret_cast<BYTE*>(&odd) + 52, Dib_GetBits(&odd));
  EXPECT_EQ(nullptr, Dib_GetBits(nullptr));
}

TEST(DibImage, EnsureFormatKeepsPixelsAndAllocateKeepsALargerBlock) {
  CQzPtr<CQzDib> dib(CQzDib::Create(QZPIXEL_BGRA32, 8, 8));
  ASSERT_TRUE(dib);
  // A marker byte. Finding it again later shows that the pixels were neither cleared nor moved.
  dib->GetBits()[0] = 0x5A;
  BITMAPINFOHEADER* block = dib->Header();
  // Asking for the format and size the image already has must leave the block alone, so pointers
  // into it stay valid.
  EXPECT_EQ(S_OK, dib->EnsureFormat(QZPIXEL_BGRA32, 8, 8));
  EXPECT_EQ(block, dib->Header());
  EXPECT_EQ(0x5A, dib->GetBits()[0]);
  // Smaller image into the same block: kept, bytes and all.
  EXPECT_EQ(S_OK, dib->Allocate(QZPIXEL_BGRA32, 4, 4));
  // The 8 by 8 image needed 256 pixel bytes and the 4 by 4 one needs 64, so the old block is large
  // enough and is used again.
  EXPECT_EQ(block, dib->Header());
  EXPECT_EQ(4, dib->Width());
  EXPECT_EQ(0x5A, dib->GetBits()[0]);
  // Larger: a new block.
  EXPECT_EQ(S_OK, dib->Allocate(QZPIXEL_BGRA32, 64, 64));
  EXPECT_EQ(64, dib->Height());
  EXPECT_GE(dib->GetCapacity(), 40u + 64u * 64u * 4u);
  // Bad arguments leave nothing half made.
  EXPECT_TRUE(FAILED(dib->Allocate(QZPIXEL_BGRA32, 0, 4)));
  // The failed call also gives up the 64 by 64 image held before, so after a failure there are no
  // old pixels to go on with.
  EXPECT_FALSE(dib->HasImage());
  EXPECT_EQ(nullptr, CQzDib::Create(12345, 4, 4));
}

TEST(DibImage, SectionsRefuseEnsureFormatButTopRowAndRectFollowTheImage) {
  HDC screen = GetDC(nullptr);
  // Passing a device context makes the image a DIB section. The context is needed just for the
  // creation and is released at once.
  CQzPtr<CQzDib> section(CQzDib::Create(QZPIXEL_BGRA32, 6, 3, nullptr, 0, screen));
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(section);
  EXPECT_TRUE(section->IsSection());
  // Refused even though format and size already match, unlike for an image in an ordinary block.
  EXPECT_EQ(E_NOTIMPL, section->EnsureFormat(QZPIXEL_BGRA32, 6, 3));
  // A positive height stores the bottom row first, so the top one of three rows lies two strides
  // of 6 * 4 = 24 bytes further on.
  EXPECT_EQ(section->GetBits() + 2 * 24, section->GetTopRow());
  const RECT r = section->GetRect();
  EXPECT_EQ(6, r.right);
  EXPECT_EQ(3, r.bottom);
  EXPECT_EQ(72u, section->GetImageSize());
}

TEST(DibImage, ReferenceCountsDeleteOnTheLastRelease) {
  // A new DIB starts with a count of 0, and the first CQzPtr brings it to 1. When both pointers
  // leave the block below, the object is deleted and raw must not be used any more.
  CQzDib* raw = CQzDib::Create(QZPIXEL_BGRA32, 2, 2);
  ASSERT_TRUE(raw);
  EXPECT_EQ(0, Dib_GetRefCount(raw));
  {
    CQzPtr<CQzDib> a(raw);
    EXPECT_TRUE(Dib_IsUnique(raw));
    CQzPtr<CQzDib> b(a);
    EXPECT_EQ(2, Dib_GetRefCount(raw));
    EXPECT_FALSE(Dib_IsUnique(raw));
  }
  EXPECT_EQ(0, Dib_GetRefCount(nullptr));
}

TEST(DibMasked, MaskBitsChooseSourceOrTransparentBlack) {
  CQzPtr<CQzDib> source(CQzDib::Create(QZPIXEL_BGR24, 10, 1));
  CQzPtr<CQzDib> mask(CQzDib::Create(QZPIXEL_MONO1, 10, 1));
  for (int x = 0; x < 10; ++x) {
    source->GetBits()[x * 3] = static_cast<BYTE>(x + 1);
    source->GetBits()[x * 3 + 1] = 0x20;
    source->GetBits()[x * 3 + 2] = 0x30;
  }
  // The leftmost pixel is the highest bit of a byte: 0xA0 is 1010 0000. In the second byte 0x40 is
  // the second bit from the left, so it belongs to pixel 8 + 1.
  mask->GetBits()[0] = 0xA0;  // pixels 0 and 2 set
  mask->GetBits()[1] = 0x40;  // pixel 9 set
  CQzPtr<CQzDib> result;
  ASSERT_EQ(S_OK, Dib_CreateMasked(source.Get(), mask.Get(), &result, 1));
  ASSERT_EQ(QZPIXEL_BGRA32, result->GetPixelType());
  const BYTE* p = result->GetBits();
  for (int x = 0; x < 10; ++x) {
    const bool transparent = x == 0 || x == 2 || x == 9;
    const DWORD got = *reinterpret_cast<const DWORD*>(p + x * 4);
    // A set mask bit gives a pixel of four zero bytes. The others keep their colour and become
    // opaque: pixel 4 is 0xFF302005.
    const DWORD want = transparent ? 0 : (0xFFu << 24 | 0x30u << 16 | 0x20u << 8 | static_cast<DWORD>(x + 1));
    EXPECT_EQ(want, got) << "pixel " << x;
  }
  CQzPtr<CQzDib> wide(CQzDib::Create(QZPIXEL_MONO1, 11, 1));
  // A mask of another width and a mask that is not one bit deep fail with different codes. After
  // the failures result holds no image, not the one from the successful call.
  EXPECT_EQ(E_UNEXPECTED, Dib_CreateMasked(source.Get(), wide.Get(), &result, 1));
  EXPECT_EQ(E_INVALIDARG, Dib_CreateMasked(source.Get(), source.Get(), &result, 1));
  EXPECT_FALSE(result);
}

TEST(DecoderTables, PixelFormatsAndContainersBothWays) {
  struct FormatRow {
    const GUID* format;
    int type;
    UINT bits;
  } formats[] = {
      {&GUID_WICPixelFormatBlackWhite, QZPIXEL_MONO1, 1},
      {&GUID_WICPixelFormat8bppGray, QZPIXEL_GRAY8, 8},
      {&GUID_WICPixelFormat8bppIndexed, QZPIXEL_INDEXED8, 8},
      {&GUID_WICPixelFormat16bppBGR565, QZPIXEL_BGR565, 16},
      {&GUID_WICPixelFormat24bppBGR, QZPIXEL_BGR24, 24},
      {&GUID_WICPixelFormat32bppBGRA, QZPIXEL_BGRA32, 32},
      {&GUID_WICPixelFormat128bppRGBAFloat, QZPIXEL_RGBAFLOAT, 128},
  };
  for (const FormatRow& row : formats) {
    UINT bits = 0;
    EXPECT_EQ(row.type, Wic_PixelTypeFromFormat(*row.format, &bits)) << row.type;
    EXPECT_EQ(row.bits, bits) << row.type;
  }
  // Preset to 7 to show that an unknown format writes 0 and does not leave the caller's value
  // standing.
  UINT bits = 7;
  EXPECT_EQ(0, Wic_PixelTypeFromFormat(GUID_ContainerFormatPng, &bits));
  EXPECT_EQ(0u, bits);
  EXPECT_TRUE(IsEqualGUID(GUID_WICPixelFormat24bppBGR, Wic_FormatFromPixelType(QZPIXEL_BGR24, 24)));
  // The way back is not symmetric: the BGRA format maps to QZPIXEL_BGRA32, but that type maps to
  // the format without alpha.
  EXPECT_TRUE(IsEqualGUID(GUID_WICPixelFormat32bppBGR, Wic_FormatFromPixelType(QZPIXEL_BGRA32, 32)));
  EXPECT_TRUE(IsEqualGUID(GUID_WICPixelFormat8bppGray, Wic_FormatFromPixelType(QZPIXEL_GRAY8, 8)));
  EXPECT_TRUE(IsEqualGUID(GUID{}, Wic_FormatFromPixelType(999, 0)));

  // The index is the container kind, so the order here must follow the kind constants. Slot 0 is a
  // filler, as kind 0 means unknown.
  const GUID* containers[] = {nullptr, &GUID_ContainerFormatBmp, &GUID_ContainerFormatPng, &GUID_ContainerFormatIco,
                              &GUID_ContainerFormatJpeg, &GUID_ContainerFormatGif, &GUID_ContainerFormatTiff,
                              &GUID_ContainerFormatWmp};
  for (int kind = QZIMGKIND_BMP; kind <= QZIMGKIND_WMP; ++kind) {
    EXPECT_EQ(kind, Wic_ContainerKindFromGuid(*containers[kind]));
    EXPECT_TRUE(IsEqualGUID(*containers[kind], Wic_ContainerGuidFromKind(kind))) << kind;
  }
  EXPECT_EQ(0, Wic_ContainerKindFromGuid(GUID_WICPixelFormat8bppGray));
  EXPECT_TRUE(IsEqualGUID(GUID{}, Wic_ContainerGuidFromKind(0)));
  EXPECT_TRUE(IsEqualGUID(GUID{}, Wic_ContainerGuidFromKind(8)));
}

TEST(DecoderTables, FileNameKinds) {
  // The text after the last dot decides, without regard to case. A name with no dot has no kind,
  // even if it reads png. These numbers are not the container kinds: a bitmap is 3 here.
  struct Row {
    const wchar_t* name;
    int kind;
  } rows[] = {{L"a.png", 1}, {L"C:\\x\\B.PNG", 1}, {L"photo.JPEG", 2}, {L"p.jpg", 2}, {L"p.Bmp", 3},
              {L"p.gif", 0}, {L"png", 0},          {L".png", 1},        {L"a.png.txt", 0}, {L"", 0}};
  for (const Row& row : rows) EXPECT_EQ(row.kind, ImageKindFromFileName(row.name)) << row.name;
  EXPECT_EQ(0, ImageKindFromFileName(nullptr));
}

TEST(DecoderTables, FlippingRowsTwiceRestoresTheImage) {
  // Three 24-bit pixels take a 12-byte row, so the five rows fill 60 bytes. The loops run over the
  // padding as well, so it has to come back too.
  CQzPtr<CQzDib> dib(CQzDib::Create(QZPIXEL_BGR24, 3, 5));
  for (DWORD i = 0; i < dib->GetImageSize(); ++i) dib->GetBits()[i] = static_cast<BYTE>(i * 7);
  const BYTE firstRow0 = dib->GetBits()[0];
  ASSERT_EQ(S_OK, Dib_FlipRowsInPlace(dib.Get()));
  // Row 0 has changed places with row 4 and now starts at byte 48.
  EXPECT_EQ(firstRow0, dib->GetBits()[4 * dib->Stride()]);
  ASSERT_EQ(S_OK, Dib_FlipRowsInPlace(dib.Get()));
  for (DWORD i = 0; i < dib->GetImageSize(); ++i) ASSERT_EQ(static_cast<BYTE>(i * 7), dib->GetBits()[i]);
  EXPECT_EQ(E_INVALIDARG, Dib_FlipRowsInPlace(nullptr));
}

}  // namespace

TEST(DibImage, AttachHeaderTakesAPackedBlockAndItsSize) {
  struct Case {
    int pixelType, width, height;
  } cases[] = {{QZPIXEL_BGRA32, 5, 3}, {QZPIXEL_BGR24, 7, -2}, {QZPIXEL_INDEXED8, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelType);
    CQzDib dib;
    // The DIB already owns a larger block, so attaching has to replace an image and its capacity,
    // not just fill an empty object.
    ASSERT_EQ(dib.Allocate(QZPIXEL_BGRA32, 64, 64), S_OK);
    BITMAPINFOHEADER* block = nullptr;
    ASSERT_EQ(QzDibAlloc(c.pixelType, c.width, c.height, nullptr, 0, &block), S_OK);
    BITMAPINFOHEADER info{};
    DWORD headerBytes = 0, pixelBytes = 0;
    ASSERT_EQ(QzDibInfo(c.pixelType, c.width, c.height, nullptr, 0, &info, &headerBytes, &pixelBytes), S_OK);
    // From here the block belongs to the DIB; the test does not free it.
    dib.AttachHeader(block);
    EXPECT_EQ(dib.Header(), block);
    EXPECT_EQ(dib.GetPixelType(), c.pixelType);
    // No size is passed in, so the capacity must come from the header. For 7 by -2 at 24 bits that
    // is 40 + 2 * 24 = 88 bytes, the negative height counting as two rows.
    EXPECT_EQ(dib.GetCapacity(), headerBytes + pixelBytes);
    dib.AttachHeader(nullptr);
    EXPECT_FALSE(dib.HasImage());
    EXPECT_EQ(dib.GetCapacity(), 0u);
  }
}
