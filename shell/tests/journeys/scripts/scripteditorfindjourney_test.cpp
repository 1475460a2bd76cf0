// The script editor's searches and its second buffer, as the user reaches
// them in View > Script Editor: Ctrl+F asks for the text and selects its
// first match after the caret; F3 and Shift+F3 go to the next and previous
// (no wrap past the last); Ctrl+F3 and Ctrl+Shift+F3 look for the word at the
// caret; Swap Buffer shows a second, empty buffer and back, each keeping its
// text; the frame's Edit > Undo and Select All act on the pane the user types
// in; closing asks about the unsaved text of both buffers. Options > Word
// Wrap remakes both code panes without their horizontal scroll bars.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "scripting/editor/scripteditor.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

namespace journey {
namespace {

const wchar_t kFindJourneyScript[] =
    L"var app = Tavro.Project;\r\nvar count = Tavro.Project.TrackCount;\r\nTavro.WriteOutput('tracks ' + count + app.Name);\r\n";

struct FindJourneySearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindJourneyChild(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<FindJourneySearch*>(lParam);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, kScriptEditorClass) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK FindJourneyTopLevel(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<FindJourneySearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process) return TRUE;
  EnumChildWindows(window, &FindJourneyChild, lParam);
  return search->found ? FALSE : TRUE;
}

HWND FindJourneyEditor(const RunningProgram& program) {
  FindJourneySearch search{GetProcessId(program.Process()), nullptr};
  EnumWindows(&FindJourneyTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The code pane's selection, both ends packed in the answer.
std::pair<size_t, size_t> FindJourneySelection(HWND code) {
  const LRESULT range = SendMessageW(code, EM_GETSEL, 0, 0);
  return {LOWORD(range), HIWORD(range)};
}

// A point of the code pane that no other window covers (client coordinates).
bool FindJourneyOpenPoint(HWND code, POINT* at) {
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

// The program's editor, opened from View > Script Editor when the window set did not bring it back.
HWND FindJourneyOpenEditor(RunningProgram& program) {
  if (!FindJourneyEditor(program)) PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND editor = nullptr;
  program.WaitUntil([&] {
    editor = FindJourneyEditor(program);
    return editor && IsWindowVisible(editor) && GetDlgItem(editor, IDC_SCRIPT_CODE) && GetDlgItem(editor, IDC_SCRIPT_TOOLBAR);
  });
  return editor;
}

std::string FindJourneyFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

// The Options button's menu, and the letter of one of its items typed.
void FindJourneyChooseOption(RunningProgram& program, HWND editor, WORD letter) {
  ASSERT_TRUE(ClickEditorTool(program, editor, IDC_SCRIPT_OPTIONS)) << "no Options button";
  ASSERT_TRUE(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; })) << "no options menu";
  program.PressKeysHere({letter});
  ASSERT_TRUE(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) == nullptr; })) << program.Failure();
}

TEST(ScriptEditorFindJourney, TheUserFindsInTheScriptByItsKeysAndSwapsToTheSecondBufferAndBack) {
  const StoreSnapshot keptSettings;
  const std::wstring work = WorkFolder(L"script editor find");
  const std::wstring empty = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  if (!FindJourneyEditor(program)) PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND editor = nullptr, code = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    editor = FindJourneyEditor(program);
    if (!editor || !IsWindowVisible(editor)) return false;
    code = GetDlgItem(editor, IDC_SCRIPT_CODE);
    return code && GetDlgItem(editor, IDC_SCRIPT_TOOLBAR);
  }),
              program);
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kFindJourneyScript));
  const std::wstring text = kFindJourneyScript;
  const size_t first = text.find(L"Tavro"), second = text.find(L"Tavro", first + 1), third = text.find(L"Tavro", second + 1);
  ASSERT_NE(third, std::wstring::npos);

  // The code pane clicked where no other window covers it, the caret sent home.
  program.PressKeys({});
  POINT at{};
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneyOpenPoint(code, &at); }), program) << "the code pane is covered";
  program.Click(code, at);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == code; }), program);
  program.PressKeysHere({VK_CONTROL, VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneySelection(code) == std::make_pair<size_t, size_t>(0, 0); }),
              program);

  // Ctrl+F: the find dialog; the text typed into it and Enter select the first match.
  program.AllowBoxes(true);
  program.PressKeysHere({VK_CONTROL, 'F'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; }), program) << "no find dialog";
  HWND line = GetDlgItem(dialog, 1009);
  ASSERT_NE(line, nullptr) << Narrow(program.BoxText(dialog));
  ASSERT_STEP(program.WaitUntil([&] { return GetForegroundWindow() == dialog && program.FocusWindow() == line; }), program);
  program.PressKeysHere({VK_SHIFT, 'T'});
  for (const WORD key : {'A', 'V', 'R', 'O'}) program.PressKeysHere({key});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(line) == L"Tavro"; }), program) << Narrow(WindowText(line));
  program.PressKeysHere({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  const auto selected = [&](size_t start) {
    return program.WaitUntil([&] { return FindJourneySelection(code) == std::make_pair(start, start + 5); });
  };
  ASSERT_STEP(selected(first), program) << FindJourneySelection(code).first;

  // F3 and Shift+F3: the next and previous match; at the last, F3 stays (a
  // wrap would have gone to the first, from which Shift+F3 finds nothing).
  program.PressKeysHere({VK_F3});
  ASSERT_STEP(selected(second), program) << FindJourneySelection(code).first;
  program.PressKeysHere({VK_F3});
  ASSERT_STEP(selected(third), program) << FindJourneySelection(code).first;
  program.PressKeysHere({VK_F3});
  program.PressKeysHere({VK_SHIFT, VK_F3});
  ASSERT_STEP(selected(second), program) << FindJourneySelection(code).first;

  // Ctrl+F3 with the caret inside "app": the next "app"; Ctrl+Shift+F3 back.
  const size_t app = text.find(L"app"), nextApp = text.find(L"app", app + 1);
  program.PressKeysHere({VK_CONTROL, VK_HOME});
  for (int i = 0; i < 5; ++i) program.PressKeysHere({VK_RIGHT});
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneySelection(code) == std::make_pair<size_t, size_t>(5, 5); }),
              program);
  program.PressKeysHere({VK_CONTROL, VK_F3});
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneySelection(code) == std::make_pair(nextApp, nextApp + 3); }),
              program)
      << FindJourneySelection(code).first;
  program.PressKeysHere({VK_CONTROL, VK_SHIFT, VK_F3});
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneySelection(code) == std::make_pair(app, app + 3); }), program)
      << FindJourneySelection(code).first;

  // Swap Buffer: an empty, untitled second buffer takes the code pane's
  // place and the keys; typed into, then swapped back: each keeps its text.
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_SWITCH_TO_SCRIPT_B), program);
  HWND other = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    other = GetDlgItem(editor, IDC_SCRIPT_CODE);
    return other && other != code && IsWindowVisible(other) && !IsWindowVisible(code) &&
           GetDlgItem(editor, IDC_SCRIPT_HIDDEN_CODE) == code && program.FocusWindow() == other;
  }),
              program);
  EXPECT_EQ(WindowText(other), L"");
  EXPECT_EQ(WindowText(GetDlgItem(editor, IDC_SCRIPT_FILE_NAME)), L"Untitled");
  program.PressKeysHere({'B'});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(other) == L"b"; }), program) << Narrow(WindowText(other));
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_SWITCH_TO_SCRIPT_B), program);
  ASSERT_STEP(program.WaitUntil([&] { return GetDlgItem(editor, IDC_SCRIPT_CODE) == code && IsWindowVisible(code); }),
              program);
  EXPECT_EQ(WindowText(code), text);
  EXPECT_EQ(WindowText(GetDlgItem(editor, IDC_SCRIPT_HIDDEN_CODE)), L"b");
  // A letter typed at the first buffer's end, so that it holds unsaved text of the user's.
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == code; }), program);
  program.PressKeysHere({VK_CONTROL, VK_END});
  program.PressKeysHere({'C'});
  const std::wstring typedFirst = text + L"c";
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == typedFirst; }), program) << Narrow(WindowText(code));
  // The frame's Edit > Undo and Select All (sent as the menu sends them),
  // chosen while the user types in the code pane, are the pane's: the
  // letter goes, then the whole text is selected.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == text; }), program) << Narrow(WindowText(code));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneySelection(code) == std::make_pair<size_t, size_t>(0, text.size()); }),
              program);
  program.PressKeysHere({VK_CONTROL, VK_END});
  program.PressKeysHere({'C'});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == typedFirst; }), program) << Narrow(WindowText(code));

  // Closed: the first buffer's unsaved text is asked about, then the
  // second's, shown in its place; No to both lets the editor go.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  for (const std::wstring& shown : {typedFirst, std::wstring(L"b")}) {
    HWND question = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (question = program.OpenBox()) != nullptr; }), program);
    EXPECT_NE(program.BoxText(question).find(L"Save the current script?"), std::wstring::npos)
        << Narrow(program.BoxText(question));
    EXPECT_EQ(WindowText(GetDlgItem(editor, IDC_SCRIPT_CODE)), shown);
    program.ClickBoxButton(question, IDNO);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(question); }), program);
  }
  ASSERT_STEP(program.WaitUntil([&] { return !FindJourneyEditor(program); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Options > Save Before Running, stored and in effect after a restart: the
// dropped script's typed change is saved to its file before it runs (and
// prints into the output pane). Options > Always Save as
// UTF-16: Ctrl+S writes the file as UTF-16 with its mark.
TEST(ScriptEditorFindJourney, TheEditorsOptionsAreStoredAndSaveBeforeRunningAndUtf16HoldAfterARestart) {
  const StoreSnapshot keptSettings;
  DeleteStored(L"3955");
  const std::wstring work = WorkFolder(L"script editor options");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"saved first.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::string original = "Tavro.WriteOutput('saved first');\r\n// ";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, original));
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    HWND editor = FindJourneyOpenEditor(program);
    ASSERT_NE(editor, nullptr) << program.Failure();
    ASSERT_NO_FATAL_FAILURE(FindJourneyChooseOption(program, editor, 'S'));
    ASSERT_STEP(program.WaitUntil([] { return StoredNumber(L"3955") == 1; }), program) << StoredNumber(L"3955");
    // Closed before the program, so that its window set brings no editor back.
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
    ASSERT_STEP(program.WaitUntil([&] { return !FindJourneyEditor(program); }), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  HWND editor = FindJourneyOpenEditor(program);
  ASSERT_NE(editor, nullptr) << program.Failure();
  HWND code = GetDlgItem(editor, IDC_SCRIPT_CODE);
  POINT at{};
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneyOpenPoint(code, &at); }), program) << "the code pane is covered";
  ASSERT_EQ(program.DropFiles(code, at, {script}), S_OK) << program.Failure();
  const std::wstring wide(original.begin(), original.end());
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == wide; }), program) << Narrow(WindowText(code));
  program.PressKeys({});
  program.Click(code, at);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == code; }), program);
  program.PressKeysHere({VK_CONTROL, VK_END});
  program.PressKeysHere({'X'});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == wide + L"x"; }), program) << Narrow(WindowText(code));
  EXPECT_EQ(FindJourneyFileBytes(script), original) << "typing saves nothing";

  // Ctrl+R, the editor's Run: the file holds the typed letter before the run reads it.
  program.PressKeysHere({VK_CONTROL, 'R'});
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneyFileBytes(script) == original + "x"; }), program)
      << FindJourneyFileBytes(script);
  HWND output = GetDlgItem(editor, IDC_SCRIPT_OUTPUT);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(output) == L"saved first"; }), program)
      << Narrow(WindowText(output)) << "; " << Narrow(WindowText(GetDlgItem(editor, IDC_SCRIPT_STATUS)));

  // Always Save as UTF-16, then a letter and Ctrl+S: the file is UTF-16 with its mark.
  ASSERT_NO_FATAL_FAILURE(FindJourneyChooseOption(program, editor, 'A'));
  ASSERT_STEP(program.WaitUntil([] { return StoredNumber(L"3955") == 9; }), program) << StoredNumber(L"3955");
  program.PressKeys({});
  program.Click(code, at);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == code; }), program);
  program.PressKeysHere({VK_CONTROL, VK_END});
  program.PressKeysHere({'Y'});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == wide + L"xy"; }), program) << Narrow(WindowText(code));
  program.PressKeysHere({VK_CONTROL, 'S'});
  std::string utf16 = "\xFF\xFE";
  for (const char c : original + "xy") utf16 += std::string{c, '\0'};
  ASSERT_STEP(program.WaitUntil([&] { return FindJourneyFileBytes(script) == utf16; }), program)
      << FindJourneyFileBytes(script).size() << " bytes";
  EXPECT_EQ(WindowText(GetDlgItem(editor, IDC_SCRIPT_FILE_NAME)), L"saved first.js");

  // Both switched off again from the menu.
  ASSERT_NO_FATAL_FAILURE(FindJourneyChooseOption(program, editor, 'S'));
  ASSERT_NO_FATAL_FAILURE(FindJourneyChooseOption(program, editor, 'A'));
  ASSERT_STEP(program.WaitUntil([] { return StoredNumber(L"3955") == 0; }), program) << StoredNumber(L"3955");
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return !FindJourneyEditor(program); }), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A code pane's style bit, read as the user's screen has it.
bool WrapJourneyScrolls(HWND pane) { return (GetWindowLongW(pane, GWL_STYLE) & WS_HSCROLL) != 0; }

// A line wider than any pane, then a short one.
const std::wstring kWrapJourneyText = L"Tavro.WriteOutput('" + std::wstring(400, L'w') + L"');\r\n// short";

// Options > Word Wrap: the code panes (the second buffer's too) lose their
// horizontal scroll bars and the long line wraps, with the text, the
// selection and the unsaved state kept; the editor opened again after a
// restart wraps; the option switched off gives the scroll bar back and
// one line again.
TEST(ScriptEditorWrapJourney, WordWrapFromTheOptionsMenuWrapsBothBuffersAndHoldsAfterARestart) {
  const StoreSnapshot keptSettings;
  DeleteStored(L"3955");
  const std::wstring work = WorkFolder(L"script editor wrap");
  const std::wstring empty = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const auto lines = [](HWND pane) { return SendMessageW(pane, EM_GETLINECOUNT, 0, 0); };
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    HWND editor = FindJourneyOpenEditor(program);
    ASSERT_NE(editor, nullptr) << program.Failure();
    HWND code = GetDlgItem(editor, IDC_SCRIPT_CODE);
    ASSERT_TRUE(WrapJourneyScrolls(code)) << "a new editor's pane scrolls";
    // The text's last letter typed, so that it is the user's unsaved text.
    const std::wstring set = kWrapJourneyText.substr(0, kWrapJourneyText.size() - 1);
    SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(set.c_str()));
    SendMessageW(code, EM_SETSEL, set.size(), static_cast<LPARAM>(set.size()));
    PostMessageW(code, WM_CHAR, kWrapJourneyText.back(), 1);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == kWrapJourneyText; }), program);
    SendMessageW(code, EM_SETSEL, 3, 9);
    ASSERT_EQ(lines(code), 2);

    ASSERT_NO_FATAL_FAILURE(FindJourneyChooseOption(program, editor, 'W'));
    ASSERT_STEP(program.WaitUntil([] { return StoredNumber(L"3955") == 2; }), program) << StoredNumber(L"3955");
    HWND wrapped = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      wrapped = GetDlgItem(editor, IDC_SCRIPT_CODE);
      return wrapped && !WrapJourneyScrolls(wrapped) && IsWindowVisible(wrapped);
    }), program);
    HWND hidden = GetDlgItem(editor, IDC_SCRIPT_HIDDEN_CODE);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(WrapJourneyScrolls(hidden)) << "the second buffer's pane";
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(WindowText(wrapped), kWrapJourneyText);
    EXPECT_GT(lines(wrapped), 2) << "the long line wraps";
    const std::pair<size_t, size_t> kept{3, 9};
    EXPECT_EQ(FindJourneySelection(wrapped), kept);
    // The text is still the user's unsaved text: closing asks about it.
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
    HWND question = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (question = program.OpenBox()) != nullptr; }), program);
    EXPECT_NE(program.BoxText(question).find(L"Save the current script?"), std::wstring::npos)
        << Narrow(program.BoxText(question));
    program.ClickBoxButton(question, IDNO);
    ASSERT_STEP(program.WaitUntil([&] { return !FindJourneyEditor(program); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  HWND editor = FindJourneyOpenEditor(program);
  ASSERT_NE(editor, nullptr) << program.Failure();
  HWND code = GetDlgItem(editor, IDC_SCRIPT_CODE);
  EXPECT_FALSE(WrapJourneyScrolls(code)) << "the stored option makes the new editor's panes";
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kWrapJourneyText.c_str()));
  EXPECT_GT(lines(code), 2);
  ASSERT_NO_FATAL_FAILURE(FindJourneyChooseOption(program, editor, 'W'));
  ASSERT_STEP(program.WaitUntil([] { return StoredNumber(L"3955") == 0; }), program) << StoredNumber(L"3955");
  ASSERT_STEP(program.WaitUntil([&] {
    code = GetDlgItem(editor, IDC_SCRIPT_CODE);
    return code && WrapJourneyScrolls(code);
  }), program);
  EXPECT_EQ(lines(code), 2);
  EXPECT_EQ(WindowText(code), kWrapJourneyText);
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] {
    if (HWND question = program.OpenBox()) program.ClickBoxButton(question, IDNO);
    return !FindJourneyEditor(program);
  }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
