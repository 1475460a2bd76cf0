// Skins from their sources: the fixture skin (make_skin.py, Python's zipfile)
// as a zip archive and as a folder under the program's skins folder, loaded
// by the manager with a reader that makes an image element of each file;
// shared images, the purge of an empty skin, damaged archives and images, a
// seeded mutation run over the archive, and the GDI objects of many loads.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"
#include "skins/wskynmanager.h"
#include "skins/skinsource.h"
#include "ui/images/dib.h"
#include "ui/images/dibwic.h"

namespace {

// An all-zero subRect asks for the whole file: Test.Panel comes out at the full 30 x 30 pixels.
// Otherwise the four words are left, top, right and bottom, each halved to give pixels, so {0, 0,
// 20, 20} is the 10 x 10 top left corner.
struct ImageUse {
  const wchar_t* element;
  const wchar_t* file;
  int32_t subRect[4];  // dimension words: pixels * 2
};

// Elements 0 and 1 share file and sub-rectangle, 2 cuts another corner of the
// same file, 3 names the file in other letter case.
const ImageUse kUses[] = {
    {L"Test.Panel", L"panel.png", {0, 0, 0, 0}},
    {L"Test.PanelAgain", L"panel.png", {0, 0, 0, 0}},
    {L"Test.PanelCorner", L"panel.png", {0, 0, 20, 20}},
    {L"Test.PanelOtherCase", L"Panel.png", {0, 0, 0, 0}},
    {L"Test.Strip", L"strip.bmp", {0, 0, 0, 0}},
    {L"Test.Rgb", L"rgb.png", {0, 0, 0, 0}},
    {L"Test.Glyph", L"images/Glyph \u00fc\u00e9.png", {0, 0, 0, 0}},
};
constexpr int kUseCount = sizeof(kUses) / sizeof(kUses[0]);

// A manager whose skin reader makes one image element per use, by name.
class ReadingManager : public CQzWSkynManager {
 public:
  // A test may replace this list to ask for other files, but its element names must still come
  // from kUses, because AddAppElements registers those and not the ones in this list.
  std::vector<ImageUse> uses{kUses, kUses + kUseCount};
  // One entry per use, in the order of uses. With the default list, index 0 is panel.png and index
  // 4 is strip.bmp, which the damage tests rely on.
  std::vector<HRESULT> results;

  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override {
    HRESULT hr = S_OK;
    for (int i = 0; i < 12 && SUCCEEDED(hr); ++i) {
      names_[i] = L"Test.Slot" + std::to_wstring(i);
    }
    // The row count is read once, before anything is added, and id then advances by one for each
    // element, so the new ids follow on from the rows already there. After a failure nothing more
    // is added.
    int32_t id = ElementRowCount() + kFirstId;
    for (const ImageUse& use : kUses) {
      if (SUCCEEDED(hr)) hr = add->AddElement(id++, use.element, new CQzWSkynElementImage(nullptr));
    }
    // The names live in a member array filled beforehand, so the c_str() pointers stay good after
    // this function returns. No use in kUses names a slot, so these elements get no image from a
    // skin.
    for (int i = 0; i < 12 && SUCCEEDED(hr); ++i)
      hr = add->AddElement(id++, names_[i].c_str(), new CQzWSkynElementImage(nullptr));
    return hr;
  }

 protected:
  // Returns S_OK even when images fail, so one bad file does not fail the reading; the outcome of
  // each image is in results. The list is cleared only here, so a load that ends before reaching
  // this function leaves the previous load's results in place.
  HRESULT ReadSkin(CQzWSkynSkinSource* source, CQzErrorLog* log) override {
    results.clear();
    for (const ImageUse& use : uses) {
      WSKYN_IMAGE_REF_DEF def{};
      def.fileName = use.file;
      for (int i = 0; i < 4; ++i) def.subRect[i] = use.subRect[i];
      CQzWSkynElement* element = nullptr;
      HRESULT hr = CreateImage(&element, def, source);
      if (SUCCEEDED(hr)) {
        hr = SetElement(use.element, WSKYN_KIND_IMAGE, element);
        // The element is deleted here only when SetElement refuses it. After a success it must not
        // be touched, as the manager then holds it.
        if (FAILED(hr)) delete element;
      } else if (log) {
        // Only a failed CreateImage adds a line, so the log can be counted against the number of
        // refused files. A failed SetElement shows up in results alone.
        log->Add(1, 0, use.file, 0, 0, FALSE);
      }
      results.push_back(hr);
    }
    return S_OK;
  }

 private:
  std::wstring names_[12];
};

// An unset variable gives a null pointer, from which a std::string must not be built, so it
// becomes an empty string. SetUp and TearDown both take empty as "not set".
std::string FixtureDir() {
  const char* dir = std::getenv("TAVRO_SKIN_FIXTURES");
  return dir ? dir : "";
}

// A file that can't be opened and one with no bytes both give an empty vector. The final resize
// trims to the count really read, which stays 0 if the read fails.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  DWORD size = GetFileSize(f, nullptr), read = 0;
  bytes.resize(size);
  if (size) ReadFile(f, bytes.data(), size, &read, nullptr);
  CloseHandle(f);
  bytes.resize(read);
  return bytes;
}

// Returns void because ASSERT_NE needs that; a failure ends this function only, not the calling
// test. CREATE_ALWAYS drops the old content, so a shorter damaged.zip keeps no tail of the one
// before, and an empty vector makes a file of length zero.
void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

// Zip fields are little-endian: the bytes 34 12 read as 0x1234. Nothing checks the range, so the
// caller must make sure that the whole field lies inside the vector.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16); }
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The pixels an element paints from.
std::vector<uint8_t> PixelsOf(CQzWSkynManager& manager, const wchar_t* element) {
  // The cast is unchecked, so the name must belong to an image element. An element without an
  // image gives an empty vector, which callers have to rule out before indexing.
  auto* image = static_cast<CQzWSkynElementImage*>(manager.FindElement(manager.FindElementId(element)));
  RECT r{};
  const CQzDib* dib = image && image->ImageRef() ? image->ImageRef()->GetDib(&r) : nullptr;
  if (!dib) return {};
  std::vector<uint8_t> pixels;
  for (int y = r.top; y < r.bottom; ++y) {
    // Rows are stored bottom-up: the top row has the highest address and each row down is one
    // stride lower. The cast keeps the product signed, so that the offset can be subtracted
    // properly.
    const BYTE* row = dib->GetTopRow() - static_cast<ptrdiff_t>(y) * dib->Stride();
    // Four bytes per pixel, and only the columns of the rectangle, so row padding never enters a
    // comparison.
    pixels.insert(pixels.end(), row + 4 * r.left, row + 4 * r.right);
  }
  return pixels;
}

class SkinSources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before COM and WIC are started. TearDown runs all the same, which is
    // why it repeats this test before undoing anything.
    if (FixtureDir().empty()) GTEST_SKIP() << "TAVRO_SKIN_FIXTURES not set (run through ctest)";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(SUCCEEDED(QzInitWIC()));
    WSKYN_START start{};
    start.instance = GetModuleHandleW(nullptr);
    ASSERT_EQ(S_OK, manager.Init(&start));
    folder = manager.SkinsFolder();
    archive = ReadAll(folder + L"skin.zip");
    ASSERT_FALSE(archive.empty()) << "no skin.zip in the skins folder";
  }
  void TearDown() override {
    if (FixtureDir().empty()) return;
    // The reverse of SetUp's order: the manager lets go of its images while WIC and COM are still
    // up.
    manager.Cleanup();
    DeleteFileW((folder + L"damaged.zip").c_str());
    QzDeInitWIC();
    CoUninitialize();
  }
  // The entry's local header offset and data offset in the archive.
  size_t DataOffsetOf(const char* name) {
    // The end record is 22 bytes long when the archive has no comment, so this holds only for a
    // fixture without one. Its field at 10 is the number of entries and the one at 16 the offset
    // of the directory.
    const size_t eocd = archive.size() - 22;
    size_t at = U32(archive, eocd + 16);
    for (int i = 0; i < U16(archive, eocd + 10); ++i) {
      const uint16_t nameLength = U16(archive, at + 28);
      const std::string entry(archive.begin() + at + 46, archive.begin() + at + 46 + nameLength);
      if (entry == name) {
        const size_t local = U32(archive, at + 42);
        // The data follows the local header's 30 fixed bytes, its name and its extra field. Both
        // lengths are read from the local header, since its extra field may differ in length from
        // the directory's. A header at 0 with a 9 byte name and no extra field gives 39.
        return local + 30 + U16(archive, local + 26) + U16(archive, local + 28);
      }
      at += 46 + nameLength + U16(archive, at + 30) + U16(archive, at + 32);
    }
    // Zero can stand for "not found", as a local header always comes before an entry's data.
    return 0;
  }

  ReadingManager manager;
  std::wstring folder;
  std::vector<uint8_t> archive;
};

TEST_F(SkinSources, ArchiveAndFolderGiveTheSameImagesPixelForPixel) {
  ASSERT_EQ(S_OK, manager.LoadSkin(L"skin.zip", nullptr));
  for (HRESULT hr : manager.results) EXPECT_EQ(S_OK, hr);
  std::vector<std::vector<uint8_t>> fromZip;
  // The pixels are copied out now because the next load replaces the images of these same
  // elements.
  for (const ImageUse& use : kUses) fromZip.push_back(PixelsOf(manager, use.element));
  ASSERT_EQ(S_OK, manager.LoadSkin(L"skinfolder", nullptr));
  EXPECT_EQ(L"skinfolder", manager.CurrentSkinName());
  for (int i = 0; i < kUseCount; ++i) {
    EXPECT_EQ(S_OK, manager.results[i]);
    const std::vector<uint8_t> fromFolder = PixelsOf(manager, kUses[i].element);
    EXPECT_FALSE(fromFolder.empty());
    EXPECT_TRUE(fromZip[i] == fromFolder) << "image " << i;
  }
  // The nine-grid's centre is translucent and stored premultiplied: (40, 80, 120) at alpha 128.
  const std::vector<uint8_t> panel = PixelsOf(manager, L"Test.Panel");
  ASSERT_EQ(30u * 30u * 4u, panel.size());
  // Bytes run blue, green, red, alpha. Pixel (15, 15) starts at (15 * 30 + 15) * 4 = 1860; its
  // blue is 120 * 128 / 255 = 60 and its red 40 * 128 / 255 = 20, in integer division.
  const uint8_t* centre = &panel[(15 * 30 + 15) * 4];
  EXPECT_EQ(120 * 128 / 255, centre[0]);
  EXPECT_EQ(40 * 128 / 255, centre[2]);
  EXPECT_EQ(128, centre[3]);
  const uint8_t* corner = &panel[0];
  EXPECT_EQ(200, corner[2]);
  EXPECT_EQ(255, corner[3]);
  // The other letter case is another file.
  EXPECT_EQ(9, PixelsOf(manager, L"Test.PanelOtherCase")[2]);
}

TEST_F(SkinSources, ImagesAreSharedByFileAndSubRectangleAndAnEmptySkinLetsThemGo) {
  ASSERT_EQ(S_OK, manager.LoadSkin(L"skin.zip", nullptr));
  auto image = [&](const wchar_t* name) {
    return static_cast<CQzWSkynElementImage*>(manager.FindElement(manager.FindElementId(name)))->ImageRef();
  };
  EXPECT_EQ(image(L"Test.Panel"), image(L"Test.PanelAgain"));  // one reference for two elements
  EXPECT_NE(image(L"Test.Panel"), image(L"Test.PanelCorner"));
  EXPECT_EQ(image(L"Test.Panel")->Resource(), image(L"Test.PanelCorner")->Resource());
  EXPECT_NE(image(L"Test.Panel")->Resource(), image(L"Test.PanelOtherCase")->Resource());
  // Seven uses make six references, as Test.Panel and Test.PanelAgain share one. The files are
  // five, because the three uses of panel.png share one resource and Panel.png counts apart.
  EXPECT_EQ(kUseCount - 1, manager.ImageRefs().ReferenceCount());
  EXPECT_EQ(5, manager.ImageRefs().ResourceCount());
  const RECT corner = image(L"Test.PanelCorner")->SubRect();
  EXPECT_EQ(10, corner.right);  // dimension word 20 is 10 pixels
  // A reference held outside the skin survives the empty skin; the others go.
  CQzPtr<CQzWSkynImageRef> held = image(L"Test.Strip");
  ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  EXPECT_EQ(1, manager.ImageRefs().ReferenceCount());
  held = nullptr;
  // The count is checked after another empty load, not straight after the pointer is dropped, so
  // that the purge has run again.
  ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  EXPECT_EQ(0, manager.ImageRefs().ReferenceCount());
}

TEST_F(SkinSources, ImagesThatCannotBeMadeLeaveTheBuiltInAndOneLogLineEach) {
  manager.uses = {{L"Test.Panel", L"notimage.png", {0, 0, 0, 0}},
                  {L"Test.PanelAgain", L"empty.png", {0, 0, 0, 0}},
                  {L"Test.Strip", L"missing.png", {0, 0, 0, 0}},
                  {L"Test.Rgb", L"rgb.png", {0, 0, 0, 0}}};
  for (const wchar_t* skin : {L"skin.zip", L"skinfolder"}) {
    CQzErrorLog log;
    ASSERT_EQ(S_OK, log.Init());
    CQzWSkynElement* builtin = manager.GetBuiltInElement(manager.FindElementId(L"Test.Panel"));
    ASSERT_EQ(S_OK, manager.LoadSkin(skin, &log));
    ASSERT_EQ(4u, manager.results.size());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(FAILED(manager.results[i])) << i;
    // The exact code is asked of the archive only; from the folder any failure will do.
    if (lstrcmpW(skin, L"skin.zip") == 0) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(QZSKYN_E_BADIMAGE, manager.results[i]) << i;
    }
    // The good file comes last, which shows that the three failures before it did not stop the
    // reading.
    EXPECT_EQ(S_OK, manager.results[3]);
    EXPECT_EQ(3, log.Count(QZERRORLOG_ALL));
    EXPECT_EQ(builtin, manager.FindElement(manager.FindElementId(L"Test.Panel")));  // the element keeps its object
    EXPECT_EQ(1, manager.ImageRefs().ReferenceCount());
    log.Term();
  }
  // A sub-rectangle outside the image is clamped into it and reported as not valid.
  manager.uses = {{L"Test.Panel", L"panel.png", {20, 20, 200, 80}}};
  ASSERT_EQ(S_OK, manager.LoadSkin(L"skin.zip", nullptr));
  auto* image = static_cast<CQzWSkynElementImage*>(manager.FindElement(manager.FindElementId(L"Test.Panel")));
  EXPECT_FALSE(image->ImageRef()->IsSubRectValid());
  const RECT r = image->ImageRef()->SubRect();
  // Halved, the words give {10, 10, 100, 40}; the 30 x 30 image cuts that to {10, 10, 30, 30}.
  EXPECT_EQ((RECT{10, 10, 30, 30}).right, r.right);
  EXPECT_EQ(30, r.bottom);
}

TEST_F(SkinSources, DamagedArchivesAreRefusedAndTheSkinInUseStays) {
  ASSERT_EQ(S_OK, manager.LoadSkin(L"skinfolder", nullptr));
  const size_t eocd = archive.size() - 22;
  const size_t directory = U32(archive, eocd + 16);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool opens;  // the archive opens and only the damaged entry is refused
  };
  std::vector<Case> cases;
  {
    // The end record kept, the directory cut short before it.
    std::vector<uint8_t> b(archive.begin(), archive.begin() + directory + 20);
    // Only 20 of the first directory header's 46 fixed bytes are left, while the end record still
    // gives the old offset and entry count.
    b.insert(b.end(), archive.begin() + eocd, archive.end());
    cases.push_back({"truncated directory", b, false});
  }
  {
    std::vector<uint8_t> b = archive;
    // Bit 0 of the flags at offset 8 marks encryption. Only the directory's copy is changed, not
    // the one in the local header.
    b[directory + 8] |= 1;  // the first entry encrypted
    cases.push_back({"encrypted", b, true});
  }
  {
    std::vector<uint8_t> b = archive;
    Put32(&b, directory + 20, 0xFFFFFFFFu);  // the first entry's sizes in a zip64 record
    Put32(&b, directory + 24, 0xFFFFFFFFu);
    cases.push_back({"zip64", b, true});
  }
  cases.push_back({"no end record", std::vector<uint8_t>(archive.begin(), archive.begin() + eocd), false});
  cases.push_back({"empty file", {}, false});
  for (const Case& c : cases) {
    // Loaded afresh for each case, since a case that opens leaves damaged.zip as the current skin,
    // and the refused ones are checked against skinfolder's name and its six references.
    ASSERT_EQ(S_OK, manager.LoadSkin(L"skinfolder", nullptr));
    WriteAll(folder + L"damaged.zip", c.bytes);
    CQzErrorLog log;
    ASSERT_EQ(S_OK, log.Init());
    const HRESULT hr = manager.LoadSkin(L"damaged.zip", &log);
    EXPECT_EQ(1, log.Count(QZERRORLOG_ALL)) << c.what;
    if (c.opens) {
      EXPECT_EQ(S_OK, hr) << c.what;
      EXPECT_EQ(QZSKYN_E_BADIMAGE, manager.results[0]) << c.what;
      EXPECT_EQ(S_OK, manager.results[4]) << c.what;
    } else {
      EXPECT_TRUE(FAILED(hr)) << c.what;
      EXPECT_EQ(L"skinfolder", manager.CurrentSkinName()) << c.what;
      EXPECT_EQ(kUseCount - 1, manager.ImageRefs().ReferenceCount()) << c.what;
    }
    log.Term();
  }
  // A stored entry whose bytes no longer match its CRC: the archive opens, that image is refused.
  std::vector<uint8_t> b = archive;
  const size_t strip = DataOffsetOf("strip.bmp");
  ASSERT_NE(0u, strip);
  // XOR with a nonzero value is certain to change the byte, while lengths and offsets stay as they
  // were, so only the checksum can tell.
  b[strip + 60] ^= 0x5A;
  WriteAll(folder + L"damaged.zip", b);
  ASSERT_EQ(S_OK, manager.LoadSkin(L"damaged.zip", nullptr));
  EXPECT_EQ(QZSKYN_E_BADIMAGE, manager.results[4]);
  EXPECT_EQ(S_OK, manager.results[0]);
}

TEST_F(SkinSources, MutatedArchivesNeverCrashAndLeaveNoGdiObjectsBehind) {
  // Counted after SetUp, so the objects made by starting the manager are part of the baseline.
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(S_OK, manager.LoadSkin(i % 2 ? L"skinfolder" : L"skin.zip", nullptr));
    // Each round ends on the empty skin, the state in which the baseline was taken; otherwise the
    // current skin's bitmaps would be counted too.
    ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  }
  EXPECT_EQ(before, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  const char* last = std::getenv("TAVRO_MUTATION_SEEDS");
  const int seeds = last ? std::atoi(last) : 200;
  for (int seed = 1; seed <= seeds; ++seed) {
    // The generator's sequence is fixed by the C++ standard and used without a distribution, so
    // the seed number in a failure message is enough to repeat the run.
    std::mt19937 random(static_cast<uint32_t>(seed));
    std::vector<uint8_t> b = archive;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int f = 0; f < flips; ++f) b[random() % b.size()] = static_cast<uint8_t>(random());
    // About one archive in four is also cut, to a length from 0 up to one byte less than the full
    // size.
    if (random() % 4 == 0) b.resize(random() % b.size());
    WriteAll(folder + L"damaged.zip", b);
    const HRESULT hr = manager.LoadSkin(L"damaged.zip", nullptr);
    // Opening and failing are both fine, as a changed byte may not matter; what this rejects is a
    // success code other than S_OK.
    ASSERT_TRUE(hr == S_OK || FAILED(hr)) << "seed " << seed;
    for (HRESULT each : manager.results) ASSERT_TRUE(each == S_OK || FAILED(each)) << "seed " << seed;
    // Going back to the empty skin lets go of damaged.zip's images before the next seed, and keeps
    // the final count comparable with the baseline.
    ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr)) << "seed " << seed;
  }
  EXPECT_EQ(before, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

}  // namespace
