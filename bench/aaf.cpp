// Times the AAF import and export and the compound-file layer under them: a
// file of 5,000 clips (two compositions of 2 picture and 3 sound tracks)
// imported into a project as one undo step and its tracks on screen, up to
// the end of the first paint of a timeline window showing the project
// through the program's skin (goal 3 s), the project's 5,000 events
// exported again (goal 3 s), the slowest import of that file damaged by
// each of the seeds 1 to 1000 and cut at each 4 KB boundary (goal 2 s: none
// hangs),
// and the walk of 20,000 sibling storages of one compound file by
// our reader (goal 0.2 s), beside the system's structured storage walking
// 4,000 siblings of a file it wrote itself in the same run.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/benchskin.h"
#include "bench/benchutil.h"
#include "interchange/aaf/aafexport.h"
#include "interchange/aaf/aafimport.h"
#include "interchange/aaf/tests/aaffixture.h"
#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/cfb/tests/cfbdamage.h"
#include "kernel/cfb/cfbwriter.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecordermodelservice.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kClips = 5000;
constexpr int kTracksPerComposition = 5;
constexpr int kSiblings = 20000;
constexpr int kSystemSiblings = 4000;
constexpr double kImportGoal = 3.0, kExportGoal = 3.0, kWalkGoal = 0.2, kDamagedGoal = 2.0;
constexpr uint32_t kDamageSeeds = 1000;
constexpr int kWindowWidth = 1600, kWindowHeight = 900;

void Report(const char* what, double seconds, double goal) {
  if (goal > 0) std::printf("  %-44s %8.3f s   goal %.1f s   %s\n", what, seconds, goal, seconds <= goal ? "met" : "MISSED");
  else std::printf("  %-44s %8.3f s\n", what, seconds);
}

std::wstring Temp(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro_aaf_bench_" + name;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Imports of the file damaged seed by seed and cut at each sector boundary,
// each into a project of its own: the slowest against the goal.
bool SlowestDamagedImport(const std::wstring& valid, bool* met) {
  std::ifstream in(valid.c_str(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t sector = size_t{1} << cfb::kShift4096;
  if (bytes.size() < 4 * sector) return false;
  const std::wstring damaged = Temp(L"damaged.aaf");
  double slowest = 0;
  std::string which;
  const auto importOnce = [&](const std::vector<uint8_t>& copy, const std::string& what) {
    std::ofstream(damaged.c_str(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
    QZPROJECT* project = Project_Create(FALSE, 0);
    if (!project || !UndoBuffer_Store(project)) return false;
    const double t0 = bench::WallSeconds();
    AAF_ImportFile(project, damaged.c_str());
    const double took = bench::WallSeconds() - t0;
    Project_Destroy(project, TRUE, TRUE);
    if (took > slowest) {
      slowest = took;
      which = what;
    }
    return true;
  };
  for (uint32_t seed = 1; seed <= kDamageSeeds; ++seed) {
    std::vector<uint8_t> copy = bytes;
    cfbtest::Damage(&copy, seed, cfb::kShift4096);
    if (!importOnce(copy, "seed " + std::to_string(seed))) return false;
  }
  for (size_t cut = 0; cut < bytes.size(); cut += sector)
    if (!importOnce(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)),
                    "cut at " + std::to_string(cut)))
      return false;
  DeleteFileW(damaged.c_str());
  DeleteFileW((damaged + L".import.log").c_str());
  std::printf("Damaged copies: seeds 1 to %u and the cuts at each sector (the slowest: %s)\n", kDamageSeeds, which.c_str());
  Report("the slowest damaged import", slowest, kDamagedGoal);
  *met = *met && slowest <= kDamagedGoal;
  return true;
}

// The project's tracks on screen: a timeline window made over it, shown
// and painted once (its track list and event area), as the frame shows a
// project after an import. False when the window cannot be made or its
// paint showed no event.
bool ShowTracks(QZPROJECT* project, HWND* parentOut, MainTimeline** timelineOut) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"tracks", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kWindowWidth, kWindowHeight,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  MainTimeline* timeline = parent ? MainTimeline_Create(parent, project) : nullptr;
  *parentOut = parent;
  *timelineOut = timeline;
  if (!timeline) return false;
  MoveWindow(timeline->ctx->window, 0, 0, kWindowWidth, kWindowHeight, FALSE);
  ShowWindow(parent, SW_SHOWNOACTIVATE);
  UpdateWindow(parent);
  RedrawWindow(parent, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  GdiFlush();
  const VisibleItemList* painted = timeline->ctx->visibleItems;
  return painted && painted->count > 0;
}

}  // namespace

int main() {
  bool met = true;
  const benchskin::ProgramSkin skin(true);
  // The file: 500 clips a track, each a filler and a clip.
  aaftest::Fixture f;
  const auto media = f.AddFileMaster(L"Media", L"", 1, true, 30000, 1001, 100000);
  for (const wchar_t* name : {L"One", L"Two"}) {
    f.AddComposition(name);
    for (int t = 0; t < kTracksPerComposition; ++t) {
      aaftest::Sequence& s = t < 2 ? f.AddPictureSlot(30000, 1001) : f.AddSoundSlot(48000, 1);
      for (int c = 0; c < kClips / (2 * kTracksPerComposition); ++c) s.Filler(10).Clip(media, t < 2 ? 1 : 2, 20, c);
    }
  }
  const std::wstring path = Temp(L"clips.aaf");
  if (f.Save(path, cfb::kShift4096) != S_OK) return 1;
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project || !UndoBuffer_Store(project)) return 1;
  double t0 = bench::WallSeconds();
  const HRESULT imported = AAF_ImportFile(project, path.c_str());
  const double tImported = bench::WallSeconds();
  HWND parent = nullptr;
  MainTimeline* timeline = nullptr;
  const bool shown = SUCCEEDED(imported) && ShowTracks(project, &parent, &timeline);
  double t1 = bench::WallSeconds();
  if (timeline) MainTimeline_Destroy(timeline);
  Pump();
  if (parent) DestroyWindow(parent);
  if (FAILED(imported) || !shown) return 1;
  int events = 0;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    events += track->events ? track->events->count : 0;
  }
  if (!project->tracks || project->tracks->count != 2 * kTracksPerComposition || events != kClips) {
    std::printf("the import made %d events\n", events);
    return 1;
  }
  std::printf("AAF file of %d clips in 10 tracks\n", kClips);
  Report("import into a project (one undo step)", tImported - t0, 0);
  Report("import and the tracks' first paint", t1 - t0, kImportGoal);
  met = met && t1 - t0 <= kImportGoal;
  const std::wstring exported = Temp(L"exported.aaf");
  AAFExportOptions options{FALSE, FALSE};
  t0 = bench::WallSeconds();
  const HRESULT written = AAFExport_Run(project, exported.c_str(), options);
  t1 = bench::WallSeconds();
  if (written != S_OK) return 1;
  Report("export of the project's events", t1 - t0, kExportGoal);
  met = met && t1 - t0 <= kExportGoal;
  DeleteFileW(exported.c_str());
  DeleteFileW((exported + L".export.log").c_str());
  Project_Destroy(project, TRUE, TRUE);
  if (!SlowestDamagedImport(path, &met)) return 1;
  ModelServices_SetUndoRecorder(nullptr);
  DeleteFileW(path.c_str());
  DeleteFileW((path + L".import.log").c_str());

  // Our layer: 20,000 sibling storages.
  CfbWriter writer;
  for (int i = 0; i < kSiblings; ++i) writer.AddStorage(CfbWriter::kRootId, L"Mobs{" + std::to_wstring(i) + L"}", nullptr);
  std::vector<uint8_t> bytes;
  if (writer.Save(&bytes) != S_OK) return 1;
  t0 = bench::WallSeconds();
  CfbReader reader;
  std::vector<uint32_t> children;
  if (reader.Open(bytes) != S_OK || reader.Children(CfbReader::kRootId, &children) != S_OK) return 1;
  uint32_t found = 0, id = 0;
  for (int i = 0; i < kSiblings; ++i)
    found += reader.FindChild(CfbReader::kRootId, (L"Mobs{" + std::to_wstring(i) + L"}").c_str(), &id) == S_OK;
  t1 = bench::WallSeconds();
  if (found != kSiblings || children.size() != kSiblings) return 1;
  std::printf("Compound file of %d sibling storages\n", kSiblings);
  Report("open, list and find each (ours)", t1 - t0, kWalkGoal);
  met = met && t1 - t0 <= kWalkGoal;

  // The peer: the system's storage writes and walks its own file.
  CoInitialize(nullptr);
  const std::wstring system = Temp(L"system.cfb");
  IStorage* root = nullptr;
  const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  t0 = bench::WallSeconds();
  if (StgCreateDocfile(system.c_str(), mode, 0, &root) != S_OK) return 1;
  for (int i = 0; i < kSystemSiblings; ++i) {
    IStorage* child = nullptr;
    if (root->CreateStorage((L"Mobs{" + std::to_wstring(i) + L"}").c_str(), mode, 0, 0, &child) == S_OK) child->Release();
  }
  root->Release();
  t1 = bench::WallSeconds();
  std::printf("System structured storage, %d sibling storages\n", kSystemSiblings);
  Report("write (system)", t1 - t0, 0);
  t0 = bench::WallSeconds();
  if (StgOpenStorage(system.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root) != S_OK) return 1;
  for (int i = 0; i < kSystemSiblings; ++i) {
    IStorage* child = nullptr;
    if (root->OpenStorage((L"Mobs{" + std::to_wstring(i) + L"}").c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                          &child) == S_OK)
      child->Release();
  }
  root->Release();
  t1 = bench::WallSeconds();
  Report("open and find each (system)", t1 - t0, 0);
  DeleteFileW(system.c_str());
  CoUninitialize();
  return met ? 0 : 2;
}
