// The program as a process: it starts, reports that its initialisation is
// complete to a notify window, takes a second instance's command line, and
// ends with the job manager's exit code when its frame is closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/startupprefs.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "prefs/table/prefstable.h"
#include "shell/app/programstate.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace {

const wchar_t kListenerClass[] = L"Tavro.Test.NotifyListener";
// Tests without a notify window find the frame by this class. The search covers the whole desktop,
// so those tests count on no other instance of the program running.
const wchar_t kFrameClass[] = L"Tavro.Class.Frame";
// A limit for each wait, not a delay: PumpUntil returns as soon as its condition holds.
constexpr DWORD kStartTimeoutMs = 60000;

// What the listener window has received. codes and texts grow together, so texts[i] belongs to
// codes[i], and it is empty for a code that carries no text. frame is the sender of the latest
// message.
struct Heard {
  std::vector<ULONG_PTR> codes;
  std::vector<std::wstring> texts;
  HWND frame = nullptr;
};
// The window procedure gets no pointer to the fixture, so it reaches the running test's record
// through this global. SetUp sets it and TearDown clears it. While it is null, WM_COPYDATA falls
// through to DefWindowProcW.
Heard* g_heard = nullptr;

// WM_COPYDATA is sent, not posted, so the sending process waits until this thread handles
// messages, which it does inside PumpUntil. The data is valid just for the length of the call,
// which is why the text is copied out.
LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && g_heard) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_heard->codes.push_back(copy->dwData);
    // By the convention of WM_COPYDATA, wParam is the sender's window. This is how the tests learn
    // the frame's handle.
    g_heard->frame = reinterpret_cast<HWND>(wParam);
    std::wstring text;
    // The size must cover at least the terminator, because it is subtracted below. A cbData of 10
    // gives 10 / 2 - 1 = 4 characters, while 0 would wrap round to a huge count.
    if ((copy->dwData == NOTIFY_STATUS_TEXT || copy->dwData == NOTIFY_MESSAGE_TEXT) && copy->lpData &&
        copy->cbData >= sizeof(wchar_t)) {
      text.assign(static_cast<const wchar_t*>(copy->lpData), copy->cbData / sizeof(wchar_t) - 1);
    }
    // Pushed even when empty, to keep the index in step with codes.
    g_heard->texts.push_back(text);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Derives the path from the test executable's own location, so the current directory does not
// matter: C:\out\shell\tests\t.exe gives C:\out\shell\tavro.exe.
std::wstring ProgramPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L'\\'));  // .../shell/tests
  path.resize(path.find_last_of(L'\\'));  // .../shell
  return path + L"\\tavro.exe";
}

// Returns a process handle that the caller must close, or null when the process cannot be created.
HANDLE Start(const std::wstring& arguments) {
  std::wstring line = L"\"" + ProgramPath() + L"\" " + arguments;
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  // With no application name given, the program is taken from the first token of the line, hence
  // the quotes round its path. CreateProcessW may write into the line, so it needs a mutable
  // buffer.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Pumps until `done` holds or the time runs out.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs) {
  // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
  // present count of 0x10 give 0x20, that is 32 ms.
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    // Wakes on a message or after 50 ms. Conditions that bring no message here, such as a process
    // ending or a file appearing, are thus still polled about twenty times a second.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

// The record is not cleared during a test, so a code heard earlier satisfies a later wait for it
// at once.
bool HeardCode(const Heard& heard, ULONG_PTR code) {
  for (ULONG_PTR c : heard.codes) {
    if (c == code) return true;
  }
  return false;
}

// Pumps instead of blocking, so that a message the process sends to the listener while it ends is
// still answered. After a timeout the code read is STILL_ACTIVE (259), and 0xDEAD remains if the
// query itself fails, so a comparison with 0 fails in both cases.
DWORD WaitExit(HANDLE process) {
  PumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, kStartTimeoutMs);
  DWORD code = 0xDEAD;
  GetExitCodeProcess(process, &code);
  return code;
}

// Gives each test a listener window, the option that names it, and a list of the processes to
// clean up. The test framework builds a new fixture object per test, so the record and the list
// start empty.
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
    // The handle goes out as bare hexadecimal digits of pointer size: 0x1A2B becomes
    // -NOTIFYWINDOW:1A2B.
    wsprintfW(hex, L"%IX", reinterpret_cast<UINT_PTR>(listener));
    notifyOption = std::wstring(L"-NOTIFYWINDOW:") + hex;
  }
  // Runs after a failed assertion too. Ending processes that still run keeps a leftover frame from
  // being found by class in the next test.
  void TearDown() override {
    for (HANDLE p : processes) {
      if (WaitForSingleObject(p, 0) != WAIT_OBJECT_0) TerminateProcess(p, 0);
      CloseHandle(p);
    }
    DestroyWindow(listener);
    UnregisterClassW(kListenerClass, GetModuleHandleW(nullptr));
    g_heard = nullptr;
  }

  // The fixture owns the handle and closes it in TearDown, so a test may wait on it but must not
  // close it.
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
  // Searching backwards from position 0 can match just at the start, so this is a prefix test.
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
  // Only the first instance was given the listener's handle, so this code shows that it carried
  // out the line handed to it.
  EXPECT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_COMMAND_LINE_DONE); }, kStartTimeoutMs));
  EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the first instance must keep running";

  // Posted, not sent, so the test does not block in the frame's closing and goes on to WaitExit,
  // which pumps.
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
  // The result is kept until the project is destroyed, so the project is freed whether or not the
  // save succeeded. An empty path tells the caller of a failure.
  const HRESULT hr = Project_SaveToPath(project, path.c_str(), kProjectSaveAs, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return SUCCEEDED(hr) ? path : L"";
}

// Carries the search in and out of the EnumWindows callback: the caller fills in process and sets
// box to null, and the callback fills in box.
struct FoundBox {
  DWORD process;
  HWND box;
};

// Returning FALSE stops the enumeration at the first match. Without a match box keeps its old
// value, so the caller has to clear it beforehand.
BOOL CALLBACK FindBoxOfProcess(HWND window, LPARAM lParam) {
  auto* found = reinterpret_cast<FoundBox*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  // #32770 is the system's window class for dialogs, message boxes included. A longer class name
  // is cut to 15 characters in the buffer and so cannot match by accident.
  if (process == found->process && lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(window)) {
    found->box = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  // GetWindowTextW does not fetch the text of a control in another process, so WM_GETTEXT is sent
  // instead. The time limit keeps a hung window from stalling the test, and the zeroed buffer then
  // yields an empty string.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

// The user clicks the button with the mouse.
void Click(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  // Mouse messages carry client coordinates, so an 80 by 24 button is hit at (40, 12).
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(button, WM_LBUTTONUP, 0, at);
}

TEST_F(ProgramTest, AMalformedOptionIsReportedAndTheProgramStillStarts) {
  HANDLE p = Launch(L"-NOLOGO -BOGUS:1");
  ASSERT_NE(p, nullptr);
  // No notify window is passed in this test, so the box is found by process id and the frame later
  // by its class.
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
  // The condition stores the handle as it tests it, so frame is valid once the wait succeeds.
  ASSERT_TRUE(PumpUntil([&] { return (frame = FindWindowW(kFrameClass, nullptr)) != nullptr; }, kStartTimeoutMs));
  EXPECT_NE(GetMenu(frame), nullptr) << "the frame has its menus";
  EXPECT_EQ(WaitForSingleObject(p, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(p), 0u);
}

TEST_F(ProgramTest, ASecondInstanceHandsOverAFileWithSpacesAndUnicode) {
  // The first two accented letters exist in Western code pages and the last character does not, so
  // a hand-over through such a code page would change the path.
  const std::wstring path = WriteProjectFile(L"Hand Over \u00e9\u00df \u97f3.tav");
  ASSERT_FALSE(path.empty());
  HANDLE first = Launch(L"-NOLOGO " + notifyOption);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_STATUS_TEXT); }, kStartTimeoutMs));
  HWND frame = heard.frame;
  // The quotes keep a path with spaces together as one argument.
  HANDLE second = Launch(L"\"" + path + L"\"");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WaitExit(second), 0u);
  // The running frame says whether the project is open there.
  COPYDATASTRUCT ask{COPYDATA_PROJECT_PATH, static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)),
                     const_cast<wchar_t*>(path.c_str())};
  // The end of the second instance does not prove that the first has finished opening the file, so
  // the question is repeated until the answer is 1. The size sent is in bytes and includes the
  // terminator.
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
  // More than one message may have been heard, so every recorded text is searched for the full
  // path.
  for (size_t i = 0; i < heard.codes.size(); ++i) {
    if (heard.codes[i] == NOTIFY_MESSAGE_TEXT && heard.texts[i].find(missing) != std::wstring::npos) named = true;
  }
  EXPECT_TRUE(named);
  HWND frame = heard.frame;
  ASSERT_TRUE(IsWindow(frame));
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(p), 0u);
}


// Crash recovery across runs of the program: the recovery copies go to a
// folder of the test's own, and autosave comes due after its shortest interval.
class RecoveryTest : public ProgramTest {
 protected:
  static constexpr int kAutoSaveIntervalMetric = 10539;
  static constexpr int kTempFolderMetric = 10061;
  static constexpr int kShortestAutoSaveIntervalMs = 10000;
  // One second in the project's time units, so 2 * kSecond is 20000000.
  static constexpr int64_t kSecond = 10000000;
  static constexpr UINT kCreateMulticamCommand = CMD_TOOLS_MULTICAMERA_CREATE_TRACK;

  // The settings must be written before a test calls Launch, since the program is a separate
  // process that finds them when it starts.
  void SetUp() override {
    ProgramTest::SetUp();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The trailing backslash lets file names be appended directly.
    folder = std::wstring(temp) + L"tavro recovery \u00e9 test\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    // Copies left by an interrupted run would otherwise lead to a recovery offer that the test did
    // not set up.
    Empty();
    HQZMETRIC root = nullptr;
    ASSERT_EQ(QzMetric_Open(kProductName, kProductVersion, nullptr, &root), S_OK);
    ASSERT_EQ(QzMetric_OpenSubKey(root, L"Application", &settings), S_OK);
    QzMetric_Close(root);
    // Settings of another version are reset at start: these carry the current one.
    ASSERT_EQ(QzSetMetric(settings, kPrefMetricVersion, kAppPrefsVersion), S_OK);
    ASSERT_EQ(QzSetMetric(settings, kAutoSaveIntervalMetric, kShortestAutoSaveIntervalMs), S_OK);
    ASSERT_EQ(QzSetMetricString(settings, kTempFolderMetric, folder.c_str()), S_OK);
  }
  // The order matters: the base class ends the processes first, so that none still holds a file
  // open or writes one while the folder is emptied. RemoveDirectoryW works on an empty folder
  // only. settings is null if SetUp failed before opening it.
  void TearDown() override {
    ProgramTest::TearDown();
    if (settings) {
      QzDeleteMetric(settings, kAutoSaveIntervalMetric);
      QzDeleteMetric(settings, kTempFolderMetric);
      QzMetric_Close(settings);
    }
    Empty();
    RemoveDirectoryW(folder.c_str());
  }
  void Empty() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      // The search also returns the entries . and .., which are directories and are skipped here,
      // as is any real subfolder.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // The name is the process id in eight hexadecimal digits: 4660 gives 00001234.autosave.tav.
  std::wstring CopyName(DWORD process) {
    wchar_t name[32];
    wsprintfW(name, L"%08x.autosave.tav", process);
    return folder + name;
  }
  std::wstring RestoredName(int n) {
    wchar_t name[32];
    wsprintfW(name, L"%08x.restored.tav", n);
    return folder + name;
  }
  static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Sharing read, write and delete lets the program replace or move the file while it is read
  // here. A missing file and an empty one both give an empty string.
  static std::string Bytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
  }
  std::wstring WriteProject(int tracks) {
    QZPROJECT* project = Project_Create(TRUE, 0);
    if (!project) return L"";
    for (int i = 0; i < tracks; ++i) {
      QZTRACK* track = nullptr;
      Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Voice", FALSE);
    }
    const std::wstring path = folder + L"session.tav";
    const HRESULT hr = Project_SaveToPath(project, path.c_str(), kProjectSaveAs, nullptr, FALSE);
    Project_Destroy(project, TRUE, FALSE);
    return SUCCEEDED(hr) ? path : L"";
  }
  // Two selected audio tracks of one WAV file each, overlapping: cameras to merge.
  std::wstring WriteCameraProject() {
    const std::wstring wav = folder + L"camera.wav";
    {
      const std::vector<uint8_t> bytes = test_wav::PcmBytes(8000, 1, 8000 * 3, 0);  // three seconds of silence
      HANDLE file = CreateFileW(wav.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(file);
    }
    QZPROJECT* project = Project_Create(TRUE, 0);
    if (!project) return L"";
    QZMEDIA* media = nullptr;
    project->mediaList.FindOrCreateByPath(wav.c_str(), &media);
    // Added by hand just when the media has no stream yet, with the same three seconds as the WAV
    // file.
    if (media && !media->streamCount) media->AddStream(2, 3 * kSecond);
    for (int i = 0; i < 2; ++i) {
      QZTRACK* track = nullptr;
      QZEVENT* event = nullptr;
      Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, i ? L"Cam B" : L"Cam A", FALSE);
      // The test never selects a track in the program, so the selection has to come with the file.
      track->flags |= QZTRACK_F_SELECTED;
      // Cam A runs from 0 to 2 s and Cam B from 1 to 3 s, so they overlap between 1 and 2 s.
      Track_AddEvent(&event, project, track, i * kSecond, 2 * kSecond);
      QZTAKE pattern{};
      pattern.length = 2 * kSecond;
      Event_AddTake(project, event, media, &pattern, TRUE, TRUE);
    }
    const std::wstring path = folder + L"cameras.tav";
    const HRESULT hr = Project_SaveToPath(project, path.c_str(), kProjectSaveAs, nullptr, FALSE);
    Project_Destroy(project, TRUE, FALSE);
    return SUCCEEDED(hr) ? path : L"";
  }
  // Reads the file in this process, without asking the running program. A missing or unreadable
  // file gives -1, which never equals a real count, so the call can be polled while a file is
  // still on its way.
  static int TrackCount(const std::wstring& path) {
    QZPROJECT* read = nullptr;
    if (FAILED(Project_OpenFromPath(path.c_str(), &read, FALSE)) || !read) return -1;
    const int count = Project_GetTrackCount(read);
    Project_Destroy(read, TRUE, FALSE);
    return count;
  }
  HWND WaitForBox(HANDLE process) {
    FoundBox found{GetProcessId(process), nullptr};
    PumpUntil([&] {
      // Cleared on each pass, so the result comes from the latest enumeration. After a timeout the
      // method returns null.
      found.box = nullptr;
      EnumWindows(&FindBoxOfProcess, reinterpret_cast<LPARAM>(&found));
      return found.box != nullptr;
    }, kStartTimeoutMs);
    return found.box;
  }
  static std::wstring BoxText(HWND box) {
    HWND message = GetDlgItem(box, 0xFFFF);
    return WindowText(message ? message : box);
  }
  HWND WaitForFrame() {
    HWND frame = nullptr;
    PumpUntil([&] { return (frame = FindWindowW(kFrameClass, nullptr)) != nullptr; }, kStartTimeoutMs);
    return frame;
  }
  // Asks the frame repeatedly and returns false if it has not confirmed the path within the time
  // limit.
  bool IsOpenIn(HWND frame, const std::wstring& path) {
    COPYDATASTRUCT ask{COPYDATA_PROJECT_PATH, static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)),
                       const_cast<wchar_t*>(path.c_str())};
    return PumpUntil([&] { return SendMessageW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&ask)) == 1; },
                     kStartTimeoutMs);
  }

  std::wstring folder;
  HQZMETRIC settings = nullptr;
};

TEST_F(RecoveryTest, AnEditedProjectIsAutosavedAndRestoredAfterACrash) {
  const std::wstring project = WriteCameraProject();
  ASSERT_FALSE(project.empty());
  HANDLE first = Launch(L"-NOLOGO " + notifyOption + L" \"" + project + L"\"");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HeardCode(heard, NOTIFY_STATUS_TEXT); }, kStartTimeoutMs)) << "no Init Complete";
  HWND frame = heard.frame;
  ASSERT_TRUE(IsOpenIn(frame, project));
  // The edit: the two cameras become one multicamera track.
  PostMessageW(frame, WM_COMMAND, kCreateMulticamCommand, 0);
  // The copy is named after the process that made it, so the id is taken while the first
  // instance's handle is at hand.
  const std::wstring copy = CopyName(GetProcessId(first));
  // The autosave comes while the user works in the frame: a window of another
  // program that took the front (a test beside this one) is put behind it.
  ASSERT_TRUE(PumpUntil([&] {
    if (GetForegroundWindow() != frame) SetForegroundWindow(frame);
    return Exists(copy);
  }, 3 * kStartTimeoutMs)) << "no autosave came";
  // Wait until the program holds no half file open: the copy is moved into place whole.
  std::string autosaved;
  // The project was written with two tracks, so a count of 1 shows that the copy was made after
  // the merge. The bytes are read once that holds, and are kept to compare with the file after the
  // crash and after the recovery.
  ASSERT_TRUE(PumpUntil([&] { return TrackCount(copy) == 1 && !(autosaved = Bytes(copy)).empty(); }, kStartTimeoutMs))
      << "the copy holds the edit";
  // TerminateProcess gives the program no chance to run its closing code, which is what makes this
  // a crash and not a normal end.
  ASSERT_TRUE(TerminateProcess(first, 3));
  ASSERT_EQ(WaitForSingleObject(first, kStartTimeoutMs), WAIT_OBJECT_0);
  ASSERT_TRUE(Exists(copy)) << "a crash leaves the copy";
  ASSERT_EQ(Bytes(copy), autosaved);

  HANDLE second = Launch(L"-NOLOGO");
  ASSERT_NE(second, nullptr);
  HWND box = WaitForBox(second);
  ASSERT_NE(box, nullptr) << "no recovery offer";
  const std::wstring text = BoxText(box);
  EXPECT_NE(text.find(L"did not complete properly"), std::wstring::npos) << std::string(text.begin(), text.end());
  ASSERT_NE(GetDlgItem(box, IDYES), nullptr);
  Click(GetDlgItem(box, IDYES));
  HWND frame2 = WaitForFrame();
  ASSERT_NE(frame2, nullptr);
  const std::wstring restored = RestoredName(0);
  ASSERT_TRUE(IsOpenIn(frame2, restored)) << "the restored copy is the open project";
  EXPECT_FALSE(Exists(copy));
  // Equal bytes show that the copy was taken over as it was, not written anew from the opened
  // project.
  EXPECT_EQ(Bytes(restored), autosaved) << "the recovered project is the autosaved one";
  EXPECT_EQ(TrackCount(restored), 1) << "the edit is in the copy";
  PostMessageW(frame2, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(second), 0u);
}

TEST_F(RecoveryTest, DecliningDiscardsTheCopyAndADamagedCopyIsReportedNotOpened) {
  const std::wstring project = WriteProject(2);
  ASSERT_FALSE(project.empty());
  const std::wstring orphan = CopyName(0);  // no process of the program has id 0
  ASSERT_TRUE(CopyFileW(project.c_str(), orphan.c_str(), FALSE));
  HANDLE declined = Launch(L"-NOLOGO");
  HWND box = WaitForBox(declined);
  ASSERT_NE(box, nullptr) << "no recovery offer";
  Click(GetDlgItem(box, IDNO));
  // The click is merely posted, so the deletion comes some time later and has to be waited for.
  EXPECT_TRUE(PumpUntil([&] { return !Exists(orphan); }, kStartTimeoutMs)) << "declining deletes the copy";
  EXPECT_FALSE(Exists(RestoredName(0)));
  HWND frame = WaitForFrame();
  ASSERT_NE(frame, nullptr);
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(declined), 0u);

  // Half a project file.
  std::string half = Bytes(project);
  // A file of 1000 bytes keeps its first 500, so the beginning is genuine and the rest is missing.
  half.resize(half.size() / 2);
  HANDLE file = CreateFileW(orphan.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, half.data(), static_cast<DWORD>(half.size()), &written, nullptr);
  // Opened without sharing, so it must be closed before the program starts and tries to use the
  // file.
  CloseHandle(file);
  HANDLE damaged = Launch(L"-NOLOGO");
  box = WaitForBox(damaged);
  ASSERT_NE(box, nullptr) << "no recovery offer";
  Click(GetDlgItem(box, IDYES));
  // The offer must be gone before the next search. WaitForBox takes any visible dialog of the
  // process and could return the same box again.
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }, kStartTimeoutMs));
  HWND error = WaitForBox(damaged);
  ASSERT_NE(error, nullptr) << "the damaged copy is reported";
  const std::wstring text = BoxText(error);
  // The error names the restored file, so the copy had already been given its new name when
  // opening it failed.
  EXPECT_NE(text.find(L"restored.tav"), std::wstring::npos) << std::string(text.begin(), text.end());
  Click(GetDlgItem(error, IDOK));
  frame = WaitForFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(error); }, kStartTimeoutMs));
  // The frame's title shows the name of an open project, as the hand-over test checks, so its
  // absence here means that the damaged file was not opened.
  EXPECT_EQ(WindowText(frame).find(L"restored"), std::wstring::npos) << "nothing of it is opened";
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(damaged), 0u);
}

}  // namespace
