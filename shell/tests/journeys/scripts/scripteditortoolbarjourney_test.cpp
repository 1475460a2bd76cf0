// The script editor's toolbar and run keys as a user meets them: Open clicked
// on the toolbar brings the chosen file into the code pane, Run clicked runs
// it (the project it saves holds the track it added), the Run button's
// tooltip names it with its key; with the code pane focused Transport > Play
// and the keyboard's Play key run the script and the transport stays
// stopped, Space types a space; a Play the script asks for plays the
// project, not the script again.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "scripting/editor/scripteditor.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

namespace journey {
namespace {

constexpr int kToolbarJourneyToneSeconds = 20;  // longer than the journey plays
constexpr DWORD kToolbarJourneyTipRestMs = 3000;
constexpr int kToolbarJourneyFileNameCombo = 0x47C, kToolbarJourneyFileNameEdit = 0x480;

// Adds a track and saves the project under the path of the arguments line.
constexpr const char* kToolbarJourneyScript =
    "Tavro.Project.AddTrack(2);\r\n"
    "Tavro.WriteOutput('ran');\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

struct ToolbarJourneySearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK ToolbarJourneyChild(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<ToolbarJourneySearch*>(lParam);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, kScriptEditorClass) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK ToolbarJourneyTopLevel(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<ToolbarJourneySearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process) return TRUE;
  EnumChildWindows(window, &ToolbarJourneyChild, lParam);
  return search->found ? FALSE : TRUE;
}

HWND ToolbarJourneyEditor(const RunningProgram& program) {
  ToolbarJourneySearch search{GetProcessId(program.Process()), nullptr};
  EnumWindows(&ToolbarJourneyTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A point of the code pane that no other window covers (client coordinates).
bool ToolbarJourneyOpenPoint(HWND code, POINT* at) {
  RECT pane{};
  GetClientRect(code, &pane);
  for (int y = pane.bottom / 2; y < pane.bottom - 4; y += 8)
    for (int x = pane.right / 4; x < pane.right * 3 / 4; x += 16) {
      POINT screen{x, y};
      ClientToScreen(code, &screen);
      if (WindowFromPoint(screen) != code) continue;
      *at = POINT{x, y};
      return true;
    }
  return false;
}

bool ToolbarJourneyPlaying(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  return SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) && head.playing != 0;
}

// The project a run saved: there, opened, with the tracks it should hold.
::testing::AssertionResult ToolbarJourneySavedTracks(const std::wstring& path, int tracks) {
  if (!FileExists(path)) return ::testing::AssertionFailure() << "not saved yet";
  ProjectSeen seen;
  const ::testing::AssertionResult read = ReadScriptSavedProject(path, &seen);
  if (!read) return read;
  if (seen.trackCount != tracks) return ::testing::AssertionFailure() << seen.trackCount << " tracks";
  return ::testing::AssertionSuccess();
}

TEST(ScriptEditorToolbarJourney, TheToolbarOpensAndRunsAndPlayRunsTheScriptWhileTheEditorHasTheFocus) {
  const StoreSnapshot keptSettings;  // the window set keeps the editor open
  const std::wstring work = WorkFolder(L"script editor toolbar");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav", script = work + L"toolbar.js";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kToolbarJourneyToneSeconds, 440, project));
  ProjectSeen before;
  ASSERT_TRUE(ReadScriptSavedProject(project, &before));
  WriteScriptFile(script, kToolbarJourneyScript);

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  if (!ToolbarJourneyEditor(program)) PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND editor = nullptr, code = nullptr, toolbar = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    editor = ToolbarJourneyEditor(program);
    if (!editor || !IsWindowVisible(editor)) return false;
    code = GetDlgItem(editor, IDC_SCRIPT_CODE);
    toolbar = GetDlgItem(editor, IDC_SCRIPT_TOOLBAR);
    return code && toolbar && IsWindowVisible(toolbar);
  }), program);
  HWND arguments = GetDlgItem(editor, IDC_SCRIPT_ARGUMENTS), output = GetDlgItem(editor, IDC_SCRIPT_OUTPUT);
  HWND status = GetDlgItem(editor, IDC_SCRIPT_STATUS);
  // A run that saved the project with that many tracks and has ended (its
  // status line says so): the file is there while the script still runs.
  const auto ranToEnd = [&](const std::wstring& saved, int tracks) {
    return ToolbarJourneySavedTracks(saved, tracks) && WindowText(status) == L"Done.";
  };

  // The toolbar lies right of the file name and the arguments line, in the design's order.
  RECT bar{}, name{}, line{};
  GetWindowRect(toolbar, &bar);
  GetWindowRect(GetDlgItem(editor, IDC_SCRIPT_FILE_NAME), &name);
  GetWindowRect(arguments, &line);
  if (name.top < bar.bottom) {  // one strip: the texts left of the toolbar
    EXPECT_LE(name.right, bar.left);
    EXPECT_LE(line.right, bar.left);
  }
  int lastLeft = -1;
  for (const int command : {CMD_FILE_OPEN, CMD_FILE_SAVE, CMD_FILE_SAVE_AS, CMD_SCRIPT_NEW_TEMPLATE, CMD_SCRIPT_RUN,
                            CMD_SCRIPT_COMPILE}) {
    const RECT r = EditorToolRect(program, editor, command);
    EXPECT_GT(r.right, r.left) << "no button of command " << command;
    EXPECT_GT(r.left, lastLeft) << "command " << command << " out of order";
    lastLeft = r.left;
  }

  // Open clicked: the dialog, the file named, and its text in the pane.
  program.AllowBoxes(true);
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_FILE_OPEN), program);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; }), program);
  HWND field = GetDlgItem(dialog, kToolbarJourneyFileNameCombo);
  if (!field) field = GetDlgItem(dialog, kToolbarJourneyFileNameEdit);
  ASSERT_NE(field, nullptr) << Narrow(program.BoxText(dialog));
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  const std::string text = kToolbarJourneyScript;
  const std::wstring wide(text.begin(), text.end());
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog) && WindowText(code) == wide; }), program)
      << Narrow(WindowText(code));
  EXPECT_EQ(WindowText(GetDlgItem(editor, IDC_SCRIPT_FILE_NAME)), L"toolbar.js");
  program.AllowBoxes(false);

  // The Run button's tooltip: the command's tooltip text and its key.
  const RECT run = EditorToolRect(program, editor, CMD_SCRIPT_RUN);
  const POINT runCentre{(run.left + run.right) / 2, (run.top + run.bottom) / 2};
  EXPECT_EQ(RestAndReadToolTip(program, toolbar, runCentre, kToolbarJourneyTipRestMs), L"Run script (Ctrl+R)");

  // Run clicked: the file's script adds a track and saves the project.
  const std::wstring clicked = work + L"clicked.tav";
  SendMessageW(arguments, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(clicked.c_str()));
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  ASSERT_STEP(program.WaitUntil([&] { return ranToEnd(clicked, before.trackCount + 1); }), program)
      << ToolbarJourneySavedTracks(clicked, before.trackCount + 1).message() << "; " << Narrow(WindowText(status));

  // The code pane focused: Transport > Play, then the keyboard's Play key,
  // run the script; the transport stays stopped.
  POINT at{};
  ASSERT_STEP(program.WaitUntil([&] { return ToolbarJourneyOpenPoint(code, &at); }), program) << "the code pane is covered";
  program.Click(code, at);
  const std::wstring played = work + L"played.tav", keyed = work + L"keyed.tav";
  SendMessageW(arguments, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(played.c_str()));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return ranToEnd(played, before.trackCount + 2); }), program)
      << ToolbarJourneySavedTracks(played, before.trackCount + 2).message() << "; " << Narrow(WindowText(status));
  EXPECT_FALSE(ToolbarJourneyPlaying(program)) << "Play started playback as well";
  SendMessageW(arguments, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(keyed.c_str()));
  PostMessageW(code, WM_APPCOMMAND, reinterpret_cast<WPARAM>(code), MAKELPARAM(0, APPCOMMAND_MEDIA_PLAY));
  ASSERT_STEP(program.WaitUntil([&] { return ranToEnd(keyed, before.trackCount + 3); }), program)
      << ToolbarJourneySavedTracks(keyed, before.trackCount + 3).message() << "; " << Narrow(WindowText(status));
  EXPECT_FALSE(ToolbarJourneyPlaying(program)) << "the Play key started playback as well";

  // Space in the code pane is the text's: a space typed, no run, no playback.
  program.PressKeysHere({VK_END});
  program.PressKeysHere({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == wide + L" "; }), program) << Narrow(WindowText(code));
  EXPECT_FALSE(ToolbarJourneyPlaying(program)) << "Space started playback";

  // A script that asks for Play, run with the code pane focused: the project
  // plays, and the script ran once (its output written once).
  const wchar_t asking[] = L"Tavro.WriteOutput('asked');\r\nTavro.Play();\r\n";
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(asking));
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  ASSERT_STEP(program.WaitUntil([&] { return ToolbarJourneyPlaying(program); }), program)
      << "the Play the script asked for did not play; output: " << Narrow(WindowText(output));
  EXPECT_EQ(WindowText(output), L"asked");
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_STOP, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return !ToolbarJourneyPlaying(program); }), program);

  // Closed with its unsaved text given up, so that the window set brings no editor back.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND question = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (question = program.OpenBox()) != nullptr; }), program);
  EXPECT_NE(program.BoxText(question).find(L"toolbar.js"), std::wstring::npos) << Narrow(program.BoxText(question));
  program.ClickBoxButton(question, IDNO);
  ASSERT_STEP(program.WaitUntil([&] { return !ToolbarJourneyEditor(program); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
