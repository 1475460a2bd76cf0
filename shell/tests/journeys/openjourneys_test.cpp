// Opening files as a user does, end to end: files dragged from the shell onto the
// frame (where no tool window takes them) go through the open list. A project dropped
// with media opens first and the media land in it in one undo step (one
// Ctrl+Z takes both away, the project stays).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/projectcontents.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The classifier's fixtures (interchange/open/tests/make_open_fixtures.sh), or empty.
std::wstring OpenFixtures() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_OPEN_FIXTURES", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  return std::wstring(folder) + L"\\";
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
void MakeProject(const std::wstring& files, const std::wstring& path) {
  RunningProgram maker;
  maker.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(maker.Start(files + L" -SAVEAS:" + Quoted(path) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(path));
}

void StartAndSettle(RunningProgram& program, const std::wstring& arguments) {
  ASSERT_TRUE(program.Start(arguments)) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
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
  for (int i = 0; i < kTries && hr == E_FAIL; ++i) hr = DropOnTheFrameOnce(program, files);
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

TEST_F(OpenJourney, AProjectDroppedWithMediaOpensAndTheMediaLandInItInOneUndoStep) {
  const std::wstring work = WorkFolder(L"DropProjectAndMedia");
  const std::wstring project = work + L"dropped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", project));
  const std::wstring wav = Copy(MediaFolder() + L"tone.wav", work, L"a.wav");
  const std::wstring avi = Copy(OpenFixtures() + L"b.avi", work, L"b.avi");

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  ASSERT_EQ(DropOnTheFrame(program, {project, wav, avi}), S_OK);

  // Saved where the dropped project lies: it is the current project, holding both media.
  ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, wav), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, avi), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, avi), 1) << Describe(seen);

  // One Ctrl+Z takes both away; the project stays the current one.
  program.PressKeys({VK_CONTROL, 'Z'});
  seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_TRUE(seen.events.empty()) << Describe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// "Open the last project at start-up" (on by default) would reopen it by
// itself: the journey's second start runs with it off, as the user sets it
// in the General page, and puts the store back.
class NoReopenAtStartUp {
 public:
  NoReopenAtStartUp() {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_SET_VALUE, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof(previous_), type = 0;
    had_ = RegQueryValueExW(key_, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
    const DWORD off = 0;
    RegSetValueExW(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
  }
  ~NoReopenAtStartUp() {
    if (!key_) return;
    if (had_) RegSetValueExW(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_), sizeof(previous_));
    else RegDeleteValueW(key_, kValue);
    RegCloseKey(key_);
  }

 private:
  static constexpr wchar_t kKey[] = L"Software\\Tavro Raz\\10.0\\Application";
  static constexpr wchar_t kValue[] = L"10004";
  HKEY key_ = nullptr;
  DWORD previous_ = 0;
  bool had_ = false;
};

// The recent files across restarts: a project opened from the command line
// (its name with an ampersand) is listed, and the next start opens it from
// its File menu command.
TEST_F(OpenJourney, ARecentProjectSurvivesARestartAndOpensFromItsCommand) {
  const std::wstring work = WorkFolder(L"RecentFiles");
  const std::wstring project = work + L"recent & one.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", project));
  const std::wstring name = L"recent & one.tav";
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(project)));
    EXPECT_NE(WindowText(program.Frame()).find(name), std::wstring::npos) << Narrow(WindowText(program.Frame()));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    const NoReopenAtStartUp noReopen;
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
    EXPECT_EQ(WindowText(program.Frame()).find(name), std::wstring::npos);
    PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_RECENT_FIRST, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).find(name) != std::wstring::npos; }))
        << "the first recent entry did not open: " << Narrow(WindowText(program.Frame())) << " " << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
