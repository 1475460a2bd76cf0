// The bit rates a template's streams take, which the size estimates of the
// render dialogs and the Make Movie wizard multiply by the length: MPEG-2 at
// its encoder's rate by picture size, its 48 kHz sound as PCM; DV and
// uncompressed pictures by their frame size; 0 where a coder's rate depends
// on the pictures.
#include <gtest/gtest.h>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"

namespace {

TEST(TemplateBitrate, EachStreamKindTakesItsRate) {
  const uint32_t mpg2 = QzRenderFourCC('M', 'P', 'G', '2');
  const struct {
    const char* name;
    QZTEMPLATE format;
    int64_t both, audio, video;
  } kCases[] = {
      {"DVD PAL", QzTemplate_Video(CLSID_QzMpeg2RenderClass, L"a", L"", 720, 576, mpg2, 24, 25.0, 1.0, 0, 48000, 0),
       8000000 + 1536000, 1536000, 8000000},
      {"HDV", QzTemplate_Video(CLSID_QzMpeg2RenderClass, L"b", L"", 1440, 1080, mpg2, 24, 25.0, 1.0, 0, 48000, 0),
       25000000 + 1536000, 1536000, 25000000},
      {"Blu-ray 1080", QzTemplate_Video(CLSID_QzMpeg2RenderClass, L"c", L"", 1920, 1080, mpg2, 24, 25.0, 1.0, 0, 48000, 0),
       25000000 + 1536000, 1536000, 25000000},
      {"PAL DV", QzTemplate_Video(CLSID_QzAviFileClass, L"d", L"", 720, 576, QzFourCC_DVSD, 24, 25.0, 1.0, 0, 48000, 0),
       28800000 + 1536000, 1536000, 28800000},
      {"Motion JPEG", QzTemplate_Video(CLSID_QzAviFileClass, L"e", L"", 720, 576, QzFourCC_MJPG, 24, 25.0, 1.0, 0, 48000, 0),
       0, 1536000, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(QzFio_GetTemplateBitrate(&c.format, 0), c.both) << c.name;
    EXPECT_EQ(QzFio_GetTemplateBitrate(&c.format, QZRENDER_KIND_AUDIO), c.audio) << c.name;
    EXPECT_EQ(QzFio_GetTemplateBitrate(&c.format, QZRENDER_KIND_VIDEO), c.video) << c.name;
  }
}

}  // namespace
