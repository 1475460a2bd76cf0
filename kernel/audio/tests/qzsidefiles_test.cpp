// The side files that travel with a media file: its peak file, audio
// proxies, project link and the caption side files whose suffixes the
// program installs (none before it does).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/audio/qzsidefiles.h"

namespace {

// The process id keeps test runs that overlap out of each other's folder. The path ends in a
// backslash, so file names are appended directly.
std::wstring TempFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"tavro_sidefiles_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
}

struct TwoCaptionSuffixes final : IQzCaptionSideSuffixes {
  std::vector<std::wstring> Suffixes() override { return {L".xcc", L".scc"}; }
};
// Lives as long as the program, so the installed pointer stays valid until the test takes it away
// again.
TwoCaptionSuffixes g_twoSuffixes;

// Returns nothing because ASSERT_NE can only leave a void function. That leaves only this helper,
// so the caller wraps it in ASSERT_NO_FATAL_FAILURE to stop as well.
void Touch(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(file);
}

bool Holds(const std::vector<std::wstring>& paths, const std::wstring& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

TEST(SideFiles, CaptionFilesTravelWithTheirMediaOnceTheirSuffixesAreInstalled) {
  const std::wstring folder = TempFolder();
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring media = folder + L"clip.avi", renamed = folder + L"renamed.avi";
  // The empty suffix creates the media file itself.
  for (const wchar_t* suffix : {L"", L".qzl", L".qzap0", L".scc", L".xcc"})
    ASSERT_NO_FATAL_FAILURE(Touch(media + suffix));

  // Starts from no installed suffixes, whatever ran earlier in the process.
  QzSideFiles_InstallCaptionSuffixes(nullptr);
  std::vector<std::wstring> sides = QzSideFilesOf(media.c_str());
  EXPECT_TRUE(Holds(sides, media + L".qzl"));
  EXPECT_TRUE(Holds(sides, media + L".qzap0"));
  EXPECT_FALSE(Holds(sides, media + L".scc")) << "no caption suffixes before they are installed";

  QzSideFiles_InstallCaptionSuffixes(&g_twoSuffixes);
  sides = QzSideFilesOf(media.c_str());
  EXPECT_TRUE(Holds(sides, media + L".scc"));
  EXPECT_TRUE(Holds(sides, media + L".xcc"));
  std::vector<QzRenamePair> pairs;
  ASSERT_EQ(QzFillRenameFilenamesList(&pairs, media.c_str(), renamed.c_str()), S_OK);
  // Five files were created but four pairs are expected: one for each side file, none for the
  // media file itself.
  EXPECT_EQ(pairs.size(), 4u);
  EXPECT_TRUE(std::any_of(pairs.begin(), pairs.end(), [&](const QzRenamePair& p) {
    return media + L".scc" == p.from && renamed + L".scc" == p.to;
  }));
  QzSideFiles_InstallCaptionSuffixes(nullptr);

  // RemoveDirectoryW only removes an empty folder, so the files go first.
  for (const wchar_t* suffix : {L"", L".qzl", L".qzap0", L".scc", L".xcc"}) DeleteFileW((media + suffix).c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
