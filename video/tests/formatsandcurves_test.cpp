// The DIB compressions the clipboard stream takes, the FourCC
// aliases, the project's engine list items and the transfer curve.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectenginelists.h"
#include "model/lifecycle/projectlifecycle.h"
#include "video/fourccalias.h"
#include "video/output/dibcompression.h"
#include "video/transfercurve.h"

namespace {

// These tests pin exact results of small format helpers: which DIB compressions are accepted, how
// FourCC aliases are rewritten, how engine list lookups behave at their bounds, and which
// constants a transfer curve derives from its power. Codes are packed with the first character in
// the lowest byte, so "UYVY" becomes 0x59565955. Each test builds its own inputs, and the list
// test also creates and destroys a project.
DWORD Code(const char* s) { return DWORD(uint8_t(s[0])) | DWORD(uint8_t(s[1])) << 8 | DWORD(uint8_t(s[2])) << 16 | DWORD(uint8_t(s[3])) << 24; }

TEST(FormatsAndCurves, OnlyRgbBitfieldsAndTheTwoOwnCompressionsAreTaken) {
  EXPECT_EQ(DibCompression_IsUnsupported(BI_RGB), 0);
  EXPECT_EQ(DibCompression_IsUnsupported(BI_BITFIELDS), 0);
  EXPECT_EQ(DibCompression_IsUnsupported(Code("QZGS")), 0);
  EXPECT_EQ(DibCompression_IsUnsupported(Code("QZDB")), 0);
  EXPECT_EQ(DibCompression_IsUnsupported(BI_RLE8), 1);
  EXPECT_EQ(DibCompression_IsUnsupported(Code("UYVY")), 1);
}

TEST(FormatsAndCurves, AliasFourCCsMapToTheParsersCodes) {
  const struct {
    const char* in;
    const char* out;
  } table[] = {{"V210", "v210"}, {"V422", "YUYV"}, {"YUY2", "YUYV"}, {"YUNV", "YUYV"}, {"Y422", "UYVY"},
               {"HDYC", "UYVY"}, {"UYNV", "UYVY"}, {"2vuy", "UYVY"}, {"IYUV", "I420"}, {"UYVY", "UYVY"},
               {"v210", "v210"}, {"RGBA", "RGBA"}};
  for (const auto& row : table) {
    // Normalizing rewrites the code in place, so each row works on a copy. The last three rows
    // must come through unchanged, and matching is case-sensitive: "V210" changes while "v210"
    // stays.
    DWORD code = Code(row.in);
    VideoFourCC_Normalize(&code);
    EXPECT_EQ(code, Code(row.out)) << row.in;
  }
  VideoFourCC_Normalize(nullptr);
}

TEST(FormatsAndCurves, EngineListItemsAreZeroOutsideTheList) {
  QZPROJECT* project = Project_Create(FALSE, 0);
  ASSERT_NE(project, nullptr);
  ProjectEngineLists* lists = Project_GetEngineLists(project);
  ASSERT_NE(lists, nullptr);
  const int before = ProjectEngineLists_GetCountOf(project, 1);
  int32_t value = 0x1234;
  // Inserting at the current count appends, so the new item's index is the old count, whatever the
  // list held before.
  ASSERT_EQ(QzList_InsertList(lists->lists[1], lists->lists[1]->count, &value, 1), S_OK);
  EXPECT_EQ(ProjectEngineLists_GetCountOf(project, 1), before + 1);
  EXPECT_EQ(ProjectEngineLists_GetItem1(project, before), 0x1234);
  EXPECT_EQ(ProjectEngineLists_GetItem1(project, before + 1), 0);
  EXPECT_EQ(ProjectEngineLists_GetItem0(project, -1), 0);
  EXPECT_EQ(ProjectEngineLists_GetCountOf(nullptr, 0), 0);
  EXPECT_EQ(ProjectEngineLists_GetItem0(nullptr, 0), 0);
  Project_Destroy(project, TRUE, TRUE);
}

TEST(FormatsAndCurves, TheTransferCurveOfPowerOneAndOthers) {
  TransferCurve curve;
  EXPECT_EQ(curve.tableCount, 0);
  EXPECT_EQ(curve.tableA, nullptr);
  EXPECT_EQ(curve.k1, 100.0f);
  EXPECT_EQ(curve.k2, 0.0f);
  EXPECT_EQ(curve.k4, 1.0f);
  EXPECT_EQ(curve.mode, 1);
  // Installing tables first makes the null check below meaningful, since tableA already starts out
  // null.
  curve.SetTables(new float[4], new float[4], 4);
  curve.SetPower(2.2f);
  EXPECT_EQ(curve.tableA, nullptr);
  EXPECT_EQ(curve.mode, 0);
  // For power 2.2, r is about 0.4545, giving k1 ≈ 0.0802, q ≈ 0.2265, u ≈ 0.1617, k2 ≈ 0.0972 and
  // k3 ≈ 0.9114.
  const double r = 1.0 / 2.2f;
  const float k1 = float(0.03818376734852791 * std::pow(r, -0.9418051838874817));
  EXPECT_FLOAT_EQ(curve.k1, k1);
  const float q = float(std::pow(r, 1.8836103677749634));
  const float u = float(std::pow(double(q * k1), r));
  EXPECT_FLOAT_EQ(curve.k2, (k1 - u) / (u - 1.0f));
  EXPECT_FLOAT_EQ(curve.k3, 1.0f / (curve.k2 + 1.0f));
  EXPECT_FLOAT_EQ(curve.k4, q);
  // A power below one selects mode 1 again, even after 2.2 had set mode 0.
  curve.SetPower(0.5f);
  EXPECT_EQ(curve.mode, 1);
  EXPECT_TRUE(std::isfinite(curve.k2));
}

}  // namespace
