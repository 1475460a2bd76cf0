// A child process for the save tests: saves one of two projects to the path
// on its command line, over and over, until it is killed. The projects
// differ in their track count (2 and 3), so whoever reads the file can tell
// which one it holds. With "backup" after the event name each save keeps
// the previous file as the project's backup, as the program's saves do.
#include <windows.h>
#include <ole2.h>

#include <cwchar>

#include "model/core/project.h"
#include "model/core/track.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectbackup.h"
#include "persistence/projectsave.h"
#include "persistence/tests/projectfixture.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

QZPROJECT* Build(int tracks) {
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (project) projectfixture::Decorate(project, tracks, 12);
  return project;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  CoInitialize(nullptr);
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  ModelServices_SetFolderSummary(FolderSummary_ModelService());
  QZPROJECT* projects[2] = {Build(2), Build(3)};
  if (!projects[0] || !projects[1]) return 3;
  const bool backups = argc > 3 && lstrcmpiW(argv[3], L"backup") == 0;
  for (unsigned round = 0;; ++round) {
    if (backups) ProjectBackup_KeepPrevious(argv[1]);
    if (FAILED(Project_SaveToPath(projects[round % 2], argv[1], kProjectSaveNormal, nullptr, FALSE))) return 4;
    if (backups && FAILED(ProjectBackup_Promote(argv[1]))) return 5;
    // The parent kills once a backup exists as well (the second save).
    if (round == 1) {
      // Tells the parent that the first save is on the disk.
      HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argc > 2 ? argv[2] : L"");
      if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
      }
    }
  }
}
