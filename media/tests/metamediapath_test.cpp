#include <gtest/gtest.h>

#include <string>

#include "media/readers/metamediapath.h"

namespace {

struct ParseCase {
  const char* what;
  const wchar_t* path;
  HRESULT result;
  int32_t kind;
  const wchar_t* name;
  int64_t number;
  int32_t variant;
  int32_t rangeCount;
  int64_t start0, start1, length;
  int32_t reversed, layoutMode;
};

TEST(MetaMediaPath, ParsesEveryKindAndRefusesMalformedPaths) {
  const ParseCase cases[] = {
      {"generated with variant", L"META:\\Video Generator\\{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D} (12)[3]", S_OK, 1,
       L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}", 12, 3, 0, 0, 0, 0, 0, 0},
      {"generated without variant", L"META:\\Video Generator\\{X} (2)", S_OK, 1, L"{X}", 2, -1, 0, 0, 0, 0, 0, 0},
      {"leading part of a kind word", L"META:\\Video\\{B9} (7)", S_OK, 1, L"{B9}", 7, -1, 0, 0, 0, 0, 0, 0},
      {"image sequence", L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]", S_OK, 2, L"C:\\img\\f0001.png", 1,
       -1, 0, 0, 0, 0, 0, 0},
      {"sub-clip", L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][50000000][0][0:0:0:0:0:0:0]", S_OK, 3,
       L"C:\\clips\\a.avi", 3, -1, 1, 0, 0, 50000000, 0, 0},
      {"two starts, a third ignored", L"META:\\SubClip\\{C:\\a|C:\\b} (1)[5|6|7][9][1][2:0:0:0:0:0:0]", S_OK, 3,
       L"C:\\a|C:\\b", 1, -1, 2, 5, 6, 9, 1, 2},
      {"nested pseudo source keeps its braces",
       L"META:\\SubClip\\{META:\\Image Sequence\\{C:\\f1.png} (1)[2][0]} (4)[1][2][0][0:0:0:0:0:0:0]", S_OK, 3,
       L"META:\\Image Sequence\\{C:\\f1.png} (1)[2][0]", 4, -1, 1, 1, 0, 2, 0, 0},
      {"white space after brackets", L"META:\\SubClip\\{C:\\a} (2)[ 10][ 20][ 1][ 3:1]", S_OK, 3, L"C:\\a", 2, -1, 1,
       10, 0, 20, 1, 3},
      {"negative numbers", L"META:\\SubClip\\{C:\\a} (-2)[-10][-20][0][0]", S_OK, 3, L"C:\\a", -2, -1, 1, -10, 0,
       -20, 0, 0},
      {"overflowing number is clamped", L"META:\\Video Generator\\{X} (99999999999999999999999)", S_OK, 1, L"{X}",
       INT64_MAX, -1, 0, 0, 0, 0, 0, 0},
      {"missing closing brace runs to the end", L"META:\\SubClip\\{C:\\unterminated", S_OK, 3, L"C:\\unterminated", 0,
       -1, 0, 0, 0, 0, 0, 0},
      {"fields absent", L"META:\\SubClip\\{C:\\a}", S_OK, 3, L"C:\\a", 0, -1, 0, 0, 0, 0, 0, 0},
      {"empty body", L"META:\\Image Sequence\\", S_OK, 2, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"lower-case prefix", L"meta:\\SubClip\\{C:\\a} (1)", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"no backslash after the kind", L"META:\\SubClip", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"unknown kind", L"META:\\Nothing\\x", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"kind word longer than any", L"META:\\SubClips\\{x}", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"empty kind word", L"META:\\\\{x}", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"kind compared case-sensitively", L"META:\\subclip\\{x}", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"plain file", L"C:\\plain.avi", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    MetaMediaDescriptor d;
    EXPECT_EQ(MetaMediaPath_Parse(c.path, &d), c.result) << c.what;
    if (FAILED(c.result)) continue;
    EXPECT_EQ(d.kind, c.kind) << c.what;
    EXPECT_STREQ(d.name, c.name) << c.what;
    EXPECT_EQ(d.number, c.number) << c.what;
    EXPECT_EQ(d.variant, c.variant) << c.what;
    EXPECT_EQ(d.rangeCount, c.rangeCount) << c.what;
    EXPECT_EQ(d.starts[0], c.start0) << c.what;
    EXPECT_EQ(d.starts[1], c.start1) << c.what;
    EXPECT_EQ(d.length, c.length) << c.what;
    EXPECT_EQ(d.reversed, c.reversed) << c.what;
    EXPECT_EQ(d.layout.mode, c.layoutMode) << c.what;
  }
  MetaMediaDescriptor d;
  EXPECT_EQ(MetaMediaPath_Parse(nullptr, &d), E_POINTER);
  EXPECT_FALSE(IsMetaMediaPath(L"META:"));
  EXPECT_FALSE(IsMetaMediaPath(nullptr));
}

TEST(MetaMediaPath, BuildsTheTextsItParses) {
  const wchar_t* paths[] = {
      L"META:\\Video Generator\\{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D} (12)[3]",
      L"META:\\Video Generator\\{X} (2)",
      L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]",
      L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][50000000][0][0:0:0:0:0:0:0]",
      L"META:\\SubClip\\{C:\\a|C:\\b} (1)[5|6][9][1][2:3:4:5:6:1:1]",
      L"META:\\SubClip\\{META:\\Image Sequence\\{C:\\f1.png} (1)[2][0]} (4)[1][2][0][0:0:0:0:0:0:0]",
  };
  for (const wchar_t* path : paths) {
    MetaMediaDescriptor d;
    ASSERT_EQ(MetaMediaPath_Parse(path, &d), S_OK);
    wchar_t built[600];
    EXPECT_EQ(MetaMediaPath_BuildFromParsed(&d, 600, built), S_OK);
    EXPECT_STREQ(built, path);
  }
}

TEST(MetaMediaPath, BuildingReportsCutsAndNeverOverruns) {
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaSubClip;
  lstrcpyW(d.name, L"{C:\\clips\\a.avi}");
  d.number = 3;
  d.rangeCount = 1;
  d.length = 50000000;
  const std::wstring full = L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][50000000][0][0:0:0:0:0:0:0]";
  for (int capacity = 1; capacity <= static_cast<int>(full.size()) + 2; ++capacity) {
    wchar_t text[100];
    wmemset(text, L'#', 100);
    const HRESULT hr = MetaMediaPath_Build(&d, capacity, text);
    const int written = lstrlenW(text);
    EXPECT_LT(written, capacity) << capacity;
    EXPECT_EQ(text[capacity], L'#') << capacity;  // nothing past the capacity
    EXPECT_EQ(full.compare(0, written, text), 0) << capacity;
    const int afterName = 14 + 16;
    const HRESULT expected = capacity > static_cast<int>(full.size()) ? S_OK
                             : capacity <= 14                          ? S_FALSE
                             : capacity <= afterName + 1               ? E_INVALIDARG
                                                                       : S_FALSE;
    EXPECT_EQ(hr, expected) << capacity;
  }
  d.kind = 0;
  wchar_t text[20];
  EXPECT_EQ(MetaMediaPath_Build(&d, 20, text), E_INVALIDARG);
  EXPECT_EQ(MetaMediaPath_Build(nullptr, 20, text), E_POINTER);
}

TEST(MetaMediaPath, PrefixesAndLegacyGeneratorNames) {
  wchar_t text[64];
  int remaining = 0;
  EXPECT_EQ(MetaMediaPath_WritePrefix(kMetaMediaImageSequence, text, 64, &remaining), 21);
  EXPECT_STREQ(text, L"META:\\Image Sequence\\");
  EXPECT_EQ(remaining, 43);
  EXPECT_EQ(MetaMediaPath_WritePrefix(9, text, 64, &remaining), 0);
  EXPECT_STREQ(text, L"");
  EXPECT_EQ(MetaMediaPath_SubClipPrefix(text, 64, L"C:\\a.avi"), S_OK);
  EXPECT_STREQ(text, L"META:\\SubClip\\{C:\\a.avi}");
  EXPECT_EQ(MetaMediaPath_SubClipPrefix(text, 64, nullptr), S_OK);
  EXPECT_STREQ(text, L"META:\\SubClip\\");
  EXPECT_EQ(MetaMediaPath_SubClipPrefix(text, 10, L"C:\\a.avi"), S_FALSE);
  EXPECT_STREQ(text, L"META:\\Sub");
  EXPECT_STREQ(MetaMediaPath_LegacyGeneratorId(L"text surface"), L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}");
  EXPECT_STREQ(MetaMediaPath_LegacyGeneratorId(L"Test Pattern Surface"), L"{6D45EE23-8B30-11d2-95F5-00C04F8EDC2D}");
  EXPECT_STREQ(MetaMediaPath_LegacyGeneratorId(L"{Text Surface}"), L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}");
  EXPECT_EQ(MetaMediaPath_LegacyGeneratorId(L"Surface"), nullptr);
}

}  // namespace
