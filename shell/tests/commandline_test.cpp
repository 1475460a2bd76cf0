#include "shell/frame/commandline.h"

#include <gtest/gtest.h>

#include "shell/frame/timeformatnames.h"

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framemessages.h"
#include "shell/app/notifywindow.h"
#include "shell/app/programstate.h"
#include "shell/files/projectfiles.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/jobsmodelservice.h"
#include "shell/tests/framefixture.h"

namespace {

TEST(CommandLine, SplitsOnSpacesOutsideQuotes) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> arguments;
  };
  const Case cases[] = {
      {L"\"two words\" third", {L"two words", L"third"}},
      {L"\"say \"\"hi\"\"\" x", {L"say \"hi\"", L"x"}},
      {L"  a\tb  ", {L"a", L"b"}},
      {L"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLine_Split(c.text), c.arguments) << std::wstring(c.text).size();
}

TEST(CommandLine, ParsesOptionsValuesAndFiles) {
  struct Case {
    const wchar_t* text;
    HRESULT result;
    int option;
    std::wstring value;
  };
  const Case cases[] = {
      {L"-OPEN -EXIT", E_INVALIDARG, 0, L""},          // the open option needs a value
      {L"-OPEN C:\\a.tav", S_OK, CMDOPT_OPEN, L"C:\\a.tav"},
      {L"/open:C:\\a.tav", S_OK, CMDOPT_OPEN, L"C:\\a.tav"},
      {L"-ONETIMEINIT", S_OK, CMDOPT_ONETIMEINIT, L""},  // its empty default
      {L"-TIMEFORMAT", S_OK, CMDOPT_TIMEFORMAT, L"SEC"},
      {L"C:\\media\\clip.avi", S_OK, CMDOPT_OPEN, L"C:\\media\\clip.avi"},
      {L"-NOSUCHOPTION", E_INVALIDARG, 0, L""},
      {L"-", E_INVALIDARG, 0, L""},
      {L"@", E_INVALIDARG, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    std::vector<CommandLineItem> items;
    EXPECT_EQ(CommandLine_Parse(&items, CommandLine_Split(c.text), 0), c.result);
    if (c.result == S_OK) {
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].option, c.option);
      EXPECT_EQ(items[0].value, c.value);
    }
  }
}

TEST(CommandLine, TheProgramsNameIsSkippedEvenAsAForwardSlashPath) {
  const LONG flags = g_appState.flags;
  EXPECT_EQ(CommandLine_Execute(L"/work/build/shell/tavro.exe", TRUE), 1);
  EXPECT_EQ(CommandLine_Execute(L"\"C:\\Program Files\\tavro.exe\"", TRUE), 1);
  EXPECT_EQ(CommandLine_Execute(L"/work/tavro.exe -REGSERVER", TRUE), S_FALSE);
  EXPECT_EQ(CommandLine_Execute(L"/work/tavro.exe -BOGUS", TRUE), E_INVALIDARG);
  // The program shows the refusal in its start-up box, which takes the
  // detail lines and the pending error; here nothing shows them, so they go
  // (the next box of another test would show them).
  EXPECT_FALSE(QzErrorHandler_DetailsTake().empty()) << "the refusal names the option";
  QzErrorHandler_SetLastError(S_OK);
  g_appState.flags = flags;
}

TEST(CommandLine, TheNotifyWindowTakesAHandleAndATimeout) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Tavro.Test.Notify";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  wchar_t line[96];
  wsprintfW(line, L"tavro.exe -NOTIFYWINDOW:%IX;5000", reinterpret_cast<UINT_PTR>(window));
  CommandLine_ApplyEarlyFlags(line);
  EXPECT_EQ(NotifyWindow_Get(), window);
  EXPECT_EQ(NotifyWindow_Timeout(), 5000u);
  NotifyWindow_Set(nullptr);
  NotifyWindow_SetTimeout(0);
  CommandLine_ApplyEarlyFlags(L"tavro.exe -NOTIFYWINDOW:12345678");  // not a window: ignored
  EXPECT_EQ(NotifyWindow_Get(), nullptr);
  DestroyWindow(window);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  NotifyWindow_SetTimeout(0);
}

// A start-up that fails tells its caller by the exit code only when the line
// asked for work of its own; opening files is the user's own start.
TEST(CommandLine, LinesThatAskForJobsAreToldApartFromPlainStarts) {
  struct Case {
    const wchar_t* text;
    bool asksForJobs;
  };
  const Case cases[] = {
      {L"tavro.exe", false},
      {L"tavro.exe C:\\a.tav", false},
      {L"tavro.exe -NOLOGO -OPEN C:\\a.tav -TIMESELECT:0;2", false},
      {L"tavro.exe C:\\a.tav -RENDERAS C:\\out.avi", true},
      {L"tavro.exe C:\\a.wav -SAVEAS:C:\\b.tav", true},
      {L"tavro.exe -SCRIPT C:\\s.js", true},
      {L"tavro.exe -QUESCRIPT C:\\s.js", true},
      {L"tavro.exe @C:\\line.rsp", true},
      {L"tavro.exe C:\\a.tav -EXIT", true},
      {L"tavro.exe -NOWINDOW", true},
      {L"tavro.exe -ONETIMEINIT", true},
      {L"tavro.exe C:\\a.tav -RENDERAS C:\\out.avi -BOGUS", false},  // does not parse: nothing of it runs
      {L"-RENDERAS C:\\out.avi", false},  // the first argument is the program's name
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLine_AsksForJobs(c.text), c.asksForJobs) << testing::PrintToString(std::wstring(c.text));
}

TEST(CommandLine, CommandModulesKeepShortPathsOnly) {
  CommandLine_ClearModules();
  EXPECT_EQ(CommandLine_AddModule(L""), 1);
  EXPECT_EQ(CommandLine_AddModule(std::wstring(260, L'x').c_str()), E_INVALIDARG);
  EXPECT_EQ(CommandLine_AddModule(L"C:\\m.dll"), S_OK);
  EXPECT_EQ(CommandLine_Modules().size(), 1u);
  CommandLine_ClearModules();
}

}  // namespace

namespace {

using framefixture::FrameTest;

class CommandLineFiles : public FrameTest {
 protected:
  // A project file with `markers` markers at the path.
  void MakeProject(const std::wstring& path, int markers) {
    ASSERT_EQ(App_NewProject(FALSE), S_OK);
    for (int i = 0; i < markers; ++i) AddMarker(App_CurrentProject, i * 10000000LL, L"m");
    ASSERT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
    ASSERT_EQ(App_NewProject(FALSE), S_OK);
  }
  HRESULT Run(const std::wstring& arguments) {
    return CommandLine_Execute((L"\"C:\\Program Files\\tavro.exe\" " + arguments).c_str(), TRUE);
  }
};

TEST_F(CommandLineFiles, OpensQuotedPathsWithSpacesAndUnicode) {
  const std::wstring path = TempPath(L"Live Set \u00e9\u00e8 \u6f14\u594f.tav");
  MakeProject(path, 3);
  struct Case {
    std::wstring line;
  };
  const Case cases[] = {{L"\"" + path + L"\""}, {L"-OPEN \"" + path + L"\""}, {L"\"/OPENPROJ:" + path + L"\""}};
  for (const Case& c : cases) {
    ASSERT_EQ(App_NewProject(FALSE), S_OK);
    EXPECT_EQ(Run(c.line), S_OK) << (&c - cases);
    EXPECT_STREQ(App_CurrentProject->path, path.c_str());
    EXPECT_EQ(App_CurrentProject->markers->count, 3);
  }
}

TEST_F(CommandLineFiles, AMissingFileFailsAndKeepsTheProject) {
  AddMarker(App_CurrentProject, 0, L"kept");
  QZPROJECT* before = App_CurrentProject;
  QzErrorHandler_DetailsTake();  // what tests before this one left
  EXPECT_EQ(Run(L"\"" + tempFolder + L"no such \u00fc.tav\""), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(App_CurrentProject, before);
  EXPECT_EQ(App_CurrentProject->markers->count, 1);
  // The failure's detail names the file, for the box of whoever ran the
  // line; taken here, it is left for no later box.
  const std::vector<std::wstring> details = QzErrorHandler_DetailsTake();
  ASSERT_EQ(details.size(), 1u);
  EXPECT_NE(details[0].find(L"no such \u00fc.tav"), std::wstring::npos);
}

TEST_F(CommandLineFiles, EachFileWithItsSaveAsFormsOneGroup) {
  const std::wstring a = TempPath(L"a.tav"), b = TempPath(L"b copy.tav");
  const std::wstring c = TempPath(L"c.tav"), d = TempPath(L"d copy.tav");
  MakeProject(a, 1);
  MakeProject(c, 2);
  EXPECT_EQ(Run(L"\"" + a + L"\" -SAVEAS \"" + b + L"\" \"" + c + L"\" -SAVEAS:\"" + d + L"\""), S_OK);
  ASSERT_EQ(App_OpenProjectFile(b.c_str()), S_OK);
  EXPECT_EQ(App_CurrentProject->markers->count, 1);
  ASSERT_EQ(App_OpenProjectFile(d.c_str()), S_OK);
  EXPECT_EQ(App_CurrentProject->markers->count, 2);
}

TEST_F(CommandLineFiles, ResponseFilesApplyTheirLineAndCannotNameThemselves) {
  const LONG flags = g_appState.flags;
  auto write = [&](const std::wstring& path, const std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
  };
  const std::wstring exits = TempPath(L"exit.txt"), loops = TempPath(L"loop me.txt");
  write(exits, L"-EXIT");
  write(loops, L"@\"" + loops + L"\"");
  App_SetFlag(APPF_EXIT_WHEN_DONE, false);
  EXPECT_EQ(CommandLine_ReadResponseFile(exits.c_str()), S_FALSE);
  EXPECT_TRUE(App_HasFlag(APPF_EXIT_WHEN_DONE));
  App_SetFlag(APPF_EXIT_WHEN_DONE, false);
  EXPECT_EQ(CommandLine_ReadResponseFile(loops.c_str()), E_INVALIDARG);
  // The refusal's lines, for the box the frame shows, name the file; none is
  // left for a later box.
  const std::vector<std::wstring> lines = QzErrorHandler_DetailsTake();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(L"loop me.txt"), std::wstring::npos);
  EXPECT_EQ(CommandLine_ReadResponseFile((tempFolder + L"none.txt").c_str()), QZ_E_FILEMISSING);
  QzErrorHandler_DetailsTake();
  g_appState.flags = flags;
}

TEST_F(CommandLineFiles, OutputsWhoseSubsystemIsNotBuiltSaySo) {
  const std::wstring a = TempPath(L"a.tav");
  MakeProject(a, 0);
  EXPECT_EQ(Run(L"\"" + a + L"\" -SCRIPT s.js"), E_NOTIMPL);
  QzErrorHandler_DetailsTake();  // the lines for the box the frame shows
  // A time selection that does not parse in the time format is refused (renders: renderas_test.cpp).
  EXPECT_EQ(Run(L"\"" + a + L"\" -TIMESELECT 0,1"), E_INVALIDARG);
  const std::vector<std::wstring> lines = QzErrorHandler_DetailsTake();
  ASSERT_EQ(lines.size(), 1u) << "the refusal names the option, and nothing is left for a later box";
  EXPECT_NE(lines[0].find(L"0,1"), std::wstring::npos);
}

// Another instance's lines handed over while a command waits for the jobs.
class CommandLineHandOver : public CommandLineFiles {
 protected:
  void SetUp() override {
    CommandLineFiles::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
    JobManager_SetFrameWindow(frame);
    release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_handOver = this;
  }
  void TearDown() override {
    SetEvent(release);
    JobManager_WaitIdle(FALSE);
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    CloseHandle(release);
    g_handOver = nullptr;
    CommandLineFiles::TearDown();
  }

 public:
  void HandOver(const std::wstring& line) {
    const std::wstring text = L"\"C:\\Program Files\\tavro.exe\" " + line;
    COPYDATASTRUCT copy{COPYDATA_COMMAND_LINE, static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)),
                        const_cast<wchar_t*>(text.c_str())};
    SendMessageW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  }
  // While the outer wait runs: two lines handed over, then the job let go.
  static void CALLBACK DuringTheWait(HWND, UINT, UINT_PTR id, DWORD) {
    CommandLineHandOver& t = *g_handOver;
    KillTimer(nullptr, id);
    t.waitingThen = JobManager_IsWaiting() != FALSE;
    t.HandOver(L"-SAVEAS \"" + t.first + L"\"");
    t.HandOver(L"-SAVEAS \"" + t.second + L"\"");
    t.savedInside = GetFileAttributesW(t.first.c_str()) != INVALID_FILE_ATTRIBUTES ||
                    GetFileAttributesW(t.second.c_str()) != INVALID_FILE_ATTRIBUTES;
    SetEvent(t.release);
  }
  static CommandLineHandOver* g_handOver;

 public:
  HANDLE release = nullptr;
  std::wstring first, second;
  bool waitingThen = false, savedInside = true;
};
CommandLineHandOver* CommandLineHandOver::g_handOver = nullptr;

// A line handed over inside the wait would wait inside it for a job that ends
// only once the outer wait goes on (here: never, but for the work's time-out):
// the lines are kept, the wait ends with its job, and the lines then run in turn.
TEST_F(CommandLineHandOver, LinesHandedOverDuringAWaitRunAfterItInTurn) {
  const std::wstring a = TempPath(L"a.tav");
  first = TempPath(L"first.tav");
  second = TempPath(L"second.tav");
  MakeProject(a, 2);
  ASSERT_EQ(App_OpenProjectFile(a.c_str()), S_OK);
  const ModelJobWork work = [](void* context) -> HRESULT {
    WaitForSingleObject(static_cast<CommandLineHandOver*>(context)->release, 5000);
    return S_OK;
  };
  const ModelJobDone done = [](void*, HRESULT) {};
  ASSERT_EQ(JobManager_ModelService()->QueueModal(work, done, this), S_OK);
  ASSERT_NE(SetTimer(nullptr, 0, 10, &DuringTheWait), 0u);
  const DWORD start = GetTickCount();
  JobManager_WaitIdle(FALSE);
  EXPECT_LT(GetTickCount() - start, 4000u) << "the wait ended with its job, not the work's time-out";
  EXPECT_TRUE(waitingThen);
  EXPECT_FALSE(savedInside) << "a handed-over line ran inside the wait";
  EXPECT_FALSE(JobManager_IsWaiting());
  // The main loop then runs the kept lines.
  MSG msg;
  while (GetTickCount() - start < 20000 && (GetFileAttributesW(second.c_str()) == INVALID_FILE_ATTRIBUTES ||
                                            JobManager_IsBusy())) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  for (const std::wstring* saved : {&first, &second}) {
    ASSERT_EQ(App_OpenProjectFile(saved->c_str()), S_OK);
    EXPECT_EQ(App_CurrentProject->markers->count, 2);
  }
}

// A job's end that takes in a handed-over line (the command-line job's word
// to the notify window takes in the messages sent meanwhile) keeps it: run
// there, the line's save would wait for the jobs, that job among them, which
// ends only after it. The line runs once the job's end is over. (A wait that
// never ends is ended after 3 s by WM_QUIT, its way out.)
TEST_F(CommandLineHandOver, ALineHandedOverDuringAJobsEndRunsAfterIt) {
  const std::wstring a = TempPath(L"a.tav");
  first = TempPath(L"first.tav");
  MakeProject(a, 2);
  ASSERT_EQ(App_OpenProjectFile(a.c_str()), S_OK);
  Job* job = Job_Alloc(sizeof(Job));
  ASSERT_NE(job, nullptr);
  job->flags = JOB_F_QUIET;
  job->procedure = [](Job*, int phase) -> HRESULT {
    if (phase != JOB_PHASE_COMPLETE) return S_OK;
    CommandLineHandOver& t = *g_handOver;
    struct Watch {
      HANDLE over;
      DWORD gui;
    } watch{t.release, GetCurrentThreadId()};
    HANDLE dog = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* w = static_cast<Watch*>(p);
          if (WaitForSingleObject(w->over, 3000) == WAIT_TIMEOUT) PostThreadMessageW(w->gui, WM_QUIT, 0, 0);
          return 0;
        },
        &watch, 0, nullptr);
    t.HandOver(L"-SAVEAS \"" + t.first + L"\"");
    t.savedInside = GetFileAttributesW(t.first.c_str()) != INVALID_FILE_ATTRIBUTES;
    SetEvent(t.release);
    WaitForSingleObject(dog, INFINITE);
    CloseHandle(dog);
    return S_OK;
  };
  ASSERT_EQ(JobManager_Queue(job), S_OK);
  const DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < 20000 &&
         (GetFileAttributesW(first.c_str()) == INVALID_FILE_ATTRIBUTES || JobManager_IsBusy())) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_FALSE(savedInside) << "the handed-over line ran inside the job's end";
  EXPECT_FALSE(JobManager_IsWaiting());
  ASSERT_EQ(App_OpenProjectFile(first.c_str()), S_OK);
  EXPECT_EQ(App_CurrentProject->markers->count, 2);
}

// A driver's functions, a command posted to a pane: what was posted to the
// frame before a line was handed over acts before the line (the hand-over is
// a sent message, which the frame takes in ahead of the posted ones), so a
// save asked for after them holds what they did.
TEST_F(CommandLineHandOver, ALineHandedOverRunsAfterWhatWasPostedBeforeIt) {
  const std::wstring a = TempPath(L"a.tav");
  first = TempPath(L"first.tav");
  MakeProject(a, 2);
  ASSERT_EQ(App_OpenProjectFile(a.c_str()), S_OK);
  // Run inside the line's wait for its save, it came after the line.
  const FRAMEGUIPROC posted = [](WPARAM) -> LRESULT {
    g_handOver->savedInside = JobManager_IsWaiting() ||
                              GetFileAttributesW(g_handOver->first.c_str()) != INVALID_FILE_ATTRIBUTES;
    return 0;
  };
  ASSERT_TRUE(PostMessageW(frame, FRAME_MSG_RUN_ON_GUI, 0, reinterpret_cast<LPARAM>(posted)));
  HandOver(L"-SAVEAS \"" + first + L"\"");
  const DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < 20000 &&
         (GetFileAttributesW(first.c_str()) == INVALID_FILE_ATTRIBUTES || JobManager_IsBusy())) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_FALSE(savedInside) << "the message posted ahead of the line ran only once the line's save was under way";
  ASSERT_EQ(App_OpenProjectFile(first.c_str()), S_OK);
  EXPECT_EQ(App_CurrentProject->markers->count, 2);
}

TEST(TimeFormatNames, NamesGiveTheirCodesWithoutRegardToCase) {
  const std::pair<const wchar_t*, int> cases[] = {
      {L"sec", 2},  {L"SEC", 2},          {L"Seconds", 2},        {L"samples", 0},     {L"SMPTE Drop", 8},
      {L"smpte nondrop", 6}, {L"SMPTE FILM IVTC", 18}, {L"SMPTE FILM", 10}, {L"35mm", 16}, {L"Beats", 5},
      {L"Timecode", -1}, {L"", -1},      {L"SMPTE", -1},         {nullptr, -1}};
  for (const auto& [name, code] : cases) EXPECT_EQ(TimeFormat_CodeFromName(name), code) << (name ? "" : "null");
  QZTIMESETTINGS settings{};
  settings.timeFormat = 77;
  EXPECT_FALSE(TimeFormat_FromName(&settings, L"Timecode"));
  EXPECT_EQ(settings.timeFormat, 77) << "an unknown name leaves the record";
  ASSERT_TRUE(TimeFormat_FromName(&settings, L"hmsf"));
  EXPECT_EQ(settings.timeFormat, 3);
}

}  // namespace
