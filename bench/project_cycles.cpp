// Opens and closes one project file many times in one process and prints how
// much the process's private memory grew: a record a closed project leaves
// behind shows as steady growth. The project has 4 tracks of 6 events with
// takes and 42 markers spread over its marker, command-marker, keyframe-marker
// and CD-track lists.
//
//   project_cycles [cycles]
#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>

#include "bench/benchproject.h"
#include "bench/benchutil.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectsave.h"

namespace {

constexpr int kDefaultCycles = 2000;
constexpr int kMarkers = 42;
constexpr int kWarmUpCycles = 20;  // caches and the heap settle first
constexpr int64_t kSecond = 10000000;

double PrivateMegabytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof(counters)))
    return 0.0;
  // Wine leaves PrivateUsage at 0; the commit charge is the same figure there.
  const SIZE_T bytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

HRESULT AddMarkers(QZPROJECT* project) {
  tQZLIST* lists[] = {project->markers, project->commandMarkers, project->keyframeMarkers, project->cdTracks};
  for (int i = 0; i < kMarkers; ++i) {
    tQZLIST* list = lists[i % 4];
    _qzmarker* marker = nullptr;
    HRESULT hr = Marker_Create(&marker, i * kSecond, list == project->cdTracks ? kSecond : 0, 0, L"marker", L"note");
    if (FAILED(hr)) return hr;
    if (list == project->cdTracks) {
      marker->tag = QZMARKER_TAG_CDTRACK;
      marker->extra = std::calloc(1, sizeof(QZCDTRACKEXTRA));
      marker->extraSize = marker->extra ? sizeof(QZCDTRACKEXTRA) : 0;
    }
    hr = QzList_InsertList(list, -1, &marker, 1);
    if (FAILED(hr)) {
      Marker_Free(marker);
      return hr;
    }
  }
  return S_OK;
}

HRESULT OpenAndClose(const wchar_t* path) {
  QZPROJECT* project = nullptr;
  const HRESULT hr = Project_OpenFromPath(path, &project, FALSE);
  if (project) Project_Destroy(project, TRUE, TRUE);
  return hr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CoInitialize(nullptr);
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  ModelServices_SetFolderSummary(FolderSummary_ModelService());
  const int cycles = argc > 1 ? _wtoi(argv[1]) : kDefaultCycles;
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  lstrcatW(path, L"project_cycles_bench.tav");
  QZPROJECT* source = bench::BuildProjectOfTakes(4, 6);
  HRESULT hr = source ? AddMarkers(source) : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(source, path, kProjectSaveNormal, nullptr, FALSE);
  if (source) Project_Destroy(source, TRUE, TRUE);
  for (int i = 0; i < kWarmUpCycles && SUCCEEDED(hr); ++i) hr = OpenAndClose(path);
  if (FAILED(hr)) {
    std::printf("project file failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  const double before = PrivateMegabytes();
  const double begin = bench::WallSeconds();
  for (int i = 0; i < cycles && SUCCEEDED(hr); ++i) hr = OpenAndClose(path);
  const double seconds = bench::WallSeconds() - begin;
  const double after = PrivateMegabytes();
  DeleteFileW(path);
  std::printf("%d open/close cycles of a project with %d markers: private memory %.1f MB -> %.1f MB "
              "(%+.2f MB, %.0f bytes a cycle), %.2f ms a cycle\n",
              cycles, kMarkers, before, after, after - before, (after - before) * 1048576.0 / cycles,
              seconds * 1e3 / cycles);
  CoUninitialize();
  return FAILED(hr) ? 1 : 0;
}
