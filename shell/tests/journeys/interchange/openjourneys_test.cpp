// Opening files as a user does, end to end: files dragged from the shell onto the
// frame (where no tool window takes them) or onto the Edit Details window go
// through the open list. A project dropped
// with media is loaded by a queued job while the frame answers and the done bar
// shows it, and the media land in it in one undo step (one Ctrl+Z takes both
// away, the project stays); its load cancelled or failed keeps the open project,
// and the media do not land. A file chosen in the Open dialog
// (its name typed, Enter) lands on the timeline and renders as ffmpeg decodes
// it. A project whose media moved: moved with the project they are found
// without a question; moved elsewhere the missing-media dialog asks, the file
// located there relinks the next one found beside it, and leaving them
// offline keeps every event; a medium that is there but damaged gets the
// media-error dialog, which takes a replacement or ignores the errors. A
// medium moved away while another program was active is asked about when
// the program is active again, once. The recent files on the File menu after a restart;
// the Open dialog's type last chosen and its recent folders after a restart.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewchildren.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogpage.h"
#include "shell/tests/journeys/harness/screenpixels.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()


// The classifier's fixtures (interchange/open/tests/make_open_fixtures.sh), or empty.
// The fixtures' folder as the program writes paths: the test's setting may
// double its separators, which the file calls take and the program's stored
// paths do not keep.
std::wstring OpenFixtures() {
  wchar_t folder[MAX_PATH] = {}, full[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_OPEN_FIXTURES", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  const DWORD made = GetFullPathNameW(folder, MAX_PATH, full, nullptr);
  if (made == 0 || made >= MAX_PATH) return L"";
  return std::wstring(full) + L"\\";
}

std::wstring Copy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

ULONGLONG WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// A saved project made by the program from the command line.
void OpenJourneysMakeProject(const std::wstring& files, const std::wstring& path) {
  RunningProgram maker;
  maker.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(maker.Start(files + L" -SAVEAS:" + Quoted(path) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(path));
}

void StartAndSettle(RunningProgram& program, const std::wstring& arguments) {
  ASSERT_TRUE(program.StartIdle(arguments)) << program.Failure();
}

// Started on a project file that opens: settled once the frame's title names
// it (a loaded machine can say "Idle" before the command line's open is done).
void StartAndSettleOn(RunningProgram& program, const std::wstring& project) {
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(project)));
  const std::wstring name = project.substr(project.find_last_of(L'\\') + 1);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(name) != std::wstring::npos; }), program)
      << Narrow(name);
}

// Drops the files on the frame itself, where no tool window takes them: on
// its status bar (which has no drop target of its own).
constexpr wchar_t kStatusBarClass[] = L"QzStatusBar";

HRESULT DropOnTheFrameOnce(RunningProgram& program, const std::vector<std::wstring>& files) {
  HWND bar = program.FindChild(kStatusBarClass);
  if (!bar) return E_HANDLE;
  // The frame may still be laying its windows out: the point is taken once it lies on the bar.
  POINT at{};
  const bool onTheBar = program.WaitUntil([&] {
    RECT client{};
    GetClientRect(bar, &client);
    at = POINT{client.right / 2, (client.top + client.bottom) / 2};
    POINT screen = at;
    ClientToScreen(bar, &screen);
    return WindowFromPoint(screen) == bar;
  });
  if (!onTheBar) return E_ABORT;
  // The drag source waits inside the drop while the program opens the list
  // and shows its boxes: the drag runs on a thread of its own, and the user
  // answers the boxes meanwhile.
  std::atomic<bool> done{false};
  HRESULT dropped = E_PENDING;
  std::thread drag([&] {
    OleInitialize(nullptr);
    dropped = program.DropFiles(bar, at, files);
    OleUninitialize();
    done = true;
  });
  program.WaitUntil([&] { return done.load(); }, 2 * kStepTimeoutMs);
  drag.join();
  return dropped;
}

// A drag the frame never took (it was still settling: the source gave up
// with Escape and nothing was dropped) is dragged again, as the user would.
HRESULT DropOnTheFrame(RunningProgram& program, const std::vector<std::wstring>& files) {
  constexpr int kTries = 3;
  HRESULT hr = E_FAIL;
  // A synthetic drag the system ended without a drop (cancelled, S_FALSE, or
  // with no result, E_FAIL) is made again.
  for (int i = 0; i < kTries && (hr == E_FAIL || hr == S_FALSE); ++i) hr = DropOnTheFrameOnce(program, files);
  return hr;
}

// Saves with Ctrl+S (again, a bounded number of times, while an edit typed
// just before is still on its way) and reads what was saved.
ProjectSeen SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  constexpr int kTries = 10;
  constexpr DWORD kTryMs = 3000;
  const ULONGLONG before = WriteTime(saved);
  for (int i = 0; i < kTries && WriteTime(saved) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(saved) != before; }, kTryMs);
  }
  ProjectSeen seen;
  EXPECT_NE(WriteTime(saved), before) << Narrow(saved) << " was not saved: " << program.Failure();
  program.WaitUntil([&] {
    seen = ReadProject(saved);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  return seen;
}

std::string Describe(const ProjectSeen& seen) {
  std::string text = "read " + std::to_string(seen.opened) + ", events:";
  for (const EventSeen& e : seen.events) text += " " + Narrow(e.mediaPath) + (e.trackType == QZTRACK_AUDIO ? " (audio)" : " (video)");
  return text;
}

class OpenJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty() || OpenFixtures().empty()) GTEST_SKIP() << "the journey media or open fixtures are missing";
  }
};

// A project of many tracks full of events, made from the program's own
// empty project, so that its load takes a while.
constexpr int kLargeTracks = 150;
constexpr int kLargeEventsPerTrack = 1000;

void MakeLargeProject(const std::wstring& made, const std::wstring& saved, int tracks = kLargeTracks) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  for (int t = 0; t < tracks; ++t) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, t % 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO, -1, L"Busy", FALSE)));
    for (int e = 0; e < kLargeEventsPerTrack; ++e) {
      QZEVENT* event = nullptr;
      ASSERT_TRUE(SUCCEEDED(Track_AddEvent(&event, project, track, e * kSecond, kSecond / 2)));
    }
  }
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The status bar's done bar, shown while a job runs.
constexpr wchar_t kDoneBarClass[] = L"QzKrn_DoneBar_Class";
// Longer than any answer of a frame whose work runs on a worker, however
// loaded the machine; shorter than a walk or load held on the GUI thread.
constexpr DWORD kHeldFrameMs = 1000;

// What the frame did while the dropped project loaded: its longest answer to
// a WM_NULL round trip while the load ran, whether the done bar showed the
// job, and how long the drop took to become the current project.
struct LoadWatch {
  DWORD slowestAnswerMs = 0;
  DWORD loadMs = 0;
  bool jobShown = false;
  int answers = 0;
  int unanswered = 0;  // round trips the frame left past their 2 s while the load ran
};

// Asks the frame round trips until its title names the project and no job
// is shown; answers while the title still names the project before count.
LoadWatch WatchTheLoad(RunningProgram& program, const std::wstring& name, DWORD since) {
  LoadWatch watch;
  HWND doneBar = program.FindChild(kDoneBarClass);
  program.WaitUntil([&] {
    const DWORD start = GetTickCount();
    DWORD_PTR answer = 0;
    const bool answered = SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) != 0;
    const DWORD took = GetTickCount() - start;
    const bool loaded = WindowText(program.Frame()).find(name) != std::wstring::npos;
    const bool shown = doneBar && IsWindowVisible(doneBar);
    // The answers before the loaded project became current: the read on the worker.
    if (!loaded && shown) {
      if (answered) {
        watch.slowestAnswerMs = std::max(watch.slowestAnswerMs, took);
        ++watch.answers;
      } else {
        ++watch.unanswered;
      }
    }
    watch.jobShown |= shown;
    if (loaded && !shown) {
      watch.loadMs = GetTickCount() - since;
      return true;
    }
    Sleep(5);
    return false;
  });
  return watch;
}

// A load on the GUI thread would hold the frame's round trips for about the
// whole load; one on the worker leaves them short beside it (how short is the
// machine's pace, which the benchmarks measure, not this journey).
void ExpectTheFrameWasNotHeldByTheLoad(const LoadWatch& watch) {
  EXPECT_EQ(watch.unanswered, 0) << "round trips the frame did not answer within 2 s while the project loaded";
  EXPECT_LT(watch.slowestAnswerMs * 3, watch.loadMs)
      << "the frame's longest answer while the project loaded (" << watch.slowestAnswerMs << " ms) is a third of the load ("
      << watch.loadMs << " ms) or more";
}

// A large project dropped with a WAV and an AVI is loaded by a queued job:
// the drop ends at once, the frame answers while the project loads and the
// status bar's done bar shows the job; then the media land in the loaded
// project in one undo step: one Ctrl+Z takes both away, the project and its
// tracks stay.
TEST_F(OpenJourney, AProjectDroppedWithMediaOpensAndTheMediaLandInItInOneUndoStep) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"DropProjectAndMedia");
  const std::wstring made = work + L"made.tav";
  const std::wstring project = work + L"dropped.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", made));
  ASSERT_NO_FATAL_FAILURE(MakeLargeProject(made, project));
  const std::wstring wav = Copy(MediaFolder() + L"tone.wav", work, L"a.wav");
  const std::wstring avi = Copy(OpenFixtures() + L"b.avi", work, L"b.avi");
  const ProjectSeen large = ReadProject(project);
  ASSERT_TRUE(SUCCEEDED(large.opened)) << Describe(large);
  const size_t largeEvents = large.events.size();
  ASSERT_EQ(largeEvents, size_t(kLargeTracks) * kLargeEventsPerTrack);

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  const DWORD dropped = GetTickCount();
  ASSERT_EQ(DropOnTheFrame(program, {project, wav, avi}), S_OK);
  const LoadWatch watch = WatchTheLoad(program, L"dropped.tav", dropped);
  std::printf("the load: %lu ms, %d answers while it ran, the longest %lu ms\n", static_cast<unsigned long>(watch.loadMs),
              watch.answers, static_cast<unsigned long>(watch.slowestAnswerMs));
  EXPECT_GT(watch.loadMs, 500u) << "the load was too quick to watch the frame during it";
  EXPECT_TRUE(watch.jobShown) << "the done bar never showed the load";
  EXPECT_GT(watch.answers, 0) << "no round trip was answered while the project loaded";
  ExpectTheFrameWasNotHeldByTheLoad(watch);

  // Saved where the dropped project lies: it is the current project, holding both media.
  ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen).substr(0, 400);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, wav), 1);
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, avi), 1);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, avi), 1);
  EXPECT_EQ(seen.events.size(), largeEvents + 3);
  EXPECT_GE(seen.trackCount, large.trackCount);

  // One Ctrl+Z takes both away; the project stays the current one, with its tracks.
  program.PressKeys({VK_CONTROL, 'Z'});
  seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, wav), 0);
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, avi), 0);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, avi), 0);
  EXPECT_EQ(seen.events.size(), largeEvents);
  EXPECT_EQ(seen.trackCount, large.trackCount);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// The rows of the Edit Details window, once View > Edit Details has shown it
// (the window's first child), or null.
constexpr UINT kOpenJourneyViewEditDetails = 32224;
constexpr wchar_t kOpenJourneyEditDetailsClass[] = L"Tavro.Class.EditDetails";

HWND ShownEditDetailsRows(RunningProgram& program) {
  HWND rows = nullptr;
  program.WaitUntil([&] {
    HWND details = FindProgramWindow(program, kOpenJourneyEditDetailsClass);
    rows = details && IsWindowVisible(details) ? FindWindowExW(details, nullptr, nullptr, nullptr) : nullptr;
    if (!rows || !IsWindowVisible(rows)) return false;
    RECT client{};
    GetClientRect(rows, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(rows, &centre);
    return !IsRectEmpty(&client) && WindowFromPoint(centre) == rows;
  });
  return rows;
}

// Dropped again when the system ended the drag without a drop.
HRESULT DropOnTheRows(RunningProgram& program, HWND rows, const std::vector<std::wstring>& files) {
  constexpr int kTries = 3;
  HRESULT hr = E_FAIL;
  RECT client{};
  GetClientRect(rows, &client);
  for (int i = 0; i < kTries && (hr == E_FAIL || hr == S_FALSE); ++i)
    hr = program.DropFiles(rows, POINT{client.right / 2, client.bottom / 2}, files);
  return hr;
}

// Files dropped on the Edit Details window open as on the frame: a WAV lands
// on the timeline at the edit cursor (not only in the Project Media window);
// a project dropped with a WAV loads and becomes current, and the WAV lands
// on its timeline, in one undo step there.
TEST_F(OpenJourney, FilesDroppedOnTheEditDetailsWindowOpenAsOnTheFrame) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"DropOnEditDetails");
  const std::wstring first = work + L"first.tav";
  const std::wstring second = work + L"second.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", first));
  ASSERT_TRUE(CopyFileW(first.c_str(), second.c_str(), FALSE));
  const std::wstring alone = Copy(MediaFolder() + L"tone.wav", work, L"alone.wav");
  const std::wstring follows = Copy(MediaFolder() + L"tone.wav", work, L"follows.wav");

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(first)));
  PostMessageW(program.Frame(), WM_COMMAND, kOpenJourneyViewEditDetails, 0);
  HWND rows = ShownEditDetailsRows(program);
  ASSERT_NE(rows, nullptr) << "View > Edit Details showed no rows to drop on; " << program.Failure();

  ASSERT_EQ(DropOnTheRows(program, rows, {alone}), S_OK) << program.Failure();
  ProjectSeen seen = SaveAndRead(program, first);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ASSERT_EQ(seen.CountEvents(QZTRACK_AUDIO, alone), 1) << Describe(seen);
  EXPECT_EQ(seen.events.front().start, 0) << "the event starts at the edit cursor";

  const size_t beforeSecondDrop = program.Notices().size();
  ASSERT_EQ(DropOnTheRows(program, rows, {second, follows}), S_OK) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeSecondDrop), program);
  seen = SaveAndRead(program, second);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen) << "; the dropped project is not the current one";
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, follows), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, alone), 0) << Describe(seen);
  program.PressKeys({VK_CONTROL, 'Z'});
  seen = SaveAndRead(program, second);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_TRUE(seen.events.empty()) << "one Ctrl+Z takes the dropped WAV away: " << Describe(seen);
  // Closed again, so that the journeys after this one start without it.
  PostMessageW(program.Frame(), WM_COMMAND, kOpenJourneyViewEditDetails, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return FindProgramWindow(program, kOpenJourneyEditDetailsClass) == nullptr; }))
      << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  // The first project kept what was dropped on it.
  EXPECT_EQ(ReadProject(first).CountEvents(QZTRACK_AUDIO, alone), 1);
}

// The status bar's Cancel button (the one button on the bar).
HWND StatusBarCancel(RunningProgram& program) {
  HWND bar = program.FindChild(kStatusBarClass);
  return bar ? FindWindowExW(bar, nullptr, L"BUTTON", nullptr) : nullptr;
}

// The first part of a project file (half, or the tenths kept): its header
// holds, its records end early.
std::wstring Truncated(const std::wstring& project, const std::wstring& to, int tenthsKept = 5) {
  HANDLE in = CreateFileW(project.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return L"";
  std::vector<char> bytes(static_cast<size_t>(GetFileSize(in, nullptr)) / 10 * tenthsKept);
  DWORD read = 0;
  ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(in);
  HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return L"";
  DWORD written = 0;
  WriteFile(out, bytes.data(), read, &written, nullptr);
  CloseHandle(out);
  return written == read ? to : L"";
}

// The dropped project's load cancelled with the status bar's Cancel, and a
// dropped project whose file ends early: each time the project open before
// stays open with its event and nothing of the dropped media lands in it;
// the failed load's box names its file.
TEST_F(OpenJourney, ADroppedProjectsLoadCancelledOrFailedKeepsTheOpenProjectAndItsMediaDoNotLand) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"DropLoadCancelled");
  const std::wstring made = work + L"made.tav";
  const std::wstring large = work + L"large.tav";
  const std::wstring before = work + L"before.tav";
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"tone.wav");
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", made));
  ASSERT_NO_FATAL_FAILURE(MakeLargeProject(made, large));
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(Quoted(tone), before));
  const std::wstring broken = Truncated(large, work + L"broken.tav");
  ASSERT_FALSE(broken.empty());
  const std::wstring wav = Copy(MediaFolder() + L"tone.wav", work, L"a.wav");
  const ULONGLONG largeWritten = WriteTime(large);

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(before)));
  ASSERT_EQ(DropOnTheFrame(program, {large, wav}), S_OK);
  HWND doneBar = program.FindChild(kDoneBarClass);
  HWND cancel = StatusBarCancel(program);
  ASSERT_NE(cancel, nullptr);
  ASSERT_STEP(program.WaitUntil([&] { return IsWindowVisible(doneBar) && IsWindowVisible(cancel); }), program);
  RECT button{};
  GetClientRect(cancel, &button);
  program.Click(cancel, POINT{button.right / 2, button.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindowVisible(doneBar); }), program);
  EXPECT_EQ(program.OpenBox(), nullptr) << "a cancelled load has no box";
  EXPECT_NE(WindowText(program.Frame()).find(L"before.tav"), std::wstring::npos) << Narrow(WindowText(program.Frame()));

  program.AllowBoxes(true);
  ASSERT_EQ(DropOnTheFrame(program, {broken, wav}), S_OK);
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  EXPECT_NE(program.BoxText(box).find(L"broken.tav"), std::wstring::npos) << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr && !IsWindowVisible(doneBar); }), program);
  program.AllowBoxes(false);
  EXPECT_NE(WindowText(program.Frame()).find(L"before.tav"), std::wstring::npos) << Narrow(WindowText(program.Frame()));

  // Saved, the open project still holds its tone and nothing of a.wav.
  const ProjectSeen seen = SaveAndRead(program, before);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, wav), 0) << Describe(seen);
  EXPECT_EQ(seen.events.size(), 1u) << Describe(seen);
  EXPECT_EQ(WriteTime(large), largeWritten) << "the dropped project's file was written";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A project handed over from a second command line while a dropped damaged
// one (a large project cut short) still loads: the damaged one's box names
// it, and once the user has answered it the handed-over project opens with
// its media. A failed load holds back the
// jobs of its own open only, not those of an open the user began after it.
constexpr int kSlowLoadTimes = 4;

TEST_F(OpenJourney, AProjectHandedOverWhileADamagedOneLoadsOpensOnceTheBoxIsAnswered) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"DropBehindAFailedLoad");
  const std::wstring made = work + L"made.tav";
  const std::wstring large = work + L"large.tav";
  const std::wstring behind = work + L"behind.tav";
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"behind tone.wav");
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", made));
  // Long enough to load that a second program starts and hands its line over meanwhile.
  ASSERT_NO_FATAL_FAILURE(MakeLargeProject(made, large, kLargeTracks * kSlowLoadTimes));
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(Quoted(tone), behind));
  const std::wstring broken = Truncated(large, work + L"broken.tav", 9);
  ASSERT_FALSE(broken.empty());

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(made)));
  program.AllowBoxes(true);
  ASSERT_EQ(DropOnTheFrame(program, {broken}), S_OK);
  HWND doneBar = program.FindChild(kDoneBarClass);
  ASSERT_STEP(program.WaitUntil([&] { return doneBar && IsWindowVisible(doneBar); }), program);
  // Named on a second command line, handed over while the damaged project
  // loads: the frame's title counts its load as the second job of the run.
  EXPECT_EQ(program.HandOver(Quoted(behind)), 0u) << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"(1 of 2)") != std::wstring::npos; }))
      << "the handed-over load was not queued behind the damaged one: " << Narrow(WindowText(program.Frame()));
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  EXPECT_NE(program.BoxText(box).find(L"broken.tav"), std::wstring::npos) << Narrow(program.BoxText(box));
  EXPECT_EQ(WindowText(program.Frame()).find(L"behind.tav"), std::wstring::npos) << "opened before the box";
  program.ClickBoxButton(box, IDOK);
  program.AllowBoxes(false);  // no second box: the dropped project opens
  ASSERT_STEP(program.WaitUntil([&] {
                return WindowText(program.Frame()).find(L"behind.tav") != std::wstring::npos &&
                       !IsWindowVisible(doneBar) && program.OpenBox() == nullptr;
              }),
              program)
      << "the project handed over behind the damaged one did not open: " << Narrow(WindowText(program.Frame()));
  const ProjectSeen seen = SaveAndRead(program, behind);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(seen);
  EXPECT_EQ(seen.events.size(), 1u) << Describe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// The program's settings store and its "Open previous project on startup"
// value: on by default, it would reopen the project at the next start.
constexpr wchar_t kOpenJourneysApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kOpenPreviousProject[] = L"10004";

// While it lives, the next start opens no previous project; the stored
// value goes afterwards, so the default holds again.
class NoPreviousProjectAtStart {
 public:
  NoPreviousProjectAtStart() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kOpenJourneysApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    const DWORD off = 0;
    RegSetValueExW(key, kOpenPreviousProject, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
    RegCloseKey(key);
  }
  ~NoPreviousProjectAtStart() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOpenJourneysApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kOpenPreviousProject);
    RegCloseKey(key);
  }
  NoPreviousProjectAtStart(const NoPreviousProjectAtStart&) = delete;
  NoPreviousProjectAtStart& operator=(const NoPreviousProjectAtStart&) = delete;
};

// ---- Typing into the program's dialogs, and its render against ffmpeg ----


constexpr wchar_t kRenderTemplate[] = L"NTSC Uncompressed";
constexpr double kMinPsnr = 38.0;
constexpr int kComparedFrames = 3;
constexpr unsigned kFrameSeeds[] = {3, 17};

// The open project rendered by the running program from a handed-over
// command line that then ends it: the video's frames against ffmpeg's
// decode of the source (frames of the source's length).
void ExpectTheRenderShowsTheSource(RunningProgram& program, const std::wstring& source, const std::wstring& work) {
  const std::wstring out = work + L"rendered.avi";
  DeleteFileW(out.c_str());
  program.AllowBoxes(true);
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out + L"|" + kRenderTemplate) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out)) << Narrow(out);
  const int frames = ProbeVideo(source, work).frames;
  ASSERT_GT(frames, kComparedFrames);
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
      out, source, "", {std::begin(kFrameSeeds), std::end(kFrameSeeds)}, frames, kComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), std::size(kFrameSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s)
    for (const FramePsnr& m : bySeed[s]) EXPECT_GE(m.psnr, kMinPsnr) << "seed " << kFrameSeeds[s] << " frame " << m.frame;
}

// File > Open (Ctrl+O), the clip's path typed into the name box, Enter: the
// clip is on the timeline of the open project, and its render has the clip's pictures.
TEST_F(OpenJourney, AFileTypedIntoTheOpenDialogIsOnTheTimelineAndRendersAsFfmpegDecodesIt) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"OpenDialogTyped");
  const std::wstring clip = Copy(MediaFolder() + L"render_ntsc.dv", work, L"typed clip.dv");
  const std::wstring project = work + L"typed.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", project));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(project)));
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  EXPECT_EQ(WindowText(dialog), L"Open Project");
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, clip));
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, clip), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, clip), 1) << Describe(seen);
  ASSERT_NO_FATAL_FAILURE(ExpectTheRenderShowsTheSource(program, clip, work));
}

// ---- The open dialog's information pane ----

constexpr int kInfoType = 46243, kInfoStreams = 46244, kInfoAudio = 46245, kInfoVideo = 46246;

std::wstring PaneText(HWND dialog, int id) {
  HWND field = FindControl(dialog, id);
  return field ? WindowText(field) : L"<no field>";
}

// The file list of the system's open dialog.
HWND FileList(HWND dialog) {
  HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
  return view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
}

// `file --brief`'s answer for a fixture, from the table the fixture script
// wrote (families.tsv: name TAB answer), or empty.
std::string PeerAnswer(const wchar_t* fixture) {
  FILE* table = _wfopen((OpenFixtures() + L"families.tsv").c_str(), L"rb");
  if (!table) return "";
  const std::string key = Narrow(fixture) + "\t";
  std::string answer;
  char line[1024];
  while (std::fgets(line, sizeof(line), table)) {
    const std::string text(line);
    if (text.rfind(key, 0) != 0) continue;
    answer = text.substr(key.size());
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    break;
  }
  std::fclose(table);
  return answer;
}

// Whether what the pane says of a file is of the family the peer gives it:
// sound and pictures where the peer hears and sees them, and for the rest a
// project, an archive, an edit list or an unknown type as the peer reads it.
bool PaneAgreesWithPeer(const std::string& peer, const std::wstring& type, bool audio, bool video) {
  auto peerSays = [&](const char* word) { return peer.find(word) != std::string::npos; };
  auto typeStarts = [&](const wchar_t* start) { return type.rfind(start, 0) == 0; };
  if (peerSays("WAVE audio")) return audio && !video;
  if (peerSays("AVI")) return video && audio == peerSays("audio:");
  if (peerSays("image")) return video && !audio;
  if (audio || video) return false;
  if (peerSays("Zip archive")) return typeStarts(L"Tavro archive file");
  if (peerSays("Wave64 RIFF data")) return typeStarts(L"Tavro project file");
  if (peerSays("text")) return type.find(L"EDL") != std::wstring::npos || typeStarts(L"Unknown file type");
  if (peerSays("data")) return typeStarts(L"Unknown");
  return false;
}

// Each fixture as the user selects it in the list (a click in the list, its
// first letter typed), and what the pane then says of it, which agrees with the
// family `file --brief` gives the file (0 disagreements).
TEST_F(OpenJourney, TheOpenDialogsInformationPaneTellsWhatTheSelectedFileIs) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"OpenDialogPane");
  const std::wstring folder = work + L"files " + std::to_wstring(GetTickCount());
  CreateDirectoryW(folder.c_str(), nullptr);
  struct Shown {
    const wchar_t* fixture;
    const wchar_t* name;  // the names sort in the table's order
    const wchar_t* type;  // the start of the type field
    bool audio, video;
    bool still = false;  // a picture without a frame rate
  } const files[] = {
      {L"a.wav", L"alpha.wav", nullptr, true, false},
      {L"b.avi", L"bravo.avi", nullptr, true, true},
      {L"project.tav", L"delta.tav", L"Tavro project file", false, false},
      {L"clip.AAF", L"echo.aaf", nullptr, true, false},  // a wave file, whatever its name says
      {L"reel.edl", L"foxtrot.edl", L"CMX 3600 EDL", false, false},
      {L"kqx_wide.txt", L"golf.txt", L"KQX 4400 EDL", false, false},
      {L"random.bin", L"hotel.bin", L"Unknown", false, false},
      // A ZIP holding a project is an archive; scripts and plain texts have
      // no description of their own (a UTF-16 list and 78 characters are no EDL).
      {L"archive.zip", L"india.zip", L"Tavro archive file", false, false},
      {L"script.js", L"juliet.js", L"Unknown file type", false, false},
      {L"table.csv", L"kilo.csv", L"EDL table", false, false},
      {L"utf16.edl", L"lima.edl", L"Unknown file type", false, false},
      {L"img0001.png", L"mike.png", nullptr, false, true, true},
      {L"short78.edl", L"november.edl", L"Unknown file type", false, false},
      {L"b_u8.wav", L"oscar.wav", nullptr, true, false},
  };
  for (const Shown& f : files) Copy(OpenFixtures() + f.fixture, folder + L"\\", f.name);
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  ASSERT_NE(FindControl(dialog, kInfoType), nullptr) << "no information pane in " << Narrow(program.BoxText(dialog));
  // The folder typed into the name box, Enter: the dialog shows it.
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, folder + L"\\*.*", false));
  HWND list = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                list = FileList(dialog);
                return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == static_cast<LRESULT>(std::size(files));
              }),
              program);
  // A click in the list's empty corner puts the focus there; Home selects the
  // first file and each Down the next (the list is in the table's order, by name).
  RECT corner{};
  GetClientRect(list, &corner);
  program.Click(list, POINT{corner.right - 8, corner.bottom - 8});
  bool first = true;
  int disagreements = 0;
  for (const Shown& f : files) {
    SCOPED_TRACE(Narrow(f.name));
    const std::wstring typeBefore = PaneText(dialog, kInfoType);
    SetForegroundWindow(dialog);
    TapKeys({static_cast<WORD>(first ? VK_HOME : VK_DOWN)});
    first = false;
    const bool shown = program.WaitUntil([&] {
      const std::wstring type = PaneText(dialog, kInfoType);
      return !type.empty() && type != typeBefore &&
             (f.type ? type.rfind(f.type, 0) == 0
                     : f.audio == !PaneText(dialog, kInfoAudio).empty() &&
                           f.video == !PaneText(dialog, kInfoVideo).empty());
    });
    ASSERT_TRUE(shown) << "type \"" << Narrow(PaneText(dialog, kInfoType)) << "\" (before \"" << Narrow(typeBefore)
                       << "\")";
    const std::wstring audio = PaneText(dialog, kInfoAudio), video = PaneText(dialog, kInfoVideo);
    std::printf("%s: %s | %s | %s | %s\n", Narrow(f.name).c_str(), Narrow(PaneText(dialog, kInfoType)).c_str(),
                Narrow(PaneText(dialog, kInfoStreams)).c_str(), Narrow(audio).c_str(), Narrow(video).c_str());
    EXPECT_EQ(!audio.empty(), f.audio) << Narrow(audio);
    EXPECT_EQ(!video.empty(), f.video) << Narrow(video);
    if (f.audio) EXPECT_NE(audio.find(L" Hz, "), std::wstring::npos) << Narrow(audio);
    if (f.video) EXPECT_NE(video.find(f.still ? L", Still" : L" fps"), std::wstring::npos) << Narrow(video);
    EXPECT_EQ(PaneText(dialog, kInfoStreams).empty(), !f.audio && !f.video);
    const std::string peer = PeerAnswer(f.fixture);
    if (!PaneAgreesWithPeer(peer, PaneText(dialog, kInfoType), !audio.empty(), !video.empty())) {
      ++disagreements;
      ADD_FAILURE() << "the pane disagrees with the peer's answer \"" << peer << "\"";
    }
  }
  EXPECT_EQ(disagreements, 0);
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The open dialog's file types come from the readers: the combined type of
// everything the program opens is chosen and lists the files it opens (not
// the unknown one), the EDL type only the lists, all files every file; the
// type last chosen is chosen again the next time.
// What the open dialogs keep between runs in a section of the settings key:
// the folders files were last opened from (value 1000: the latest); the type
// last chosen is kept for the run.
constexpr wchar_t kRecentFoldersKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MRU Folders";
constexpr int kRecentFoldersCombo = 46247, kRecentFoldersLabel = 46248, kInformationBox = 46249;

std::wstring StoredTextIn(const wchar_t* keyPath, const wchar_t* name) {
  wchar_t text[MAX_PATH] = {};
  DWORD size = sizeof(text);
  return RegGetValueW(HKEY_CURRENT_USER, keyPath, name, RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS ? text
                                                                                                             : L"";
}

TEST_F(OpenJourney, TheOpenDialogsFileTypesComeFromTheReadersAndSelectTheFilesListed) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  RegDeleteKeyW(HKEY_CURRENT_USER, kRecentFoldersKey);
  const std::wstring work = WorkFolder(L"OpenDialogTypes");
  const std::wstring folder = work + L"files " + std::to_wstring(GetTickCount());
  CreateDirectoryW(folder.c_str(), nullptr);
  const struct {
    const wchar_t* fixture;
    const wchar_t* name;
  } files[] = {{L"a.wav", L"alpha.wav"},        {L"b.avi", L"bravo.avi"},       {L"project.tav", L"delta.tav"},
               {L"clip.AAF", L"echo.aaf"},       {L"reel.edl", L"foxtrot.edl"},  {L"kqx_wide.txt", L"golf.txt"},
               {L"random.bin", L"hotel.bin"},    {L"archive.zip", L"india.tav_archive"}};
  for (const auto& f : files) Copy(OpenFixtures() + f.fixture, folder + L"\\", f.name);
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  HWND types = FindControl(dialog, cmb1);
  ASSERT_NE(types, nullptr);
  const std::vector<std::wstring> listed = ComboItems(types);
  std::string all;
  for (const std::wstring& t : listed) all += Narrow(t) + " | ";
  const auto index = [&](const std::wstring& start) {
    for (size_t i = 0; i < listed.size(); ++i)
      if (listed[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const int allFiles = index(L"All files (*.*)"), combined = index(L"All Project and Media Files");
  const int edl = index(L"EDL Text Files (*.txt;*.edl)");
  ASSERT_EQ(allFiles, 0) << all;
  ASSERT_EQ(combined, 1) << all;
  ASSERT_GE(edl, 0) << all;
  EXPECT_NE(all.find(" Project Files (*.tav) | "), std::string::npos) << all;
  EXPECT_GE(index(L"AAF Files (*.aaf)"), 0) << all;
  int archive = -1;
  for (size_t i = 0; i < listed.size(); ++i)
    if (listed[i].find(L" Archive Files (*.tav_archive)") != std::wstring::npos) archive = static_cast<int>(i);
  EXPECT_GE(archive, 0) << all;
  // Each reader's own type: the wave and AVI readers name their extensions.
  bool wave = false, avi = false;
  for (const std::wstring& t : listed) {
    wave = wave || (t.find(L"*.wav") != std::wstring::npos && t.rfind(L"All ", 0) != 0);
    avi = avi || (t.find(L"*.avi") != std::wstring::npos && t.rfind(L"All ", 0) != 0);
  }
  EXPECT_TRUE(wave && avi) << all;
  EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), combined);
  // The folder typed into the name box, Enter: the dialog shows it by the chosen type.
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, folder, false));
  const auto listShows = [&](LRESULT count) {
    HWND list = nullptr;
    LRESULT seen = -1;
    const bool shown = program.WaitUntil([&] {
      list = FileList(dialog);
      seen = list ? SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : -1;
      return seen == count;
    });
    return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << seen << " files listed";
  };
  EXPECT_TRUE(listShows(static_cast<LRESULT>(std::size(files)) - 1)) << "all but the unknown file";
  const auto choose = [&](int item) {
    SendMessageW(types, CB_SETCURSEL, item, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
  };
  choose(edl);
  EXPECT_TRUE(listShows(2)) << "the two lists";
  if (archive >= 0) {
    choose(archive);
    EXPECT_TRUE(listShows(1)) << "the archive";
  }
  choose(allFiles);
  EXPECT_TRUE(listShows(static_cast<LRESULT>(std::size(files))));
  // Chosen with OK: the next open dialog starts with all files.
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, folder + L"\\alpha.wav"));
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.PressKeys({VK_CONTROL, 'O'});
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  EXPECT_EQ(SendMessageW(FindControl(dialog, cmb1), CB_GETCURSEL, 0, 0), allFiles);
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  // The opened wave made the project changed: closing asks, and the user does not save.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  // Stored: the folder as the latest opened from.
  EXPECT_EQ(StoredTextIn(kRecentFoldersKey, L"1000"), folder);
  // The next run's File > Open starts on the combined type again and lists the folder;
  // chosen from there after going elsewhere, the dialog goes back to it.
  RunningProgram again;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(again, L""));
  again.AllowBoxes(true);
  again.PressKeys({VK_CONTROL, 'O'});
  ASSERT_STEP(again.WaitUntil([&] { return (dialog = again.OpenBox()) != nullptr && FileNameBox(dialog); }), again);
  types = FindControl(dialog, cmb1);
  EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), combined);
  HWND recent = FindControl(dialog, kRecentFoldersCombo);
  ASSERT_NE(recent, nullptr);
  const std::vector<std::wstring> folders = ComboItems(recent);
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders[0], folder);
  const std::wstring elsewhere = folder + L" empty";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  ASSERT_TRUE(TypeIntoOpenDialog(again, dialog, elsewhere, false));
  HWND list = nullptr;
  const auto shown = [&](LRESULT count) {
    return again.WaitUntil([&] {
      list = FileList(dialog);
      return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == count;
    });
  };
  EXPECT_TRUE(shown(0)) << "the empty folder";
  choose(allFiles);
  SendMessageW(recent, CB_SETCURSEL, 0, 0);
  SendMessageW(GetParent(recent), WM_COMMAND, MAKEWPARAM(kRecentFoldersCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(recent));
  // The folder's files by all files, and the peak file the opened wave left beside them.
  LRESULT there = 0;
  EXPECT_TRUE(again.WaitUntil([&] {
    list = FileList(dialog);
    there = list ? SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : 0;
    return there >= static_cast<LRESULT>(std::size(files));
  })) << there << " files listed";
  again.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(again.WaitUntil([&] { return !IsWindow(dialog); }), again);
  again.AllowBoxes(false);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// The open dialog's own controls below the system's: the recent-folder
// combo and its label stand under the file-type combo and label, the
// information box spans the dialog to the Cancel button with its fields
// reaching its right edge, and so again after the user drags the dialog's
// corner out; each step is read from the windows and from the screen.
TEST_F(OpenJourney, TheOpenDialogsOwnControlsLineUpWithItsFileTypesAndFollowItsSize) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  const DialogPagePlan plan{{{kRecentFoldersLabel, kRecentFoldersCombo}},
                            kInformationBox,
                            {kInfoType, kInfoStreams, kInfoAudio, kInfoVideo}};
  ::testing::AssertionResult lined = ::testing::AssertionFailure();
  EXPECT_TRUE(program.WaitUntil([&] { return static_cast<bool>(lined = PageLinedUp(dialog, plan)); })) << lined.message();
  RECT wasBox{}, was{}, now{};
  GetWindowRect(FindControl(dialog, kInformationBox), &wasBox);
  GetWindowRect(dialog, &was);
  ASSERT_TRUE(DragDialogCorner(program, dialog, 180, 60)) << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return static_cast<bool>(lined = PageLinedUp(dialog, plan)); })) << lined.message();
  // The drag's last moves may still be sizing the dialog: the box is judged
  // against the dialog's size once both have settled.
  RECT box{};
  const auto grewWithTheDialog = [&] {
    GetWindowRect(dialog, &now);
    GetWindowRect(FindControl(dialog, kInformationBox), &box);
    return box.right - box.left == wasBox.right - wasBox.left + (now.right - now.left) - (was.right - was.left);
  };
  EXPECT_TRUE(program.WaitUntil(grewWithTheDialog))
      << "the box grew with the dialog: " << box.right - box.left << " wide, the dialog "
      << (now.right - now.left) - (was.right - was.left) << " wider than the box's " << wasBox.right - wasBox.left;
  EXPECT_TRUE(static_cast<bool>(lined = PageLinedUp(dialog, plan))) << lined.message();
  // On a screen: the box's frame line is drawn at its new right edge (a
  // pixel there differs from the page's background inside the box).
  if (OnADisplay()) {
    const int middle = (box.top + box.bottom) / 2;
    bool edgeDrawn = false;
    EXPECT_TRUE(program.WaitUntil([&] {
      const std::vector<uint32_t> row = ScreenPixels(box.right - 24, middle, 24, 1);
      edgeDrawn = false;
      for (size_t x = row.size() - 3; x < row.size(); ++x) edgeDrawn |= row[x] != row[0];
      return row.size() == 24 && edgeDrawn;
    })) << "no frame line at the box's right edge";
  }
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// ---- Files that do not open ----

// The first `bytes` of a file (all of it for -1), or empty.
std::vector<char> BytesOf(const std::wstring& path) {
  std::vector<char> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  const DWORD size = GetFileSize(file, nullptr);
  bytes.resize(size);
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), size, &read, nullptr)) read = 0;
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::vector<char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The folder chooser: a dialog with a tree of folders.
BOOL CALLBACK OpenJourneysFindTree(HWND child, LPARAM found) {
  wchar_t name[32] = {};
  GetClassNameW(child, name, 32);
  if (lstrcmpiW(name, L"SysTreeView32") != 0) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}
bool IsFolderChooser(HWND box) {
  bool found = false;
  if (box) EnumChildWindows(box, OpenJourneysFindTree, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A box of the program's other than the open dialog and the folder chooser, or null.
HWND ErrorBox(const RunningProgram& program) {
  HWND box = program.OpenBox();
  return box && !FileNameBox(box) && !IsFolderChooser(box) && GetDlgItem(box, IDOK) ? box : nullptr;
}

bool IsArchive(const std::wstring& name) { return name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".zip") == 0; }

// The user takes the folder the chooser starts in (OK).
void AcceptTheFolderChooser(RunningProgram& program) {
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return IsFolderChooser(chooser = program.OpenBox()); }), program);
  program.ClickBoxButton(chooser, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(chooser); }), program);
}

// Each damaged file chosen in File > Open: the box names it, and the project
// that was open stays as it was. Handed over with a good file after it, the
// damaged project is refused and the good file still lands in the project.
TEST_F(OpenJourney, DamagedFilesAreRefusedByNameAndTheOpenProjectStays) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"DamagedFiles");
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"kept tone.wav");
  const std::wstring project = work + L"kept.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(Quoted(tone), project));
  const std::vector<char> whole = BytesOf(project);
  ASSERT_GT(whole.size(), 64u);
  const std::vector<char> zip = BytesOf(OpenFixtures() + L"archive.zip");
  ASSERT_GT(zip.size(), 22u);
  struct Damaged {
    const wchar_t* name;
    std::vector<char> bytes;
    const wchar_t* why;  // the reason the box gives
  } const damaged[] = {
      {L"empty.tav", {}, L"not a project file"},
      {L"random bytes.tav", BytesOf(OpenFixtures() + L"random.bin"), L"not a project file"},
      {L"truncated.tav", std::vector<char>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)),
       L"End of file"},
      // the central directory's end cut off: extracted to nowhere, after the folder chosen
      {L"no directory.zip", std::vector<char>(zip.begin(), zip.end() - 22), L"The archive file cannot be extracted."},
  };
  for (const Damaged& d : damaged) WriteBytes(work + d.name, d.bytes);

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettleOn(program, project));
  // The title as it stands once the jobs of the load (the peaks) no longer
  // show their share in front of it.
  std::wstring title;
  ASSERT_STEP(program.WaitUntil([&] {
    title = WindowText(program.Frame());
    return title.find(L'%') == std::wstring::npos;
  }), program) << Narrow(title);
  program.AllowBoxes(true);
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(Narrow(d.name));
    program.PressKeys({VK_CONTROL, 'O'});
    HWND dialog = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }),
                program);
    ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, work + d.name));
    if (IsArchive(d.name)) ASSERT_NO_FATAL_FAILURE(AcceptTheFolderChooser(program));
    HWND box = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (box = ErrorBox(program)) != nullptr; }), program);
    const std::wstring text = program.BoxText(box);
    EXPECT_NE(text.find(d.name), std::wstring::npos) << "the box does not name the file: " << Narrow(text);
    EXPECT_NE(text.find(d.why), std::wstring::npos) << "the box does not say why: " << Narrow(text);
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
    EXPECT_EQ(WindowText(program.Frame()), title);
  }
  program.AllowBoxes(false);
  {
    const ProjectSeen seen = SaveAndRead(program, project);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
    EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(seen);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // A command line naming every damaged file and a good one: each damaged
  // file is refused by name, the good one still opens (into a new project).
  const std::wstring other = Copy(MediaFolder() + L"tone.wav", work, L"after the damaged ones.wav");
  const NoPreviousProjectAtStart noReopen;
  RunningProgram second;
  std::wstring told;  // the texts of the boxes the run showed
  second.AnswerBoxes([&](const std::wstring& text) {
    told += text + L"\n";
    return IDOK;
  });
  std::wstring line;
  for (const Damaged& d : damaged) line += Quoted(work + d.name) + L" ";
  ASSERT_TRUE(second.Start(line + Quoted(other))) << second.Failure();
  ASSERT_STEP(second.WaitForCode(NOTIFY_COMMAND_LINE_DONE), second);
  for (const Damaged& d : damaged)
    EXPECT_NE(told.find(d.name), std::wstring::npos) << Narrow(d.name) << " is not named in: " << Narrow(told);
  ASSERT_STEP(second.WaitUntil([&] { return second.OpenBox() == nullptr; }), second);
  const std::wstring saved = work + L"the good one.tav";
  EXPECT_EQ(second.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(second.WaitForExit(), 0u) << second.Failure();
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, other), 1) << Describe(seen);
}

// Named on the command line, a damaged WAV, a file that is not there and a
// good one: one box tells of both that did not open, each on its own line
// with its own reason, and the good one still lands in the project.
TEST_F(OpenJourney, EachFileTheCommandLineCouldNotOpenIsToldWithItsReason) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CommandLineReasons");
  const std::vector<char> wav = BytesOf(MediaFolder() + L"tone.wav");
  ASSERT_GT(wav.size(), 64u);
  // The header's first bytes only: a RIFF file whose chunks end at once.
  const std::wstring damaged = work + L"cut short.wav";
  WriteBytes(damaged, std::vector<char>(wav.begin(), wav.begin() + 20));
  const std::wstring gone = work + L"never made.wav";
  DeleteFileW(gone.c_str());
  const std::wstring good = Copy(MediaFolder() + L"tone.wav", work, L"good tone.wav");
  const NoPreviousProjectAtStart noReopen;
  RunningProgram program;
  std::vector<std::wstring> told;  // the texts of the boxes the run showed
  program.AnswerBoxes([&](const std::wstring& text) {
    told.push_back(text);
    return IDOK;
  });
  ASSERT_TRUE(program.Start(Quoted(damaged) + L" " + Quoted(gone) + L" " +
                            Quoted(good)))
      << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  ASSERT_EQ(told.size(), 1u) << "one box for the list";
  const std::wstring& text = told.front();
  // The line that names a file, up to the line's end.
  auto lineOf = [&](const std::wstring& path) -> std::wstring {
    const size_t name = text.rfind(path);
    if (name == std::wstring::npos) return {};
    const size_t begin = text.rfind(L'\n', name) + 1;  // 0 on the first line
    return text.substr(begin, text.find(L'\r', name) - begin);
  };
  const std::wstring damagedLine = lineOf(damaged), goneLine = lineOf(gone);
  EXPECT_NE(damagedLine.find(L"could not be opened"), std::wstring::npos) << Narrow(text);
  EXPECT_NE(goneLine.find(L"could not be opened"), std::wstring::npos) << Narrow(text);
  // The system's words for a file that is not there.
  wchar_t notFound[256] = {};
  ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND, 0,
                           notFound, 256, nullptr),
            0u);
  std::wstring missing = notFound;
  while (!missing.empty() && (missing.back() == L'\n' || missing.back() == L'\r' || missing.back() == L' '))
    missing.pop_back();
  EXPECT_NE(goneLine.find(missing), std::wstring::npos) << "no reason: " << Narrow(text);
  EXPECT_EQ(damagedLine.find(missing), std::wstring::npos) << "the damaged file is there: " << Narrow(text);
  EXPECT_GT(damagedLine.size(), (L"The file " + damaged + L" could not be opened.").size())
      << "no reason: " << Narrow(text);
  EXPECT_EQ(damagedLine.find(L"Error 0x"), std::wstring::npos) << "a number, not words: " << Narrow(text);
  EXPECT_EQ(text.find(good), std::wstring::npos) << "the good file opened: " << Narrow(text);
  const std::wstring saved = work + L"with the good one.tav";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, good), 1) << Describe(seen);
}

// A ZIP holding a project (packed by Python's zipfile, deflated, named as
// the program names its archives) chosen in File > Open: the folder chooser
// starts in the projects folder and the user takes it; a file already there is asked about and the user keeps it; the
// project is extracted and opens, its media playing where they were. Without
// a window the run fails at once.
TEST_F(OpenJourney, AnArchiveIsExtractedWhereTheUserSaysAndItsProjectOpens) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"ArchiveOpen");
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"packed tone.wav");
  const std::wstring packed = work + L"packed.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(Quoted(tone), packed));
  // Named as the program names its archives (it tells them by their content).
  const std::wstring zip = work + L"show.tav_archive";
  ASSERT_EQ(RunHostProgram("python3",
                           {"-c",
                            "import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                            "    z.write(sys.argv[2], 'show/show.tav')\n"
                            "    z.writestr('show/notes.txt', 'from the archive')\n",
                            UnixPath(zip), UnixPath(packed)},
                           work),
            0u);
  const std::wstring into = work + L"extracted " + std::to_wstring(GetTickCount()) + L"\\";
  CreateDirectoryW(into.c_str(), nullptr);
  CreateDirectoryW((into + L"show").c_str(), nullptr);
  WriteBytes(into + L"show\\notes.txt", std::vector<char>{'m', 'i', 'n', 'e'});
  constexpr wchar_t kProjectsFolder[] = L"10869";
  struct PutBack {
    ~PutBack() { DeleteStored(L"10869"); }
  } putBack;
  StoreText(kProjectsFolder, into.substr(0, into.size() - 1).c_str());

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, zip));
  ASSERT_NO_FATAL_FAILURE(AcceptTheFolderChooser(program));
  HWND question = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                question = program.OpenBox();  // Yes and No: no OK button
                return question && program.BoxText(question).find(L"already exists") != std::wstring::npos;
              }),
              program);
  EXPECT_NE(program.BoxText(question).find(L"notes.txt"), std::wstring::npos) << Narrow(program.BoxText(question));
  // The user answers the question once it is in front with its No (the default) taking the keys.
  ASSERT_STEP(program.WaitUntil([&] {
                return GetForegroundWindow() == question && program.FocusWindow() == GetDlgItem(question, IDNO);
              }),
              program)
      << "; the question never came to the front with No";
  program.ClickBoxButton(question, IDNO);
  const std::wstring extracted = into + L"show\\show.tav";
  // What a timeout leaves to tell: the title the frame shows and whether the question is still up (the No not taken).
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"show.tav") != std::wstring::npos; }),
              program)
      << "; the frame's title: " << Narrow(WindowText(program.Frame()))
      << (IsWindow(question) ? "; the question is still open" : "; the question was answered");
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(BytesOf(into + L"show\\notes.txt"), (std::vector<char>{'m', 'i', 'n', 'e'})) << "the user kept it";
  EXPECT_EQ(BytesOf(extracted), BytesOf(packed)) << "extracted byte for byte";
  const ProjectSeen seen = SaveAndRead(program, extracted);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // A run without a window has nobody to choose the folder: it ends with a
  // failure instead of waiting, and extracts nothing.
  DeleteFileW(extracted.c_str());
  RunningProgram scripted;
  ASSERT_TRUE(scripted.Start(L"-NOWINDOW " + Quoted(zip) + L" -EXIT")) << scripted.Failure();
  EXPECT_NE(scripted.WaitForExit(), 0u) << scripted.Failure();
  EXPECT_TRUE(BytesOf(extracted).empty()) << "nothing extracted";
}

// How often `part` is in `text`.
size_t Occurrences(const std::wstring& text, const std::wstring& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// File > Open of the path with the box it brings: the box's text, then OK.
void ChooseAndReadTheBox(RunningProgram& program, const std::wstring& path, std::wstring* text) {
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }),
              program);
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, path));
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = ErrorBox(program)) != nullptr; }), program);
  *text = program.BoxText(box);
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
}

// A project whose file lacks a take's media (the take's media id damaged to
// one the media list does not hold), chosen in File > Open: it opens, and
// one box, naming it, tells of the take's media once. The next box, another
// open's, holds its own text only.
TEST_F(OpenJourney, ATakeWhoseMediaTheFileLacksIsToldOfOnceInTheOpensBox) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"TakeMediaLacking");
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"lacking tone.wav");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(Quoted(tone), made));
  std::vector<char> bytes = BytesOf(made);
  // A take's stored form: its size (42) and version (7), its media id 36 bytes in.
  const char form[] = {42, 0, 0, 0, 7, 0, 0, 0};
  const auto at = std::search(bytes.begin(), bytes.end(), form, form + sizeof(form));
  ASSERT_NE(at, bytes.end()) << "no take in the project";
  const int32_t unlisted = 0x7EEE1234;
  std::memcpy(&*(at + 36), &unlisted, sizeof(unlisted));
  const std::wstring lacking = work + L"lacking.tav";
  WriteBytes(lacking, bytes);
  const std::wstring empty = work + L"empty.tav";
  WriteBytes(empty, {});

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  program.AllowBoxes(true);
  const std::wstring line = L"An element of the project media list is missing from the project file.";
  std::wstring text;
  ASSERT_NO_FATAL_FAILURE(ChooseAndReadTheBox(program, lacking, &text));
  EXPECT_NE(text.find(L"lacking.tav"), std::wstring::npos) << "the box does not name the file: " << Narrow(text);
  EXPECT_EQ(Occurrences(text, line), 1u) << Narrow(text);
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).rfind(L"lacking.tav", 0) == 0; }))
      << "the project is not open: " << Narrow(WindowText(program.Frame()));
  // A second box of the same open would stand in the way of the next File > Open.
  ASSERT_NO_FATAL_FAILURE(ChooseAndReadTheBox(program, empty, &text));
  EXPECT_NE(text.find(L"empty.tav"), std::wstring::npos) << Narrow(text);
  EXPECT_EQ(text.find(line), std::wstring::npos) << "the earlier open's line is in another box: " << Narrow(text);
  EXPECT_EQ(WindowText(program.Frame()).rfind(L"lacking.tav", 0), 0u) << Narrow(WindowText(program.Frame()));
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // Named on the command line, the project opens with the same box.
  const NoPreviousProjectAtStart noReopen;
  RunningProgram second;
  second.AllowBoxes(true);
  ASSERT_TRUE(second.Start(Quoted(lacking))) << second.Failure();
  HWND box = nullptr;
  ASSERT_STEP(second.WaitUntil([&] { return (box = ErrorBox(second)) != nullptr; }), second);
  EXPECT_EQ(Occurrences(second.BoxText(box), line), 1u) << Narrow(second.BoxText(box));
  second.ClickBoxButton(box, IDOK);
  ASSERT_STEP(second.WaitForCode(NOTIFY_COMMAND_LINE_DONE), second);
  ASSERT_STEP(second.WaitUntil([&] { return second.OpenBox() == nullptr; }), second);
  EXPECT_EQ(WindowText(second.Frame()).rfind(L"lacking.tav", 0), 0u) << Narrow(WindowText(second.Frame()));
  second.AllowBoxes(false);
  EXPECT_EQ(second.Close(), 0u) << second.Failure();
}

// Where the type of each track record of a project file lies: after the
// track chunk's GUID and size, 12 bytes into the 56-byte record.
std::vector<size_t> TrackTypeOffsets(const std::vector<char>& bytes) {
  static const unsigned char kTrackChunk[16] = {0x49, 0x07, 0x6C, 0x4D, 0x16, 0x23, 0xD2, 0x11,
                                                0x86, 0xB0, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  std::vector<size_t> offsets;
  const auto same = [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; };
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), std::begin(kTrackChunk), std::end(kTrackChunk), same)) != bytes.end();
       ++at) {
    const size_t record = size_t(at - bytes.begin()) + 24;
    if (record + 16 > bytes.size()) continue;
    uint32_t size = 0;
    std::memcpy(&size, &bytes[record], 4);
    if (size == 56) offsets.push_back(record + 12);
  }
  return offsets;
}

// A project of a newer version holding a track of a type this program makes
// none of (a camera clip's audio track turned into a MIDI track), chosen in
// File > Open: it opens without that track, and its box says that some
// features were not loaded and will not be saved; saved again, the file
// holds the video track only.
TEST_F(OpenJourney, ATrackOfATypeNotMadeHereIsLeftOutAndTheOpensBoxSaysSo) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"FeaturesNotLoaded");
  const std::wstring clip = Copy(MediaFolder() + L"render_ntsc.dv", work, L"newer clip.dv");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(Quoted(clip), made));
  std::vector<char> bytes = BytesOf(made);
  bool turned = false;
  for (size_t at : TrackTypeOffsets(bytes)) {
    int32_t type = 0;
    std::memcpy(&type, &bytes[at], 4);
    if (type != QZTRACK_AUDIO) continue;
    const int32_t midi = 4;
    std::memcpy(&bytes[at], &midi, 4);
    turned = true;
  }
  ASSERT_TRUE(turned) << "no audio track in the project";
  const std::wstring newer = work + L"newer.tav";
  WriteBytes(newer, bytes);

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  program.AllowBoxes(true);
  std::wstring text;
  ASSERT_NO_FATAL_FAILURE(ChooseAndReadTheBox(program, newer, &text));
  EXPECT_NE(text.find(L"newer.tav"), std::wstring::npos) << "the box does not name the file: " << Narrow(text);
  EXPECT_EQ(Occurrences(text, L"Some features of this project were not loaded. These items will not be saved with the project."),
            1u)
      << Narrow(text);
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).rfind(L"newer.tav", 0) == 0; }))
      << "the project is not open: " << Narrow(WindowText(program.Frame()));
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, newer);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, clip), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, clip), 0) << Describe(seen);
  EXPECT_EQ(TrackTypeOffsets(BytesOf(newer)).size(), 1u) << "the left-out track was saved";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// ---- A project whose media moved ----


// A project in <root>proj\ with its media in <root>media\ (a clip and a
// tone), made by the program; each folder new.
struct LaidOut {
  std::wstring root, project, clip, tone;
};

LaidOut LayOut(const std::wstring& work, const std::wstring& name) {
  LaidOut laid;
  laid.root = work + name + L" " + std::to_wstring(GetTickCount()) + L"\\";
  CreateDirectoryW(laid.root.c_str(), nullptr);
  CreateDirectoryW((laid.root + L"proj").c_str(), nullptr);
  CreateDirectoryW((laid.root + L"media").c_str(), nullptr);
  laid.clip = Copy(MediaFolder() + L"render_ntsc.dv", laid.root + L"media\\", L"camera.dv");
  laid.tone = Copy(MediaFolder() + L"tone.wav", laid.root + L"media\\", L"tone.wav");
  laid.project = laid.root + L"proj\\moved.tav";
  OpenJourneysMakeProject(Quoted(laid.clip) + L" " + Quoted(laid.tone), laid.project);
  return laid;
}

// The events a laid-out project holds, with the media at these paths.
void ExpectEventsOf(const ProjectSeen& seen, const std::wstring& clip, const std::wstring& tone) {
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, clip), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, clip), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(seen);
  EXPECT_EQ(seen.events.size(), 3u) << Describe(seen);
}

// The project and its media folder moved together to a folder of another
// drive (from C: to Z:, where the fixtures lie): every medium is found at the
// same place beside the project, without a question.
TEST_F(OpenJourney, AProjectMovedWithItsMediaFolderOpensWithEveryMediumAndNoDialog) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"MovedTogether");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"before"));
  ASSERT_TRUE(SUCCEEDED(ReadProject(laid.project).opened));
  ASSERT_NE(towupper(work[0]), towupper(OpenFixtures()[0])) << "the fixtures lie on the work folder's drive";
  const std::wstring moved = OpenFixtures() + L"moved " + std::to_wstring(GetTickCount()) + L"\\";
  ASSERT_TRUE(MoveFileW(laid.root.substr(0, laid.root.size() - 1).c_str(), moved.substr(0, moved.size() - 1).c_str()))
      << GetLastError();
  const std::wstring project = moved + L"proj\\moved.tav";
  RunningProgram program;
  // Any box on the way fails the start.
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(project)));
  const ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, moved + L"media\\camera.dv", moved + L"media\\tone.wav");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The media moved elsewhere: the missing-media dialog names the first (its
// long path shortened to fit the field); the user locates it (its path
// typed into the open dialog), the second is found beside it and "Yes to
// All" takes it; each relink is an undo step. The relinked project plays
// the clip as ffmpeg decodes it.
TEST_F(OpenJourney, MediaMovedElsewhereAreLocatedOnceAndTheRestFollow) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"MovedElsewhere");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"laid out in a folder whose name is longer than the dialog's path field"));
  const std::wstring elsewhere = laid.root + L"elsewhere\\";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  const std::wstring clip = elsewhere + L"camera.dv", tone = elsewhere + L"tone.wav";
  ASSERT_TRUE(MoveFileW(laid.clip.c_str(), clip.c_str()));
  ASSERT_TRUE(MoveFileW(laid.tone.c_str(), tone.c_str()));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(laid.project))) << program.Failure();
  HWND missing = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
  EXPECT_TRUE(ShowsPath(WindowText(GetDlgItem(missing, kMissingPath)), laid.clip))
      << Narrow(WindowText(GetDlgItem(missing, kMissingPath)));
  // Too long for the field: folders in its middle give way to "...", the file name stays.
  const std::wstring shown = WindowText(GetDlgItem(missing, kMissingPath));
  EXPECT_NE(shown, laid.clip);
  EXPECT_EQ(shown.substr(shown.size() - 10), L"\\camera.dv") << Narrow(shown);
  EXPECT_EQ(IsDlgButtonChecked(missing, kMissingLocate), BST_CHECKED);
  program.ClickBoxButton(missing, IDOK);
  HWND locate = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                locate = program.OpenBox();
                return locate && locate != missing && FileNameBox(locate);
              }),
              program);
  EXPECT_EQ(WindowText(locate), L"Search for missing file: camera.dv");
  ASSERT_TRUE(TypeIntoOpenDialog(program, locate, clip));
  HWND found = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (found = DialogWith(program, kFoundElsewhereText)) != nullptr; }), program);
  const std::wstring question = WindowText(GetDlgItem(found, kFoundElsewhereText));
  EXPECT_NE(question.find(L"'tone.wav'"), std::wstring::npos) << Narrow(question);
  EXPECT_NE(question.find(elsewhere.substr(0, elsewhere.size() - 1)), std::wstring::npos) << Narrow(question);
  program.ClickBoxButton(found, kYesToAll);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"moved.tav") != std::wstring::npos; }),
              program);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  ProjectSeen seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, clip, tone);
  // Each relink the user chose is an undo step: Ctrl+Z leaves the tone, the
  // last one relinked, offline at its old place; Ctrl+Y plays it again.
  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
  seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, clip, laid.tone);
  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Y'}), program);
  seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, clip, tone);
  ASSERT_NO_FATAL_FAILURE(ExpectTheRenderShowsTheSource(program, clip, work));
}

// Bytes no reader takes, over a media file.
void Damage(const std::wstring& path) {
  std::vector<char> bytes(64 * 1024);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  WriteBytes(path, bytes);
}

// Clicks a dialog's radio button as a user does, and waits until it is ticked.
::testing::AssertionResult ClickChoice(RunningProgram& program, HWND dialog, int id) {
  HWND choice = GetDlgItem(dialog, id);
  if (!choice) return ::testing::AssertionFailure() << "no choice " << id;
  RECT r{};
  GetClientRect(choice, &r);
  program.Click(choice, POINT{r.right / 4, r.bottom / 2});
  if (!program.WaitUntil([&] { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }))
    return ::testing::AssertionFailure() << "choice " << id << " was not ticked: " << program.Failure();
  return ::testing::AssertionSuccess();
}

constexpr wchar_t kOpenErrorText[] = L"An error occurred while opening the media file.";

// The clip is there but damaged: the media-error dialog (not the missing-media
// one) names it and why it did not open; the user specifies a good copy
// (typed into the open dialog), the project plays the copy and renders it
// as ffmpeg decodes it.
TEST_F(OpenJourney, ADamagedMediumIsReplacedInTheMediaErrorDialogAndTheProjectRendersTheReplacement) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"DamagedMedium");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"laid"));
  const std::wstring elsewhere = laid.root + L"elsewhere\\";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  const std::wstring copy = Copy(laid.clip, elsewhere, L"camera copy.dv");
  Damage(laid.clip);

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(laid.project))) << program.Failure();
  HWND error = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (error = DialogWith(program, kMediaErrorReplace)) != nullptr; }), program);
  EXPECT_TRUE(ShowsPath(WindowText(GetDlgItem(error, kMediaErrorPath)), laid.clip))
      << Narrow(WindowText(GetDlgItem(error, kMediaErrorPath)));
  EXPECT_EQ(WindowText(GetDlgItem(error, kMediaErrorText)), kOpenErrorText);
  EXPECT_EQ(IsDlgButtonChecked(error, kMediaErrorReplace), BST_CHECKED);
  EXPECT_EQ(DialogWith(program, kMissingLocate), nullptr) << "a damaged file is not missing";
  program.ClickBoxButton(error, IDOK);
  HWND replace = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                replace = program.OpenBox();
                return replace && replace != error && FileNameBox(replace);
              }),
              program);
  EXPECT_EQ(WindowText(replace), L"Replace media file: camera.dv");
  ASSERT_TRUE(TypeIntoOpenDialog(program, replace, copy));
  ASSERT_STEP(program.WaitUntil([&] {
                return WindowText(program.Frame()).find(L"moved.tav") != std::wstring::npos && program.OpenBox() == nullptr;
              }),
              program);
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, copy, laid.tone);
  ASSERT_NO_FATAL_FAILURE(ExpectTheRenderShowsTheSource(program, copy, work));
}

// Both media damaged: "Ignore this and all following errors" asks once, the
// project opens with both offline, and its next save keeps every event.
TEST_F(OpenJourney, IgnoringTheMediaErrorsAsksOnceAndKeepsEveryEvent) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"DamagedIgnored");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"laid"));
  Damage(laid.clip);
  Damage(laid.tone);

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(laid.project))) << program.Failure();
  HWND error = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (error = DialogWith(program, kMediaErrorReplace)) != nullptr; }), program);
  EXPECT_TRUE(ShowsPath(WindowText(GetDlgItem(error, kMediaErrorPath)), laid.clip))
      << Narrow(WindowText(GetDlgItem(error, kMediaErrorPath)));
  ASSERT_TRUE(ClickChoice(program, error, kMediaErrorIgnoreAll));
  program.ClickBoxButton(error, IDOK);
  ASSERT_STEP(program.WaitUntil([&] {
                return WindowText(program.Frame()).find(L"moved.tav") != std::wstring::npos && program.OpenBox() == nullptr;
              }),
              program)
      << "one question for both";
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, laid.clip, laid.tone);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A render from the command line without a user interface, of a project
// whose media moved away: the run fails and names the missing files to its
// notify window rather than rendering them as offline; no file is written.
TEST_F(OpenJourney, WithoutAUserInterfaceMissingMediaFailTheRunAndAreNamed) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"MissingWithoutWindow");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"laid"));
  const std::wstring away = laid.root + L"away\\";
  CreateDirectoryW(away.c_str(), nullptr);
  ASSERT_TRUE(MoveFileW(laid.clip.c_str(), (away + L"camera.dv").c_str()));
  ASSERT_TRUE(MoveFileW(laid.tone.c_str(), (away + L"tone.wav").c_str()));
  const std::wstring out = work + L"not rendered.avi";
  DeleteFileW(out.c_str());

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"-NOWINDOW " + Quoted(laid.project) + L" -RENDERAS " +
                            Quoted(out + L"|" + kRenderTemplate) + L" -EXIT"))
      << program.Failure();
  const DWORD exitCode = program.WaitForExit();
  std::wstring report;
  for (const Notice& n : program.Notices())
    if (n.code == NOTIFY_MESSAGE_TEXT && n.text.rfind(L"Error: Some media files", 0) == 0) report = n.text;
  EXPECT_EQ(report, L"Error: Some media files could not be found or caused errors on opening.;" + laid.clip + L";" +
                        laid.tone);
  EXPECT_NE(exitCode, 0u);
  EXPECT_FALSE(FileExists(out)) << "nothing is rendered from a project that did not open";
}

// ---- Media gone while another program was active ----

// "Close media files when not the active application" (General page).
constexpr wchar_t kCloseMediaWhenInactive[] = L"10401";

// Another program becomes active and then the program again, as the system
// tells it (a message sent by another thread: it comes before the posted
// ones). The deactivation has been handled when Deactivate returns; the
// activation, which may ask, before the frame answers the next sent message
// (a question it asks is up by then: its dialog's loop answers it).
void Deactivate(RunningProgram& program) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(program.Frame(), WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(GetCurrentThreadId()),
                      SMTO_ABORTIFHUNG, kStepTimeoutMs, &answer);
}
void Activate(RunningProgram& program) {
  SendNotifyMessageW(program.Frame(), WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(GetCurrentThreadId()));
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kStepTimeoutMs, &answer);
}

// The pixels that are not black in the middle of the preview's picture.
size_t LitInPreview(RunningProgram& program, HWND output) {
  RECT part{};
  GetClientRect(output, &part);
  MapWindowPoints(output, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  part.left = (part.left + part.right) / 2 - 8, part.right = part.left + 16;
  part.top = (part.top + part.bottom) / 2 - 8, part.bottom = part.top + 16;
  const std::vector<uint32_t> pixels = program.AskFramePart(part);
  return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; }));
}

// With the program's media closed while another program is active, the
// tone is moved away meanwhile: back in the program, the missing-media
// dialog asks about it and the user locates it (the preview, dark while the
// media were closed, shows the clip again). The clip moved away then
// and left offline is asked about once: the next return asks nothing. The
// tone moved again, whose question the user cancels, is not asked about on
// the return after that either. The saved project keeps the tone's new
// place and the clip's events.
TEST_F(OpenJourney, AMediumMovedWhileAnotherProgramWasActiveIsAskedAboutOnceOnReturn) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"MovedWhileInactive");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"laid"));
  const std::wstring elsewhere = laid.root + L"elsewhere\\";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  const std::wstring tone = elsewhere + L"tone.wav";
  StoreNumber(kCloseMediaWhenInactive, 1);
  struct Forget {
    ~Forget() { DeleteStored(kCloseMediaWhenInactive); }
  } forget;

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(laid.project)));
  HWND output = program.FindChild(kPreviewOutputClass);
  ASSERT_NE(output, nullptr);
  ASSERT_STEP(program.WaitUntil([&] { return LitInPreview(program, output) > 0; }), program) << "the clip's picture";
  program.AllowBoxes(true);
  Deactivate(program);
  // The other program's window uncovers the preview meanwhile: it repaints
  // dark, reading no frame of the closed media.
  InvalidateRect(output, nullptr, FALSE);
  ASSERT_STEP(program.WaitUntil([&] { return !GetUpdateRect(output, nullptr, FALSE); }), program);
  EXPECT_EQ(LitInPreview(program, output), 0u) << "the preview drew a frame while the media were closed";
  ASSERT_TRUE(MoveFileW(laid.tone.c_str(), tone.c_str())) << "the tone is closed while the program is not active: "
                                                          << GetLastError();
  Activate(program);
  HWND missing = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
  EXPECT_TRUE(ShowsPath(WindowText(GetDlgItem(missing, kMissingPath)), laid.tone))
      << Narrow(WindowText(GetDlgItem(missing, kMissingPath)));
  program.ClickBoxButton(missing, IDOK);
  HWND locate = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                locate = program.OpenBox();
                return locate && locate != missing && FileNameBox(locate);
              }),
              program);
  EXPECT_EQ(WindowText(locate), L"Search for missing file: tone.wav");
  ASSERT_TRUE(TypeIntoOpenDialog(program, locate, tone));
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  EXPECT_TRUE(program.WaitUntil([&] { return LitInPreview(program, output) > 0; })) << "the preview shows the clip again";

  // The clip goes too and is left offline; the next return asks nothing.
  Deactivate(program);
  const std::wstring clip = elsewhere + L"camera.dv";
  ASSERT_TRUE(MoveFileW(laid.clip.c_str(), clip.c_str())) << GetLastError();
  Activate(program);
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
  EXPECT_TRUE(ShowsPath(WindowText(GetDlgItem(missing, kMissingPath)), laid.clip))
      << Narrow(WindowText(GetDlgItem(missing, kMissingPath)));
  ASSERT_TRUE(ClickChoice(program, missing, kMissingLeave));
  program.ClickBoxButton(missing, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  Deactivate(program);
  Activate(program);
  ASSERT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  // The tone goes again and the user cancels the question on return: the
  // return after that asks nothing either, and its event keeps its file.
  Deactivate(program);
  const std::wstring gone = elsewhere + L"gone tone.wav";
  ASSERT_TRUE(MoveFileW(tone.c_str(), gone.c_str())) << GetLastError();
  Activate(program);
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
  EXPECT_TRUE(ShowsPath(WindowText(GetDlgItem(missing, kMissingPath)), tone))
      << Narrow(WindowText(GetDlgItem(missing, kMissingPath)));
  program.ClickBoxButton(missing, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  Deactivate(program);
  Activate(program);
  EXPECT_FALSE(program.WaitUntil([&] { return program.OpenBox() != nullptr; }, 1500))
      << "asked again: " << Narrow(program.BoxText(program.OpenBox()));
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, laid.clip, tone);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The preview's middle pixels, as the screen shows them.
std::vector<uint32_t> PreviewMiddle(RunningProgram& program, HWND output) {
  RECT part{};
  GetClientRect(output, &part);
  MapWindowPoints(output, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  part.left = (part.left + part.right) / 2 - 8, part.right = part.left + 16;
  part.top = (part.top + part.bottom) / 2 - 8, part.bottom = part.top + 16;
  return program.AskFramePart(part);
}

// The clip is away when the project opens and the user leaves it offline;
// it is put back while another program is active, with the media closed
// meanwhile: back in the program it plays again without a question (the
// preview leaves the offline picture), and the render has the clip's
// pictures as ffmpeg decodes them.
TEST_F(OpenJourney, AMediumLeftOfflineAndPutBackMeanwhilePlaysAgainOnReturn) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"PutBackWhileInactive");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"laid"));
  const std::wstring away = laid.root + L"away\\";
  CreateDirectoryW(away.c_str(), nullptr);
  const std::wstring parked = away + L"camera.dv";
  ASSERT_TRUE(MoveFileW(laid.clip.c_str(), parked.c_str())) << GetLastError();
  StoreNumber(kCloseMediaWhenInactive, 1);
  struct Forget {
    ~Forget() { DeleteStored(kCloseMediaWhenInactive); }
  } forget;

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(laid.project))) << program.Failure();
  HWND missing = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
  EXPECT_TRUE(ShowsPath(WindowText(GetDlgItem(missing, kMissingPath)), laid.clip))
      << Narrow(WindowText(GetDlgItem(missing, kMissingPath)));
  ASSERT_TRUE(ClickChoice(program, missing, kMissingLeave));
  program.ClickBoxButton(missing, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"moved.tav") != std::wstring::npos; }),
              program);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program)
      << ": " << Narrow(program.BoxText(program.OpenBox()));
  HWND output = program.FindChild(kPreviewOutputClass);
  ASSERT_NE(output, nullptr);
  ASSERT_STEP(program.WaitUntil([&] { return !GetUpdateRect(output, nullptr, FALSE); }), program);
  const std::vector<uint32_t> offline = PreviewMiddle(program, output);
  ASSERT_FALSE(offline.empty());

  Deactivate(program);
  ASSERT_TRUE(MoveFileW(parked.c_str(), laid.clip.c_str())) << GetLastError();
  Activate(program);
  EXPECT_TRUE(program.WaitUntil([&] {
    const std::vector<uint32_t> now = PreviewMiddle(program, output);
    return !now.empty() && now != offline;
  })) << "the preview still shows the offline picture";
  EXPECT_EQ(program.OpenBox(), nullptr) << "asked: " << Narrow(program.BoxText(program.OpenBox()));
  program.AllowBoxes(false);
  ASSERT_NO_FATAL_FAILURE(ExpectTheRenderShowsTheSource(program, laid.clip, work));
}

// The search dialog's controls.
constexpr int kMissingSearch = 1206, kSearchLookIn = 1706, kSearchNow = 1708, kSearchStop = 1710, kSearchList = 1712,
              kSearchStatus = 1713;

// The dropped list of a combo box of the dialog's program: a visible window
// of the list class of its own, or null.
HWND OpenJourneysDroppedList(HWND dialog) {
  DWORD process = 0;
  GetWindowThreadProcessId(dialog, &process);
  const std::vector<HWND> lists = ShownWindowsOfClass(process, L"ComboLBox");
  return lists.empty() ? nullptr : lists[0];
}

// The media moved to a folder deep in drive C:: the user asks the missing-media
// dialog to search, looks in C: (20,000 files more than the prefix's own) and
// searches; the file is listed while the walk goes on (the frame answers
// meanwhile), Stop ends the walk and keeps it, OK takes it, and the tone
// beside it follows with "Yes to All".
TEST_F(OpenJourney, ASearchOfADriveFindsTheMissingFileAndTheFrameAnswersWhileItWalks) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"SearchedFor");
  // Names of this run only: the drive may hold other journeys' files.
  const std::wstring tick = std::to_wstring(GetTickCount());
  LaidOut laid;
  laid.root = work + L"laid " + tick + L"\\";
  CreateDirectoryW(laid.root.c_str(), nullptr);
  laid.clip = Copy(MediaFolder() + L"render_ntsc.dv", laid.root, L"camera " + tick + L".dv");
  laid.tone = Copy(MediaFolder() + L"tone.wav", laid.root, L"tone " + tick + L".wav");
  laid.project = laid.root + L"moved.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(Quoted(laid.clip) + L" " + Quoted(laid.tone), laid.project));
  const std::wstring top = L"C:\\tavro search " + tick;
  const std::wstring deep = top + L"\\deep\\er\\";
  for (const std::wstring& folder : {top, top + L"\\deep", top + L"\\deep\\er"}) CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring clip = deep + L"camera " + tick + L".dv", tone = deep + L"tone " + tick + L".wav";
  ASSERT_TRUE(MoveFileExW(laid.clip.c_str(), clip.c_str(), MOVEFILE_COPY_ALLOWED)) << GetLastError();
  ASSERT_TRUE(MoveFileExW(laid.tone.c_str(), tone.c_str(), MOVEFILE_COPY_ALLOWED)) << GetLastError();
  // The drive holds 20,000 files more: the fixtures' tree of them, moved in
  // below the searched-for files (the breadth-first walk reaches it after
  // them) and moved back out at the end.
  const std::wstring fillerHome = OpenFixtures() + L"search_filler", filler = deep + L"filler";
  ASSERT_TRUE(MoveFileExW(fillerHome.c_str(), filler.c_str(), 0))
      << GetLastError() << ": the fixtures and drive C: must lie on one file system";
  struct CleanUp {
    std::wstring clip, tone, top, filler, fillerHome;
    ~CleanUp() {
      MoveFileExW(filler.c_str(), fillerHome.c_str(), 0);
      DeleteFileW(clip.c_str());
      DeleteFileW(tone.c_str());
      RemoveDirectoryW((top + L"\\deep\\er").c_str());
      RemoveDirectoryW((top + L"\\deep").c_str());
      RemoveDirectoryW(top.c_str());
    }
  } cleanUp{clip, tone, top, filler, fillerHome};

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(laid.project))) << program.Failure();
  HWND missing = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingSearch)) != nullptr; }), program);
  const std::wstring first = WindowText(GetDlgItem(missing, kMissingPath));
  HWND searchChoice = GetDlgItem(missing, kMissingSearch);
  RECT r{};
  GetClientRect(searchChoice, &r);
  program.Click(searchChoice, POINT{r.right / 4, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return IsDlgButtonChecked(missing, kMissingSearch) == BST_CHECKED; }), program);
  program.ClickBoxButton(missing, IDOK);
  HWND search = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (search = DialogWith(program, kSearchNow)) != nullptr; }), program);
  // The look-in box's list, dropped with Alt+Down: every fixed drive first,
  // then the drives, each item as high as a small icon, drawn with its
  // drive's icon at its left (read from the screen when there is one).
  HWND lookIn = GetDlgItem(search, kSearchLookIn);
  ASSERT_STEP(program.WaitUntil([&] { return GetFocus() == lookIn || IsWindowVisible(lookIn); }), program);
  program.PressKeysHere({VK_MENU, VK_DOWN});
  EXPECT_TRUE(program.WaitUntil([&] { return SendMessageW(lookIn, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  const std::vector<std::wstring> places = ComboItems(lookIn);
  ASSERT_GE(places.size(), 2u);
  EXPECT_EQ(places[0].rfind(L"Local Hard Drives (C:", 0), 0u) << Narrow(places[0]);
  EXPECT_EQ(SendMessageW(lookIn, CB_GETITEMHEIGHT, 0, 0), 16);
  HWND droppedList = OnADisplay() ? OpenJourneysDroppedList(search) : nullptr;
  EXPECT_TRUE(!OnADisplay() || droppedList) << "no dropped list shown";
  if (droppedList) {
    RECT listRect{};
    GetWindowRect(droppedList, &listRect);
    // The first item's icon: pixels unlike the item's background right of the text.
    bool drawn = false;
    EXPECT_TRUE(program.WaitUntil([&] {
      const std::vector<uint32_t> icon = ScreenPixels(listRect.left + 2, listRect.top + 2, 16, 12);
      drawn = false;
      for (uint32_t p : icon) drawn |= p != icon.front();
      return drawn;
    })) << "no icon drawn at the first item's left";
  }
  program.PressKeysHere({VK_ESCAPE});
  EXPECT_TRUE(program.WaitUntil([&] { return SendMessageW(lookIn, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
  ASSERT_NE(DialogWith(program, kSearchNow), nullptr) << "Escape in the dropped list closed the dialog";
  // Drive C: only: the letter and colon typed into the look-in box.
  SendMessageW(GetDlgItem(search, kSearchLookIn), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:"));
  program.ClickBoxButton(search, kSearchNow);
  HWND list = GetDlgItem(search, kSearchList);
  ASSERT_NE(list, nullptr);
  DWORD slowest = 0;
  int unanswered = 0;
  ASSERT_STEP(program.WaitUntil([&] {
                const DWORD start = GetTickCount();
                DWORD_PTR answer = 0;
                if (SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer))
                  slowest = std::max<DWORD>(slowest, GetTickCount() - start);
                else
                  ++unanswered;
                return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= 1 && IsWindowEnabled(GetDlgItem(search, IDOK));
              }),
              program);
  // Listed while the walk goes on (Stop is offered until it ends); Stop ends
  // it, the match stays, and the status line says how many were found.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(search, kSearchStop))) << "the walk had ended before the match was listed";
  program.ClickBoxButton(search, kSearchStop);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(GetDlgItem(search, kSearchStatus)).find(L"found") != std::wstring::npos; }),
              program);
  // A walk on the GUI thread would hold the frame for the whole drive; on
  // its worker the frame answers at the machine's pace (a benchmark's figure).
  EXPECT_EQ(unanswered, 0) << "round trips the frame did not answer within 2 s while the drive was walked";
  EXPECT_LT(slowest, kHeldFrameMs) << "the frame's longest answer while the drive was walked, ms";
  EXPECT_EQ(WindowText(GetDlgItem(search, kSearchStatus)), L"1 file(s) found");
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
  program.ClickBoxButton(search, IDOK);
  HWND found = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (found = DialogWith(program, kFoundElsewhereText)) != nullptr; }), program);
  program.ClickBoxButton(found, kYesToAll);
  ASSERT_STEP(program.WaitUntil([&] {
                return WindowText(program.Frame()).find(L"moved.tav") != std::wstring::npos && program.OpenBox() == nullptr;
              }),
              program);
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_TRUE(ShowsPath(first, laid.clip)) << Narrow(first);
  ExpectEventsOf(seen, clip, tone);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Cancel keeps the project that was open; "Leave all missing files offline"
// opens the project with every event, kept by the next save.
TEST_F(OpenJourney, CancelKeepsTheOpenProjectAndMediaLeftOfflineLoseNothing) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"LeftOffline");
  LaidOut laid;
  ASSERT_NO_FATAL_FAILURE(laid = LayOut(work, L"laid"));
  const std::wstring away = laid.root + L"away\\";
  CreateDirectoryW(away.c_str(), nullptr);
  ASSERT_TRUE(MoveFileW(laid.clip.c_str(), (away + L"camera.dv").c_str()));
  ASSERT_TRUE(MoveFileW(laid.tone.c_str(), (away + L"tone.wav").c_str()));
  {
    // The project the program made last is not opened at the start.
    const NoPreviousProjectAtStart noReopen;
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
    program.AllowBoxes(true);
    const std::wstring before = WindowText(program.Frame());
    PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_OPEN, 0);
    HWND open = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr && FileNameBox(open); }), program);
    ASSERT_TRUE(TypeIntoOpenDialog(program, open, laid.project));
    HWND missing = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
    program.ClickBoxButton(missing, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program)
        << ": " << Narrow(program.BoxText(program.OpenBox()));
    EXPECT_EQ(WindowText(program.Frame()), before) << "the project open before stays";
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(laid.project))) << program.Failure();
  HWND missing = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
  // The user clicks the choice, then OK.
  HWND leaveAll = GetDlgItem(missing, kMissingLeaveAll);
  RECT r{};
  GetClientRect(leaveAll, &r);
  program.Click(leaveAll, POINT{r.right / 4, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return IsDlgButtonChecked(missing, kMissingLeaveAll) == BST_CHECKED; }), program);
  program.ClickBoxButton(missing, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"moved.tav") != std::wstring::npos; }),
              program);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program) << "one question for all";
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, laid.project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ExpectEventsOf(seen, laid.clip, laid.tone);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The recent files across restarts: a project opened from the command line
// (its name with an ampersand) is listed; a second one goes first and its
// file is deleted. The next start, told not to reopen its previous project,
// names the gone file when its entry is chosen and drops the entry; with
// the untitled project changed, the question about its changes cancelled
// keeps it and the entry; not saving them opens the first project.
// The recent list as the settings store keeps it: entry 0's path (value
// "1000") and its tag 400 as four bytes (value "1001").
std::wstring StoredRecentPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kOpenJourneysApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  wchar_t path[MAX_PATH] = {};
  DWORD size = sizeof(path) - sizeof(wchar_t), type = 0;
  const LONG read = RegQueryValueExW(key, L"1000", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? path : L"";
}

uint32_t StoredRecentTag() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kOpenJourneysApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  uint32_t tag = 0;
  DWORD size = sizeof(tag), type = 0;
  const LONG read = RegQueryValueExW(key, L"1001", nullptr, &type, reinterpret_cast<BYTE*>(&tag), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_BINARY && size == sizeof(tag) ? tag : 0;
}

// Forgets the stored recent list.
void ForgetRecentFiles() {
  constexpr int kSlots = 10;
  for (int metric = 1000; metric < 1000 + 2 * kSlots; ++metric) DeleteStored(std::to_wstring(metric).c_str());
}

// Stores `paths` as the recent list, most recent first (as a run of the
// program before would have left it).
void StoreRecentFiles(const std::vector<std::wstring>& paths) {
  ForgetRecentFiles();
  for (size_t i = 0; i < paths.size(); ++i) {
    const int pathMetric = 1000 + 2 * static_cast<int>(i);
    StoreText(std::to_wstring(pathMetric).c_str(), paths[i].c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kOpenJourneysApplicationKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const uint32_t tag = 400;
    RegSetValueExW(key, std::to_wstring(pathMetric + 1).c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&tag),
                   sizeof(tag));
    RegCloseKey(key);
  }
}

// The stored recent list: the paths of the slots with their tag, in order.
std::vector<std::wstring> StoredRecentFiles() {
  std::vector<std::wstring> paths;
  for (int slot = 0; slot < 10; ++slot) {
    const std::wstring path = StoredText(std::to_wstring(1000 + 2 * slot).c_str());
    HKEY key = nullptr;
    uint32_t tag = 0;
    DWORD size = sizeof(tag);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOpenJourneysApplicationKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      if (RegQueryValueExW(key, std::to_wstring(1001 + 2 * slot).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&tag),
                           &size) != ERROR_SUCCESS)
        tag = 0;
      RegCloseKey(key);
    }
    if (tag != 400 || path.empty()) break;
    paths.push_back(path);
  }
  return paths;
}

// A full list of ten, then a project opened from the command line: it goes
// first and the oldest entry leaves the list. The same project opened again
// (the first entry added again) leaves the list as it was.
TEST_F(OpenJourney, TheRecentListKeepsTenAndTheFirstEntryOpenedAgainChangesNothing) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"RecentTen");
  std::vector<std::wstring> listed;
  for (int i = 0; i < 10; ++i) listed.push_back(work + L"listed " + std::to_wstring(i) + L".tav");
  ASSERT_NO_FATAL_FAILURE(StoreRecentFiles(listed));
  ASSERT_EQ(StoredRecentFiles(), listed);
  const std::wstring project = work + L"eleventh.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", project));
  // Making the project ran the program, which listed it: the list as before.
  ASSERT_NO_FATAL_FAILURE(StoreRecentFiles(listed));
  std::vector<std::wstring> expected{project};
  expected.insert(expected.end(), listed.begin(), listed.end() - 1);
  for (const char* run : {"opened", "opened again"}) {
    SCOPED_TRACE(run);
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettleOn(program, project));
    EXPECT_NE(WindowText(program.Frame()).find(L"eleventh.tav"), std::wstring::npos);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    const std::vector<std::wstring> stored = StoredRecentFiles();
    EXPECT_EQ(stored, expected) << "first: " << (stored.empty() ? "" : Narrow(stored[0])) << ", " << stored.size()
                                << " entries";
  }
  ForgetRecentFiles();
}

TEST_F(OpenJourney, ARecentProjectSurvivesARestartAndOpensFromItsCommand) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  ForgetRecentFiles();
  const std::wstring work = WorkFolder(L"RecentFiles");
  const std::wstring project = work + L"recent & one.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", project));
  const std::wstring name = L"recent & one.tav";
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(project)));
    EXPECT_NE(WindowText(program.Frame()).find(name), std::wstring::npos) << Narrow(WindowText(program.Frame()));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredRecentPath(), project);
  EXPECT_EQ(StoredRecentTag(), 400u);
  // A second project opened goes first; its file is deleted before the next start.
  const std::wstring gone = work + L"gone away.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", gone));
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(gone)));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredRecentPath(), gone);
  ASSERT_TRUE(DeleteFileW(gone.c_str()));
  {
    const NoPreviousProjectAtStart noReopen;
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
    EXPECT_EQ(WindowText(program.Frame()).find(name), std::wstring::npos);
    // The gone file's entry ("1"): a box names it, and the entry leaves the
    // list, the stored one too (the project opened before is first again).
    program.AllowBoxes(true);
    program.PressKeys({});
    TapKeys({VK_MENU, 'F', '1'});
    HWND box = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
    EXPECT_NE(program.BoxText(box).find(L"gone away.tav"), std::wstring::npos) << Narrow(program.BoxText(box));
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
    EXPECT_TRUE(program.WaitUntil([&] { return StoredRecentPath() == project; })) << Narrow(StoredRecentPath());
    // A marker (M in the timeline) changes the untitled project; the first
    // entry then asks about the changes, and Cancel keeps the project and the entry.
    HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
    program.PressKeys({'M'});
    // The timeline keeps Alt to itself: the File menu opens as Alt+F opens it
    // where nothing takes the keys (the system's menu command with its letter).
    auto question = [&] {
      HWND asked = nullptr;
      program.PressKeys({});
      PostMessageW(program.Frame(), WM_SYSCOMMAND, SC_KEYMENU, 'f');
      TapKeys({'1'});
      const bool shown = program.WaitUntil([&] {
        asked = program.OpenBox();
        return asked && program.BoxText(asked).find(L"Save changes") != std::wstring::npos;
      });
      return shown ? asked : nullptr;
    };
    HWND asked = question();
    ASSERT_NE(asked, nullptr) << program.Failure();
    program.ClickBoxButton(asked, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(asked) && program.OpenBox() == nullptr; }), program);
    EXPECT_EQ(WindowText(program.Frame()).find(name), std::wstring::npos) << Narrow(WindowText(program.Frame()));
    EXPECT_EQ(StoredRecentPath(), project);
    // The File menu (Alt, F), its first recent entry ("1") again; the changes not saved.
    asked = question();
    ASSERT_NE(asked, nullptr) << program.Failure();
    program.ClickBoxButton(asked, IDNO);
    program.AllowBoxes(false);
    EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).find(name) != std::wstring::npos; }))
        << "the first recent entry did not open: " << Narrow(WindowText(program.Frame())) << " " << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// The File menu opened as Alt+F opens it where nothing takes the keys, then
// its recent entry by its number.
void OpenRecentEntry(RunningProgram& program, char number) {
  program.PressKeys({});
  PostMessageW(program.Frame(), WM_SYSCOMMAND, SC_KEYMENU, 'f');
  TapKeys({static_cast<WORD>(number)});
}

void ExpectTheFrameAnsweredWhileItLoaded(const LoadWatch& watch) {
  std::printf("the load: %lu ms, %d answers while it ran, the longest %lu ms\n", static_cast<unsigned long>(watch.loadMs),
              watch.answers, static_cast<unsigned long>(watch.slowestAnswerMs));
  EXPECT_GT(watch.loadMs, 500u) << "the load was too quick to watch the frame during it";
  EXPECT_TRUE(watch.jobShown) << "the done bar never showed the load";
  EXPECT_GT(watch.answers, 0) << "no round trip was answered while the project loaded";
  ExpectTheFrameWasNotHeldByTheLoad(watch);
}

// A large project opened by File > Open and another from the recent files:
// each loads by a queued job while the frame answers and the done bar shows
// it, then is the current project with every event and first in the recent
// list. A damaged project chosen in File > Open gets a box naming it, and
// the project open before stays.
TEST_F(OpenJourney, ALargeProjectOpenedFromTheOpenDialogOrTheRecentListLoadsWhileTheFrameAnswers) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"OpenLargeByCommand");
  const std::wstring made = work + L"made.tav";
  const std::wstring chosen = work + L"chosen.tav";
  const std::wstring recent = work + L"recent.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", made));
  ASSERT_NO_FATAL_FAILURE(MakeLargeProject(made, chosen));
  ASSERT_TRUE(CopyFileW(chosen.c_str(), recent.c_str(), FALSE));
  const std::wstring broken = Truncated(chosen, work + L"broken.tav");
  ASSERT_FALSE(broken.empty());
  const size_t largeEvents = size_t(kLargeTracks) * kLargeEventsPerTrack;
  ASSERT_NO_FATAL_FAILURE(StoreRecentFiles({recent}));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(made)));
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, broken));
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = ErrorBox(program)) != nullptr; }), program);
  EXPECT_NE(program.BoxText(box).find(L"broken.tav"), std::wstring::npos) << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  HWND doneBar = program.FindChild(kDoneBarClass);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr && !IsWindowVisible(doneBar); }), program);
  EXPECT_NE(WindowText(program.Frame()).find(L"made.tav"), std::wstring::npos) << Narrow(WindowText(program.Frame()));

  program.PressKeys({VK_CONTROL, 'O'});
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  DWORD started = GetTickCount();
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, chosen));
  program.AllowBoxes(false);
  {
    SCOPED_TRACE("File > Open");
    ExpectTheFrameAnsweredWhileItLoaded(WatchTheLoad(program, L"chosen.tav", started));
  }
  EXPECT_TRUE(program.WaitUntil([&] { return StoredRecentPath() == chosen; })) << Narrow(StoredRecentPath());
  ProjectSeen seen = SaveAndRead(program, chosen);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.events.size(), largeEvents);

  // The recent list now holds the chosen project, the one opened at the start, then the recent one.
  started = GetTickCount();
  OpenRecentEntry(program, '3');
  {
    SCOPED_TRACE("the recent entry");
    ExpectTheFrameAnsweredWhileItLoaded(WatchTheLoad(program, L"recent.tav", started));
  }
  EXPECT_TRUE(program.WaitUntil([&] { return StoredRecentPath() == recent; })) << Narrow(StoredRecentPath());
  seen = SaveAndRead(program, recent);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.events.size(), largeEvents);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ForgetRecentFiles();
}

// The Project Media window's list, opened by its command when closed.
HWND ShowPoolList(RunningProgram& program) {
  HWND list = PoolList(program);
  if (!list) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_PROJECT_MEDIA, 0), 0);
    program.WaitUntil([&] { return (list = PoolList(program)) != nullptr && IsWindowVisible(list); });
  }
  return list;
}

// A large project dropped alone on the frame loads by a queued job while the
// frame answers. Another dropped with a WAV on the Project Media window loads
// the same way, and the window takes the WAV once the loaded project is
// current: its list shows it and the saved project's pool holds it, and the
// project open before got nothing.
TEST_F(OpenJourney, ALargeProjectDroppedAloneOrWithAWavOnTheProjectMediaWindowLoadsWhileTheFrameAnswers) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"DropLargeAloneOrOnPool");
  const std::wstring made = work + L"made.tav";
  const std::wstring alone = work + L"alone.tav";
  const std::wstring pooled = work + L"pooled.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", made));
  ASSERT_NO_FATAL_FAILURE(MakeLargeProject(made, alone));
  ASSERT_TRUE(CopyFileW(alone.c_str(), pooled.c_str(), FALSE));
  const std::wstring wav = Copy(MediaFolder() + L"tone.wav", work, L"a.wav");
  const size_t largeEvents = size_t(kLargeTracks) * kLargeEventsPerTrack;
  ASSERT_NO_FATAL_FAILURE(StoreRecentFiles({}));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  DWORD started = GetTickCount();
  ASSERT_EQ(DropOnTheFrame(program, {alone}), S_OK);
  {
    SCOPED_TRACE("dropped alone on the frame");
    ExpectTheFrameAnsweredWhileItLoaded(WatchTheLoad(program, L"alone.tav", started));
  }
  EXPECT_TRUE(program.WaitUntil([&] { return StoredRecentPath() == alone; })) << Narrow(StoredRecentPath());
  ProjectSeen seen = SaveAndRead(program, alone);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.events.size(), largeEvents);

  HWND list = ShowPoolList(program);
  ASSERT_NE(list, nullptr) << "no Project Media window; " << program.Failure();
  ASSERT_EQ(ListView_GetItemCount(list), 0);
  RECT area{};
  GetClientRect(list, &area);
  started = GetTickCount();
  ASSERT_EQ(program.DropFiles(list, {area.right / 2, area.bottom / 2}, {pooled, wav}), S_OK) << program.Failure();
  {
    SCOPED_TRACE("dropped with a WAV on the Project Media window");
    ExpectTheFrameAnsweredWhileItLoaded(WatchTheLoad(program, L"pooled.tav", started));
  }
  ASSERT_STEP(program.WaitUntil([&] {
                list = PoolList(program);
                return list && ListView_GetItemCount(list) == 1;
              }),
              program)
      << "the Project Media window does not show the WAV";
  seen = SaveAndRead(program, pooled);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.events.size(), largeEvents);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  struct Pool {
    const std::wstring* project;
    int count;
  };
  for (const Pool& p : {Pool{&pooled, 1}, Pool{&alone, 0}}) {
    SCOPED_TRACE(Narrow(*p.project));
    QZPROJECT* read = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(p.project->c_str(), &read, FALSE)));
    EXPECT_EQ(read->mediaList.GetCount(), p.count);
    QZMEDIA* media = nullptr;
    EXPECT_EQ(read->mediaList.FindByPath(wav.c_str(), &media) == S_OK, p.count == 1);
    Project_Destroy(read, TRUE, FALSE);
  }
  ForgetRecentFiles();
}

// A large project opened from the Explorer (its folder typed into the path
// box, the file double-clicked) loads by a queued job while the frame
// answers, then is the current project with every event and first in the
// recent list.
TEST_F(OpenJourney, ALargeProjectOpenedFromTheExplorerLoadsWhileTheFrameAnswers) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"ExplorerOpenLarge");
  const std::wstring made = work + L"made.tav";
  const std::wstring explored = work + L"explored.tav";
  ASSERT_NO_FATAL_FAILURE(OpenJourneysMakeProject(L"", made));
  ASSERT_NO_FATAL_FAILURE(MakeLargeProject(made, explored));
  ASSERT_NO_FATAL_FAILURE(StoreRecentFiles({}));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(made)));
  // Alt+1 brings the Explorer forward; the folder typed into its path box.
  HWND list = ExploreTypedFolder(program, work);
  ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list. " << program.Failure();
  POINT first{};
  ASSERT_STEP(program.WaitUntil([&] {
                const int item = FindListItem(program, list, L"explored.tav");
                return item >= 0 && ListItemCentre(program, list, item, &first);
              }),
              program)
      << "the Explorer does not list the project";
  const DWORD started = GetTickCount();
  program.DoubleClick(list, first);
  ExpectTheFrameAnsweredWhileItLoaded(WatchTheLoad(program, L"explored.tav", started));
  EXPECT_TRUE(program.WaitUntil([&] { return StoredRecentPath() == explored; })) << Narrow(StoredRecentPath());
  const ProjectSeen seen = SaveAndRead(program, explored);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.events.size(), size_t(kLargeTracks) * kLargeEventsPerTrack);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ForgetRecentFiles();
}

}  // namespace
}  // namespace journey
