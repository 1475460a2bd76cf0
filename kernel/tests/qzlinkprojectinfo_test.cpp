/*
 * Checks the fields of CQzLinkProjectInfo and who owns the memory behind them. The first test sets
 * strings, a GUID and byte blocks, reads them back, then clears them; the second assigns one
 * object to another and follows the shared pointers until the original is deleted. The tests share
 * only a constant GUID.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/qzlinkprojectinfo.h"
#include "kernel/qzresult.h"

namespace {

const GUID kRenderer = {0x1234ABCD, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(LinkProjectInfoTest, FieldsGoInAndComeBack) {
  CQzLinkProjectInfo info;
  ASSERT_EQ(info.SetVersion(3), S_OK);
  ASSERT_EQ(info.SetProjectPath(L"C:\\Songs\\m\u00e9lange.tav"), S_OK);
  ASSERT_EQ(info.SetCommandLine(L"-render"), S_OK);
  ASSERT_EQ(info.SetRendererGuid(kRenderer), S_OK);
  ASSERT_EQ(info.SetTemplateName(L"1080p"), S_OK);
  // The zero inside shows that the data is kept by its size and not cut off like a string.
  const BYTE blob[] = {1, 2, 3, 0, 5};
  ASSERT_EQ(info.SetTemplateData(blob, sizeof(blob)), S_OK);
  ASSERT_EQ(info.SetProjectData(blob, 3), S_OK);
  EXPECT_EQ(info.GetVersion(), 3u);
  EXPECT_STREQ(info.GetCommandLineW(), L"-render");
  // Sizes are in bytes and include the terminator: 7 characters and 1.
  EXPECT_EQ(info.GetCommandLineSize(), 8 * sizeof(wchar_t));
  EXPECT_EQ(*info.GetRendererGuid(), kRenderer);
  EXPECT_EQ(info.GetTemplateDataSize(), sizeof(blob));
  EXPECT_EQ(std::memcmp(info.GetTemplateData(), blob, sizeof(blob)), 0);
  EXPECT_EQ(info.GetProjectDataSize(), 3u);
  EXPECT_EQ(info.GetAppTemplateData(), nullptr);
  EXPECT_EQ(info.GetAppTemplateDataSize(), 0u);

  wchar_t path[MAX_PATH];
  EXPECT_EQ(info.GetProjectPath(path, MAX_PATH), S_OK);
  EXPECT_STREQ(path, L"C:\\Songs\\m\u00e9lange.tav");
  // Room for five characters and the terminator, so the path is cut but still ends properly.
  wchar_t small[6];
  EXPECT_EQ(info.GetProjectPath(small, 6), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(small, L"C:\\So");
  EXPECT_EQ(info.GetProjectPath(nullptr, 6), E_POINTER);
  EXPECT_EQ(info.GetProjectPath(path, 0), E_INVALIDARG);

  ASSERT_EQ(info.SetTemplateName(nullptr), S_OK);
  EXPECT_EQ(info.GetTemplateName(), nullptr);
  EXPECT_EQ(info.GetTemplateNameSize(), 0u);
  ASSERT_EQ(info.Init(), S_OK);
  // S_FALSE is a success code, so a FAILED test alone would not notice the missing path.
  EXPECT_EQ(info.GetProjectPath(path, MAX_PATH), S_FALSE);
  EXPECT_EQ(info.GetVersion(), 0u);
}

TEST(LinkProjectInfoTest, ACopySharesTheBlocksAndOnlyTheOriginalReleasesThem) {
  auto* original = new CQzLinkProjectInfo;
  ASSERT_EQ(original->SetProjectPath(L"D:\\a.tav"), S_OK);
  ASSERT_EQ(original->SetCreatorAppInfo(L"Tavro"), S_OK);
  {
    // The copy lives in an inner scope so that its destructor also runs before the original is
    // read again.
    CQzLinkProjectInfo copy;
    copy = *original;
    EXPECT_EQ(copy.GetProjectPath(), original->GetProjectPath()) << "shared, not duplicated";
    EXPECT_EQ(copy.GetCreatorAppInfo(), original->GetCreatorAppInfo());
    copy.FreeMemory();  // the copy releases nothing
    EXPECT_EQ(copy.GetProjectPath(), nullptr);
  }
  EXPECT_STREQ(original->GetProjectPath(), L"D:\\a.tav");
  delete original;  // the one release; a heap check would catch a second
}

}  // namespace
