// The names media copies get and the copying itself on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "captions/files/captionformats.h"
#include "kernel/vocabulary/results.h"
#include "render/projectmediacopy.h"

namespace {

TEST(ProjectMediaCopy, TargetNames) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* name;
    int counter;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"C:\\saved", L"tone.wav", 0, L"C:\\saved\\tone.wav"},
      {L"C:\\saved\\", L"tone.wav", 1, L"C:\\saved\\tone - 1.wav"},
      {L"C:\\saved", L"take.two.avi", 12, L"C:\\saved\\take.two - 12.avi"},
      {L"C:\\saved", L"README", 2, L"C:\\saved\\README - 2"},
      {L"C:\\saved", L".hidden", 1, L"C:\\saved\\.hidden - 1"},
  };
  for (const Case& c : cases) {
    wchar_t out[MAX_PATH];
    ASSERT_EQ(ProjectMediaCopy_MakeTargetName(c.folder, c.name, c.counter, out, MAX_PATH), S_OK);
    EXPECT_STREQ(out, c.expected);
  }
  wchar_t small[8];
  EXPECT_TRUE(FAILED(ProjectMediaCopy_MakeTargetName(L"C:\\saved", L"tone.wav", 0, small, 8)));
}

class MediaCopyFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root = std::wstring(temp) + L"tavcopy" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"from").c_str(), nullptr);
    CreateDirectoryW((root + L"to").c_str(), nullptr);
  }
  void TearDown() override {
    for (const wchar_t* sub : {L"from\\", L"to\\"}) {
      WIN32_FIND_DATAW found;
      const std::wstring folder = root + sub;
      HANDLE walk = FindFirstFileW((folder + L"*").c_str(), &found);
      if (walk != INVALID_HANDLE_VALUE) {
        do DeleteFileW((folder + found.cFileName).c_str());
        while (FindNextFileW(walk, &found));
        FindClose(walk);
      }
      RemoveDirectoryW(folder.c_str());
    }
    RemoveDirectoryW(root.c_str());
  }
  static void Write(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  static std::string Read(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    char buffer[256];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
  }
  ProjectMediaCopyItem Item(const std::wstring& source) {
    ProjectMediaCopyItem item{};
    lstrcpynW(item.source, source.c_str(), MAX_PATH);
    return item;
  }
  std::wstring root;
};

// A name taken in the folder gives the next free number; what was there
// stays; a cancel stops before the next file.
TEST_F(MediaCopyFiles, NumberedNamesNeverOverwrite) {
  Write(root + L"from\\a.wav", "first");
  Write(root + L"from\\b.wav", "second");
  Write(root + L"to\\a.wav", "squatter");
  Write(root + L"to\\a - 1.wav", "squatter 1");
  std::vector<ProjectMediaCopyItem> items = {Item(root + L"from\\a.wav"), Item(root + L"from\\b.wav")};
  int renamed = 0;
  ASSERT_EQ(ProjectMediaCopy_CopyFiles(&items, (root + L"to").c_str(), nullptr, &renamed), S_OK);
  EXPECT_EQ(renamed, 1);
  EXPECT_EQ(std::wstring(items[0].target), root + L"to\\a - 2.wav");
  EXPECT_TRUE(items[0].renamed);
  EXPECT_EQ(std::wstring(items[1].target), root + L"to\\b.wav");
  EXPECT_EQ(Read(root + L"to\\a - 2.wav"), "first");
  EXPECT_EQ(Read(root + L"to\\a.wav"), "squatter");
  EXPECT_EQ(Read(root + L"to\\a - 1.wav"), "squatter 1");

  std::vector<ProjectMediaCopyItem> more = {Item(root + L"from\\b.wav")};
  ProjectMediaCopyProgress cancelled{nullptr, [](void*) -> BOOL { return TRUE; }, nullptr};
  EXPECT_EQ(ProjectMediaCopy_CopyFiles(&more, (root + L"to").c_str(), &cancelled, nullptr), QZ_E_CANCELLED);
  EXPECT_EQ(more[0].target[0], L'\0');
  // A source that is gone ends the copying with the failure.
  std::vector<ProjectMediaCopyItem> missing = {Item(root + L"from\\gone.wav")};
  EXPECT_TRUE(FAILED(ProjectMediaCopy_CopyFiles(&missing, (root + L"to").c_str(), nullptr, nullptr)));
}

// A cancel while a file is being copied ends the copying with no part of
// that file left in the folder (a half-copied medium would pass for one).
TEST_F(MediaCopyFiles, ACancelDuringAFileLeavesNoPartOfIt) {
  constexpr size_t kBigFileBytes = size_t(8) << 20;  // many of the system copy's chunks
  Write(root + L"from\\big.wav", std::string(kBigFileBytes, 'm'));
  std::vector<ProjectMediaCopyItem> items = {Item(root + L"from\\big.wav")};
  int asked = 0;
  // Not cancelled before the file; cancelled at the copy's first report.
  ProjectMediaCopyProgress progress{nullptr, [](void* context) -> BOOL { return (*static_cast<int*>(context))++ > 0; },
                                    &asked};
  EXPECT_EQ(ProjectMediaCopy_CopyFiles(&items, (root + L"to").c_str(), &progress, nullptr), QZ_E_CANCELLED);
  EXPECT_GT(asked, 1) << "the copy never asked during the file";
  EXPECT_EQ(GetFileAttributesW((root + L"to\\big.wav").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a part of the cancelled copy is left";
  EXPECT_EQ(items[0].target[0], L'\0');
}

// A large file reports its share of the progress as it goes (the meter of
// Save As moves during it), and its copy keeps the source's time of change.
TEST_F(MediaCopyFiles, ALargeFileReportsItsProgressAsItCopiesAndKeepsItsTime) {
  constexpr size_t kBigFileBytes = size_t(8) << 20;
  Write(root + L"from\\big.wav", std::string(kBigFileBytes, 'm'));
  Write(root + L"from\\small.wav", "small");
  std::vector<ProjectMediaCopyItem> items = {Item(root + L"from\\big.wav"), Item(root + L"from\\small.wav")};
  std::vector<int> reports;
  ProjectMediaCopyProgress progress{[](void* context, int percent) { static_cast<std::vector<int>*>(context)->push_back(percent); },
                                    nullptr, &reports};
  ASSERT_EQ(ProjectMediaCopy_CopyFiles(&items, (root + L"to").c_str(), &progress, nullptr), S_OK);
  const long duringTheBigFile = std::count_if(reports.begin(), reports.end(), [](int p) { return p > 0 && p < 50; });
  EXPECT_GT(duringTheBigFile, 10) << "the meter did not move while the big file copied";
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 100);
  EXPECT_EQ(Read(root + L"to\\small.wav"), "small");
  WIN32_FILE_ATTRIBUTE_DATA from{}, to{};
  ASSERT_TRUE(GetFileAttributesExW((root + L"from\\big.wav").c_str(), GetFileExInfoStandard, &from));
  ASSERT_TRUE(GetFileAttributesExW((root + L"to\\big.wav").c_str(), GetFileExInfoStandard, &to));
  EXPECT_EQ(CompareFileTime(&from.ftLastWriteTime, &to.ftLastWriteTime), 0);
  EXPECT_EQ(to.nFileSizeLow, DWORD(kBigFileBytes));
}

// The side files travel under the copy's (numbered) name: every caption
// side file of the table of caption formats, the project link and the peak
// file; a caption file of another format stays behind.
TEST_F(MediaCopyFiles, SideFilesFollowTheCopysName) {
  Write(root + L"from\\a.avi", "media");
  Write(root + L"to\\a.avi", "squatter");
  size_t count = 0;
  const CCLib::CaptionFormat* formats = CCLib::CaptionFormats(&count);
  std::vector<std::wstring> kept, left;
  for (size_t i = 0; i < count; ++i) (formats[i].sideFile ? kept : left).push_back(formats[i].extension);
  ASSERT_EQ(kept, (std::vector<std::wstring>{L".xcc", L".scc"}));
  kept.push_back(L".qzl");
  auto text = [](const std::wstring& suffix) { return "side" + std::string(suffix.begin(), suffix.end()); };
  for (const std::wstring& suffix : kept) Write(root + L"from\\a.avi" + suffix, text(suffix));
  for (const std::wstring& suffix : left) Write(root + L"from\\a.avi" + suffix, "not a side file");
  Write(root + L"from\\a.qzk", "peaks");
  std::vector<ProjectMediaCopyItem> items = {Item(root + L"from\\a.avi")};
  ASSERT_EQ(ProjectMediaCopy_CopyFiles(&items, (root + L"to").c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(std::wstring(items[0].target), root + L"to\\a - 1.avi");
  for (const std::wstring& suffix : kept)
    EXPECT_EQ(Read(root + L"to\\a - 1.avi" + suffix), text(suffix));
  for (const std::wstring& suffix : left) EXPECT_EQ(Read(root + L"to\\a - 1.avi" + suffix), "<none>");
  EXPECT_EQ(Read(root + L"to\\a - 1.qzk"), "peaks");
}

}  // namespace
