// The track list's caret and the bus header area below the track headers, in
// tavro.exe with View > Audio Bus Tracks on. The video header clicked, the
// caret stands in it; its row made taller by its bottom edge down to the bus
// headers, Down gives the audio track the focus (its header scrolled into
// sight) and the caret stands in the audio header. Ctrl+wheel scrolls the
// rows back so that the bus headers cover the audio header's number box: the
// caret shows no more there (the strip's blink, asked at once, puts it
// nowhere under the bus headers). Up then takes the focus to the video track,
// whose header lies above the bus area: the caret stands there again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace tracklistcaret {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr LONG kFirstHeader = 0x10000;   // the track list's item: the first track's header
constexpr LONG kSecondHeader = 0x10001;  // and the second track's
constexpr LONG kBusSplitter = 2;          // the bus rows' item: the splitter above them
constexpr int kHeaderMargin = 8;          // into a header's blank margin, left of its name
constexpr int kCoverBy = 2;               // pixels below the splitter's top the video track's row ends
constexpr int kWheelNotch = WHEEL_DELTA;
constexpr int kWheelNotches = 4;           // more than the rows scrolled


std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// The list's caret is the small square of a header's number box (the event
// area's is the cursor's line).
bool IsListCaret(const RECT& caret, const RECT& header) {
  return caret.top >= header.top && caret.right <= header.right && caret.bottom - caret.top == caret.right - caret.left;
}

RECT Caret(const RunningProgram& program, HWND strip) {
  RECT caret{};
  return program.CaretWindow(&caret) == strip ? caret : RECT{-1, -1, -1, -1};
}

TEST(TrackListCaretJourney, TheCaretShowsOnlyWhereTheBusHeadersDoNotCoverTheFocusHeader) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"track list caret");
  const std::wstring clip = work + L"clip.dv", made = work + L"caret.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), made));
  const StoreSnapshot snapshot;
  StoreNumber(kOpenLastProject, 0);
  StoreNumber(kBusRowsShown, 1);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kStripClass);
  ASSERT_NE(strip, nullptr);
  RECT first{kFirstHeader, 0, 0, 0}, second{kSecondHeader, 0, 0, 0}, splitter{kBusSplitter, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &first)) << "the video header";
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &second)) << "the audio header";
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &splitter)) << "no bus rows shown";
  ASSERT_LT(second.top + kCoverBy, splitter.top) << "the audio header lies under the bus rows from the start";

  // The video header clicked gives the list the keys; its bottom edge
  // dragged down puts the audio header's number box under the bus headers.
  program.Click(strip, POINT{first.left + kHeaderMargin, (first.top + first.bottom) / 2});
  RECT videoCaret{};
  ASSERT_STEP(program.WaitUntil([&] {
    videoCaret = Caret(program, strip);
    return IsListCaret(videoCaret, first) && videoCaret.top < first.bottom;
  }), program) << "the clicked video header shows no caret";
  const int edgeX = (first.left + first.right) / 2;
  program.Drag(strip, POINT{edgeX, first.bottom - 1}, POINT{edgeX, splitter.top + kCoverBy});
  RECT covered{};
  ASSERT_STEP(program.WaitUntil([&] {
    covered = RECT{kSecondHeader, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &covered) && covered.top > second.top;
  }), program) << "the video track is no taller";
  ASSERT_GE(covered.top, splitter.top) << "the audio header at " << Text(covered) << " above the bus splitter " << Text(splitter);

  // Down: the audio track has the focus, its header scrolled up into sight
  // above the bus headers with the caret in it.
  program.PressKeys({VK_DOWN});
  RECT audioCaret{};
  ASSERT_STEP(program.WaitUntil([&] {
    audioCaret = Caret(program, strip);
    return IsListCaret(audioCaret, first) && audioCaret.top != videoCaret.top && audioCaret.bottom <= splitter.top;
  }), program) << "the audio header shows no caret: caret " << Text(audioCaret) << ", the bus splitter " << Text(splitter);

  // Ctrl+wheel away from the user scrolls the rows back: the audio header's
  // number box lies under the bus headers again, and the caret (its blink
  // shown at once) goes nowhere there.
  const POINT over{(splitter.left + splitter.right) / 2, (first.top + splitter.top) / 2};
  INPUT wheel = MouseInputAt(strip, over, MOUSEEVENTF_WHEEL);
  wheel.mi.mouseData = static_cast<DWORD>(kWheelNotch * kWheelNotches);
  std::vector<INPUT> turn = {MouseInputAt(strip, over, 0), KeyInput(VK_CONTROL, false), wheel, KeyInput(VK_CONTROL, true)};
  SendInput(static_cast<UINT>(turn.size()), turn.data(), sizeof(INPUT));
  ASSERT_STEP(program.WaitUntil([&] {
    RECT now{kSecondHeader, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &now) && now.top == covered.top;
  }), program) << "the rows did not scroll back";
  SendMessageW(strip, WM_TIMER, kTimerCaret, 0);
  const RECT after = Caret(program, strip);
  EXPECT_LT(after.top, splitter.top) << "the caret shows at " << Text(after) << " under the bus headers from y " << splitter.top;

  // Up: the video header, above the bus area, has the focus and the caret.
  program.PressKeys({VK_UP});
  ASSERT_STEP(program.WaitUntil([&] {
    const RECT at = Caret(program, strip);
    return IsListCaret(at, first) && at.top == videoCaret.top;
  }), program) << "the video header shows no caret";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace tracklistcaret
}  // namespace journey
