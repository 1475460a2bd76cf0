// Set Time at Cursor... on the time ruler's menu, in tavro.exe: with the
// cursor at the project's start, the user right-clicks the ruler, chooses the
// item (U), types 00:00:10;00 over the time the box shows and presses Enter;
// saved with Ctrl+S, the project's ruler offset makes the cursor read ten
// seconds (an offset of minus ten seconds). A text the ruler's format does
// not read shows the error box naming it and leaves the offset as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTimeAtCursorTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr WORD kSetTimeAtCursorLetter = 'U';  // "Set Time at C&ursor..."
constexpr wchar_t kTenSecondsText[] = L"00:00:10;00";  // time and frames, the ruler's first format
constexpr int64_t kNoOffsetRead = INT64_MIN;
constexpr int kTimeBoxTextChars = 64;
constexpr BYTE kVkScanShift = 1;  // the shift state VkKeyScan gives for a character


ULONGLONG TimeAtCursorWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The ruler offset the saved project keeps.
int64_t SavedRulerOffset(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return kNoOffsetRead;
  const int64_t offset = project->time.rulerOffset;
  Project_Destroy(project, TRUE, FALSE);
  return offset;
}

// Ctrl+S, and the offset the file then holds.
bool SaveAndReadOffset(RunningProgram& program, const std::wstring& saved, int64_t* offset) {
  const ULONGLONG before = TimeAtCursorWriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  return program.WaitUntil([&] {
    if (TimeAtCursorWriteTime(saved) == before) return false;
    *offset = SavedRulerOffset(saved);
    return *offset != kNoOffsetRead;
  });
}

// The keyboard is in the in-place box (a rich edit control of the program).
bool TimeBoxHasTheKeys(RunningProgram& program) {
  const GUITHREADINFO info = FrameThreadInfo(program);
  wchar_t name[32] = {};
  if (info.hwndFocus) GetClassNameW(info.hwndFocus, name, 32);
  return _wcsnicmp(name, L"RichEdit", 8) == 0;
}

// The text of the box that has the keys.
std::wstring TimeBoxText(RunningProgram& program) {
  wchar_t text[kTimeBoxTextChars] = {};
  if (HWND box = FrameThreadInfo(program).hwndFocus)
    SendMessageW(box, WM_GETTEXT, kTimeBoxTextChars, reinterpret_cast<LPARAM>(text));
  return text;
}

// The ruler's menu at its item point, Set Time at Cursor chosen and `text`
// typed into its box and confirmed.
void TypeTimeAtCursor(RunningProgram& program, HWND strip, const std::wstring& text) {
  RECT ruler{};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &ruler); }), program)
      << "the ruler gives no place to press";
  ASSERT_TRUE(OpenRightClickMenu(program, strip, POINT{ruler.left, ruler.top}));
  TapKeys({kSetTimeAtCursorLetter});
  ASSERT_STEP(program.WaitUntil([&] { return TimeBoxHasTheKeys(program); }), program) << "no box took the keys";
  // Typed key by key over the shown time (which the box opens selected),
  // each character seen in the box before the next.
  for (size_t i = 0; i < text.size(); ++i) {
    const SHORT key = VkKeyScanW(text[i]);
    TapKeys({static_cast<WORD>(LOBYTE(key))}, (HIBYTE(key) & kVkScanShift) ? VK_SHIFT : 0);
    ASSERT_STEP(program.WaitUntil([&] { return TimeBoxText(program) == text.substr(0, i + 1); }), program)
        << "the box holds " << Narrow(TimeBoxText(program)) << " after " << i + 1 << " characters";
  }
  TapKeys({VK_RETURN});
}

TEST(RulerTimeAtCursorJourney, TheTypedTimeRebasesTheRulerAndATextItCannotReadShowsTheErrorBox) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"RulerTimeAtCursorJourney");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"rebased.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_EQ(SavedRulerOffset(saved), 0) << "the new project's ruler is not at its start";

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kTimeAtCursorTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_HOME});

  // Ten seconds at the cursor, which stands at the project's start.
  ASSERT_NO_FATAL_FAILURE(TypeTimeAtCursor(program, strip, kTenSecondsText));
  ASSERT_STEP(program.WaitUntil([&] { return !TimeBoxHasTheKeys(program); }), program);
  int64_t offset = kNoOffsetRead;
  ASSERT_TRUE(SaveAndReadOffset(program, saved, &offset)) << program.Failure();
  EXPECT_EQ(offset, -10 * kSecond) << "the cursor at the start does not read ten seconds";
  const int64_t rebased = offset;

  // A text that is no time: the box names it, and the ruler stays as it was.
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(TypeTimeAtCursor(program, strip, L"soon"));
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program)
      << "a text that is no time showed no box";
  EXPECT_NE(program.BoxText(box).find(L"soon"), std::wstring::npos)
      << "the box does not name the text: " << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
  program.AllowBoxes(false);
  ASSERT_TRUE(SaveAndReadOffset(program, saved, &offset)) << program.Failure();
  EXPECT_EQ(offset, rebased) << "a text that is no time moved the ruler";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
