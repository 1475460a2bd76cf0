// The AC-3 template functions on plug-in template records: the bit-rate
// index (exact rates, the lower third of a gap, the ends, a short extension
// left alone), the multiplexer's description of plain and studio templates
// (layout, presentation, flags, the passed-on words, 44.1 kHz refused), the
// classes and the missing template; and the three names in the program's
// export table, where the plug-ins find them.
#include "disc/ac3templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "cmake/testprogramexports.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"

namespace {

// A plug-in template record with an extension of `extensionBytes`.
struct Template {
  // The record as these tests lay it out: the class id at byte 24, the extension's size at byte
  // 532 and the extension itself from byte 536. Everything starts as zero, so a word that a test
  // does not set reads 0.
  std::vector<uint8_t> bytes;
  Template(const GUID& id, uint32_t extensionBytes) : bytes(536 + extensionBytes + 4, 0) {
    std::memcpy(bytes.data() + 24, &id, sizeof id);
    std::memcpy(bytes.data() + 532, &extensionBytes, 4);
  }
  // Offsets are in bytes from the extension's start and are not checked. The four bytes allocated
  // past the extension let a word at offset extensionBytes still fit.
  void SetWord(size_t offset, uint32_t v) { std::memcpy(bytes.data() + 536 + offset, &v, 4); }
  uint32_t GetWord(size_t offset) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + 536 + offset, 4);
    return v;
  }
  void* data() { return bytes.data(); }
};

// Between 32000 and 40000 the lower third ends near 34667, so 34000 stays at index 0 and 36000
// goes up to 1. Between 256000 and 320000 it ends near 277333, which parts 276000 (12) from 280000
// (13). Rates beyond either end take the end's index, negative ones included.
TEST(Ac3Templates, BitRatesGoToTheNearestIndexTheLowerOnlyInTheGapsLowerThird) {
  const struct {
    int32_t rate;
    int index;
  } kCases[] = {{0, 0},       {32000, 0},  {34000, 0},  {36000, 1},  {40000, 1},  {256000, 12},
                {276000, 12}, {280000, 13}, {639999, 18}, {640000, 18}, {900000, 18}, {-5, 0}};
  for (const auto& c : kCases) {
    Template t(CLSID_QzAc3RenderClass, 232);
    // 99 is no valid index, so a call that wrote nothing would show even where 0 is expected.
    t.SetWord(0, 99);
    EXPECT_EQ(QzFio_AC3Template_SetAC3Params(t.data(), c.rate), S_OK);
    EXPECT_EQ(t.GetWord(0), uint32_t(c.index)) << c.rate;
  }
  // One byte short of the 232 used above. The call still answers S_OK, as it does for a null
  // template, so the result alone does not tell whether an index was stored.
  Template shortOne(CLSID_QzAc3RenderClass, 231);
  shortOne.SetWord(0, 99);
  EXPECT_EQ(QzFio_AC3Template_SetAC3Params(shortOne.data(), 256000), S_OK);
  EXPECT_EQ(shortOne.GetWord(0), 99u) << "a 231-byte extension is left as it was";
  EXPECT_EQ(QzFio_AC3Template_SetAC3Params(nullptr, 256000), S_OK);
}

// An unknown mode (9) is not an error: it gives layout 0 and presentation 6. For studio templates,
// mode 6 with the low-frequency word and mode 7 without it both come out as layout 5.
TEST(Ac3Templates, PlainAndStudioTemplatesAreDescribedToTheMultiplexer) {
  const struct {
    const char* name;
    bool studio;
    uint32_t mode, lowFrequency, word132;
    uint32_t layout, presentation, flags;
  } kCases[] = {
      {"plain stereo", false, 2, 0, 0, 2, 3, 8},   {"plain mono", false, 1, 0, 1, 1, 1, 6},
      {"plain 3/2", false, 7, 1, 0, 7, 6, 8},      {"plain bad mode", false, 9, 0, 0, 0, 6, 8},
      {"studio 3/2 + LFE", true, 6, 1, 0, 5, 6, 4}, {"studio stereo + LFE", true, 2, 1, 0, 2, 3, 4},
      {"studio 3/2", true, 7, 0, 0, 5, 6, 4},       {"studio 2/1 + LFE", true, 3, 1, 0, 4, 6, 4},
  };
  for (const auto& c : kCases) {
    Template t(c.studio ? CLSID_QzAc3StudioRenderClass : CLSID_QzAc3RenderClass, 232);
    t.SetWord(0, 12);  // 256 kbit/s
    t.SetWord(12, c.mode);
    t.SetWord(16, c.lowFrequency);
    // The two values differ and echo their offsets, so swapped words would be noticed. Plain
    // templates pass them on; studio ones must report 0 in both fields.
    t.SetWord(24, 0x2424);
    t.SetWord(60, 0x6060);
    t.SetWord(132, c.word132);
    Dravmux_AC3CODEC_PLUGINEXTRAINFO info;
    // A non-zero fill makes any field the call leaves unwritten visible.
    std::memset(&info, 0xCD, sizeof info);
    ASSERT_EQ(QzFio_AC3Template_GetBDMUX_ExtraInfo(t.data(), &info), S_OK) << c.name;
    EXPECT_TRUE(IsEqualGUID(info.classId,
                            c.studio ? CLSID_QzAc3StudioRenderClass : CLSID_QzAc3RenderClass))
        << c.name;
    EXPECT_EQ(info.kind, 2u) << c.name;
    EXPECT_EQ(info.streamCoding, 0x81u) << c.name;
    EXPECT_EQ(info.layout, c.layout) << c.name;
    EXPECT_EQ(info.presentation, c.presentation) << c.name;
    EXPECT_EQ(info.samplingFrequency, 1u) << c.name;
    EXPECT_EQ(std::wstring(info.language), L"eng") << c.name;
    EXPECT_EQ(info.codingPosition, 0u) << c.name;
    EXPECT_EQ(info.flags, c.flags) << c.name;
    EXPECT_EQ(info.bitRateIndex, 12u) << c.name;
    EXPECT_EQ(info.setting60, c.studio ? 0u : 0x6060u) << c.name;
    EXPECT_EQ(info.setting24, c.studio ? 0u : 0x2424u) << c.name;
    EXPECT_EQ(std::wstring(info.description), L"ac3 audio stream") << c.name;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&info);
    // Because of the 0xCD fill, these bytes read 0 only if the call wrote them.
    for (size_t i : {16u, 24u, 95u, 144u, 167u, 688u}) EXPECT_EQ(raw[i], 0) << c.name << " byte " << i;
    // The studio function answers for its own class only.
    Dravmux_AC3CODEC_PLUGINEXTRAINFO studio;
    EXPECT_EQ(QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo(t.data(), &studio), c.studio ? S_OK : E_INVALIDARG)
        << c.name;
  }
}

TEST(Ac3Templates, MissingTemplatesShortExtensionsOtherClassesAndOtherRatesFail) {
  Dravmux_AC3CODEC_PLUGINEXTRAINFO info;
  EXPECT_EQ(QzFio_AC3Template_GetBDMUX_ExtraInfo(nullptr, &info), QZ_E_NOTEMPLATE);
  EXPECT_EQ(QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo(nullptr, &info), QZ_E_NOTEMPLATE);
  // The numbers are pinned too, since comparing a result with the constant alone would still pass
  // if the constant changed.
  EXPECT_EQ(QZ_E_NOTEMPLATE, HRESULT(0x8004E0A5));
  EXPECT_EQ(QZ_E_TEMPLATEEXTENSION, HRESULT(0x8004E0AF));

  Template plainShort(CLSID_QzAc3RenderClass, 231);
  EXPECT_EQ(QzFio_AC3Template_GetBDMUX_ExtraInfo(plainShort.data(), &info), QZ_E_TEMPLATEEXTENSION);
  // The studio function needs less than the plain one: 84 bytes are enough and 83 are not, against
  // the 231 refused for a plain template.
  Template studioShort(CLSID_QzAc3StudioRenderClass, 83);
  EXPECT_EQ(QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo(studioShort.data(), &info), QZ_E_TEMPLATEEXTENSION);
  // The extension is all zeros, so mode 0 is accepted here and only the size decides.
  Template studioEnough(CLSID_QzAc3StudioRenderClass, 84);
  EXPECT_EQ(QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo(studioEnough.data(), &info), S_OK);

  const GUID other = {0x144aa77f, 0xd7eb, 0x4f0b, {0xac, 0xd5, 0x61, 0xf0, 0x3b, 0xde, 0xfc, 0x36}};
  // Given the full 232 bytes, so that the class is the only reason left for refusal.
  Template video(other, 232);
  EXPECT_EQ(QzFio_AC3Template_GetBDMUX_ExtraInfo(video.data(), &info), E_INVALIDARG);

  // 44.1 kHz: E_FAIL, the record filled up to the sampling word, which stays 0.
  Template cd(CLSID_QzAc3RenderClass, 232);
  // The word at offset 4 selects the rate; the templates above leave it 0 and get
  // samplingFrequency 1.
  cd.SetWord(4, 1);
  cd.SetWord(12, 2);
  // Layout and presentation are checked after the failure because they are filled in before the
  // rate is refused.
  EXPECT_EQ(QzFio_AC3Template_GetBDMUX_ExtraInfo(cd.data(), &info), E_FAIL);
  EXPECT_EQ(info.layout, 2u);
  EXPECT_EQ(info.presentation, 3u);
  EXPECT_EQ(info.samplingFrequency, 0u);
}

// The names in tavro.exe's export table, where the plug-ins find them (the
// program lies beside the tests' folder in the build).
TEST(Ac3Templates, TheProgramExportsTheThreeFunctions) {
  std::vector<std::string> names;
  // Without a program to inspect, the test is skipped rather than failed.
  if (!TestProgram_ExportedNames(&names)) GTEST_SKIP() << "no program beside the tests";
  // Whole names are compared, so a decorated or mangled export would not match.
  for (const char* name : {"QzFio_AC3Template_SetAC3Params", "QzFio_AC3Template_GetBDMUX_ExtraInfo",
                           "QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " among " << names.size();
}

}  // namespace
