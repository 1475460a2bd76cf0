// DIB sections, image lists from TGA resources and DIBs, and the alpha draw
// manager, checked pixel by pixel.
#include "ui/images/imagelist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "ui/images/alphadrawmanager.h"
#include "ui/images/dib.h"

namespace {

// Each number is a TGA resource linked into this test program. The first two hold the strip in the
// two row orders, the next five are files the loader must refuse, and kMissing has to stay an id
// that no resource uses.
constexpr UINT kBottomFirst = 301, kTopFirst = 302, k24Bit = 303, kRle = 304, kRightToLeft = 305, kHeaderOnly = 306,
               kCutPixels = 307, kMissing = 399;
// The strip is 16 by 4 pixels, so square cells of 4 cut it into 4 columns and 1 row.
constexpr int kCell = 4;

// The strip's picture, y counted from the top (see ui_tests_tga.rc).
RGBQUAD StripPixel(int x, int y) {
  // RGBQUAD is filled blue, green, red, alpha. Blue tells the cell, red the column inside it, and
  // green and alpha the row, so a pixel read from a wrong place differs in at least one byte. At
  // (13, 2) blue is 40 * 3 + 10 = 130, green 65, red 15 * 1 + 3 = 18 and alpha 215.
  return RGBQUAD{static_cast<BYTE>(40 * (x / 4) + 10), static_cast<BYTE>(30 * y + 5), static_cast<BYTE>(15 * (x % 4) + 3),
                 static_cast<BYTE>(255 - 20 * y)};
}

// Reads a packed image: a 40-byte header with the pixels straight after it. The rows are taken as
// bottom-up whatever the sign of the height, and x and yFromTop must lie inside the image, as
// nothing checks them here.
const RGBQUAD& ImagePixel(const tQZIMAGELIST* list, int x, int yFromTop) {
  const auto* bits = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(list->image) + 40);
  const int height = std::abs(list->image->biHeight);
  // Rows of 32-bit pixels need no padding, so the width serves as the stride. In the 16 by 4
  // strip, (5, 0) is the entry (4 - 1 - 0) * 16 + 5 = 53.
  return bits[(height - 1 - yFromTop) * list->image->biWidth + x];
}

// Alpha counts as much as the colours, so a loader that dropped or premultiplied it would fail the
// comparisons.
bool Same(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed && a.rgbReserved == b.rgbReserved;
}

TEST(DibSection, MakesAnAddressableSectionAndEmptiesOnDestroy) {
  tQZDIBSECTION section{};
  ASSERT_EQ(S_OK, DibSection_Create(&section, 8, 3, QZPIXEL_BGRA32));
  EXPECT_TRUE(section.bitmap && section.dc && section.pixels);
  EXPECT_EQ(8, section.info.bmiHeader.biWidth);
  // GDI drawing lands in the pixels.
  HGDIOBJ old = SelectObject(section.dc, section.bitmap);
  RECT all{0, 0, 8, 3};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(section.dc, &all, red);
  DeleteObject(red);
  // GDI may batch its calls, so the fill has to be flushed before the memory is read directly.
  GdiFlush();
  // A bitmap cannot be deleted while it is selected into a DC, so it comes out before the section
  // is destroyed.
  SelectObject(section.dc, old);
  // Byte 2 of a BGRA pixel is red; blue and green come before it.
  EXPECT_EQ(255, static_cast<BYTE*>(section.pixels)[2]);
  DibSection_Destroy(&section);
  EXPECT_TRUE(!section.bitmap && !section.dc && !section.pixels);
  DibSection_Destroy(&section);  // twice is fine
  // An unknown pixel type must fail and leave the handles null, so that a caller can destroy the
  // section whatever the result was.
  EXPECT_TRUE(FAILED(DibSection_Create(&section, 8, 3, 12345)));
  EXPECT_TRUE(!section.bitmap && !section.dc);
}

TEST(ImageList, TgaStripGivesColumnsRowsAndUprightPixelsInBothRowOrders) {
  for (UINT id : {kBottomFirst, kTopFirst}) {
    tQZIMAGELIST* list = nullptr;
    ASSERT_EQ(S_OK, QzImageList_CreateFromModuleTGA(&list, GetModuleHandleW(nullptr), id, kCell, kCell)) << id;
    EXPECT_EQ(4, list->columns);
    EXPECT_EQ(1, list->rows);
    // ImagePixel counts rows from the bottom, so it depends on this positive height for both
    // resources.
    EXPECT_GT(list->image->biHeight, 0) << "bottom-up";
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_TRUE(Same(StripPixel(x, y), ImagePixel(list, x, y))) << "resource " << id << " at " << x << "," << y;
    QzImageList_Destroy(list);
  }
}

TEST(ImageList, MalformedTgaResourcesAreRefusedAndLeaveNothing) {
  for (UINT id : {k24Bit, kRle, kRightToLeft, kHeaderOnly, kCutPixels, kMissing}) {
    // The pointer starts as a value that is neither null nor usable, so the null check below
    // proves that the failing call wrote it.
    tQZIMAGELIST* list = reinterpret_cast<tQZIMAGELIST*>(1);
    EXPECT_EQ(E_INVALIDARG, QzImageList_CreateFromModuleTGA(&list, GetModuleHandleW(nullptr), id, kCell, kCell)) << id;
    EXPECT_EQ(nullptr, list) << id;
  }
  tQZIMAGELIST* list = nullptr;
  // The picture itself is good here; the cell width of 0 alone has to cause the refusal.
  EXPECT_EQ(E_INVALIDARG, QzImageList_CreateFromModuleTGA(&list, GetModuleHandleW(nullptr), kBottomFirst, 0, kCell));
  // With nowhere to store the list the result is E_POINTER, which keeps it apart from a bad
  // picture or cell size.
  EXPECT_EQ(E_POINTER, QzImageList_CreateFromTGA(nullptr, kBottomFirst, kCell, kCell));
  QzImageList_Destroy(nullptr);
  EXPECT_EQ(E_NOTIMPL, QzImageList_Colorize(nullptr, 0));
}

// The bytes of a TGA resource of this test program.
std::vector<BYTE> ResourceBytes(UINT id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"TGAFILE");
  // A missing resource gives an empty vector; the callers assert a size above 18 before they touch
  // the header.
  if (!found) return {};
  // Resource memory is read-only and needs no freeing, so the bytes are copied into a vector the
  // tests may change.
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  return std::vector<BYTE>(bytes, bytes + SizeofResource(module, found));
}

// Where a TGA file's pixels begin as its header says: after the 18 header
// bytes, the image ID (byte 0 its length) and the colour map (byte 1 says one
// is there; bytes 5-6 its entries, byte 7 their bits).
size_t PixelsAt(const std::vector<BYTE>& tga) {
  // Entry bits round up to whole bytes: 2 entries of 15 bits take 2 * ((15 + 7) / 8) = 4 bytes.
  // With a 7-byte image ID the pixels then begin at 18 + 7 + 4 = 29.
  const size_t map = tga[1] ? static_cast<size_t>(tga[5] | tga[6] << 8) * ((tga[7] + 7) / 8) : 0;
  return 18 + tga[0] + map;
}

// A true-colour picture with an image ID, or a colour map it does not use,
// ahead of its pixels reads as the same picture as the plain file.
TEST(ImageList, TheImageIdAndAnUnusedColourMapAreSkippedBeforeThePixels) {
  const std::vector<BYTE> plain = ResourceBytes(kBottomFirst);
  ASSERT_GT(plain.size(), 18u);
  // The cases below treat everything from byte 18 on as pixels, which holds only if the plain file
  // has neither an image ID nor a colour map.
  ASSERT_EQ(plain[0], 0);
  ASSERT_EQ(plain[1], 0);
  const struct {
    const char* name;
    BYTE idBytes;
    uint16_t mapEntries;
    BYTE mapBits;
  } cases[] = {{"a 5-byte image ID", 5, 0, 0}, {"a map of 3 entries of 24 bits", 0, 3, 24},
               {"both, a map of 2 entries of 15 bits", 7, 2, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> tga(plain.begin(), plain.begin() + 18);
    tga[0] = c.idBytes;
    tga[1] = c.mapEntries ? 1 : 0;
    tga[5] = static_cast<BYTE>(c.mapEntries & 0xFF);
    tga[6] = static_cast<BYTE>(c.mapEntries >> 8);
    tga[7] = c.mapBits;
    // The filler must be exactly as long as the header now claims: 5 bytes, then 3 * 3 = 9, then 7
    // + 2 * 2 = 11 for the three cases.
    const size_t extra = c.idBytes + size_t(c.mapEntries) * ((c.mapBits + 7) / 8);
    tga.insert(tga.end(), extra, 0xA5);  // bytes that would show as pixels if read as such
    tga.insert(tga.end(), plain.begin() + 18, plain.end());
    tQZIMAGELIST* list = nullptr;
    ASSERT_EQ(S_OK, QzImageList_CreateFromTgaBytes(&list, tga.data(), static_cast<DWORD>(tga.size()), kCell, kCell));
    // Width and height are little-endian 16-bit values, at bytes 12 and 14 of the header.
    const int width = plain[12] | plain[13] << 8, height = plain[14] | plain[15] << 8;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_TRUE(Same(StripPixel(x, y), ImagePixel(list, x, y))) << "at " << x << "," << y;
    QzImageList_Destroy(list);
    // Cut by a byte, the file holds too few pixels for its header.
    tga.pop_back();
    // The list was destroyed above, so the pointer is reset to the marker value to show that the
    // refusal clears it.
    list = reinterpret_cast<tQZIMAGELIST*>(1);
    EXPECT_EQ(E_INVALIDARG, QzImageList_CreateFromTgaBytes(&list, tga.data(), static_cast<DWORD>(tga.size()), kCell, kCell));
    EXPECT_EQ(nullptr, list);
  }
}

// Damaged pictures: header bytes and pixels changed at random, the file cut
// short. Each either is refused with E_INVALIDARG and leaves nothing, or gives
// a list whose picture is the file's pixels in the order its header says.
TEST(ImageList, RandomlyDamagedTgaFilesAreRefusedOrReadAsTheirHeaderSays) {
  const std::vector<BYTE> whole = ResourceBytes(kBottomFirst);
  ASSERT_GT(whole.size(), 18u);
  for (unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u}) {
    std::mt19937 random(seed);
    // Both outcomes are counted, because a loader that refused everything, or a damage pattern
    // that never mattered, would otherwise pass unnoticed.
    int read = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
      std::vector<BYTE> tga = whole;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        // Most changes hit the 18-byte header, where the parser decides.
        const size_t at = random() % 3 ? random() % 18 : random() % tga.size();
        // Two changes in three flip a single bit, which leaves a header close to valid; the others
        // replace the whole byte.
        tga[at] = static_cast<BYTE>(random() % 3 ? tga[at] ^ (1u << (random() % 8)) : random());
      }
      // One file in four is cut to a random length from 0 to one byte less than whole, so it may
      // even end inside the header.
      if (random() % 4 == 0) tga.resize(random() % tga.size());
      tQZIMAGELIST* list = reinterpret_cast<tQZIMAGELIST*>(1);
      const HRESULT hr =
          QzImageList_CreateFromTgaBytes(&list, tga.data(), static_cast<DWORD>(tga.size()), kCell, kCell);
      if (FAILED(hr)) {
        ASSERT_EQ(E_INVALIDARG, hr) << "seed " << seed << " round " << round;
        ASSERT_EQ(nullptr, list) << "seed " << seed << " round " << round;
        ++refused;
        continue;
      }
      ++read;
      // Only a file that was read gets here, so the header bytes exist. The size comes from the
      // damaged header, since a change may have altered it and still left a readable picture.
      const int width = tga[12] | tga[13] << 8, height = tga[14] | tga[15] << 8;
      // The division drops a partial cell: a width of 18 still gives 4 columns.
      ASSERT_EQ(width / kCell, list->columns) << "seed " << seed << " round " << round;
      ASSERT_EQ(height / kCell, list->rows) << "seed " << seed << " round " << round;
      // Bit 5 of the descriptor byte says that the file's first row is the top one.
      const bool topFirst = (tga[17] & 0x20) != 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const int fileRow = topFirst ? y : height - 1 - y;
          // The offset follows the file's own layout, not the list's. In a bottom-first 16 by 4
          // file, (2, 0) lies in file row 3, (3 * 16 + 2) * 4 = 200 bytes after the start of the
          // pixels.
          const BYTE* p = tga.data() + PixelsAt(tga) + (static_cast<size_t>(fileRow) * width + x) * 4;
          ASSERT_TRUE(Same(RGBQUAD{p[0], p[1], p[2], p[3]}, ImagePixel(list, x, y)))
              << "seed " << seed << " round " << round << " at " << x << "," << y;
        }
      QzImageList_Destroy(list);
    }
    EXPECT_GT(read, 0) << "seed " << seed;
    EXPECT_GT(refused, 0) << "seed " << seed;
  }
}

TEST(ImageList, RightmostCellDrawnIntoASectionAndHalfOpaqueOntoADc) {
  tQZIMAGELIST* list = nullptr;
  ASSERT_EQ(S_OK, QzImageList_CreateFromModuleTGA(&list, GetModuleHandleW(nullptr), kBottomFirst, kCell, kCell));
  // Make the strip opaque so the composite's result is the cell itself.
  auto* bits = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(list->image) + 40);
  // This writes into the list's own image, all 16 * 4 = 64 pixels of it. The strip's alpha falls
  // by 20 a row, which would otherwise blend the lower rows with the target.
  for (int i = 0; i < 64; ++i) bits[i].rgbReserved = 255;

  tQZDIBSECTION target{};
  ASSERT_EQ(S_OK, DibSection_Create(&target, 10, 10, QZPIXEL_BGRA32));
  // Cell column 3 begins at strip column 12, hence the 12 in the comparison below.
  ASSERT_EQ(S_OK, QzImageList_BltToDibSection(list, 3, 0, &target, 2, 2, nullptr, 1.0f));
  const auto* px = static_cast<const RGBQUAD*>(target.pixels);
  // Destination rows count in memory order: row 2 of memory holds the cell's first memory row.
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      EXPECT_TRUE(Same(bits[y * 16 + 12 + x], px[(2 + y) * 10 + 2 + x])) << x << "," << y;
  // A pixel outside the cell keeps the zero that a new section starts with.
  EXPECT_EQ(0, px[0].rgbBlue);

  // Onto a grey DC at half opacity: half the background shows.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
  // one compatible with it would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 20, 20};
  HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  ASSERT_EQ(S_OK, QzImageList_BltToDC(list, 0, 0, dc, 5, 5, nullptr, 0.5f));
  const COLORREF mixed = GetPixel(dc, 5, 5);
  const RGBQUAD cell = StripPixel(0, 0);
  // Cell (0, 0) has blue 10 and red 3 at its top left, so about 105 and 101 are expected over the
  // grey of 200. The margin of 2 allows for rounding in the blend.
  EXPECT_NEAR((cell.rgbBlue + 200) / 2, GetBValue(mixed), 2);
  EXPECT_NEAR((cell.rgbRed + 200) / 2, GetRValue(mixed), 2);
  // The cell covers 5 to 8 in both directions, so 4 and 9 are the nearest pixels outside it.
  EXPECT_EQ(RGB(200, 200, 200), GetPixel(dc, 4, 4));
  EXPECT_EQ(RGB(200, 200, 200), GetPixel(dc, 9, 9));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DibSection_Destroy(&target);
  QzImageList_Destroy(list);
}

TEST(ImageList, FromADibCopiesTheImage) {
  CQzPtr<CQzDib> dib(CQzDib::Create(QZPIXEL_BGRA32, 8, 4));
  dib->GetBits()[0] = 77;
  tQZIMAGELIST* list = nullptr;
  ASSERT_EQ(S_OK, QzImageList_Create(&list, dib->Header(), dib->GetBits(), 4, 2));
  EXPECT_EQ(2, list->columns);
  EXPECT_EQ(2, list->rows);
  // The source changes after the list was made; a list that shared the pixels would now read 1
  // instead of 77.
  dib->GetBits()[0] = 1;
  EXPECT_EQ(77, reinterpret_cast<BYTE*>(list->image)[40]);
  QzImageList_Destroy(list);
  // The pointer still holds the destroyed list, so the refusal has to overwrite it with null.
  EXPECT_EQ(E_INVALIDARG, QzImageList_Create(&list, nullptr, nullptr, 4, 2));
  EXPECT_EQ(nullptr, list);
}

// Gives each test a memory DC with a 64 by 64 bitmap of one known blue, so a pixel the manager
// left alone can be told by its colour. TearDown puts the old bitmap back first, as a selected
// bitmap cannot be deleted.
class AlphaDrawTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 64, 64);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, 64, 64};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    FillRect(dc_, &all, blue);
    DeleteObject(blue);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A premultiplied 32-bit image: left half opaque red, right half transparent.
CQzDib* HalfRed(int w, int h) {
  CQzDib* dib = CQzDib::Create(QZPIXEL_BGRA32, w, h);
  auto* p = reinterpret_cast<RGBQUAD*>(dib->GetBits());
  // Premultiplied pixels are added to the background, so the transparent ones need zero colour as
  // well as zero alpha. An odd width rounds the red half down: at 5, columns 0 and 1 are red.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * w + x] = x < w / 2 ? RGBQUAD{0, 0, 255, 255} : RGBQUAD{0, 0, 0, 0};
  return dib;
}

TEST_F(AlphaDrawTarget, CompositesOverWhatTheDcHoldsAndOnlyGrows) {
  CQzAlphaDrawManager manager;
  struct Size {
    // Neither later size contains the one before it, so the scratch must keep the larger of each
    // side: 10 by 10, then 20 by 10, then 20 by 20.
    int w, h;
  } sizes[] = {{10, 10}, {20, 5}, {5, 20}};
  for (const Size& s : sizes) {
    CQzPtr<CQzDib> image(HalfRed(s.w, s.h));
    const RECT src{0, 0, s.w, s.h};
    const RECT dst{30, 30, 30 + s.w, 30 + s.h};
    ASSERT_EQ(S_OK, manager.DrawPackedDib(dc_, image->Header(), &src, &dst)) << s.w << "x" << s.h;
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc_, 30, 30)) << s.w << "x" << s.h;
    // The last pixel of each rectangle is in the transparent half and was not painted by an
    // earlier round, so it must still show the background.
    EXPECT_EQ(RGB(0, 0, 200), GetPixel(dc_, 30 + s.w - 1, 30 + s.h - 1)) << s.w << "x" << s.h;
    EXPECT_EQ(RGB(0, 0, 200), GetPixel(dc_, 29, 29));
  }
  EXPECT_EQ(20, manager.CapacityWidth());
  EXPECT_EQ(20, manager.CapacityHeight());
}

TEST_F(AlphaDrawTarget, RefusesBadArgumentsBeforeMakingAnything) {
  CQzAlphaDrawManager manager;
  CQzPtr<CQzDib> rgb(CQzDib::Create(QZPIXEL_BGR24, 4, 4));
  CQzPtr<CQzDib> argb(HalfRed(4, 4));
  // src and other differ by one column, which this call refuses since it does not scale; empty has
  // no width.
  const RECT src{0, 0, 4, 4}, other{0, 0, 5, 4}, empty{2, 2, 2, 4};
  EXPECT_EQ(E_INVALIDARG, manager.DrawPackedDib(dc_, rgb->Header(), &src, &src));
  EXPECT_EQ(E_INVALIDARG, manager.DrawPackedDib(dc_, argb->Header(), &src, &other));
  EXPECT_EQ(E_INVALIDARG, manager.DrawPackedDib(dc_, argb->Header(), &empty, &empty));
  EXPECT_EQ(E_INVALIDARG, manager.DrawPixels(nullptr, argb->Header(), argb->GetBits(), &src, &src));
  EXPECT_EQ(E_INVALIDARG, manager.DrawPixels(dc_, argb->Header(), argb->GetBits(), nullptr, &src));
  // A capacity of 0 shows that no refused call got as far as making the scratch bitmap.
  EXPECT_EQ(0, manager.CapacityWidth());
}

TEST_F(AlphaDrawTarget, SectionsGoThroughAlphaBlendWithScaling) {
  CQzAlphaDrawManager manager;
  HDC screen = GetDC(nullptr);
  // Passing a DC is what makes this DIB a section; the packed one further down is made without it.
  CQzPtr<CQzDib> section(CQzDib::Create(QZPIXEL_BGRA32, 4, 4, nullptr, 0, screen));
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(section && section->IsSection());
  auto* p = reinterpret_cast<RGBQUAD*>(section->GetBits());
  for (int i = 0; i < 16; ++i) p[i] = RGBQUAD{0, 255, 0, 255};
  const RECT src{0, 0, 4, 4}, dst{0, 0, 16, 16};
  // The 4 by 4 source is stretched to 16 by 16. Drawn at its own size it would end at pixel 3, and
  // the check at (15, 15) would find blue.
  EXPECT_EQ(S_OK, manager.DrawDib(dc_, section.Get(), &src, &dst));
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc_, 15, 15));
  EXPECT_EQ(0, manager.CapacityWidth()) << "AlphaBlend needs no scratch";
  // A packed DIB falls back to the composite.
  CQzPtr<CQzDib> packed(HalfRed(4, 4));
  // The target has the source's size, because the composite does not stretch.
  const RECT at{40, 40, 44, 44};
  EXPECT_EQ(S_OK, manager.DrawDib(dc_, packed.Get(), &src, &at));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc_, 40, 40));
  EXPECT_EQ(4, manager.CapacityWidth());
}

}  // namespace
