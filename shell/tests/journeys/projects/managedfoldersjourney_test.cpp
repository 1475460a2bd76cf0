// A project file that keeps its media in folders beside itself (its folder
// summary's managed flag, as files of the program's managed-folder version
// carry it), opened in tavro.exe: File > Properties, the Audio page's
// recorded files folder is the "Recordings" folder beside the project file,
// where the project's recordings go. The same project without the flag
// keeps the folder it names (none: the project's own folder). A script that
// names a managed project's folders has them taken, one inside its folder
// (kept relative to it) and one outside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/files/projectproperties/projectpropertiessheet.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectaudiopage.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// The render folder the script names, outside the project's folder.
constexpr wchar_t kManagedFoldersOutside[] = L"C:\\outside the project\\renders\\";
// The project's slots of the render and capture folders.
constexpr int kManagedFoldersRenderSlot = 20;
constexpr int kManagedFoldersCaptureSlot = 0;


// The project file saved again with the managed flag set or cleared.
void ManagedFoldersSaveWithFlag(const std::wstring& from, const std::wstring& to, int managed) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project);
  project->mediaInProjectFolders = managed;
  const HRESULT saved = Project_SaveToPath(project, to.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_EQ(saved, S_OK);
}

// The recorded files folder the project's Audio page shows in a run of the program.
std::wstring ManagedFoldersRecordFolderShown(const std::wstring& project) {
  RunningProgram program;
  std::wstring shown = L"(not shown)";
  if (!program.Start(Quoted(project)) || !program.WaitForStatus(L"Idle")) {
    ADD_FAILURE() << program.Failure();
    return shown;
  }
  {
    SheetOpen open(program);
    HWND sheet = nullptr, page = nullptr;
    OpenProjectAudioPage(program, &sheet, &page);
    if (page) shown = WindowText(GetDlgItem(page, IDC_AUDIO_RECORD_FOLDER));
    if (sheet) {
      program.ClickBoxButton(sheet, IDCANCEL);
      EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }));
    }
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return shown;
}

TEST(ManagedFoldersJourney, AProjectKeepingItsMediaBesideItselfRecordsIntoItsRecordingsFolder) {
  const std::wstring work = WorkFolder(L"managed folders");
  const std::wstring empty = work + L"empty.tav", managed = work + L"managed.tav", plain = work + L"plain.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(ManagedFoldersSaveWithFlag(empty, managed, 1));
  ASSERT_NO_FATAL_FAILURE(ManagedFoldersSaveWithFlag(empty, plain, 0));
  const KeyTreeSnapshot settings(L"");  // the runs' window settings put back as they came
  EXPECT_EQ(ManagedFoldersRecordFolderShown(managed), work + L"Recordings\\");
  EXPECT_EQ(ManagedFoldersRecordFolderShown(plain), L"") << "the project's own folder";
}

// Its argument is the project's folder (without its backslash): a render
// folder outside it and a capture folder inside it named, both read back into
// the title of the project it saves there.
constexpr const char* kManagedFoldersScript =
    "var base = Tavro.Arguments + '\\\\';\r\n"
    "Tavro.SetProjectFolder(1, 'C:\\\\outside the project\\\\renders');\r\n"
    "Tavro.SetProjectFolder(0, base + 'inside captures');\r\n"
    "var outside = Tavro.ProjectFolder(1), inside = Tavro.ProjectFolder(0);\r\n"
    "Tavro.Project.Summary(0) = outside + '|' + inside.substring(base.length);\r\n"
    "if (!Tavro.SaveProjectAs(base + 'folders.tav')) throw new Error('not saved');\r\n";

// A script names a project's folders: a project that keeps its media beside
// itself takes one inside its folder and one outside it, as the script asked.
TEST(ManagedFoldersJourney, AScriptsFoldersInsideAndOutsideAManagedProjectAreTaken) {
  const std::wstring work = WorkFolder(L"managed folders set");
  const std::wstring empty = work + L"empty.tav", managed = work + L"managed.tav";
  const std::wstring script = work + L"folders.js", saved = work + L"folders.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(ManagedFoldersSaveWithFlag(empty, managed, 1));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kManagedFoldersScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(managed, script, work.substr(0, work.size() - 1), saved));
  EXPECT_EQ(ReadProject(saved).title, std::wstring(kManagedFoldersOutside) + L"|inside captures\\")
      << "the script's folders were not both taken";
  // The saved project keeps the folder inside its own relative to it, the other as it is.
  QZPROJECT* project = nullptr;
  ASSERT_EQ(Project_OpenFromPath(saved.c_str(), &project, FALSE), S_OK);
  const std::wstring renders = project->folderSlots[kManagedFoldersRenderSlot];
  const std::wstring captures = project->folderSlots[kManagedFoldersCaptureSlot];
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_EQ(renders, kManagedFoldersOutside);
  EXPECT_EQ(captures, L"inside captures\\");
}

}  // namespace
}  // namespace journey
