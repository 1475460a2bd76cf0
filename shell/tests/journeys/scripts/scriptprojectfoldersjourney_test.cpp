// A script names the project's render and capture folders, neither there
// yet, and asks for them: the folder it asks to have made is on the disk
// once the run is over, the one it only reads is not, and both read back as
// it named them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// Its argument is the work folder (without its backslash); the two answers go
// into the title of the project it saves there.
constexpr const char* kProjectFoldersScript =
    "var base = Tavro.Arguments + '\\\\';\r\n"
    "Tavro.SetProjectFolder(1, base + 'renders');\r\n"
    "Tavro.SetProjectFolder(0, base + 'captures');\r\n"
    "var made = Tavro.ProjectFolder(1, true), read = Tavro.ProjectFolder(0);\r\n"
    "Tavro.Project.Summary(0) = made.substring(base.length) + '|' + read.substring(base.length);\r\n"
    "if (!Tavro.SaveProjectAs(base + 'folders.tav')) throw new Error('not saved');\r\n";

bool ProjectFoldersIsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(ScriptProjectFoldersJourney, AFolderTheScriptAsksToHaveMadeIsOnTheDiskAndOneItOnlyReadsIsNot) {
  const std::wstring work = WorkFolder(L"script project folders");
  const std::wstring made = work + L"made.tav";
  const std::wstring script = work + L"folders.js";
  const std::wstring saved = work + L"folders.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kProjectFoldersScript));
  // Not there yet (a run before this one made the render folder).
  RemoveDirectoryW((work + L"renders").c_str());
  RemoveDirectoryW((work + L"captures").c_str());
  ASSERT_FALSE(ProjectFoldersIsFolder(work + L"renders"));
  ASSERT_FALSE(ProjectFoldersIsFolder(work + L"captures"));

  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, work.substr(0, work.size() - 1), saved));
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_EQ(seen.opened, S_OK);
  EXPECT_EQ(Narrow(seen.title), "renders\\|captures\\");
  EXPECT_TRUE(ProjectFoldersIsFolder(work + L"renders")) << "asked to be made";
  EXPECT_FALSE(ProjectFoldersIsFolder(work + L"captures")) << "only read";
}

}  // namespace
}  // namespace journey
