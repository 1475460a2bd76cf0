// The disc format tables and the stream file renderers: the rows and their
// lookups, the MPEG parameter record of a video row byte for byte, the
// templates the two renderers make (the DVD's picture, rate, group and
// container; PCM's block align and rate from the class's own template), the
// class ids, titles and output names, and the size estimate.
#include "disc/discformats.h"
#include "disc/filerender.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/mpeg2writer.h"
#include "kernel/fileio/writers/renderformat.h"

namespace {

// Copies four bytes out with memcpy, so the record is checked by byte offset instead of by field
// name, without alignment or aliasing trouble. Nothing checks the offset here: the highest one
// used is 68, whose four bytes end exactly at the 72 the record gives as its size.
uint32_t Word(const _qzmpeg_generic_template_params& p, size_t offset) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, 4);
  return v;
}

// The program's file-I/O manager for the renderers that ask for a class.
class DiscFormats : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp skips the test body, but TearDown still runs, which is why manager_
  // starts as null and is tested before its release.
  void SetUp() override {
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
  }
  void TearDown() override {
    // The global instance is cleared before the reference goes, so it never points at a manager
    // this fixture has already let go.
    QzFileIOMgr_SetInstance(nullptr);
    if (manager_) manager_->Release();
  }
  IQzFileIOMgrForApp* manager_ = nullptr;
};

TEST_F(DiscFormats, VideoRowsGiveTheirMpegRecordAndTemplate) {
  DiscVideoFormats table;
  ASSERT_EQ(DiscVideoFormats_Build(&table), S_OK);
  ASSERT_EQ(table.size(), 6u);
  const struct {
    int row;
    // The flags differ only in their two low bits: bit 0 is set in the 16:9 rows and bit 1 in the
    // 24 fps rows, so row 2, which is both, has 0xB693 and row 1, which is neither, has 0xB690.
    // The group is 15 for 480 lines and 12 for 576.
    uint32_t flags, width, height, group, fieldCode;
    double rate;
    int32_t fieldWord;
    const char* aspect;
  } kCases[] = {
      {0, 0xB692, 720, 480, 15, 0, 24.0, QZFIELDWORD_PROGRESSIVE, "4:3"},
      {1, 0xB690, 720, 480, 15, 2, 30000.0 / 1001.0, QZFIELDWORD_LOWER_FIRST, "4:3"},
      {2, 0xB693, 720, 480, 15, 0, 24.0, QZFIELDWORD_PROGRESSIVE, "16:9"},
      {3, 0xB691, 720, 480, 15, 2, 30000.0 / 1001.0, QZFIELDWORD_LOWER_FIRST, "16:9"},
      {4, 0xB690, 720, 576, 12, 2, 25.0, QZFIELDWORD_LOWER_FIRST, "4:3"},
      {5, 0xB691, 720, 576, 12, 2, 25.0, QZFIELDWORD_LOWER_FIRST, "16:9"},
  };
  for (const auto& c : kCases) {
    DiscVideoFormat row;
    ASSERT_EQ(DiscVideoFormats_Get(table, c.row, &row), S_OK);
    const _qzmpeg_generic_template_params p = DiscVideo_MpegParams(row);
    EXPECT_EQ(Word(p, 0), 72u);
    // Compared as bytes in memory order; the same four bytes read as a little-endian number would
    // show the letters reversed.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&p) + 4, "sgmp", 4), 0);
    EXPECT_EQ(Word(p, 8), 0x44564400u);
    EXPECT_EQ(Word(p, 12), c.flags) << "row " << c.row;
    EXPECT_EQ(Word(p, 16), c.width);
    EXPECT_EQ(Word(p, 20), c.height);
    double rate;
    // The rate is a double filling bytes 24 to 31, so it is copied whole and not through Word.
    std::memcpy(&rate, reinterpret_cast<const uint8_t*>(&p) + 24, 8);
    EXPECT_DOUBLE_EQ(rate, c.rate);
    EXPECT_EQ(Word(p, 40), 8000000u);
    EXPECT_EQ(Word(p, 44), 8000000u);
    EXPECT_EQ(Word(p, 56), c.group) << "row " << c.row;
    EXPECT_EQ(Word(p, 60), 3u);
    EXPECT_EQ(Word(p, 64), c.fieldCode);
    // With the offsets checked above, these zeros cover the whole 72 bytes, so a value that lands
    // in a wrong slot makes some check fail.
    for (size_t zero : {32u, 36u, 48u, 52u, 68u}) EXPECT_EQ(Word(p, zero), 0u) << "row " << c.row << " byte " << zero;

    CQzVideoFileRender render(row);
    EXPECT_TRUE(IsEqualGUID(*render.GetFileClassId(), CLSID_QzMpeg2RenderClass));
    // The caller owns the returned template and must give it back with QzFio_FreeTemplate, as the
    // end of the loop body does.
    QZTEMPLATE* made = render.MakeTemplate();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(IsEqualGUID(made->classId, CLSID_QzMpeg2RenderClass));
    EXPECT_EQ(made->width, int32_t(c.width));
    EXPECT_EQ(made->height, int32_t(c.height));
    EXPECT_DOUBLE_EQ(made->videoExtension.frameRate, c.rate);
    EXPECT_EQ(made->videoExtension.fieldWord, c.fieldWord) << "row " << c.row;
    EXPECT_EQ(made->container, uint32_t(QZCONTAINER_DVD));
    EXPECT_EQ(QzMpeg2_GroupLength(*made), int(c.group)) << "row " << c.row;
    EXPECT_EQ(QzFio_GetTemplateBitrate(made, QZRENDER_KIND_VIDEO), 8000000);
    // Picture width times pixel shape over height gives the displayed ratio. Square pixels would
    // give 720 / 480 = 1.5 or 720 / 576 = 1.25, both outside the 0.05 tolerance, and the two
    // wanted ratios (1.33 and 1.78) lie too far apart to be confused.
    const double display = made->width * made->videoExtension.pixelAspect / made->height;
    EXPECT_NEAR(display, std::strcmp(c.aspect, "16:9") == 0 ? 16.0 / 9.0 : 4.0 / 3.0, 0.05) << "row " << c.row;
    QzFio_FreeTemplate(made);
  }
}

// The two tables treat a bad index differently: the video lookup falls back to row 0, while the
// audio lookup fails.
TEST_F(DiscFormats, LookupsTakeRowZeroOrRefuse) {
  DiscVideoFormats video;
  DiscAudioFormats audio;
  ASSERT_EQ(DiscVideoFormats_Build(&video), S_OK);
  ASSERT_EQ(DiscAudioFormats_Build(&audio), S_OK);
  DiscVideoFormat row;
  // Rows run from 0 to 5, so 6 is the first index past the end.
  EXPECT_EQ(DiscVideoFormats_Get(video, 6, &row), S_OK);
  EXPECT_EQ(row.nameId, 18570u) << "an index outside the table gives row 0";
  EXPECT_EQ(DiscVideoFormats_Get(video, -1, &row), S_OK);
  EXPECT_EQ(row.height, 480u);
  // An empty table has no row 0 to fall back on, so this lookup fails; the width left by the call
  // before must be gone as well.
  EXPECT_EQ(DiscVideoFormats_Get(DiscVideoFormats(), 0, &row), E_INVALIDARG);
  EXPECT_EQ(row.width, 0u) << "zeroed first";

  DiscAudioFormat sound{};
  EXPECT_EQ(DiscAudioFormats_Get(audio, 1, &sound), S_OK);
  EXPECT_EQ(sound.kind, uint32_t(kDiscAudioAc3Surround));
  EXPECT_EQ(sound.bitRate, 256000u);
  for (int bad : {-1, 2}) {
    // The sevens show whether a refused audio lookup writes to its output: nameId must still be 7
    // afterwards, unlike the video row, which is cleared on failure.
    DiscAudioFormat untouched{7, 7, 7, 7, 7};
    EXPECT_EQ(DiscAudioFormats_Get(audio, bad, &untouched), E_INVALIDARG);
    EXPECT_EQ(untouched.nameId, 7u);
  }
  // The rate picks the row pair and the wide flag the row within it. 24000/1001 still finds the 24
  // fps row 2 although the rates are not equal, and 50.0, which no row has, ends at row 1.
  const struct {
    double rate;
    bool wide;
    int row;
  } kRows[] = {{25.0, false, 4}, {25.0, true, 5}, {30000.0 / 1001.0, false, 1}, {30000.0 / 1001.0, true, 3},
               {24.0, false, 0}, {24000.0 / 1001.0, true, 2}, {50.0, false, 1}};
  for (const auto& r : kRows) EXPECT_EQ(DiscVideoFormats_RowFor(r.rate, r.wide), r.row) << r.rate << " " << r.wide;
}

TEST_F(DiscFormats, AudioRowsTakeTheirClassAndTemplate) {
  DiscAudioFormats audio;
  ASSERT_EQ(DiscAudioFormats_Build(&audio), S_OK);
  DiscAudioFormat pcm;
  ASSERT_EQ(DiscAudioFormats_Get(audio, kDiscAudioRowPcm, &pcm), S_OK);
  CQzAudioFileRender render(pcm);
  EXPECT_TRUE(IsEqualGUID(*render.GetFileClassId(), CLSID_QzWaveFileClass));
  QZTEMPLATE* made = render.MakeTemplate();
  ASSERT_NE(made, nullptr);
  const WAVEFORMATEX* w = QzFio_TemplateWaveFormat(made);
  EXPECT_EQ(w->nChannels, 2);
  EXPECT_EQ(w->nSamplesPerSec, 48000u);
  EXPECT_EQ(w->wBitsPerSample, 16);
  // Two channels of 16 bits make 2 * 16 / 8 = 4 bytes a block, and 4 * 48000 blocks a second give
  // the 192000 below.
  EXPECT_EQ(w->nBlockAlign, 4);
  EXPECT_EQ(w->nAvgBytesPerSec, 192000u);
  QzFio_FreeTemplate(made);

  // The kinds' classes and templates; the AC-3 class has its templates.
  const DiscAudioFormat stereo{0, kDiscAudioAc3Stereo, 192000, 0, 0};
  // Built by hand, with only the kind and the bit rate set, so the class and channel count cannot
  // depend on the table's other values.
  const DiscAudioFormat surround{0, kDiscAudioAc3Surround, 256000, 0, 0};
  for (const DiscAudioFormat& r : {stereo, surround}) {
    CQzAudioFileRender ac3(r);
    EXPECT_TRUE(IsEqualGUID(*ac3.GetFileClassId(), CLSID_QzAc3RenderClass));
    QZTEMPLATE* t = ac3.MakeTemplate();
    ASSERT_NE(t, nullptr) << r.kind;
    EXPECT_EQ(QzFio_TemplateWaveFormat(t)->nChannels, r.kind == kDiscAudioAc3Stereo ? 2 : 6);
    QzFio_FreeTemplate(t);
  }
}

TEST_F(DiscFormats, TitlesNamesAndEstimates) {
  DiscVideoFormats table;
  ASSERT_EQ(DiscVideoFormats_Build(&table), S_OK);
  CQzVideoFileRender video(table[4]);
  wchar_t text[64] = L"";
  // With room in the buffer the same pointer comes back. With size 0 a different pointer may come
  // back, so the check further down compares the characters.
  EXPECT_EQ(video.GetTitle(text, 64), text);
  EXPECT_NE(video.GetTitle(nullptr, 0), nullptr) << "size 0 returns the text itself";
  EXPECT_STREQ(video.GetTitle(nullptr, 0), text);

  wchar_t name[MAX_PATH] = L"";
  ASSERT_EQ(video.MakeOutputName(L"C:\\Projects\\My?Show.tav", name, MAX_PATH), S_OK);
  // The folder and the project's extension are dropped, the question mark, which Windows does not
  // allow in a file name, becomes an underscore, and the .mpg extension is added.
  EXPECT_STREQ(name, L"My_Show.mpg");
  IQzRenderFileClass* renderClass = video.GetRenderFileClass();
  ASSERT_NE(renderClass, nullptr);
  // GetRenderFileClass hands over a reference, which the caller has to release.
  renderClass->Release();

  const int64_t oneMinute = 600000000;  // 100-ns units
  // 60 seconds at 6000000 bits a second are 360000000 bits, or 45000000 bytes. A zero rate or a
  // negative length gives 0 instead of an error.
  EXPECT_EQ(Disc_EstimateStreamBytes(oneMinute, 6000000), 45000000u);
  EXPECT_EQ(Disc_EstimateStreamBytes(oneMinute, 0), 0u);
  EXPECT_EQ(Disc_EstimateStreamBytes(-1, 6000000), 0u);
  // Ten hours at 10 Mbit/s stays within 64 bits.
  EXPECT_EQ(Disc_EstimateStreamBytes(oneMinute * 600, 10000000), 45000000000ull);
  // The sum is 46000000, and the result is a tenth more: 46000000 + 4600000 = 50600000.
  EXPECT_EQ(Disc_EstimateDiscBytes(1000000, 45000000), 50600000u);
}

}  // namespace
