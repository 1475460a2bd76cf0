// An opened project's trimmer history: the project file keeps the media, and
// opening it gives the project a fresh history holding each of them once,
// newest path first, while a new project starts with none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/wavfile.h"
#include "model/core/projectaccessors.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "shell/tests/framefixture.h"

namespace {

using framefixture::FrameTest;

void TrimmerHistoryOpenWriteWav(const std::wstring& path, int seed) {
  const std::vector<uint8_t> bytes = test_wav::PcmBytes(48000, 1, 4800, seed);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::vector<std::wstring> HistoryPaths(QZPROJECT* project) {
  std::vector<std::wstring> paths;
  tQZLIST* list = Project_GetTrimmerHistory(project);
  for (int i = 0; list && i < list->count; ++i) paths.push_back((*QzList_Item<TrimmerHistoryEntry*>(list, i))->path);
  return paths;
}

class TrimmerHistoryOpenTest : public FrameTest {
 protected:
  void TearDown() override {
    // The media came from this test's file-I/O manager: a fresh project before it goes.
    App_NewProject(FALSE);
    FrameTest::TearDown();
  }
  test_media::FileIOManagerScope files_;
};

TEST_F(TrimmerHistoryOpenTest, OpeningAProjectGivesItAHistoryOfItsMedia) {
  const std::wstring a = TempPath(L"a take.wav"), b = TempPath(L"b take.wav"), file = TempPath(L"history.tav");
  TrimmerHistoryOpenWriteWav(a, 3);
  TrimmerHistoryOpenWriteWav(b, 5);
  ASSERT_EQ(App_NewProject(FALSE), S_OK);
  for (const std::wstring& path : {b, a}) {
    QZMEDIA* media = nullptr;
    ASSERT_EQ(App_CurrentProject->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  }
  ASSERT_EQ(App_SaveProjectAs(file.c_str()), S_OK);
  ASSERT_EQ(App_NewProject(FALSE), S_OK);
  EXPECT_TRUE(HistoryPaths(App_CurrentProject).empty()) << "a new project has no history";

  ASSERT_EQ(App_OpenProjectFile(file.c_str()), S_OK);
  const std::vector<std::wstring> paths = HistoryPaths(App_CurrentProject);
  ASSERT_EQ(paths.size(), 2u);
  // Added in path order, each at the front.
  EXPECT_EQ(lstrcmpiW(paths[0].c_str(), b.c_str()), 0);
  EXPECT_EQ(lstrcmpiW(paths[1].c_str(), a.c_str()), 0);
  EXPECT_NE(TrimmerHistory_Find(App_CurrentProject, a.c_str()), nullptr);
  // Opened again: rebuilt, not doubled.
  ASSERT_EQ(App_OpenProjectFile(file.c_str()), S_OK);
  EXPECT_EQ(HistoryPaths(App_CurrentProject).size(), 2u);
}

}  // namespace
