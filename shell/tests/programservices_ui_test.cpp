// The program services around the user: context menus, the external editors'
// command lines, path checks, the component report and the crash report.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include <string>

#include "controlsurface/controlsurface.h"
#include "shell/app/appservices.h"
#include "shell/app/framecontext.h"
#include "shell/app/framemessages.h"
#include "shell/frame/aboutbox.h"
#include "shell/app/crashreport.h"
#include "shell/files/externaleditors.h"
#include "shell/files/lastproject.h"
#include "framework/appprefs.h"
#include "shell/frame/menustate.h"
#include "shell/app/palette.h"
#include "shell/files/pathvalidate.h"
#include "shell/frame/popupmenu.h"
#include "shell/app/programstate.h"
#include "shell/app/questionbox.h"

namespace {

// The process id in the name keeps parallel runs of the test program apart, while repeated calls
// within one run give the same path. CreateDirectoryW failing because the folder already exists is
// therefore ignored, and a test may call this again just to name the folder it has to remove.
std::wstring TempFolder() {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"tavro services " + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(path.c_str(), nullptr);
  return path;
}

// Reads with a single ReadFile call into a 65536-byte buffer, so a longer file is cut off there. A
// file that cannot be opened and an empty file both come back as an empty string.
std::string ReadAll(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text(1 << 16, '\0');
  DWORD read = 0;
  ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
  CloseHandle(file);
  // Drops the zero bytes behind what was read; without this, the string would keep its full 65536
  // bytes.
  text.resize(read);
  return text;
}

// Renders in progress: the first start and the last finish tell the control
// surfaces (their modal state while renders run), on the GUI thread; a
// surplus finish leaves the count at 0 and tells them nothing.
struct HeardModal final : IControlSurfaceModal {
  // Both vectors grow together, so threads[i] is the thread on which heard[i] arrived.
  void ModalDialog(int open, int) override {
    heard.push_back(open);
    threads.push_back(GetCurrentThreadId());
  }
  std::vector<int> heard;
  std::vector<DWORD> threads;
};

// Stands in for the frame: runs the functions posted to the GUI thread.
LRESULT CALLBACK RunOnGuiHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The posted message carries the function in lParam and its argument in wParam; the function's
  // result becomes the message's result.
  if (message == FRAME_MSG_RUN_ON_GUI) return reinterpret_cast<FRAMEGUIPROC>(lParam)(wParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

class RenderCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The GUI thread id is global program state; TearDown puts it back for the tests that follow.
    savedGuiThread = g_appState.guiThreadId;
    g_appState.guiThreadId = GetCurrentThreadId();  // this thread is the program's GUI thread
    // The count belongs to the whole process, so a render left over from another test would shift
    // each number expected here.
    ASSERT_EQ(App_GetRenderCount(), 0);
    // An earlier test's end told after its frame had gone leaves the
    // surfaces' state behind: a start and an end on this thread bring it in
    // step before the surfaces are listened to.
    App_RenderStarted();
    App_RenderFinished(nullptr);
    // Installed after the start and end above, so that pair is not recorded and each test begins
    // with an empty list.
    kept = ControlSurface_InstallModal(&modal);
  }
  // Unfinished renders are ended first, while the recorder is still installed. The earlier
  // surfaces object must be back before the fixture goes, because modal is a member and the
  // program would otherwise keep a pointer to a destroyed object.
  void TearDown() override {
    while (App_GetRenderCount() > 0) App_RenderFinished(nullptr);
    if (host) DestroyWindow(host);
    Frame_SetWindow(nullptr);
    ControlSurface_InstallModal(kept);
    g_appState.guiThreadId = savedGuiThread;
  }
  // An ASSERT leaves just the function it stands in, so callers wrap this in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void MakeFrame() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RunOnGuiHost;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroRenderCountHost";
    // The result is not checked: the class stays registered for the life of the process, so a
    // second test's registration fails and its window uses the first one.
    RegisterClassW(&wc);
    host = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    Frame_SetWindow(host);
  }
  // Delivers what is waiting in this thread's queue and returns once it is empty; it does not wait
  // for messages still to come.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // The finish a render job's clean-up gives on another thread (a worker, a
  // stop); false when it did not return within the time.
  static bool FinishOnAnotherThread() {
    HANDLE thread = CreateThread(
        nullptr, 0, [](void*) -> DWORD { return static_cast<DWORD>(App_RenderFinished(nullptr)); }, nullptr, 0, nullptr);
    if (!thread) return false;
    // This wait handles no window messages. A finish that waited for the GUI thread, for example
    // through SendMessage, would hang until the 5 seconds are over and give false, so true shows
    // that the finish does not depend on this thread.
    const bool ended = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
  }
  HeardModal modal;
  IControlSurfaceModal* kept = nullptr;
  DWORD savedGuiThread = 0;
  // Stays null in tests that make no frame; TearDown destroys the window only when this is set.
  HWND host = nullptr;
};

TEST_F(RenderCountTest, StartsAndFinishesCountAndPutTheSurfacesInTheirModalState) {
  EXPECT_EQ(App_RenderStarted(), 1);
  EXPECT_EQ(App_RenderStarted(), 2);
  // The finish accepts a pointer to the render's result or null; both forms are used here and both
  // lower the count by one.
  const HRESULT done = S_OK;
  EXPECT_EQ(App_RenderFinished(&done), 1);
  EXPECT_EQ(modal.heard, (std::vector<int>{1})) << "one render still runs";
  EXPECT_EQ(App_RenderFinished(nullptr), 0);
  EXPECT_EQ(App_RenderFinished(nullptr), 0) << "a surplus finish";
  EXPECT_EQ(App_GetRenderCount(), 0);
  EXPECT_EQ(modal.heard, (std::vector<int>{1, 0})) << "not given back while the second render runs";
}

TEST_F(RenderCountTest, AnEndOnAnotherThreadReachesTheSurfacesOnTheGuiThread) {
  ASSERT_NO_FATAL_FAILURE(MakeFrame());
  App_RenderStarted();
  ASSERT_TRUE(FinishOnAnotherThread());
  EXPECT_EQ(App_GetRenderCount(), 0);
  EXPECT_EQ(modal.heard, (std::vector<int>{1})) << "the other thread does not call the surfaces";
  // The other thread's finish has already returned with the count at 0; its notice to the surfaces
  // sits in this thread's queue until this call dispatches it.
  Pump();
  EXPECT_EQ(modal.heard, (std::vector<int>{1, 0}));
  EXPECT_EQ(modal.threads, (std::vector<DWORD>(2, GetCurrentThreadId())));
}

// The program's end: the message loop has quit and the frame goes while a
// render's end is still on its way. The count is 0 at once, nothing waits,
// and the notices that never arrived leave the surfaces' state in step with
// what they heard: the next render ends with their modal state given back.
TEST_F(RenderCountTest, AnEndAfterTheLoopHasQuitHoldsNothingAndTheNextRenderStaysInStep) {
  ASSERT_NO_FATAL_FAILURE(MakeFrame());
  App_RenderStarted();
  ASSERT_TRUE(FinishOnAnotherThread()) << "posted to a frame whose loop has quit";
  DestroyWindow(host);  // its queue, the posted end with it, is never read
  // Cleared so that TearDown does not destroy the same window a second time.
  host = nullptr;
  Frame_SetWindow(nullptr);
  ASSERT_TRUE(FinishOnAnotherThread()) << "a surplus end with no frame at all";
  EXPECT_EQ(App_GetRenderCount(), 0);
  Pump();
  EXPECT_EQ(modal.heard, (std::vector<int>{1})) << "the lost end told nobody";
  // The count goes from 0 to 1 again, but the surfaces last heard 1, so a second 1 would be out of
  // step with a single later 0.
  App_RenderStarted();
  EXPECT_EQ(modal.heard, (std::vector<int>{1})) << "still held as they heard last";
  // This finish runs on the GUI thread, so the 0 is heard at once without pumping messages.
  App_RenderFinished(nullptr);
  EXPECT_EQ(modal.heard, (std::vector<int>{1, 0}));
}

// A render job's stop can end it twice (its own clean-up and the stop), on
// another thread while a further render starts: the surplus finish must not
// take that start away. Each start counts itself (returns at least 1), and
// no finish leaves the count below 0.
TEST_F(RenderCountTest, SurplusFinishesRacingStartsNeverTakeAStartAway) {
  // Two million starts give the two threads many chances to meet between reading and changing the
  // count.
  constexpr int kStarts = 2000000;
  // Both threads spin on go, so neither gets a head start while the other is still being created.
  std::atomic<bool> go{false}, startsDone{false};
  std::atomic<int> startsNotCounted{0}, finishesBelowZero{0};
  std::thread starter([&] {
    while (!go.load()) {
    }
    for (int i = 0; i < kStarts; ++i)
      if (App_RenderStarted() < 1) startsNotCounted.fetch_add(1);
    startsDone.store(true);
  });
  std::thread finisher([&] {
    while (!go.load()) {
    }
    // The number of finishes is not fixed: they go on until the last start is done, so many of
    // them meet a count of 0.
    while (!startsDone.load())
      if (App_RenderFinished(nullptr) < 0) finishesBelowZero.fetch_add(1);
  });
  go.store(true);
  starter.join();
  finisher.join();
  EXPECT_EQ(startsNotCounted.load(), 0) << "a start came back uncounted: a surplus finish took it";
  EXPECT_EQ(finishesBelowZero.load(), 0);
  // How many renders remain depends on how the threads interleaved, so just the bounds are
  // checked: 0 if each start was matched by a finish, kStarts if none was. TearDown ends whatever
  // is left.
  EXPECT_GE(App_GetRenderCount(), 0);
  EXPECT_LE(App_GetRenderCount(), kStarts);
}

// The region is left out when the length is negative or when start and length are both 0.
// Otherwise start and length are written in decimal and the channels in lower-case hex, so 0x1F
// becomes 1f; /Direct comes last.
TEST(AudioEditorCommandLine, RegionAndDirectOptionsFollowTheRequest) {
  struct Case {
    const char* name;
    int64_t start, length;
    uint32_t channels;
    BOOL direct;
    const wchar_t* expected;
  } cases[] = {
      {"zero length at zero is the whole file", 0, 0, 3, FALSE, L"\"C:\\ed.exe\" \"D:\\a b.wav\""},
      {"negative length is the whole file", 500, -1, 3, TRUE, L"\"C:\\ed.exe\" \"D:\\a b.wav\" /Direct"},
      {"a region with 64-bit values and hex channels", 5000000000LL, 441000, 0x1F, FALSE,
       L"\"C:\\ed.exe\" \"D:\\a b.wav\" /Region:5000000000,441000,1f"},
      {"zero length after the start is a region", 10, 0, 1, TRUE,
       L"\"C:\\ed.exe\" \"D:\\a b.wav\" /Region:10,0,1 /Direct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wchar_t line[512];
    ASSERT_EQ(AudioEditor_BuildCommandLine(L"C:\\ed.exe", L"D:\\a b.wav", c.start, c.length, c.channels, c.direct, line,
                                           512),
              S_OK);
    EXPECT_STREQ(line, c.expected);
  }
  // The line would need 19 characters and a terminator: 11 for the quoted program, a space and 7
  // for the quoted file. With room for 8 the call fails and leaves an empty string, not a cut-off
  // command.
  wchar_t small[8];
  EXPECT_EQ(AudioEditor_BuildCommandLine(L"C:\\ed.exe", L"x.wav", 0, 0, 0, FALSE, small, 8), E_INVALIDARG);
  EXPECT_STREQ(small, L"");
  for (int kind : {-1, 0, 2}) EXPECT_FALSE(AudioEditor_KindSupportsDirect(kind)) << kind;
  EXPECT_TRUE(AudioEditor_KindSupportsDirect(1));
}

class PathValidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TempFolder();
    file = folder + L"\\plain.txt";
    // Creates an empty file. The handle is closed at once, since it shares nothing and would block
    // the deletion in TearDown.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    previous = App_InstallQuestionBox(&box);
  }
  // The earlier question box goes back before the member box is destroyed. The file is deleted
  // before its folder because RemoveDirectoryW removes empty folders only.
  void TearDown() override {
    App_InstallQuestionBox(previous);
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
  }
  // Records what it is asked and gives the test's answer.
  struct RecordingBox final : IQuestionBox {
    explicit RecordingBox(PathValidateTest* test) : test(test) {}
    // Keeps just the string id, so a test can check which questions came and in what order.
    int Ask(HWND, UINT stringId, const wchar_t*, UINT) override {
      test->asked.push_back(stringId);
      return test->answer;
    }
    PathValidateTest* test;
  } box{this};
  std::wstring folder, file;
  IQuestionBox* previous = nullptr;
  std::vector<UINT> asked;
  int answer = IDYES;
};

// Each forbidden character becomes one underscore, so a<b>c?.avi turns into a_b_c_.avi with its
// length unchanged.
TEST_F(PathValidateTest, ForbiddenCharactersAreCorrectedAndBadFoldersRefused) {
  struct Case {
    const char* name;
    std::wstring path;
    bool valid;
    std::wstring corrected;
  } cases[] = {
      {"a clean path stays", folder + L"\\render.avi", true, folder + L"\\render.avi"},
      {"forbidden characters in the last component", folder + L"\\a<b>c?.avi", true, folder + L"\\a_b_c_.avi"},
      {"a folder that does not exist yet is fine", folder + L"\\new\\x.avi", true, folder + L"\\new\\x.avi"},
      {"a file in place of a folder", file + L"\\x.avi", false, L""},
      {"a relative path has no root", L"render.avi", false, L""},
      {"a drive that does not exist", L"B:\\render.avi", false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Not initialised, so it is read below only for paths the call accepted.
    wchar_t corrected[MAX_PATH];
    EXPECT_EQ(Path_Validate(c.path.c_str(), corrected, MAX_PATH) != FALSE, c.valid);
    if (c.valid) {
      EXPECT_EQ(std::wstring(corrected), c.corrected);
    }
  }
}

TEST_F(PathValidateTest, ThePromptOffersTheCorrectionAndRefusesInvalidPaths) {
  wchar_t path[MAX_PATH];
  lstrcpyW(path, (folder + L"\\bad|name.avi").c_str());
  // Answering No refuses the path and leaves the caller's buffer as typed; Yes writes the
  // correction into that same buffer.
  answer = IDNO;
  EXPECT_FALSE(Path_ValidateWithPrompt(nullptr, path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), folder + L"\\bad|name.avi");
  answer = IDYES;
  EXPECT_TRUE(Path_ValidateWithPrompt(nullptr, path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), folder + L"\\bad_name.avi");
  EXPECT_TRUE(Path_ValidateWithPrompt(nullptr, path, MAX_PATH));  // unchanged: no question
  lstrcpyW(path, (file + L"\\x.avi").c_str());
  EXPECT_FALSE(Path_ValidateWithPrompt(nullptr, path, MAX_PATH));
  // Four calls ask three questions: 487 offers the correction, once refused and once accepted, the
  // already corrected path asks nothing, and 485 reports the file used as a folder. That last call
  // returns false although the answer is still IDYES.
  EXPECT_EQ(asked, (std::vector<UINT>{487, 487, 485}));
}

TEST(ComponentReport, AnswersTheNeededSizeAndNeverWritesPastTheBuffer) {
  // One character short of the 8192 the report asks for; the # filling shows whether a refused
  // call wrote anything.
  std::wstring buffer(8191, L'#');
  int needed = 0;
  EXPECT_EQ(App_GetComponentVersions(buffer.data(), 8191, &needed, FALSE), kHrBufferTooSmall);
  EXPECT_EQ(needed, 8192);
  EXPECT_EQ(buffer, std::wstring(8191, L'#'));

  // One character more than the size passed in, so the # at index 8192 reveals a write past the
  // end.
  std::wstring report(8192 + 1, L'#');
  ASSERT_EQ(App_GetComponentVersions(report.data(), 8192, &needed, FALSE), S_OK);
  EXPECT_EQ(report[8192], L'#');
  // Cuts the string at the terminator, so the searches below see the report and not the rest of
  // the buffer.
  report.resize(wcslen(report.c_str()));
  // Searching backwards from position 0 can match only at the start, so this checks the first
  // line.
  EXPECT_EQ(report.rfind(L"Application\r\n", 0), 0u);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_NE(report.find(self), std::wstring::npos);
  EXPECT_NE(report.find(L"\r\nCD/DVD\r\n"), std::wstring::npos);
  // The drive components are not beside the test program: each reports the error word.
  EXPECT_NE(report.find(L"qzspti.dll version: error"), std::wstring::npos);
  EXPECT_NE(report.find(L"\r\nFile I/O Plug-Ins\r\n"), std::wstring::npos);
}

TEST(FileVersionText, ReadsTheFixedVersionOrFails) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  wchar_t text[64];
  ASSERT_EQ(File_GetVersionText((std::wstring(system) + L"\\kernel32.dll").c_str(), text, 64), S_OK);
  int a, b, c, d;
  EXPECT_EQ(swscanf(text, L"%d.%d.%d.%d", &a, &b, &c, &d), 4) << text;
  // The text ends with its own line break, so callers can append it to a report as it is.
  EXPECT_EQ(std::wstring(text).substr(wcslen(text) - 2), L"\r\n");
  const std::wstring plain = TempFolder() + L"\\noversion.txt";
  HANDLE h = CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  EXPECT_EQ(File_GetVersionText(plain.c_str(), text, 64), E_FAIL);
  DeleteFileW(plain.c_str());
  // The second call names the same folder again, which is empty now and can be removed.
  RemoveDirectoryW(TempFolder().c_str());
}

TEST(PopupMenus, LoadsAPopupOfTheMenuResourceOrNothing) {
  // The popup returned belongs to the caller, who destroys it below. A position past the last
  // popup and an unknown resource both give null.
  HMENU popup = Menu_LoadPopup(kMainMenuResource, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_GT(GetMenuItemCount(popup), 3);
  EXPECT_EQ(Menu_ClassifyPopup(popup), MENUCLASS_FILE);
  DestroyMenu(popup);
  EXPECT_EQ(Menu_LoadPopup(kMainMenuResource, 99), nullptr);
  EXPECT_EQ(Menu_LoadPopup(9999, 0), nullptr);
}

TEST(Palette, OnlyPaletteMessagesFromOtherWindowsRealise) {
  HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(App_GetPalette(), nullptr);
  EXPECT_EQ(App_OnPaletteMessage(window, WM_PAINT, 0), 0);
  // For WM_PALETTECHANGED, wParam names the window that changed the palette. A window must not
  // answer its own change by realising again, or the messages would go round endlessly.
  EXPECT_EQ(App_OnPaletteMessage(window, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window)), 0);
  // The result depends on the display's colour mode, so any count from 0 up is accepted.
  EXPECT_GE(App_OnPaletteMessage(window, WM_QUERYNEWPALETTE, 0), 0);
  DestroyWindow(window);
  App_DestroyPalette();
}

TEST(CrashReport, NamesTheExceptionThreadVersionProjectStateAndLastSteps) {
  Crashnote_Initialize(1);
  // Forty steps, 0 to 39, go into a ring of 32, so steps 0 to 7 are pushed out and step 8 becomes
  // the oldest.
  for (int i = 0; i < 40; ++i) Crashnote_AddText(L"step %d", i);
  // The ring keeps the last 32 steps, oldest first.
  const std::wstring crumbs = Crashnote_Breadcrumbs();
  EXPECT_EQ(crumbs.find(L"step 7\r\n"), std::wstring::npos);
  EXPECT_EQ(crumbs.rfind(L"step 8\r\n", 0), 0u);

  CONTEXT context{};
  // Fills in this thread's real registers, so the report has a valid place to start from. Rip
  // below exists only on x64.
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  record.NumberParameters = 2;
  // For an access violation the first value is the kind of access, 1 being a write, and the second
  // is the address, here 0x10.
  record.ExceptionInformation[0] = 1;
  record.ExceptionInformation[1] = 0x10;
  EXCEPTION_POINTERS pointers{&record, &context};
  const std::wstring folder = TempFolder();
  std::wstring path;
  const std::wstring report = Crashnote_WriteReport(&pointers, "ProgMan", folder.c_str(), &path);
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find(std::to_wstring(GetCurrentProcessId())), std::wstring::npos);
  const std::string text = ReadAll(path);
  // The file is searched as narrow text, whereas the returned report is wide. 0xC0000005 is the
  // code of EXCEPTION_ACCESS_VIOLATION, and step 39 is the newest entry of the ring.
  for (const char* part : {"Tavro Raz", "Version 10.0c (Build 469)", "ProgMan", "0xC0000005", "step 39"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_NE(report.find(L"No project was open."), std::wstring::npos);
  DeleteFileW(path.c_str());
  RemoveDirectoryW(folder.c_str());
  Crashnote_Shutdown();
  // Shutdown also empties the ring, so steps noted here do not show up in a later test.
  EXPECT_EQ(Crashnote_Breadcrumbs(), L"");
}

TEST(LastProject, ReopensOnlyWhenThePreferencesAskAndTheFileIsThere) {
  const std::wstring folder = TempFolder();
  const std::wstring project = folder + L"\\last.tav";
  HANDLE h = CreateFileW(project.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  // The first case meets each condition; every other case changes one thing, so a failure points
  // to the condition that was missed.
  struct Case {
    const char* name;
    bool otherInstance, welcome, openPrevious;
    const wchar_t* path;
    bool reopens;
  } cases[] = {
      {"all as asked", false, false, true, project.c_str(), true},
      {"another instance runs", true, false, true, project.c_str(), false},
      {"the welcome screen is on", false, true, true, project.c_str(), false},
      {"the preference is off", false, false, false, project.c_str(), false},
      {"no previous project", false, false, true, L"", false},
      {"the file is gone", false, false, true, L"C:\\nowhere\\gone.tav", false},
  };
  auto prefs = std::make_unique<AppPrefs>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs->startup.showWelcomeScreen = c.welcome;
    prefs->startup.openPreviousProject = c.openPrevious;
    lstrcpyW(prefs->lastOpenProject, c.path);
    const wchar_t* reopened = App_LastProjectToReopen(*prefs, c.otherInstance);
    // Null means that nothing is to be reopened; otherwise the result is the stored path itself.
    EXPECT_EQ(reopened != nullptr, c.reopens);
    if (reopened) {
      EXPECT_EQ(std::wstring(reopened), project);
    }
  }
  DeleteFileW(project.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
