// The program as a process: it starts, reports that its initialisation is
// complete to a notify window, takes a second instance's command line, and
// ends with the job manager's exit code when its frame is closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/project.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "shell/framemessages.h"

namespace {

const wchar_t kListenerClass[] = L"Tavro.Test.NotifyListener";
const wchar_t kFrameClass[] = L"Tavro.Class.Frame";
constexpr DWORD kStartTimeoutMs = 60000;

struct Heard {
  std::vector<ULONG_PTR> codes;
  std::vector<std::wstring> texts;
  HWND frame = nullptr;
};
Heard* g_heard = nullptr;

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && g_heard) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_heard->codes.push_back(copy->dwData);
    g_heard->frame = reinterpret_cast<HWND>(wParam);
    std::wstring text;
    if ((copy->dwData == NOTIFY_STATUS_TEXT || copy->dwData == NOTIFY_MESSAGE_TEXT) && copy->lpData &&
        copy->cbData >= sizeof(wchar_t)) {
      text.assign(static_cast<const wchar_t*>(copy->lpData), copy->cbData / sizeof(wchar_t) - 1);
    }
    g_heard->texts.push_back(text);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring ProgramPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L'\\'));  // .../shell/tests
  path.resize(path.find_last_of(L'\\'));  // .../shell
  return path + L"\\tavro.exe";
}

HANDLE Start(const std::wstring& arguments) {
  std::wstring line = L"\"" + ProgramPath() + L"\" " + arguments;
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Pumps until `done` holds or the time runs out.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

bool HeardCode(const Heard& heard, ULONG_PTR code) {
  for (ULONG_PTR c : heard.codes) {
    if (c == code) return true;
  }
  return false;
}

DWORD WaitExit(HANDLE process) {
  PumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, kStartTimeoutMs);
  DWORD code = 0xDEAD;
  GetExitCodeProcess(process, &code);
  return code;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard = &heard;
    WNDCLASSW wc{};
    wc.lpfnWndProc = ListenerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kListenerClass;
    RegisterClassW(&wc);
    listener = CreateWindowW(kListenerClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(listener, nullptr);
    wchar_t hex[32];
    wsprintfW(hex, L"%IX", reinterpret_cast<UINT_PTR>(listener));
    notifyOption = std::wstring(L"-NOTIFYWINDOW:") + hex;
  }
  void TearDown() override {
    for (HANDLE p : processes) {
      if (WaitForSingleObject(p, 0) != WAIT_OBJECT_0) TerminateProcess(p, 0);
      CloseHandle(p);
    }
    DestroyWindow(listener);
    UnregisterClassW(kListenerClass, GetModuleHandleW(nullptr));
    g_heard = nullptr;
  }

  HANDLE Launch(const std::wstring& arguments) {
    HANDLE p = Start(arguments);
    if (p) processes.push_back(p);
    return p;
  }

  Heard heard;
  HWND listener = nullptr;
  std::wstring notifyOption;
  std::vector<HANDLE> processes;
};

TEST_F(ProgramTest, StartsTakesASecondInstancesLineAndExitsWithTheJobResultWhenClosed) {
  HANDLE first = Launch(L"-NOLOGO " + notifyOption);
  ASSERT_NE(first, nullptr) << "cannot start " << std::string(ProgramPath().begin(), ProgramPath().end());
  ASSERT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_STATUS_TEXT); }, kStartTimeoutMs));
  ASSERT_FALSE(heard.texts.empty());
  EXPECT_EQ(heard.texts[0].rfind(L"Init Complete: ", 0), 0u);
  HWND frame = heard.frame;
  ASSERT_TRUE(IsWindow(frame));
  wchar_t cls[64] = {};
  GetClassNameW(frame, cls, 64);
  EXPECT_STREQ(cls, kFrameClass);
  EXPECT_EQ(FindWindowW(kFrameClass, nullptr), frame);

  // A second instance hands its line over and ends; the first carries it out
  // and tells the notify window that the line is done.
  HANDLE second = Launch(L"-REGSERVER");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WaitExit(second), 0u);
  EXPECT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_COMMAND_LINE_DONE); }, kStartTimeoutMs));
  EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the first instance must keep running";

  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(first), 0u);
  EXPECT_EQ(FindWindowW(kFrameClass, nullptr), nullptr);
}

TEST_F(ProgramTest, InNoWindowModeTheFrameIsHiddenAndStillCloses) {
  // No window: message texts would go to the notify window instead of boxes.
  HANDLE p = Launch(L"-NOLOGO -NOWINDOW " + notifyOption);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_STATUS_TEXT); }, kStartTimeoutMs));
  HWND frame = heard.frame;
  ASSERT_TRUE(IsWindow(frame));
  EXPECT_FALSE(IsWindowVisible(frame));
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(p), 0u);
}

// A project file written by this process for the program to open.
std::wstring WriteProjectFile(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + name;
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (!project) return L"";
  const HRESULT hr = Project_SaveToPath(project, path.c_str(), kProjectSaveAs, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return SUCCEEDED(hr) ? path : L"";
}

struct FoundBox {
  DWORD process;
  HWND box;
};

BOOL CALLBACK FindBoxOfProcess(HWND window, LPARAM lParam) {
  auto* found = reinterpret_cast<FoundBox*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  if (process == found->process && lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(window)) {
    found->box = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

// The user clicks the button with the mouse.
void Click(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(button, WM_LBUTTONUP, 0, at);
}

TEST_F(ProgramTest, AMalformedOptionIsReportedAndTheProgramStillStarts) {
  HANDLE p = Launch(L"-NOLOGO -BOGUS:1");
  ASSERT_NE(p, nullptr);
  FoundBox found{GetProcessId(p), nullptr};
  ASSERT_TRUE(PumpUntil([&] {
    EnumWindows(&FindBoxOfProcess, reinterpret_cast<LPARAM>(&found));
    return found.box != nullptr;
  }, kStartTimeoutMs)) << "no error box";
  HWND message = GetDlgItem(found.box, 0xFFFF);  // the message box's text
  const std::wstring text = WindowText(message ? message : found.box);
  EXPECT_NE(text.find(L"-BOGUS:1"), std::wstring::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(L"command line"), std::wstring::npos);
  HWND ok = GetDlgItem(found.box, IDOK);
  ASSERT_NE(ok, nullptr);
  Click(ok);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(found.box); }, kStartTimeoutMs));
  HWND frame = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (frame = FindWindowW(kFrameClass, nullptr)) != nullptr; }, kStartTimeoutMs));
  EXPECT_NE(GetMenu(frame), nullptr) << "the frame has its menus";
  EXPECT_EQ(WaitForSingleObject(p, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(p), 0u);
}

TEST_F(ProgramTest, ASecondInstanceHandsOverAFileWithSpacesAndUnicode) {
  const std::wstring path = WriteProjectFile(L"Hand Over \u00e9\u00df \u97f3.tav");
  ASSERT_FALSE(path.empty());
  HANDLE first = Launch(L"-NOLOGO " + notifyOption);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_STATUS_TEXT); }, kStartTimeoutMs));
  HWND frame = heard.frame;
  HANDLE second = Launch(L"\"" + path + L"\"");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WaitExit(second), 0u);
  // The running frame says whether the project is open there.
  COPYDATASTRUCT ask{COPYDATA_PROJECT_PATH, static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)),
                     const_cast<wchar_t*>(path.c_str())};
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&ask)) == 1; },
                        kStartTimeoutMs));
  const std::wstring title = WindowText(frame);
  EXPECT_NE(title.find(L"Hand Over \u00e9\u00df \u97f3.tav"), std::wstring::npos);
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(first), 0u);
  DeleteFileW(path.c_str());
}

TEST_F(ProgramTest, AMissingFileIsReportedWithItsPathAndTheProgramGoesOn) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring missing = std::wstring(folder) + L"no such \u00e9 project.tav";
  HANDLE p = Launch(L"-NOLOGO -NOWINDOW " + notifyOption + L" \"" + missing + L"\"");
  ASSERT_NE(p, nullptr);
  // Without windows the error box's text goes to the notify window.
  ASSERT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_MESSAGE_TEXT); }, kStartTimeoutMs));
  bool named = false;
  for (size_t i = 0; i < heard.codes.size(); ++i) {
    if (heard.codes[i] == NOTIFY_MESSAGE_TEXT && heard.texts[i].find(missing) != std::wstring::npos) named = true;
  }
  EXPECT_TRUE(named);
  HWND frame = heard.frame;
  ASSERT_TRUE(IsWindow(frame));
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(p), 0u);
}


}  // namespace
