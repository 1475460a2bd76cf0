// The skin bitmap set from the built-in images and from a skins file with
// its images, including images that cannot be read.
#include "skins/skinbitmaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/errorlog.h"

namespace {

std::wstring Folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"tavro skin bitmaps " + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// A 24-bit bottom-up BMP of one colour.
void WriteBmp(const std::wstring& path, int width, int height) {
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
  std::vector<BYTE> pixels(static_cast<size_t>(stride * height), 0x80);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, &file, sizeof(file), &written, nullptr);
  WriteFile(h, &info, sizeof(info), &written, nullptr);
  WriteFile(h, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(h);
}

void WriteText(const std::wstring& path, const char* text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(h);
}

class SkinBitmapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = Folder();
    skins = folder + L"\\test.skin";
    log.Init();
  }
  void TearDown() override {
    SkinBitmaps_Free(&set);
    for (const wchar_t* name : {L"\\test.skin", L"\\back.bmp", L"\\main.bmp", L"\\broken.bmp"}) {
      DeleteFileW((folder + name).c_str());
    }
    RemoveDirectoryW(folder.c_str());
  }
  SkinBitmapSource FromFile(BOOL highColour = TRUE) {
    return SkinBitmapSource{skins.c_str(), L"Icons", highColour, &log};
  }
  std::wstring folder, skins;
  CQzErrorLog log;
  SkinBitmapSet set{};
};

TEST_F(SkinBitmapsTest, TheBaseSkinFollowsTheDisplayThePreferenceAndTheFile) {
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
  for (int i = 0; i < 18; ++i) EXPECT_EQ(set.glyphSizes[i], SkinBitmaps_SizeDefault(i)) << SkinBitmaps_SizeKey(i);
  EXPECT_EQ(set.frameHotButtons, 1);
  EXPECT_EQ(set.thumbSizes[9][1], 27);
  EXPECT_EQ(set.speedSetSizes[0], 11);
  EXPECT_FALSE(set.hasTimeFontFace) << "the time display font stays the preference's";
  EXPECT_EQ(set.base[0].bitmap, nullptr);
  EXPECT_NE(set.base[0].cache, nullptr);
  EXPECT_EQ(Skin_GetBackgroundBrush(&set), set.base[0].cache);
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);
}

int GlyphIndex(const wchar_t* name) {
  for (int i = 0; i < kSkinGlyphSetCount; ++i) {
    if (lstrcmpW(SkinBitmaps_GlyphElement(i).name, name) == 0) return i;
  }
  return -1;
}

TEST_F(SkinBitmapsTest, WithoutASkinsFileThumbsMetersSilksPansAndTrackIconsAreBuiltIn) {
  SkinBitmaps_Load(&set, 1, SkinBitmapSource{nullptr, nullptr, TRUE, &log});
  ASSERT_EQ(set.baseSkin, 1);
  struct Case {
    int element;
    int width, height;
  } bases[] = {{12, 13, 19}, {13, 26, 19}, {15, 81, 13}, {16, 33, 11}, {7, 9, 64},
               {17, 128, 8}, {18, 8, 128}, {kSkinTrackIcons, 288, 36}};
  for (const Case& c : bases) {
    SCOPED_TRACE(SkinBitmaps_BaseElement(1, c.element).name);
    ASSERT_NE(set.base[c.element].bitmap, nullptr);
    EXPECT_EQ(set.base[c.element].width, c.width);
    EXPECT_EQ(set.base[c.element].height, c.height);
  }
  // Elements without a built-in image: the backgrounds and the button glyphs.
  EXPECT_EQ(set.base[kSkinBusBackground].bitmap, nullptr);
  EXPECT_EQ(set.glyphs[GlyphIndex(L"MainButtonGlyphs")].count, 0);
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
  HGDIOBJ old = SelectObject(dc, set.base[18].bitmap);
  const COLORREF foot = GetPixel(dc, 4, 127), top = GetPixel(dc, 4, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_GT(GetGValue(foot), GetRValue(foot));
  EXPECT_GT(GetRValue(top), GetGValue(top));
}

TEST_F(SkinBitmapsTest, AnUnreadableImageInTheSkinsFileLeavesTheBuiltInOne) {
  WriteText(folder + L"\\broken.bmp", "BM this is not a bitmap");
  WriteBmp(folder + L"\\back.bmp", 30, 40);
  WriteText(skins, "[Icons]\r\nVertMeter=broken.bmp\r\nVertFaderThumb=back.bmp\r\n");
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
    EXPECT_NE(set.base[i].bitmap, set.base[kSkinBackground].bitmap) << "its own copy, freed on its own";
    EXPECT_EQ(set.base[i].height, 20);
  }
  // The speed thumb key sets both the speed thumb and the speed-set thumb.
  EXPECT_EQ(set.thumbSizes[9][0], 15);
  EXPECT_EQ(set.speedSetSizes[0], 15);
  EXPECT_EQ(set.speedSetSizes[1], 11);
  EXPECT_EQ(set.glyphSizes[16], 21);
  EXPECT_TRUE(set.hasTimeFontFace);
  EXPECT_STREQ(set.timeFontFace, L"Courier New");
  // A strip of 64 pixels in cells of 16: four glyphs in each of the three lists.
  const SkinImageLists& main = set.glyphs[2];
  EXPECT_EQ(main.count, 4);
  EXPECT_NE(main.lists[2], nullptr);
  // The broken image: no image, plain colour, one log entry naming it.
  EXPECT_EQ(set.base[kSkinBusBackground].bitmap, nullptr);
  ASSERT_EQ(log.Count(QZERRORLOG_ERROR), 1);
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(log.GetAt(0)->text)).find(L"BusBackground"), std::wstring::npos);

  SkinBitmaps_Free(&set);
  EXPECT_EQ(set.base[kSkinBackground].bitmap, nullptr);
  EXPECT_EQ(set.glyphs[2].lists[0], nullptr);
}

}  // namespace
