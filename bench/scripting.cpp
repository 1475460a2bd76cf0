// Times calls from scripts into the objects: project reads and summary
// changes inside one undo block from JScript, and the bridge of a member
// that touches no project (the engines' own cost per call) from JScript and
// VBScript. Goals: project reads at least 200,000 calls/s, summary changes
// inside one undo block at least 20,000 calls/s. Against a project of 200
// tracks with 10,000 events and 2,000 media: enumerating every event (count,
// id, start and length) at least 50,000 events/s, moving 1,000 events in one
// undo block within 1 s, and walking the 2,000 media within 0.1 s. Esc
// pressed during a loop over the objects ends the run within 100 ms.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/benchutil.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/undorecorder.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecordermodelservice.h"
#include "scripting/host.h"
#include "scripting/objects/objectfactories.h"
#include "scripting/scriptprogram.h"

namespace {

constexpr double kProjectReadsGoal = 200000;
constexpr double kSummaryChangesGoal = 20000;
constexpr double kEventsEnumeratedGoal = 50000;
constexpr double kEventMovesSeconds = 1.0;
constexpr double kMediaWalkSeconds = 0.1;
constexpr double kEscStopsSeconds = 0.1;
constexpr int kEscRounds = 5;
constexpr DWORD kEscAfterMs = 300;  // into the run, well past the engine's start
constexpr int kTracks = 200, kEventsPerTrack = 50, kMedia = 2000, kMoves = 1000;
constexpr int64_t kSecond = 10000000;

// The program around the run: a frame to cover, nothing else.
class BenchProgram final : public IScriptProgram {
 public:
  HRESULT SaveProject(const wchar_t*) override { return E_UNEXPECTED; }
  HRESULT SaveProjectAs(const wchar_t*) override { return E_UNEXPECTED; }
  HRESULT SaveProjectCopy(const wchar_t*) override { return E_UNEXPECTED; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void WaitForJobs() override {}
  void AfterRun() override {}
  HWND FrameWindow() override { return frame; }
  HRESULT Render(const wchar_t*, const QZTEMPLATE*, int64_t, int64_t, const ScriptRenderOptions&) override { return E_NOTIMPL; }
  int AskSaveScript(const wchar_t*) override { return IDCANCEL; }
  HRESULT NewProject(bool) override { return E_NOTIMPL; }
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

// Cases against the large project: `units` is what the rate counts (events,
// moves, media); a goal in seconds when `seconds` is set, else per second.
struct ProjectCase {
  const char* name;
  const wchar_t* text;
  int units;
  double goal;
  bool seconds;
};

const ProjectCase kProjectCases[] = {
    {"JScript enumerating 10,000 events of 200 tracks",
     L"var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, n = 0, sum = 0;\n"
     L"for (var i = 0; i < P.TrackCount; ++i) { var t = P.TrackId(i), c = T.EventCount(t);\n"
     L"  for (var j = 0; j < c; ++j) { var e = T.EventId(t, j); sum += E.Start(t, e) + E.Length(t, e); ++n; } }\n"
     L"if (n != 10000) throw new Error('events ' + n);\n",
     kTracks * kEventsPerTrack, kEventsEnumeratedGoal, false},
    {"JScript moving 1,000 events in one undo block",
     L"var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, n = 0;\n"
     L"for (var i = 0; i < P.TrackCount && n < 1000; ++i) { var t = P.TrackId(i), ids = [];\n"
     L"  for (var j = 0; j < T.EventCount(t); ++j) ids.push(T.EventId(t, j));\n"
     L"  for (var j = ids.length - 1; j >= 0 && n < 1000; --j, ++n)\n"
     L"    E.SetStartAndLength(t, ids[j], E.Start(t, ids[j]) + 5000000, E.Length(t, ids[j])); }\n"
     L"if (n != 1000) throw new Error('moves ' + n);\n",
     kMoves, kEventMovesSeconds, true},
    {"JScript walking 2,000 media",
     L"var M = Tavro.Media, n = M.Count, sum = 0;\n"
     L"for (var i = 0; i < n; ++i) sum += M.IdAt(i);\n"
     L"if (n != 2000) throw new Error('media ' + n);\n",
     kMedia, kMediaWalkSeconds, true},
};

// 200 tracks, audio and video in turn, of 50 one-second events; 2,000 bare media records.
QZPROJECT* BuildLargeProject() {
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return nullptr;
  for (int t = 0; t < kTracks; ++t) {
    QZTRACK* track = nullptr;
    if (FAILED(Project_AddTrack(&track, project, t % 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO, t, nullptr, FALSE))) break;
    for (int e = 0; e < kEventsPerTrack; ++e) {
      QZEVENT* event = nullptr;
      Track_AddEvent(&event, project, track, e * 2 * kSecond, kSecond);
    }
  }
  for (int m = 0; m < kMedia; ++m) {
    wchar_t path[64];
    std::swprintf(path, 64, L"C:\\media\\clip%04d.wav", m);
    QZMEDIA* media = nullptr;
    if (SUCCEEDED(project->mediaList.FindOrCreateByPath(path, &media)) && media && !media->streamCount)
      media->AddStream(QZTRACK_AUDIO, 10 * kSecond);
  }
  return project;
}

// Esc, as the user's key-down in the run's queue, some way into a loop that
// reads the project for ever: the worst time from the key to the run's end.
double WorstEscStop(int* failures) {
  double worst = 0;
  const DWORD runner = GetCurrentThreadId();
  for (int round = 0; round < kEscRounds; ++round) {
    std::atomic<double> pressed{0};
    std::thread user([&] {
      Sleep(kEscAfterMs);
      pressed = bench::WallSeconds();
      PostThreadMessageW(runner, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    const HRESULT hr = ScriptingHost_RunScriptText(L"var p = Tavro.Project; for (;;) p.TrackCount;",
                                                   kScriptLanguageJScript, false, L"", L"bench");
    const double ended = bench::WallSeconds();
    user.join();
    if (hr != QZ_E_CANCELLED) ++*failures;
    worst = std::max(worst, ended - pressed.load());
  }
  return worst;
}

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
  ScriptObjects_InstallFactories();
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
  int escFailures = 0;
  const double escStop = WorstEscStop(&escFailures);
  const bool escMet = escFailures == 0 && escStop <= kEscStopsSeconds;
  if (!escMet) ++below;
  std::printf("  %-44s %8d runs  %8.3f s worst  goal %.1f s: %s", "JScript loop over the objects stopped by Esc",
              kEscRounds, escStop, kEscStopsSeconds, escMet ? "met" : "BELOW");
  if (escFailures) std::printf("  (%d runs not cancelled)", escFailures);
  std::printf("\n");
  App_CurrentProject = nullptr;
  Project_Destroy(project, TRUE, TRUE);
  QZPROJECT* large = BuildLargeProject();
  if (!large) return 1;
  App_CurrentProject = large;
  for (const ProjectCase& c : kProjectCases) {
    const double t0 = bench::WallSeconds();
    const HRESULT hr = ScriptingHost_RunScriptText(c.text, kScriptLanguageJScript, false, L"", L"bench");
    const double seconds = bench::WallSeconds() - t0;
    const double rate = seconds > 0 ? c.units / seconds : 0;
    const bool met = SUCCEEDED(hr) && (c.seconds ? seconds <= c.goal : rate >= c.goal);
    if (!met) ++below;
    std::printf("  %-44s %8d units %8.3f s %10.0f units/s", c.name, c.units, seconds, rate);
    if (c.seconds) std::printf("  goal %.1f s: %s", c.goal, met ? "met" : "BELOW");
    else std::printf("  goal %.0f/s: %s", c.goal, met ? "met" : "BELOW");
    if (FAILED(hr)) std::printf("  (run failed 0x%08lX)", static_cast<unsigned long>(hr));
    std::printf("\n");
  }
  App_CurrentProject = nullptr;
  Project_Destroy(large, TRUE, TRUE);
  ScriptProgram_Install(nullptr);
  DestroyWindow(program.frame);
  ModelServices_SetUndoRecorder(nullptr);
  UndoFiles_SetFolder(nullptr);
  return below ? 2 : 0;
}
