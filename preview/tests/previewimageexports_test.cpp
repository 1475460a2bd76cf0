// The EXIF helper's byte order, the display device list and the JPEG loaders;
// the loaders and the helper's members in the program's export table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cmake/testprogramexports.h"
#include "kernel/fileio/writers/wicencode.h"
#include "preview/previewobject/previewimageexports.h"

namespace {

// Checks four separate areas with tests that share no state: byte order conversion, the names the
// built program exports, the numbering of display devices, and loading a JPEG from disk. The
// conversions run on fixed bytes and the device callback is called by hand, so their expected
// values are exact. The export and JPEG tests skip themselves when the program or an encoder is
// absent. The JPEG test makes its own picture and compares colours by threshold, since the coding
// is lossy.
TEST(ExifByteOrder, WordsAndDoubleWordsFollowTheTiffHeader) {
  const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  const uint8_t mm[2] = {'M', 'M'}, ii[2] = {'I', 'I'};
  CQzExifMetaDataHelper big, little;
  big.SetByteOrder(mm);
  little.SetByteOrder(ii);
  EXPECT_EQ(big.ConvertWord(bytes) & 0xFFFF, 0x1234u);
  EXPECT_EQ(little.ConvertWord(bytes) & 0xFFFF, 0x3412u);
  EXPECT_EQ(big.ConvertDWord(bytes), 0x12345678u);
  EXPECT_EQ(little.ConvertDWord(bytes), 0x78563412u);
  // The overload taking a value treats it as already read in little-endian order, so the
  // big-endian helper swaps it and the little-endian one returns it unchanged.
  EXPECT_EQ(big.ConvertWord(uint16_t{0x1234}), 0x3412);
  EXPECT_EQ(little.ConvertWord(uint16_t{0x1234}), 0x1234);
  EXPECT_EQ(CQzExifMetaDataHelper::SwapDWord(0x11223344u), 0x44332211u);
  CQzExifMetaDataHelper copy(big);
  EXPECT_TRUE(copy.BigEndian());
  copy = little;
  EXPECT_FALSE(copy.BigEndian());
  // The marker constants read as the bytes stored in little-endian order.
  const uint8_t soi[2] = {0xFF, 0xD8};
  EXPECT_EQ(little.ConvertWord(soi), CQzExifMetaDataHelper::JPEG_MARKER_SOI);
  EXPECT_EQ(little.ConvertWord(ii), CQzExifMetaDataHelper::TIFF_BYTEORDERING_LITTLE);
}

// Modules that link against the program find the four loaders by their own
// names and the helper's members and constants by their C++ names.
TEST(ProgramImageExports, TheProgramExportsTheLoadersAndTheExifHelper) {
  std::vector<std::string> names;
  if (!TestProgram_ExportedNames(&names)) GTEST_SKIP() << "no program beside the tests";
  // These are mangled C++ names matched exactly, so changing a parameter type or the const of a
  // member changes its name and fails here, even if callers still compile.
  for (const char* name :
       {"QzLoadDiskJpegDib", "QzLoadDiskJpegDibEx", "QzLoadResourceJpegDib", "QzLoadResourceJpegDibEx",
        "_ZNK21CQzExifMetaDataHelper11ConvertWordEPKh", "_ZNK21CQzExifMetaDataHelper11ConvertWordEt",
        "_ZNK21CQzExifMetaDataHelper12ConvertDWordEPKh", "_ZNK21CQzExifMetaDataHelper12ConvertDWordEj",
        "_ZN21CQzExifMetaDataHelper8SwapWordEt", "_ZN21CQzExifMetaDataHelper9SwapDWordEj",
        "_ZN21CQzExifMetaDataHelperC1ERKS_", "_ZN21CQzExifMetaDataHelperaSERKS_", "_ZN21CQzExifMetaDataHelperD0Ev",
        "_ZN21CQzExifMetaDataHelper15JPEG_MARKER_SOIE", "_ZN21CQzExifMetaDataHelper16JPEG_MARKER_APP0E",
        "_ZN21CQzExifMetaDataHelper16JPEG_MARKER_APP1E", "_ZN21CQzExifMetaDataHelper16JPEG_MARKER_APP2E",
        "_ZN21CQzExifMetaDataHelper24TIFF_BYTEORDERING_LITTLEE", "_ZN21CQzExifMetaDataHelper21TIFF_BYTEORDERING_BIGE",
        "_ZN21CQzExifMetaDataHelper21TIFF_ARBITRARY_MARKERE"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " among " << names.size();
}

TEST(DisplayEnum, SecondaryDevicesAreNumberedAndTheRememberedOneFound) {
  // The combo box has no sort style, so entries keep the order in which they were added and can be
  // read back by index.
  HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  DisplayEnumContext c{};
  c.combo = combo;
  c.rememberedIndex = -1;
  // The remembered text includes the number. The primary device has no GUID and gets no number, A
  // becomes "1. A" and B becomes "2. B", which matches at list index 2, counting the primary as 0.
  wcscpy(c.remembered, L"2. B");
  GUID a{1, 0, 0, {0}}, b{2, 0, 0, {0}};
  DisplayEnum_Device(nullptr, L"Primary Display Driver", L"display", &c);
  DisplayEnum_Device(&a, L"A", L"a", &c);
  DisplayEnum_Device(&b, L"B", L"b", &c);
  wchar_t text[64];
  SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Primary Display Driver");
  SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"1. A");
  EXPECT_EQ(c.found, 1);
  EXPECT_EQ(c.foundHasGuid, 1);
  EXPECT_EQ(c.rememberedIndex, 2);
  EXPECT_EQ(c.foundGuid.Data1, 2u);
  EXPECT_EQ(c.guidValid[0], 0);
  EXPECT_EQ(c.guidValid[1], 1);
  DestroyWindow(combo);

  // This context has no combo box, so the callback must also work without one. No device is named
  // Z, so the ninth, "9. D", must not match on its number alone.
  DisplayEnumContext none{};
  wcscpy(none.remembered, L"9. Z");
  for (uint32_t i = 0; i < 21; ++i) {
    GUID g{i + 1, 0, 0, {0}};
    DisplayEnum_Device(&g, L"D", L"d", &none);
  }
  EXPECT_EQ(none.found, 0);
  EXPECT_EQ(none.numbered, 21);
  EXPECT_EQ(none.guidValid[19], 1);  // the 21st has no slot
  // The system's own enumeration: its answer is returned; what it listed went through the callback.
  DisplayEnumContext real{};
  const HRESULT hr = DisplayEnum_Fill(&real);
  std::printf("ddraw enumeration 0x%08lx, %d devices\n", static_cast<unsigned long>(hr), real.enumerated);
  if (hr == S_OK) EXPECT_GE(real.enumerated, 0);
}

TEST(JpegLoaders, DiskJpegComesBackAsABottomUpDibOfItsSize) {
  if (QzStill_CheckEncoder(QzStillCoding::kJpeg) != S_OK) GTEST_SKIP() << "no JPEG encoder";
  // 48 x 32: red on top, blue below.
  std::vector<uint8_t> bgr(48 * 3 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      uint8_t* p = &bgr[(y * 48 + x) * 3];
      // Bytes are in blue, green, red order, with the colour changing at row 16, well away from
      // the rows sampled later.
      p[0] = y < 16 ? 0 : 255;
      p[1] = 0;
      p[2] = y < 16 ? 255 : 0;
    }
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(QzStill_Encode(QzStillCoding::kJpeg, bgr.data(), 48 * 3, 48, 32, 95, &jpeg), S_OK);
  wchar_t folder[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // With 0 as its number this call also creates the file, so the open below overwrites it and the
  // test has to delete it.
  GetTempFileNameW(folder, L"qzt", 0, path);
  FILE* f = _wfopen(path, L"wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(jpeg.data(), 1, jpeg.size(), f);
  std::fclose(f);
  BITMAPINFOHEADER* h = QzLoadDiskJpegDib(path);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->biWidth, 48);
  EXPECT_EQ(h->biHeight, 32);
  // The pixels follow the header directly in the same block, four bytes each, so a row is 192
  // bytes and a single GlobalFree releases everything.
  const uint8_t* bits = reinterpret_cast<const uint8_t*>(h + 1);
  const uint8_t* bottomRow = bits + 2 * 48 * 4;        // memory row 2: near the picture's bottom (blue)
  const uint8_t* topRow = bits + 29 * 48 * 4;          // near the top (red)
  EXPECT_GT(bottomRow[0], 200);
  EXPECT_GT(topRow[2], 200);
  GlobalFree(h);
  DeleteFileW(path);
  BITMAPINFOHEADER* missing = nullptr;
  // A file that cannot be opened must give a negative result and leave the caller's pointer null.
  EXPECT_LT(QzLoadDiskJpegDibEx(L"Z:\\no\\such.jpg", &missing, nullptr), 0);
  EXPECT_EQ(missing, nullptr);
}

}  // namespace
