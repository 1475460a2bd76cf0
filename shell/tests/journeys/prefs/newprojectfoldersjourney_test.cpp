// The folders new projects take for recorded and prerendered files, kept in
// the settings store with the switch that gives them to new projects: the
// program started with a folder there that is gone takes a folder that
// exists in its place (the user's documents for recorded files, the
// program's own folder under the local application data for prerendered
// ones), keeps one that exists and keeps an empty one (the project's own
// folder); File > New's project takes what the start left, and the store
// keeps it after the program ends.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "shell/tests/journeys/harness/newprojectsheet.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace newprojectfolders {
namespace {

constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr wchar_t kRecordFolder[] = L"11438";
constexpr wchar_t kPrerenderFolder[] = L"11439";
constexpr wchar_t kSeparateFolders[] = L"11640";

std::wstring SpecialFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder))) return L"";
  return folder;
}

enum class Stored { kGone, kKept, kEmpty };
struct FoldersRow {
  const char* name;
  Stored record;
  Stored prerender;
};
constexpr FoldersRow kFoldersRows[] = {
    {"both gone", Stored::kGone, Stored::kGone},
    {"record kept, prerender empty", Stored::kKept, Stored::kEmpty},
    {"record empty, prerender kept", Stored::kEmpty, Stored::kKept},
};

TEST(NewProjectFoldersJourney, AStoredFolderThatIsGoneIsResetAtTheStartAndANewProjectTakesTheReset) {
  const StoreSnapshot snapshot;
  const std::wstring work = WorkFolder(L"NewProjectFoldersJourney");
  const std::wstring kept = work + L"kept folder";
  ASSERT_TRUE(CreateDirectoryW(kept.c_str(), nullptr));
  const std::wstring gone = work + L"gone folder\\deeper";
  const std::wstring documents = SpecialFolder(CSIDL_PERSONAL);
  const std::wstring ownLocal = SpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\Tavro Raz\\10.0";
  ASSERT_FALSE(documents.empty());

  auto storedText = [&](Stored stored) -> std::wstring {
    switch (stored) {
      case Stored::kGone: return gone;
      case Stored::kKept: return kept;
      case Stored::kEmpty: break;
    }
    return L"";
  };
  auto expected = [&](Stored stored, const std::wstring& reset) {
    return stored == Stored::kGone ? reset : storedText(stored);
  };

  for (const FoldersRow& row : kFoldersRows) {
    SCOPED_TRACE(row.name);
    StoreNumber(kOpenLastProject, 0);
    StoreNumber(kSeparateFolders, 1);
    StoreText(kRecordFolder, storedText(row.record).c_str());
    StoreText(kPrerenderFolder, storedText(row.prerender).c_str());
    const std::wstring record = expected(row.record, documents);
    const std::wstring prerender = expected(row.prerender, ownLocal);

    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    ASSERT_TRUE(NewProjectThroughSheet(program)) << "File > New: " << program.Failure();
    const std::wstring saved = work + L"new project.tav";
    DeleteFileW(saved.c_str());
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
    const ProjectSeen seen = ReadProject(saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    EXPECT_EQ(seen.recordFolder, record) << "the new project's folder of recorded files";
    EXPECT_EQ(seen.prerenderFolder, prerender) << "the new project's folder of prerendered files";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();

    EXPECT_EQ(StoredText(kRecordFolder), record) << "the store does not keep the start's folder of recorded files";
    EXPECT_EQ(StoredText(kPrerenderFolder), prerender)
        << "the store does not keep the start's folder of prerendered files";
  }
  RemoveDirectoryW(kept.c_str());
}

}  // namespace
}  // namespace newprojectfolders
}  // namespace journey
