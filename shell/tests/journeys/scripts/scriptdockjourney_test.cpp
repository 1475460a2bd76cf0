// A script's own tool window: the script run from the command line makes
// the window and ends; the window stays and keeps answering through the
// script's control. Docked from its system menu, the control adds a marker in
// its own undo step; asked to close, it saves the project and keeps the
// window open (the program beeps). After a restart the same script's window
// comes back docked at the size it had. A VBScript control's window run as a
// dialog holds the script and the frame until the user closes it; the
// script then goes on and saves what it did after the dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "shell/app/framemessages.h"
#include "shell/docking/dockwindow.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kWindowTitle[] = L"Script Markers";
constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kLayoutsKey[] = L"Software\\Tavro Raz\\10.0\\Application\\Script Windows";
constexpr wchar_t kLayoutValue[] = L"537";  // the window's kind

// With arguments (a path) the control adds a marker once docked and saves
// the project there when asked to close; it never lets the window close.
constexpr const char* kDockScript =
    "var win = null, closes = 0, docked = 0;\r\n"
    "var control = {\r\n"
    "  Attach: function (w) { win = w; return 0; },\r\n"
    "  WindowCreated: function () { win.SetText('made'); return 0; },\r\n"
    "  ParentChanged: function (parent) {\r\n"
    "    docked++;\r\n"
    "    if (docked == 1 && Tavro.Arguments != '') {\r\n"
    "      Tavro.BeginUndo('Marker from the script window');\r\n"
    "      Tavro.Project.Markers(1).Add(10000000, 0, 'Docked');\r\n"
    "      Tavro.EndUndo();\r\n"
    "    }\r\n"
    "    win.SetText('docked ' + docked);\r\n"
    "  },\r\n"
    "  MayClose: function () {\r\n"
    "    closes++;\r\n"
    "    if (closes == 1 && Tavro.Arguments != '') Tavro.SaveProjectAs(Tavro.Arguments);\r\n"
    "    win.SetText('kept open ' + closes);\r\n"
    "    return 1;\r\n"
    "  }\r\n"
    "};\r\n"
    "if (!Tavro.CreateDockWindow(control, 'Script Markers', 537, false).IsOpen) throw new Error('not made');\r\n";

void ForgetStoredLayout() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kLayoutsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, kLayoutValue);
  RegCloseKey(key);
}

struct Found {
  const wchar_t* title;
  DWORD process;
  HWND window;
};

BOOL CALLBACK FindTitledChild(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == found->process && WindowText(window) == found->title) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) == kToolWindowClass) {
      found->window = window;
      return FALSE;
    }
  }
  EnumChildWindows(window, &FindTitledChild, data);
  return found->window ? FALSE : TRUE;
}

// The script's tool window, floating or docked, or null.
HWND ScriptWindow(const RunningProgram& program) {
  Found found{kWindowTitle, GetProcessId(program.Process()), nullptr};
  EnumWindows(&FindTitledChild, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// The text the control shows in its window.
std::wstring ShownText(HWND window) {
  HWND text = FindWindowExW(window, nullptr, L"STATIC", nullptr);
  return text ? WindowText(text) : L"";
}

bool IsDocked(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0; }

int NoToSaving(const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; }

TEST(ScriptDockJourney, TheScriptsWindowOutlivesItsRunDocksEditsTheProjectRefusesToCloseAndComesBackDocked) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  ForgetStoredLayout();
  const std::wstring work = WorkFolder(L"script dock window");
  const std::wstring script = work + L"markers window.js", saved = work + L"docked.tav";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kDockScript));
  DeleteFileW(saved.c_str());

  LONG dockedWidth = 0;
  {
    RunningProgram program;
    program.AnswerBoxes(&NoToSaving);
    ASSERT_TRUE(program.Start(L"-SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" + Quoted(script)))
        << program.Failure();
    ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
    // The run has ended; the window it made is there, floating, and the frame takes input again.
    HWND window = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (window = ScriptWindow(program)) && ShownText(window) == L"made"; }))
        << "the script's window: " << Narrow(window ? ShownText(window) : L"none");
    EXPECT_FALSE(IsDocked(window));
    EXPECT_TRUE(IsWindowEnabled(program.Frame()));

    // Docked from its system menu: the control hears of its new parent and marks the project.
    PostMessageW(window, WM_SYSCOMMAND, kDockSysFloat, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return IsDocked(window) && ShownText(window) == L"docked 1"; }))
        << "docked: " << IsDocked(window) << ", shows " << Narrow(ShownText(window));

    // Asked to close, the control saves the project and keeps its window.
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return ShownText(window) == L"kept open 1" && FileExists(saved); }))
        << "shows " << Narrow(ShownText(window));
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return ShownText(window) == L"kept open 2"; })) << Narrow(ShownText(window));
    ASSERT_EQ(ScriptWindow(program), window);
    EXPECT_TRUE(IsDocked(window));
    RECT client{};
    GetClientRect(window, &client);
    dockedWidth = client.right;
    EXPECT_GT(dockedWidth, 0);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened));
  ASSERT_EQ(project.markerNames.size(), 1u);
  EXPECT_EQ(project.markerNames[0], L"Docked");
  ASSERT_EQ(project.markers.size(), 1u);
  EXPECT_EQ(project.markers[0], kSecond);

  // Started again, the same script's window comes back docked, as wide as it was.
  RunningProgram again;
  again.AnswerBoxes(&NoToSaving);
  ASSERT_TRUE(again.Start(L"-SCRIPT:" + Quoted(script))) << again.Failure();
  ASSERT_TRUE(again.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << again.Failure();
  HWND window = nullptr;
  ASSERT_TRUE(again.WaitUntil([&] { return (window = ScriptWindow(again)) && IsDocked(window); }))
      << "the window after the restart: " << (window ? "floating" : "none");
  RECT client{};
  ASSERT_TRUE(again.WaitUntil([&] {
    GetClientRect(window, &client);
    return client.right == dockedWidth;
  })) << "width " << client.right << ", was " << dockedWidth;
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

constexpr const char* kModalScript =
    "Class Asker\r\n"
    "  Private win\r\n"
    "  Private asked\r\n"
    "  Public Function Attach(w)\r\n"
    "    Set win = w\r\n"
    "    Attach = 0\r\n"
    "  End Function\r\n"
    "  Public Function WindowCreated()\r\n"
    "    win.SetText \"waiting\"\r\n"
    "    WindowCreated = 0\r\n"
    "  End Function\r\n"
    "  Public Function MayClose()\r\n"
    "    asked = asked + 1\r\n"
    "    win.SetText \"asked \" & asked\r\n"
    "    If asked < 2 Then MayClose = 1 Else MayClose = 0\r\n"
    "  End Function\r\n"
    "End Class\r\n"
    "Dim a, w\r\n"
    "Set a = New Asker\r\n"
    "Set w = Tavro.CreateDockWindow(a, \"Script Question\", 538, True)\r\n"
    "If w.IsOpen Then Err.Raise 5\r\n"
    "Tavro.Project.Markers(1).Add 20000000, 0, \"After dialog\"\r\n"
    "If Not Tavro.SaveProjectAs(Tavro.Arguments) Then Err.Raise 5\r\n";

TEST(ScriptDockJourney, AVBScriptWindowRunAsADialogHoldsTheScriptUntilTheUserClosesIt) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"script dock dialog");
  const std::wstring script = work + L"question.vbs", saved = work + L"after dialog.tav";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kModalScript));
  DeleteFileW(saved.c_str());
  RunningProgram program;
  program.AnswerBoxes(&NoToSaving);
  ASSERT_TRUE(program.Start(L"-SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" + Quoted(script)))
      << program.Failure();
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.FindOwnWindow(L"Script Question");
    return dialog && ShownText(dialog) == L"waiting";
  })) << "the dialog: " << Narrow(dialog ? ShownText(dialog) : L"none") << "; " << program.Failure();
  EXPECT_FALSE(IsWindowEnabled(program.Frame()));
  EXPECT_FALSE(program.HeardCode(NOTIFY_COMMAND_LINE_DONE));
  // The first close is refused, the second ends the dialog and the script goes on.
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return ShownText(dialog) == L"asked 1"; })) << Narrow(ShownText(dialog));
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_FALSE(FileExists(saved));
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  EXPECT_FALSE(IsWindow(dialog));
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_TRUE(IsWindowEnabled(program.Frame()));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened));
  ASSERT_EQ(project.markerNames.size(), 1u);
  EXPECT_EQ(project.markerNames[0], L"After dialog");
  EXPECT_EQ(project.markers[0], 2 * kSecond);
}

}  // namespace
}  // namespace journey
