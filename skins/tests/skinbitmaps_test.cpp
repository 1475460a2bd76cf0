// The skin bitmap set from the built-in images and from a skins file with
// its images, including images that cannot be read.
#include "skins/skinbitmaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/errorlog.h"
#include "skins/skincolours.h"

namespace {

// The built-in main list: 216 main button glyphs, 16 other and 8 script glyphs.
constexpr int kBuiltInMainGlyphs = 216 + 16 + 8;


// The process id in the name keeps two test runs at the same time apart. CreateDirectoryW fails
// when the folder is already there, and the path is returned all the same. GetTempPathW ends its
// path with a backslash, so the name is appended directly.
std::wstring Folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"tavro skin bitmaps " + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// A 24-bit bottom-up BMP of one colour.
void WriteBmp(const std::wstring& path, int width, int height) {
  // BMP rows are padded to a multiple of four bytes. A width of 30 gives 90 bytes, and (90 + 3) &
  // ~3 makes 92; a width of 32 gives 96, which stays 96.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  // The pixels start right after the two headers: a 24-bit image holds its colours in the pixels
  // and needs no palette between.
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  std::vector<BYTE> pixels(static_cast<size_t>(stride * height), 0x80);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, &file, sizeof(file), &written, nullptr);
  WriteFile(h, &info, sizeof(info), &written, nullptr);
  WriteFile(h, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(h);
}

// Writes the bytes up to the terminating null and nothing before them, so a skins file starts with
// its first section line. CREATE_ALWAYS replaces what an earlier call left under the same name.
void WriteText(const std::wstring& path, const char* text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(h);
}

// googletest makes a new object of this class for each test, so every test starts with a zeroed
// set and its own log. The set owns GDI handles and image lists, which is why the clean-up is done
// here and not left to a destructor.
class SkinBitmapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = Folder();
    skins = folder + L"\\test.skin";
    log.Init();
  }
  void TearDown() override {
    // This also runs after tests that freed the set themselves, so freeing a set twice has to do
    // no harm.
    SkinBitmaps_Free(&set);
    // RemoveDirectoryW removes only an empty folder, so the files go first. Names a test did not
    // write just fail to delete. A test that writes under other names has to delete those itself.
    for (const wchar_t* name : {L"\\test.skin", L"\\back.bmp", L"\\main.bmp", L"\\broken.bmp"}) {
      DeleteFileW((folder + name).c_str());
    }
    RemoveDirectoryW(folder.c_str());
  }
  // The source holds a bare pointer into the skins string, so that string must stay unchanged
  // until the load is done. "Icons" has to match the section header in the texts the tests write.
  SkinBitmapSource FromFile(BOOL highColour = TRUE) {
    return SkinBitmapSource{skins.c_str(), L"Icons", highColour, &log};
  }
  std::wstring folder, skins;
  CQzErrorLog log;
  SkinBitmapSet set{};
};

TEST_F(SkinBitmapsTest, TheBaseSkinFollowsTheDisplayThePreferenceAndTheFile) {
  // The cases marked withFile all read this one file, so its BaseSkin of 1 competes with each
  // requested number in turn.
  WriteText(skins, "[Icons]\r\nBaseSkin=1\r\n");
  struct Case {
    const char* name;
    int requested;
    BOOL highColour;
    bool withFile;
    int expected;
  } cases[] = {
      {"low colour is always 0", 1, FALSE, true, 0},
      {"high colour takes the preference", 1, TRUE, false, 1},
      {"3 with BaseSkin 1 in the file", 3, TRUE, true, 1},
      {"3 without a file", 3, TRUE, false, 0},
      {"0 stays 0 whatever the file says", 0, TRUE, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SkinBitmapSource source = c.withFile ? FromFile(c.highColour) : SkinBitmapSource{nullptr, nullptr, c.highColour, &log};
    // The same set is loaded again without a free in between, so a value left over would show: the
    // fourth case expects 0 right after the third has left 1.
    SkinBitmaps_Load(&set, c.requested, source);
    EXPECT_EQ(set.baseSkin, c.expected);
  }
  // Base skin 1's silks carry an edge of 3.
  SkinBitmaps_Load(&set, 1, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
  EXPECT_EQ(set.silkEdges[0], 3);
  EXPECT_EQ(set.silkEdges[3], 3);
}

TEST_F(SkinBitmapsTest, WithoutASkinsFileTheDefaultsHoldAndHeadersDrawInPlainColours) {
  SkinBitmaps_Load(&set, 0, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
  // Each size is compared with the default of its own index, and the key name is printed so that a
  // failure tells which size is off.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(set.glyphSizes[i], SkinBitmaps_SizeDefault(i)) << SkinBitmaps_SizeKey(i);
  EXPECT_EQ(set.frameHotButtons, 1);
  EXPECT_EQ(set.thumbSizes[9][1], 27);
  EXPECT_EQ(set.speedSetSizes[0], 11);
  EXPECT_FALSE(set.hasTimeFontFace) << "the time display font stays the preference's";
  EXPECT_EQ(set.base[0].bitmap, nullptr);
  EXPECT_NE(set.base[0].cache, nullptr);
  // The brush handed out is the very handle kept in the set, not a new one, so it is good only as
  // long as the set is loaded.
  EXPECT_EQ(Skin_GetBackgroundBrush(&set), set.base[0].cache);
  // Loading without a skins file is a normal case, so nothing at all is logged, not even a
  // warning.
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);
}

// The comparison is exact, including upper and lower case. The tests use the result as an index
// into set.glyphs without checking it, so a name has to be one the element table holds; -1 would
// read before the array.
int GlyphIndex(const wchar_t* name) {
  for (int i = 0; i < kSkinGlyphSetCount; ++i) {
    if (lstrcmpW(SkinBitmaps_GlyphElement(i).name, name) == 0) return i;
  }
  return -1;
}

TEST_F(SkinBitmapsTest, WithoutASkinsFileThumbsMetersSilksPansAndTrackIconsAreBuiltIn) {
  SkinBitmaps_Load(&set, 1, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
  ASSERT_EQ(set.baseSkin, 1);
  // The element is an index into set.base, and the sizes are those of base skin 1. Element 18, for
  // instance, is the upright level meter, 8 pixels wide and 128 high.
  struct Case {
    int element;
    int width, height;
  } bases[] = {{12, 13, 19}, {13, 26, 19}, {15, 81, 13}, {16, 33, 11}, {7, 9, 64},
               {17, 128, 8}, {18, 8, 128}, {kSkinTrackIcons, 288, 36}};
  for (const Case& c : bases) {
    SCOPED_TRACE(SkinBitmaps_BaseElement(1, c.element).name);
    // ASSERT rather than EXPECT: without a bitmap the width and height below say nothing.
    ASSERT_NE(set.base[c.element].bitmap, nullptr);
    EXPECT_EQ(set.base[c.element].width, c.width);
    EXPECT_EQ(set.base[c.element].height, c.height);
  }
  // The backgrounds have no built-in image: they draw in plain colours.
  EXPECT_EQ(set.base[kSkinBusBackground].bitmap, nullptr);
  // Thumb strips give one image per state in each of their three lists.
  for (const wchar_t* strip : {L"Thumbs", L"AutoThumbs", L"SkinnyFader", L"SpeedThumbs", L"SpeedSetThumbs"}) {
    SCOPED_TRACE(strip);
    const SkinImageLists& lists = set.glyphs[GlyphIndex(strip)];
    EXPECT_EQ(lists.count, 3);
    EXPECT_NE(lists.lists[2], nullptr);
  }
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);

  // The level meter runs from green at its foot to red at its top.
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap still belongs to the set. It is only borrowed here and is selected out again before
  // the DC goes, because GDI will not delete a bitmap that is selected into a DC.
  HGDIOBJ old = SelectObject(dc, set.base[18].bitmap);
  // Rows count down from the top, so in a meter 128 high the foot is row 127. Column 4 lies in the
  // middle of its 8 pixels.
  const COLORREF foot = GetPixel(dc, 4, 127), top = GetPixel(dc, 4, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Only the balance of the channels is compared, so the exact shades of the meter may change
  // without touching this test.
  EXPECT_GT(GetGValue(foot), GetRValue(foot));
  EXPECT_GT(GetRValue(top), GetGValue(top));
}

TEST_F(SkinBitmapsTest, AnUnreadableImageInTheSkinsFileLeavesTheBuiltInOne) {
  // The text starts with the two letters a bitmap file starts with, so a look at the signature
  // alone would accept it; what follows is no valid header.
  WriteText(folder + L"\\broken.bmp", "BM this is not a bitmap");
  WriteBmp(folder + L"\\back.bmp", 30, 40);
  WriteText(skins, "[Icons]\r\nVertMeter=broken.bmp\r\nVertFaderThumb=back.bmp\r\n");
  // The two entries are independent. VertMeter, element 18, fails and keeps the built-in image,
  // while VertFaderThumb, element 12, is taken from the file, and the failure adds exactly one
  // error.
  SkinBitmaps_Load(&set, 0, FromFile());
  ASSERT_NE(set.base[18].bitmap, nullptr);
  EXPECT_EQ(set.base[18].width, 8) << "the built-in meter";
  EXPECT_EQ(set.base[12].width, 30) << "the file's thumb replaces the built-in one";
  EXPECT_EQ(log.Count(QZERRORLOG_ERROR), 1);
}

TEST_F(SkinBitmapsTest, ASkinsFileSuppliesImagesAndSizesAndUnreadableImagesAreLogged) {
  WriteBmp(folder + L"\\back.bmp", 32, 20);
  WriteBmp(folder + L"\\main.bmp", 64, 16);
  WriteText(folder + L"\\broken.bmp", "BM this is not a bitmap");
  // Three image keys, three size keys and a font name in one section, so that a single load shows
  // they do not disturb each other. The broken image stands among good entries on purpose: those
  // after it still have to be read.
  WriteText(skins,
            "[Icons]\r\n"
            "Background=back.bmp\r\n"
            "MainButtonGlyphs=main.bmp\r\n"
            "BusBackground=broken.bmp\r\n"
            "SpeedThumbVertSizeX=15\r\n"
            "MainButtonGlyphSize=16\r\n"
            "PlayheadSize=21\r\n"
            "TimeFontFaceName=Courier New\r\n");
  SkinBitmaps_Load(&set, 0, FromFile());
  // Relative names are found beside the skins file.
  ASSERT_NE(set.base[kSkinBackground].bitmap, nullptr);
  EXPECT_EQ(set.base[kSkinBackground].width, 32);
  // The track header is drawn from a copy of the background, and the others follow it.
  for (int i : {kSkinTrackHeader, kSkinSelectedTrackHeader, kSkinTrackGroupHeader, kSkinSelectedTrackGroupHeader}) {
    SCOPED_TRACE(i);
    ASSERT_NE(set.base[i].bitmap, nullptr);
    EXPECT_TRUE(set.base[i].copy);
    // Two elements sharing one handle would have it deleted twice when the set is freed, so the
    // copies must be separate bitmaps.
    EXPECT_NE(set.base[i].bitmap, set.base[kSkinBackground].bitmap) << "its own copy, freed on its own";
    // 20 is the height of back.bmp, so the copy has taken over the size of its source.
    EXPECT_EQ(set.base[i].height, 20);
  }
  // The speed thumb key sets both the speed thumb and the speed-set thumb.
  EXPECT_EQ(set.thumbSizes[9][0], 15);
  EXPECT_EQ(set.speedSetSizes[0], 15);
  // The key names only the X size, so the second value is not touched by the 15.
  EXPECT_EQ(set.speedSetSizes[1], 11);
  // Entry 16 of the glyph sizes is the one PlayheadSize sets.
  EXPECT_EQ(set.glyphSizes[16], 21);
  EXPECT_TRUE(set.hasTimeFontFace);
  EXPECT_STREQ(set.timeFontFace, L"Courier New");
  // A strip of 64 pixels in cells of 16: four glyphs in each of the three
  // lists, then the built-in other (16) and script (8) glyphs after them.
  const SkinImageLists& main = set.glyphs[2];
  EXPECT_EQ(main.count, 4 + 16 + 8);
  EXPECT_NE(main.lists[2], nullptr);
  // Each first index is a running total: 4 main glyphs, then 4 + 16 = 20, then 20 + 8 = 28. With
  // the built-in strip the same fields hold 216, 232 and 240, so code that draws these glyphs has
  // to take the start from the set and not from a constant.
  EXPECT_EQ(set.firstOtherGlyph, 4);
  EXPECT_EQ(set.firstScriptGlyph, 20);
  EXPECT_EQ(set.firstCustomGlyph, 28);
  // The broken image: no image, plain colour, one log entry naming it.
  EXPECT_EQ(set.base[kSkinBusBackground].bitmap, nullptr);
  // The ASSERT ends the test here if nothing was logged, before GetAt(0) is asked for an entry
  // that does not exist.
  ASSERT_EQ(log.Count(QZERRORLOG_ERROR), 1);
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(log.GetAt(0)->text)).find(L"BusBackground"), std::wstring::npos);

  // Freeing has to null the handles as well as release them, since TearDown frees the same set
  // once more.
  SkinBitmaps_Free(&set);
  EXPECT_EQ(set.base[kSkinBackground].bitmap, nullptr);
  EXPECT_EQ(set.glyphs[2].lists[0], nullptr);
}

// A 32-bit (or 24-bit) top-down BMP of one colour.
void WriteBmp32(const std::wstring& path, int width, int height, int bits = 32) {
  // At 32 bits a row is a multiple of four bytes already; the rounding matters for 24 bits. A row
  // of 16 pixels at 24 bits is 48 bytes and one of 20 pixels at 32 bits is 80, and both stay as
  // they are.
  const int stride = ((width * bits / 8) + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(bits);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  // Every byte is 0xFF, so a 32-bit pixel is white and its fourth byte, the alpha, is fully
  // opaque.
  std::vector<BYTE> pixels(static_cast<size_t>(stride * height), 0xFF);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, &file, sizeof(file), &written, nullptr);
  WriteFile(h, &info, sizeof(info), &written, nullptr);
  WriteFile(h, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(h);
}

// The colour of one image of a list, read back at a point inside it.
COLORREF ImagePixel(HIMAGELIST list, int index, int x, int y) {
  // The image is drawn on a black canvas of the list's own cell size and read from there.
  // Transparent places therefore come back as black, the same as black ink. The point has to lie
  // inside the cell, or GetPixel returns CLR_INVALID.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  int w = 0, h = 0;
  ImageList_GetIconSize(list, &w, &h);
  // The canvas is made from the screen DC because a new memory DC holds a one-pixel monochrome
  // bitmap, and a canvas compatible with that would lose the colours.
  HBITMAP canvas = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
  const COLORREF colour = GetPixel(dc, x, y);
  // The canvas must be selected out before DeleteObject, which fails on a bitmap still in a DC.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

TEST_F(SkinBitmapsTest, TheBuiltInGlyphStripsFillEveryImageListInTheirCellSizes) {
  SkinBitmaps_Load(&set, 0, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
  // The last number says how many of the three list slots are filled, counted from the first. A
  // strip with 0 there has no list of its own, so its count and cell size are 0 as well.
  struct Case {
    const wchar_t* element;
    int count;
    int cell;
    int lists;
  } cases[] = {
      {L"MainButtonGlyphs", kBuiltInMainGlyphs, 16, 3}, {L"StockMenuButtonGlyphs", 16, 18, 3},
      {L"TrackButtonGlyphs", 24, 16, 3},         {L"TinyTrackButtonGlyphs", 24, 12, 3},
      {L"ExplorerButtonGlyphs", 16 + 4 + 4, 16, 3}, {L"ExplorerIcons", 16, 16, 1},
      {L"DockWinButtons", 4, 10, 1},             {L"PanSpeakers", 6, 25, 3},
      {L"PanSpeakers2", 6, 9, 3},                {L"Playhead", 2, 17, 1},
      {L"VideoMotionButtonGlyphs", 8, 16, 2},    {L"BusBlocks", 4, 22, 2},
      {L"FxBlocks", 4, 22, 2},                   {L"InputBusBlocks", 4, 22, 2},
      {L"SmallBusBlocks", 4, 16, 1},             {L"SmallInputBusBlocks", 4, 16, 2},
      {L"CrossFades", 8, 50, 1},                 {L"TrackviewGlyphs", 8, 32, 1},
      {L"EventPanCropButtonGlyphs", 8, 16, 2},
      // Strips that join another list build none of their own.
      {L"OtherButtonGlyphs", 0, 0, 0},           {L"ScriptButtonGlyphs", 0, 0, 0},
      {L"ChannelListColors", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const SkinImageLists& lists = set.glyphs[GlyphIndex(c.element)];
    EXPECT_EQ(lists.count, c.count);
    // The filled slots must be the leading ones. With lists = 2, slots 0 and 1 hold a list and
    // slot 2 has to be null; a list too many fails just as one too few does.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lists.lists[i] != nullptr, i < c.lists) << "list " << i;
    // A strip without lists has a null first slot, so there is no cell size to ask for.
    if (!c.lists) continue;
    int w = 0, h = 0;
    ImageList_GetIconSize(lists.lists[0], &w, &h);
    EXPECT_EQ(w, c.cell);
    EXPECT_EQ(h, c.cell);
  }
  EXPECT_EQ(set.firstOtherGlyph, 216) << "after every image the main button tables use";
  EXPECT_EQ(set.firstScriptGlyph, 232);
  EXPECT_EQ(set.firstCustomGlyph, 240);
  EXPECT_EQ(set.busFxBlocks.count, 8) << "small bus blocks with the small FX blocks after them";
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);

  // The dock window's close glyph is a cross: ink on its diagonal, none beside it.
  HIMAGELIST dock = set.glyphs[GlyphIndex(L"DockWinButtons")].lists[0];
  // ImagePixel shows places without ink as black. In the 10-pixel cell the point (4, 4) lies on
  // the diagonal and must be inked, while (4, 1) lies off both strokes and must stay black.
  EXPECT_NE(ImagePixel(dock, 0, 4, 4), RGB(0, 0, 0));
  EXPECT_EQ(ImagePixel(dock, 0, 4, 1), RGB(0, 0, 0));
}

TEST_F(SkinBitmapsTest, TrackIconListsTakeTheTrackColoursOfTheActiveSchemesSet) {
  // The program's scheme reads the custom set, the standard colours the standard set.
  for (const bool scheme : {false, true}) {
    SCOPED_TRACE(scheme ? "the program's scheme" : "the standard colours");
    // The flag and the colours are set separately: this call only says which scheme runs, and the
    // sets are filled below.
    Skin_SetSchemeOn(scheme);
    UIColorEnvelopePart& active = (scheme ? g_customColours : g_standardColours).envelope;
    UIColorEnvelopePart& other = (scheme ? g_standardColours : g_customColours).envelope;
    // These are copies by value, since active and other are references into the global sets that
    // the loop overwrites.
    const UIColorEnvelopePart saved = active, savedOther = other;
    for (int i = 0; i < kSkinTrackColourCount; ++i) {
      // Each index gets a colour of its own: i = 0 gives (0, 255, 100) and i = 7 gives (210, 115,
      // 100). The other set gets (1, 2, 3), which no index produces, so reading the wrong set
      // cannot pass.
      active.colours[kEnvelopeTrackColour1 + i] = RGB(30 * i, 255 - 20 * i, 100);
      other.colours[kEnvelopeTrackColour1 + i] = RGB(1, 2, 3);
    }
    // The images read the live copy, made from the running scheme's set.
    SkinColors_SelectState(scheme, kColourStateToLive);
    SkinBitmaps_Load(&set, 0, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
    // The globals are put back before the checks, because a failing ASSERT leaves the test at once
    // and would hand the changed colours to the tests after it. The lists were painted during the
    // load and still show the test colours.
    active = saved;
    other = savedOther;
    Skin_SetSchemeOn(FALSE);
    SkinColors_SelectState(FALSE, kColourStateToLive);
    for (int i = 0; i < kSkinTrackColourCount; ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(set.channelColourLists[i], nullptr);
      EXPECT_EQ(ImageList_GetImageCount(set.channelColourLists[i]), 8);
      // Every image of list i is in track colour i; image i of the colour list too.
      EXPECT_EQ(ImagePixel(set.channelColourLists[i], 5, 8, 8), RGB(30 * i, 255 - 20 * i, 100));
      EXPECT_EQ(ImagePixel(set.trackColourList, i, 12, 12), RGB(30 * i, 255 - 20 * i, 100));
    }
    EXPECT_EQ(set.trackColourCount, 8);
    SkinBitmaps_Free(&set);
    EXPECT_EQ(set.channelColourLists[0], nullptr);
    EXPECT_EQ(set.trackColourList, nullptr);
  }
}

TEST_F(SkinBitmapsTest, CustomGlyphsJoinTheMainListsOnlyAsThirtyTwoBitSixteenSquareImages) {
  SkinBitmaps_Load(&set, 0, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
  const std::wstring good = folder + L"\\main.bmp", wrong = folder + L"\\back.bmp";
  struct Case {
    const char* name;
    int width, height, bits;
    int expected;
  } refused[] = {
      {"24-bit", 16, 16, 24, 0},
      {"20 by 16", 20, 16, 32, 0},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    WriteBmp32(wrong, c.width, c.height, c.bits);
    // The result is the index of the first added glyph, or 0 when the file is refused. 0 can mean
    // that because custom glyphs come after the built-in ones and never get index 0.
    EXPECT_EQ(SkinBitmaps_AddCustomGlyphs(&set, wrong.c_str()), c.expected);
  }
  EXPECT_EQ(SkinBitmaps_AddCustomGlyphs(&set, (folder + L"\\missing.bmp").c_str()), 0);
  // The refused files must not have left a partly added image behind.
  EXPECT_EQ(set.glyphs[2].count, kBuiltInMainGlyphs);

  WriteBmp32(good, 16, 16);
  // The first custom glyph gets index 240 and the second 241. The same file added twice makes two
  // glyphs; there is no check for duplicates.
  EXPECT_EQ(SkinBitmaps_AddCustomGlyphs(&set, good.c_str()), kBuiltInMainGlyphs);
  EXPECT_EQ(SkinBitmaps_AddCustomGlyphs(&set, good.c_str()), kBuiltInMainGlyphs + 1);
  // One index serves all three lists, so each has to grow by the same two images, to 242. A list
  // left behind would show a wrong glyph or none for that state.
  for (HIMAGELIST list : set.glyphs[2].lists) EXPECT_EQ(ImageList_GetImageCount(list), kBuiltInMainGlyphs + 2);
  EXPECT_EQ(set.firstScriptGlyph, kBuiltInMainGlyphs - 8) << "the script glyphs keep their place";
  // This marks where the custom glyphs begin, not the next free place, so it stays at 240 after
  // two were added.
  EXPECT_EQ(set.firstCustomGlyph, kBuiltInMainGlyphs);

  // Removing cuts the lists back to the built-in 240, whatever number was added.
  SkinBitmaps_RemoveCustomGlyphs(&set);
  EXPECT_EQ(set.glyphs[2].count, kBuiltInMainGlyphs);
  for (HIMAGELIST list : set.glyphs[2].lists) EXPECT_EQ(ImageList_GetImageCount(list), kBuiltInMainGlyphs);
}

TEST_F(SkinBitmapsTest, DerivedColoursBlendTheSchemeAndTheTrackIconsTakeTheSelectionHue) {
  // The tint is the selection's hue on a circle of 256 steps, shifted by 103. Red gives 103, green
  // 103 + 85 = 188, and blue 103 + 170 = 273, which wraps round to 17.
  struct Case {
    const char* name;
    COLORREF selection;
    int tint;
  } cases[] = {
      {"red, hue 0", RGB(255, 0, 0), 103},
      {"green, hue 1/3", RGB(0, 255, 0), (103 + 85) % 256},
      {"blue, hue 2/3", RGB(0, 0, 255), (103 + 170) % 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 13 is the selection colour and slot 15 the face colour, numbered as in Windows' own
    // system colours. Both must be set before the load, which derives its colours from them.
    QzSetUIColor(13, c.selection);
    QzSetUIColor(15, RGB(200, 200, 200));
    EXPECT_EQ(SkinBitmaps_TrackIconTint(), c.tint);
    SkinBitmaps_Load(&set, 0, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
    // The expected colour is worked out with the same blend and the alpha from the preferences, so
    // the test still holds when the default alpha changes.
    EXPECT_EQ(set.derived.selectedHeader,
              QzSkin_BlendColor(RGB(200, 200, 200), c.selection, g_skinBitmapPrefs.headerSelectionAlpha, 1));
    EXPECT_EQ(set.derived.lightFace, RGB(208, 208, 208));
    // The selected header without an image draws in the selected header colour.
    LOGBRUSH brush{};
    // An element without an image keeps a solid brush in its cache, and GetObjectW gives back the
    // colour that brush was made with.
    ASSERT_TRUE(GetObjectW(set.base[kSkinSelectedTrackHeader].cache, sizeof(brush), &brush));
    EXPECT_EQ(brush.lbColor, set.derived.selectedHeader);
  }
  // The UI colours are shared by the whole process, so the overrides are taken out again.
  QzResetUIColors();
  // Alpha 0 gives the first colour and 255 the second. At 128 the result is midway: 0 towards 200
  // and 200 towards 0 both come to 100, and equal channels stay as they are.
  EXPECT_EQ(QzSkin_BlendColor(RGB(0, 0, 0), RGB(255, 255, 255), 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(QzSkin_BlendColor(RGB(0, 0, 0), RGB(255, 255, 255), 255, 0), RGB(255, 255, 255));
  EXPECT_EQ(QzSkin_BlendColor(RGB(0, 100, 200), RGB(200, 100, 0), 128, 0), RGB(100, 100, 100));
}

TEST_F(SkinBitmapsTest, TheProgramsLoadWithAMissingSkinsFileLogsItAndKeepsTheBuiltInImages) {
  // This load takes no source. It reads the global preferences, so they are saved here and put
  // back before the first check.
  const SkinColourPrefs saved = g_skinColourPrefs;
  g_skinColourPrefs.useSkinsFile = TRUE;
  lstrcpynW(g_skinColourPrefs.skinsFilename, (folder + L"\\no such.skin").c_str(), 260);
  // Errors go to the program's own log and not to the fixture's. Other tests may have written to
  // it, so only the difference counts: the missing file adds one entry, not one for each image.
  const int before = SkinColors_ErrorLog()->Count(QZERRORLOG_ALL);
  SkinBitmaps_LoadForProgram(&set, 0);
  g_skinColourPrefs = saved;
  EXPECT_EQ(SkinColors_ErrorLog()->Count(QZERRORLOG_ALL), before + 1);
  EXPECT_NE(set.base[18].bitmap, nullptr) << "the built-in meter";
  EXPECT_EQ(set.glyphs[2].count, kBuiltInMainGlyphs) << "the built-in main button glyphs";
  EXPECT_FALSE(set.hasTimeFontFace);
}

TEST(SkinButtonFrameTest, ASkinsButtonCallbacksDrawEveryStateAndWithoutThemTheFrameIsAnEdge) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ old = SelectObject(dc, canvas);
  ReleaseDC(nullptr, screen);
  // The right and bottom edges of a RECT lie outside it, so the box covers pixels 2 to 14, and
  // (14, 14) is its last corner.
  const RECT box{2, 2, 15, 15};
  // Painting the canvas white before each case means that anything not white was drawn by that
  // case.
  auto clear = [&] {
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  };
  // Pressed wins over hot: with both set the state is still the pressed one. A button that is
  // neither gets no edge at all.
  struct Case {
    bool pressed, hot;
    int state;
    bool edge;
  } cases[] = {
      {true, false, SKINBUTTON_PRESSED, true},
      {true, true, SKINBUTTON_PRESSED, true},
      {false, true, SKINBUTTON_HOT, true},
      {false, false, SKINBUTTON_NORMAL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    clear();
    Skin_DrawButtonFrame(dc, box, c.pressed, c.hot);
    // Either corner is enough, since one side of an edge may be drawn in a light colour that
    // cannot be told from the white canvas.
    EXPECT_EQ(GetPixel(dc, 2, 2) != RGB(255, 255, 255) || GetPixel(dc, 14, 14) != RGB(255, 255, 255), c.edge);
  }

  // A painter that only notes what it was asked to draw. It leaves the canvas alone, so a pixel
  // that is not white means the plain edge was drawn as well.
  struct Seen final : ISkinButtonPainter {
    void DrawButton(HDC, const RECT& drawn, int drawnState) override {
      state = drawnState;
      rect = drawn;
    }
    int state = 0;
    RECT rect{};
  } seen;
  // Installing returns the painter that was there before, here none. The painter is a local
  // object, so it has to be taken out again before the test returns.
  EXPECT_EQ(Skin_InstallButtonPainter(&seen), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    clear();
    // The first two cases expect the same state, so without this reset a second call that never
    // came would pass on the values of the first.
    seen.state = 0;
    seen.rect = RECT{};
    Skin_DrawButtonFrame(dc, box, c.pressed, c.hot);
    EXPECT_EQ(seen.state, c.state);
    EXPECT_TRUE(EqualRect(&seen.rect, &box));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255)) << "the skin draws, not the edge";
  }
  EXPECT_EQ(Skin_InstallButtonPainter(nullptr), &seen);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

}  // namespace

namespace {

// A 24-bit BMP of one colour (blue, green, red).
void WriteSolidBmp(const std::wstring& path, int width, int height, BYTE b, BYTE g, BYTE r) {
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  std::vector<BYTE> pixels(static_cast<size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A row starts at y * stride, not y * width * 3, because of the padding. The bytes run blue,
      // green, red, the reverse of the RGB macro's arguments: 0x20, 0x40, 0x60 is read back as
      // RGB(0x60, 0x40, 0x20).
      BYTE* p = &pixels[static_cast<size_t>(y * stride + x * 3)];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, &file, sizeof(file), &written, nullptr);
  WriteFile(h, &info, sizeof(info), &written, nullptr);
  WriteFile(h, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(h);
}

// An element's pixel as drawn.
COLORREF ElementPixel(const SkinBitmap& element, int x, int y) {
  // The element needs a bitmap, so the tests check for one first. It is selected out again at the
  // end and stays with the set.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, element.bitmap);
  const COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

constexpr int kGlyphMainIndex = 2;  // "MainButtonGlyphs"

// Compares channel by channel, which allows for rounding in the colouring. The channel values are
// widened to int before subtracting, so a negative difference reaches abs intact.
bool Near(COLORREF a, COLORREF b, int tolerance = 2) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A COLORREF keeps red in its lowest byte, so the text reads blue, green, red: RGB(0x10, 0x20,
// 0x30) prints as 302010.
std::string Hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(c));
  return text;
}

}  // namespace

// An element whose value carries flag bit 2 is coloured in the scheme: its
// mid-grey becomes the face colour, bit 3 turns its greys around; without
// the bit the image stays as drawn; a comma that is part of the name is kept.
TEST_F(SkinBitmapsTest, ElementsAskingForItAreColouredInTheSchemeByTheirFlagBits) {
  WriteSolidBmp(folder + L"\\grey.bmp", 8, 8, 0x80, 0x80, 0x80);
  WriteSolidBmp(folder + L"\\light.bmp", 8, 8, 0xC0, 0xC0, 0xC0);
  WriteSolidBmp(folder + L"\\a,b.bmp", 8, 8, 0x20, 0x40, 0x60);
  // The flags follow the last comma, with or without a space: 4 is bit 2 alone and 12 is bits 2
  // and 3. In "a,b.bmp" no number follows the comma, so the whole text is the file name and the
  // flags are 0.
  WriteText(skins,
            "[Icons]\r\n"
            "Background=grey.bmp, 4\r\n"
            "TrackHeader=light.bmp\r\n"
            "BusBackground=light.bmp,12\r\n"
            "HorzMeter=a,b.bmp\r\n");
  SkinBitmaps_Load(&set, 0, FromFile());
  const COLORREF face = QzGetSysColor(15);
  ASSERT_NE(set.base[kSkinBackground].bitmap, nullptr);
  EXPECT_EQ(set.base[kSkinBackground].flags, 4u);
  EXPECT_TRUE(Near(ElementPixel(set.base[kSkinBackground], 3, 3), face))
      << Hex(ElementPixel(set.base[kSkinBackground], 3, 3)) << " for the face " << Hex(face);
  EXPECT_EQ(ElementPixel(set.base[kSkinTrackHeader], 3, 3), RGB(0xC0, 0xC0, 0xC0)) << "no flag: as drawn";
  // Inverted: the light grey reads as a dark one, below the face colour.
  const COLORREF inverted = ElementPixel(set.base[kSkinBusBackground], 3, 3);
  // Turning 0xC0 around gives 255 - 192 = 63, and mid-grey 128 stands for the full face colour, so
  // each channel becomes face * 63 / 128. A face channel of 200 comes to 98.
  const auto darker = [](int channel) { return channel * (255 - 0xC0) / 128; };
  EXPECT_TRUE(Near(inverted, RGB(darker(GetRValue(face)), darker(GetGValue(face)), darker(GetBValue(face)))))
      << Hex(inverted);
  constexpr int kHorzMeter = 17;
  ASSERT_NE(set.base[kHorzMeter].bitmap, nullptr) << "the comma was the file name's";
  EXPECT_EQ(set.base[kHorzMeter].flags, 0u);
  EXPECT_EQ(ElementPixel(set.base[kHorzMeter], 3, 3), RGB(0x60, 0x40, 0x20));
  // TearDown does not know these names, and files left behind would keep it from removing the
  // folder.
  for (const wchar_t* name : {L"\\grey.bmp", L"\\light.bmp", L"\\a,b.bmp"}) DeleteFileW((folder + name).c_str());
}

// The glyph parameter word: with the program's scheme on, the normal glyphs
// are desaturated and blended as "UI Saturation Level" and "UI Blend Level"
// say, the hot ones keep their colours and strips with colours of their own
// (the thumbs) are left alone; with the scheme off every list is as drawn.
TEST_F(SkinBitmapsTest, TheGlyphParametersDesaturateAndBlendTheNormalGlyphsWhileTheSchemeIsOn) {
  WriteSolidBmp(folder + L"\\red.bmp", 64, 16, 0x00, 0x00, 0xFF);
  WriteSolidBmp(folder + L"\\thumbs.bmp", 60, 20, 0x00, 0x00, 0xFF);
  WriteText(skins, "[Icons]\r\nMainButtonGlyphs=red.bmp\r\nThumbs=thumbs.bmp\r\n");
  const SkinColourPrefs saved = g_skinColourPrefs;
  const COLORREF red = RGB(0xFF, 0, 0);
  // Reads the first glyph of one list: list 0 holds the normal glyphs and list 1 the hot ones. The
  // set is captured by reference, so each call sees the latest load.
  auto shown = [&](int set_, int list) { return ImagePixel(set.glyphs[set_].lists[list], 0, 5, 5); };

  g_skinColourPrefs.useScheme = FALSE;
  SkinBitmaps_Load(&set, 0, FromFile());
  EXPECT_EQ(shown(kGlyphMainIndex, 0), red) << "scheme off: as drawn";
  EXPECT_EQ(shown(kGlyphMainIndex, 2), red);

  g_skinColourPrefs.useScheme = TRUE;
  // Blending is off and saturation is at 0, so a change in the normal glyph can come only from the
  // desaturation. The settings are worked into the images during a load, so each change of them
  // needs a new one.
  g_skinColourPrefs.blendLevel = 0.0f;
  g_skinColourPrefs.saturationLevel = 0.0f;  // fully grey
  SkinBitmaps_Load(&set, 0, FromFile());
  const COLORREF normal = shown(kGlyphMainIndex, 0);
  // Equal channels mean grey of any brightness, so the test does not depend on how red is
  // weighted.
  EXPECT_TRUE(GetRValue(normal) == GetGValue(normal) && GetGValue(normal) == GetBValue(normal)) << Hex(normal);
  EXPECT_EQ(shown(kGlyphMainIndex, 1), red) << "the hot glyph keeps its colours";
  EXPECT_EQ(shown(kSkinGlyphThumbs, 0), red) << "the thumbs keep their own colours";

  // Now the other way round: full saturation leaves the glyph's colours alone, and a full blend
  // replaces them with the face colour, whatever the glyph looked like.
  g_skinColourPrefs.saturationLevel = 1.0f;
  g_skinColourPrefs.blendLevel = 1.0f;  // all the way to the face colour
  SkinBitmaps_Load(&set, 0, FromFile());
  EXPECT_TRUE(Near(shown(kGlyphMainIndex, 0), QzGetSysColor(15))) << Hex(shown(kGlyphMainIndex, 0));
  g_skinColourPrefs = saved;
  for (const wchar_t* name : {L"\\red.bmp", L"\\thumbs.bmp"}) DeleteFileW((folder + name).c_str());
}
