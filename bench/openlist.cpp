// The open list with many media: 2,000 small real WAV and PNG files (half
// each) classified by the quick signature test (`GetFileOpenType`) and as an
// entry of the list gets it (its streams: `OpenList_ClassifyPath`), per file;
// then opened through the list into a project's media (one undo step), beside
// the peer, the media pool benchmark's import road over the same files into
// a project of its own; the two roads take turns, twice each.
//   openlist.exe [count]
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/benchmediafiles.h"
#include "bench/benchutil.h"
#include "framework/appprefs.h"
#include "interchange/open/openfiletype.h"
#include "interchange/open/openlist.h"
#include "interchange/open/openlisthost.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/opentypes.h"
#include "media/medialist.h"
#include "mediapool/tests/testmedia.h"
#include "model/core/project.h"
#include "model/edit/mediaadd.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/undobuffer.h"
#include "shell/startup/programservices.h"

namespace {

// The program's side of the list here: media join the current project's
// media by the import road (no timeline runs in the benchmark).
class BenchHost final : public IOpenListHost {
 public:
  HWND Frame() override { return nullptr; }
  HRESULT OpenProject(const wchar_t*) override { return E_NOTIMPL; }
  HRESULT AddMediaToProject(const wchar_t* path) override {
    QZMEDIA* media = nullptr;
    return Media_AddFileToList(path, App_CurrentProject, &media);
  }
  HQZMETRIC SettingsKey() override { return nullptr; }
};


constexpr double kMsPerSecond = 1000.0;

struct ListRun {
  double seconds = 0;
  int failed = 0;
  int listed = 0;  // media in the project afterwards
};

// The files opened through the list into a new current project's media.
ListRun ThroughTheList(const std::vector<std::wstring>& paths) {
  ListRun run;
  QZPROJECT* project = Project_Create(TRUE, 0);
  App_CurrentProject = project;
  const double start = bench::WallSeconds();
  OpenList* list = nullptr;
  for (const std::wstring& p : paths) OpenList_Add(&list, p.c_str());
  OpenList_OpenFiles(list);
  run.seconds = bench::WallSeconds() - start;
  for (const OpenListEntry& e : list->entries)
    if (FAILED(e.status)) ++run.failed;
  OpenList_Free(list);
  run.listed = project->mediaList.GetCount();
  App_CurrentProject = nullptr;
  Project_Destroy(project, TRUE, TRUE);
  MediaList_GetGlobal()->Clear();
  return run;
}

// The peer: the import road over the same files into a project of its own.
ListRun ByTheImportRoad(const std::vector<std::wstring>& paths) {
  ListRun run;
  QZPROJECT* project = Project_Create(TRUE, 0);
  const double start = bench::WallSeconds();
  for (const std::wstring& p : paths) {
    QZMEDIA* media = nullptr;
    if (FAILED(Media_AddFileToList(p.c_str(), project, &media)) || !media) ++run.failed;
  }
  run.seconds = bench::WallSeconds() - start;
  run.listed = project->mediaList.GetCount();
  Project_Destroy(project, TRUE, TRUE);
  MediaList_GetGlobal()->Clear();
  return run;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int count = argc > 1 ? _wtoi(argv[1]) : 2000;
  OleInitialize(nullptr);
  ProgramServices_InstallTimelineServices();
  IQzFileIOMgrForApp* manager = nullptr;
  QzFileIOMgr_Create(0, &manager);
  QzFileIOMgr_SetInstance(manager);
  BenchHost host;
  OpenList_InstallHost(&host);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-openlist-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  UndoFiles_SetFolder(folder.c_str());

  const std::vector<std::wstring> paths = bench::MakeWavAndPngFiles(folder, count);

  double start = bench::WallSeconds();
  int notMedia = 0;
  for (const std::wstring& p : paths)
    if (GetFileOpenType(p.c_str()) != OPENTYPE_FILE) ++notMedia;
  const double quick = bench::WallSeconds() - start;

  start = bench::WallSeconds();
  int unread = 0;
  for (const std::wstring& p : paths)
    if (!OpenType_IsMedia(OpenList_ClassifyPath(p.c_str()))) ++unread;
  const double byStreams = bench::WallSeconds() - start;
  // The records the classification listed program-wide go, so that the list's
  // open below classifies its files afresh as a user's first open does.
  MediaList_GetGlobal()->Clear();

  // The two roads take turns (list, import, import, list), so that neither
  // has the warmer file cache or heap.
  ListRun list[2], import[2];
  list[0] = ThroughTheList(paths);
  import[0] = ByTheImportRoad(paths);
  import[1] = ByTheImportRoad(paths);
  list[1] = ThroughTheList(paths);
  const double throughList = list[0].seconds + list[1].seconds;
  const double importRoad = import[0].seconds + import[1].seconds;

  printf("open list: %d files (%d WAV, %d PNG)\n", count, (count + 1) / 2, count / 2);
  printf("  quick signature test: %.4f ms a file (%d taken for no media)\n", quick * kMsPerSecond / count, notMedia);
  printf("  classified as a list entry (by its streams): %.4f ms a file (%d read as no media)\n",
         byStreams * kMsPerSecond / count, unread);
  printf("  opened through the list into the project's media: %.3f s and %.3f s (%d failed, %d media listed)\n",
         list[0].seconds, list[1].seconds, list[0].failed + list[1].failed, list[1].listed);
  printf("  peer, the import road into a project: %.3f s and %.3f s (%d failed); the list takes %.1f %% of it\n",
         import[0].seconds, import[1].seconds, import[0].failed + import[1].failed,
         importRoad > 0 ? throughList * 100.0 / importRoad : 0.0);
  fflush(stdout);

  OpenList_InstallHost(nullptr);
  QzFileIOMgr_SetInstance(nullptr);
  manager->Shutdown();
  manager->Release();
  bench::RemoveFolder(folder);
  OleUninitialize();
  return 0;
}
