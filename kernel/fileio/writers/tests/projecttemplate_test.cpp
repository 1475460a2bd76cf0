// The project-settings template of a writer class: the class's first
// template with the project's frame size, rate, field order and aspect. DV
// holds only its own frame sizes, so an AVI project of another size takes an
// uncompressed coding, which a render can write.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzrenderformat.h"
#include "kernel/fileio/writers/renderformat.h"

namespace {

IQzRenderFileClass* AviClass() {
  int32_t rows = 0;
  const QzRenderFormat* const* formats = QzRenderFormat_BuiltIn(&rows);
  for (int32_t r = 0; r < rows; ++r) {
    if (!IsEqualGUID(*formats[r]->classId, CLSID_QzAviFileClass)) continue;
    IQzRenderFileClass* renderClass = nullptr;
    return SUCCEEDED(QzRenderFormat_CreateClass(formats[r], &renderClass)) ? renderClass : nullptr;
  }
  return nullptr;
}

TEST(ProjectTemplate, AnAviProjectOfANonDvSizeTakesUncompressedVideo) {
  IQzRenderFileClass* avi = AviClass();
  ASSERT_NE(avi, nullptr);
  const struct {
    int32_t width, height;
    double rate;
    uint32_t compression;
  } kCases[] = {{720, 486, 30000.0 / 1001.0, BI_RGB},
                {720, 480, 30000.0 / 1001.0, QzFourCC_DVSD},
                {720, 576, 25.0, QzFourCC_DVSD},
                {1920, 1080, 25.0, BI_RGB}};
  for (const auto& c : kCases) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = c.width;
    header.biHeight = c.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    QZTEMPLATE basic{};
    ASSERT_EQ(QzFio_InitBasicTemplate(&basic, nullptr, 1, &header, c.rate, 2, 1.0), S_OK);
    QZTEMPLATE* made = nullptr;
    ASSERT_EQ(QzFio_MakeProjectDefaultTemplate(avi, &basic, &made), S_OK) << c.width << "x" << c.height;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->compression, c.compression) << c.width << "x" << c.height;
    EXPECT_EQ(made->width, c.width);
    EXPECT_EQ(made->height, c.height);
    EXPECT_DOUBLE_EQ(made->videoExtension.frameRate, c.rate);
    EXPECT_EQ(std::wcscmp(made->name, L"Project Settings"), 0);
    QzFio_FreeTemplate(made);
  }
  avi->Release();
}

}  // namespace
