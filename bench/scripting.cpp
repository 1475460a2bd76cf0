// Times calls from scripts into the objects: project reads and summary
// changes inside one undo block from JScript, and the bridge of a member
// that touches no project (the engines' own cost per call) from JScript and
// VBScript. Goals: project reads at least 200,000 calls/s, summary changes
// inside one undo block at least 20,000 calls/s.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/benchutil.h"
#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/undorecorder.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecordermodelservice.h"
#include "scripting/host.h"
#include "scripting/scriptprogram.h"

namespace {

constexpr double kProjectReadsGoal = 200000;
constexpr double kSummaryChangesGoal = 20000;

// The program around the run: a frame to cover, nothing else.
class BenchProgram final : public IScriptProgram {
 public:
  HRESULT SaveProject(const wchar_t*) override { return E_UNEXPECTED; }
  HRESULT SaveProjectAs(const wchar_t*) override { return E_UNEXPECTED; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void WaitForJobs() override {}
  void AfterRun() override {}
  HWND FrameWindow() override { return frame; }
  HWND frame = nullptr;
};

struct Case {
  const char* name;
  int language;
  const wchar_t* loop;  // %d: the call count
  int calls;
  double goal;          // 0: no goal (the engine's own figure)
};

const Case kCases[] = {
    {"JScript project reads", kScriptLanguageJScript, L"var p = Tavro.Project; for (var i = 0; i < %d; ++i) p.TrackCount;",
     400000, kProjectReadsGoal},
    {"JScript summary changes in one undo block", kScriptLanguageJScript,
     L"var p = Tavro.Project; for (var i = 0; i < %d; ++i) p.Summary(0) = 'take ' + i;", 40000, kSummaryChangesGoal},
    {"JScript bridge of a trivial member", kScriptLanguageJScript,
     L"var t = Tavro; for (var i = 0; i < %d; ++i) t.InterfaceVersion;", 400000, 0},
    {"VBScript bridge of a trivial member", kScriptLanguageVBScript,
     L"Dim t, i, v\nSet t = Tavro\nFor i = 1 To %d\nv = t.InterfaceVersion\nNext\n", 400000, 0},
    {"JScript empty loop (the loop's own share)", kScriptLanguageJScript, L"for (var i = 0; i < %d; ++i) ;", 400000, 0},
};

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-scripting-bench";
  CreateDirectoryW(folder.c_str(), nullptr);
  UndoFiles_SetFolder(folder.c_str());
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  BenchProgram program;
  program.frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ScriptProgram_Install(&program);
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return 1;
  App_CurrentProject = project;
  int below = 0;
  std::printf("scripting: calls from scripts into the objects (each run includes the engine's start)\n");
  for (const Case& c : kCases) {
    wchar_t text[512];
    std::swprintf(text, 512, c.loop, c.calls);
    const double t0 = bench::WallSeconds();
    const HRESULT hr = ScriptingHost_RunScriptText(text, c.language, false, L"", L"bench");
    const double seconds = bench::WallSeconds() - t0;
    const double rate = seconds > 0 ? c.calls / seconds : 0;
    const bool met = c.goal <= 0 || rate >= c.goal;
    if (!met) ++below;
    std::printf("  %-44s %8d calls %8.3f s %10.0f calls/s", c.name, c.calls, seconds, rate);
    if (c.goal > 0) std::printf("  goal %.0f: %s", c.goal, met ? "met" : "BELOW");
    if (FAILED(hr)) std::printf("  (run failed 0x%08lX)", static_cast<unsigned long>(hr));
    std::printf("\n");
  }
  App_CurrentProject = nullptr;
  Project_Destroy(project, TRUE, TRUE);
  ScriptProgram_Install(nullptr);
  DestroyWindow(program.frame);
  ModelServices_SetUndoRecorder(nullptr);
  UndoFiles_SetFolder(nullptr);
  return below ? 2 : 0;
}
