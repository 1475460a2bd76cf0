/*
 * Exercises the metric functions against real registry keys. Before each test the fixture clears
 * the product's stored values and opens the product key and its Application subkey; afterwards it
 * closes both and clears again. The value tests write through the subkey handle, then check result
 * codes and outputs.
 */
#include "kernel/base/qzmetric.h"

#include <gtest/gtest.h>

#include "kernel/vocabulary/results.h"

namespace {

// The path test expects 10.0 from this: top byte 0x0A gives 10, the next byte 0x00 gives 0, and
// the low word does not appear.
constexpr DWORD kVersion = 0x0A0001D5;
const wchar_t kProduct[] = L"Tavro Kernel Metric Test";

class Metrics : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values left by a run that ended before TearDown would break the tests that expect
    // QZ_E_NOTFOUND.
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, nullptr, &root));
    ASSERT_EQ(S_OK, QzMetric_OpenSubKey(root, L"Application", &app));
  }
  void TearDown() override {
    QzMetric_Close(app);
    QzMetric_Close(root);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  HQZMETRIC root = nullptr;
  HQZMETRIC app = nullptr;
};

TEST_F(Metrics, KeyPathCarriesProductVersionAndSubKey) {
  EXPECT_STREQ(L"Software\\Tavro Kernel Metric Test\\10.0\\Application", QzMetric_GetPath(app));
}

TEST_F(Metrics, IntegersRoundTripAndRangeFallsBackToDefault) {
  int32_t value = 0;
  EXPECT_EQ(QZ_E_NOTFOUND, QzGetMetricEx(app, 4100, &value, 25, 1, 0x7FFFFFFF));
  EXPECT_EQ(25, value);
  ASSERT_EQ(S_OK, QzSetMetric(app, 4100, 17));
  EXPECT_EQ(S_OK, QzGetMetricEx(app, 4100, &value, 25, 1, 0x7FFFFFFF));
  EXPECT_EQ(17, value);
  // 0 is below the minimum of 1, so the ranged read gives S_FALSE and 25, while the plain read
  // still returns the stored 0, not 9.
  ASSERT_EQ(S_OK, QzSetMetric(app, 4100, 0));
  EXPECT_EQ(S_FALSE, QzGetMetricEx(app, 4100, &value, 25, 1, 0x7FFFFFFF));
  EXPECT_EQ(25, value);
  EXPECT_EQ(0, QzGetMetric(app, 4100, 9));
  // A value kept in the registry outlives the key handle.
  QzMetric_Close(app);
  // Stores the new handle in app, so TearDown closes this one and not the closed one.
  ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"Application", &app));
  EXPECT_TRUE(QzDoesMetricExist(app, 4100));
  EXPECT_EQ(S_OK, QzDeleteMetric(app, 4100));
  EXPECT_FALSE(QzDoesMetricExist(app, 4100));
}

TEST_F(Metrics, BinaryAndTextValues) {
  const BYTE data[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(S_OK, QzSetMetricBinary(app, 7, data, sizeof(data)));
  BYTE back[8] = {};
  DWORD size = sizeof(back);
  ASSERT_EQ(S_OK, QzGetMetricBinary(app, 7, back, &size));
  EXPECT_EQ(5u, size);
  EXPECT_EQ(0, memcmp(data, back, 5));

  ASSERT_EQ(S_OK, QzSetMetricString(app, 8, L"Ulvo"));
  wchar_t text[16];
  EXPECT_EQ(S_OK, QzGetMetricStringEx(app, 8, text, 16, L"x"));
  EXPECT_STREQ(L"Ulvo", text);
  // Room for 3 characters holds two letters and the terminating zero.
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, QzGetMetricStringEx(app, 8, text, 3, L"x"));
  EXPECT_STREQ(L"Ul", text);
  EXPECT_EQ(QZ_E_NOTFOUND, QzGetMetricStringEx(app, 9, text, 16, L"none"));
  EXPECT_STREQ(L"none", text);
  // A value of the wrong type is malformed, not read.
  int32_t value = 3;
  EXPECT_EQ(QZ_E_MALFORMED, QzGetMetricEx(app, 8, &value, 3, 0, 10));
  EXPECT_EQ(3, value);
}

TEST_F(Metrics, WindowPlacementReportsMaximised) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  wp.showCmd = SW_SHOWNORMAL;
  wp.rcNormalPosition = {10, 20, 300, 400};
  ASSERT_EQ(S_OK, QzSaveWindowPlacement(app, 100, 2, &wp));
  WINDOWPLACEMENT back{};
  EXPECT_EQ(QZ_E_NOTFOUND, QzLoadWindowPlacement(app, 100, 1, &back));
  EXPECT_EQ(S_OK, QzLoadWindowPlacement(app, 100, 2, &back));
  EXPECT_EQ(300, back.rcNormalPosition.right);
  // Minimised now but maximised when restored, which the load reports as S_FALSE.
  wp.flags = WPF_RESTORETOMAXIMIZED;
  wp.showCmd = SW_SHOWMINIMIZED;
  ASSERT_EQ(S_OK, QzSaveWindowPlacement(app, 100, 1, &wp));
  EXPECT_EQ(S_FALSE, QzLoadWindowPlacement(app, 100, 1, &back));
}

}  // namespace
