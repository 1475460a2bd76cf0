// The frame's keys typed into each tool window that has the focus (Project
// Media's list, the Explorer's list, the Edit Details grid, the mixer): after
// Insert > Audio Track, Ctrl+S saves the new track, Ctrl+Z takes it away,
// Ctrl+Y brings it back and Ctrl+Z takes it away again, each seen in the
// project saved with Ctrl+S typed there too. The undo and the saves are jobs
// that cover the frame: the keys after them still go to the window that had
// the focus.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "persistence/projectsave.h"

namespace journey {
namespace {

constexpr wchar_t kToolKeysMixerClass[] = L"Tavro.Class.MixerPane";
constexpr wchar_t kToolKeysDetailsClass[] = L"Tavro.Class.EditDetails";
constexpr wchar_t kToolKeysGridClass[] = L"Tavro.Class.DetailsGrid";
constexpr wchar_t kToolKeysBusyClass[] = L"Tavro.Class.Plexi";  // the overlay of a job that covers the frame
// How long the focus may take to come back after a job, and a save to be
// written. A key typed while a job still covers the frame (an undo's work
// goes on after the status bar's Idle) is the job's: the save is typed again.
constexpr DWORD kToolKeysJobMs = 15000;
constexpr DWORD kToolKeysSaveTryMs = 3000;
constexpr int kToolKeysSaveTries = 5;

std::string ToolKeysText(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The saved project's track count, -1 while the file does not open.
int SavedTracks(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const int tracks = project->tracks ? project->tracks->count : 0;
  Project_Destroy(project, TRUE, FALSE);
  return tracks;
}

bool Within(HWND focus, HWND window) { return focus && (focus == window || IsChild(window, focus)); }

// A window of the program of the class (docked or floating, shown), or null.
HWND ShownProgramWindow(const RunningProgram& program, const wchar_t* className) {
  HWND window = FindProgramWindow(program, className);
  return window && IsWindowVisible(window) ? window : nullptr;
}

// The keys typed into a program's windows and the project they save.
struct ToolKeys {
  RunningProgram& program;
  const std::wstring& project;

  // Keys typed into the window that has the focus, which must be `window`'s,
  // once no job covers the frame (keys typed meanwhile are the job's): false
  // when the focus is elsewhere (a job's end gave it to another window).
  bool TypeInto(HWND window, const std::vector<WORD>& keys) {
    if (!program.WaitUntil([&] {
          return !program.FindChild(kToolKeysBusyClass) && Within(program.FocusWindow(), window) && !program.OpenBox();
        }, kToolKeysJobMs))
      return false;
    program.PressKeysHere(keys);
    return true;
  }
  // Ctrl+S typed into the window until the saved file holds `tracks` tracks
  // (an edit or an undo typed before may still be on its way); a box ends
  // the wait with its text.
  bool SaveHolds(HWND window, int tracks, int* seen, std::wstring* box) {
    for (int i = 0; i < kToolKeysSaveTries; ++i) {
      const ULONGLONG before = WriteTime(project);
      Sleep(20);  // a later write time
      if (!TypeInto(window, {VK_CONTROL, 'S'})) break;
      const bool written = program.WaitUntil(
          [&] { return WriteTime(project) != before && !program.FindChild(kToolKeysBusyClass); }, kToolKeysSaveTryMs);
      if (HWND open = program.OpenBox()) {
        *box = program.BoxText(open);
        return false;
      }
      if (written && program.WaitUntil([&] { return (*seen = SavedTracks(project)) >= 0; }) && *seen == tracks)
        return true;
    }
    return false;
  }

};

TEST(ToolWindowKeysJourney, UndoRedoAndSaveTypedIntoEachToolWindowActOnTheProject) {
  const KeyTreeSnapshot settings(L"");  // the settings and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring project = WorkFolder(L"ToolWindowKeys") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
  const int base = SavedTracks(project);
  ASSERT_GT(base, 0);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  ToolKeys keys{program, project};
  const DWORD begun = GetTickCount();
  const struct Case {
    const char* name;
    // Shows the window as the user does and gives it the focus; the window
    // the keys are typed into, or null.
    std::function<HWND(RunningProgram&)> focus;
  } cases[] = {
      {"Project Media's list",
       [](RunningProgram& p) -> HWND {
         HWND list = nullptr;
         if (!p.WaitUntil([&] { return (list = PoolList(p)) != nullptr; })) return nullptr;
         RECT r{};
         GetClientRect(list, &r);
         p.Click(list, {r.right / 2, r.bottom - 4});
         return list;
       }},
      {"the Explorer's list",
       [](RunningProgram& p) -> HWND {
         p.PressKeys({VK_MENU, '1'});
         HWND list = nullptr;
         if (!p.WaitUntil([&] {
               HWND explorer = p.FindChild(kQzExplorerClass);
               list = explorer && IsWindowVisible(explorer)
                          ? reinterpret_cast<HWND>(SendMessageW(explorer, QZEXP_GETCHILD, kExpChildList, 0))
                          : nullptr;
               return list && IsWindowVisible(list);
             }))
           return nullptr;
         RECT r{};
         GetClientRect(list, &r);
         p.Click(list, {r.right - 8, r.bottom - 8});
         return list;
       }},
      {"the Edit Details grid",
       [](RunningProgram& p) -> HWND {
         PostMessageW(p.Frame(), WM_COMMAND, CMD_VIEW_EDIT_DETAILS, 0);
         HWND grid = nullptr;
         if (!p.WaitUntil([&] {
               HWND details = ShownProgramWindow(p, kToolKeysDetailsClass);
               grid = details ? FindDescendant(details, kToolKeysGridClass) : nullptr;
               return grid && IsWindowVisible(grid);
             }))
           return nullptr;
         p.Click(grid, {4, 4});
         return grid;
       }},
      {"the mixer",
       [](RunningProgram& p) -> HWND {
         // Alt+3 opens the mixer, or brings it forward, with the focus.
         p.PressKeys({VK_MENU, '3'});
         HWND pane = nullptr;
         return p.WaitUntil([&] { return (pane = ShownProgramWindow(p, kToolKeysMixerClass)) != nullptr; }) ? pane
                                                                                                           : nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = c.focus(program);
    ASSERT_NE(window, nullptr) << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] { return Within(program.FocusWindow(), window); }))
        << "the window has no focus; " << program.Failure();
    PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_TRACK, 0);  // Insert > Audio Track
    int seen = -1;
    std::wstring box;
    ASSERT_TRUE(keys.SaveHolds(window, base + 1, &seen, &box))
        << seen << " tracks saved after Insert > Audio Track; box: " << ToolKeysText(box) << "; " << program.Failure();
    const struct Step {
      const char* keys;
      std::vector<WORD> typed;
      int tracks;
    } steps[] = {{"Ctrl+Z", {VK_CONTROL, 'Z'}, base},
                 {"Ctrl+Y", {VK_CONTROL, 'Y'}, base + 1},
                 {"Ctrl+Z again", {VK_CONTROL, 'Z'}, base}};
    for (const Step& s : steps) {
      SCOPED_TRACE(s.keys);
      std::printf("%s: %s at %lu ms\n", c.name, s.keys, GetTickCount() - begun);
      EXPECT_TRUE(keys.TypeInto(window, s.typed)) << "the focus left the window; " << program.Failure();
      EXPECT_TRUE(keys.SaveHolds(window, s.tracks, &seen, &box))
          << seen << " tracks saved, " << s.tracks << " expected; box: " << ToolKeysText(box) << "; "
          << program.Failure();
      ASSERT_TRUE(box.empty());
    }
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
