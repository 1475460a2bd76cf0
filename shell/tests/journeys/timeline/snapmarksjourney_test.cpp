// The events' snap-offset marks as a user switches them: "Show Snap Marks"
// typed off on the Preferences' Internal page is kept in the settings store,
// and a timeline started with it stored off draws no mark at the bottom of
// an event's left edge and offers none to press, where it draws one while
// the setting is on.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/edit/snapping/snapoffset.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace snapmarks {
namespace {

constexpr wchar_t kSnapMarksMetric[] = L"10099";  // "Show Snap Marks"
constexpr wchar_t kSnapMarksOpenLast[] = L"10004";
constexpr wchar_t kSnapMarksStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kSnapMarksPastCursor = 8;  // pixels right of the tone's start, where the cursor's line is

TEST(SnapMarksJourney, ShowSnapMarksTypedOffOnTheInternalPageIsKept) {
  const StoreSnapshot snapshot;
  StoreNumber(kSnapMarksOpenLast, 0);
  StoreNumber(kSnapMarksMetric, 1);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr) << program.Failure();
  ASSERT_TRUE(InternalTypeRow(program, page, L"show snap marks", L"Show Snap Marks", L"1", L"0")) << program.Failure();
  ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kSnapMarksMetric), 0) << "\"Show Snap Marks\" typed off was not kept";
}

// The pixels of the tone's mark place (strip coordinates) as the started
// program shows the project with "Show Snap Marks" stored as `shown`. With
// `shown` on, the place is first asked of the strip, where the mark takes a
// press; with it off, the strip must name no such place.
std::vector<uint32_t> MarkPlace(const std::wstring& project, DWORD shown, RECT* place) {
  const StoreSnapshot snapshot;
  StoreNumber(kSnapMarksOpenLast, 0);
  StoreNumber(kSnapMarksMetric, shown);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  if (!program.StartIdle(Quoted(project))) {
    ADD_FAILURE() << program.Failure();
    return {};
  }
  HWND strip = program.FindChild(kSnapMarksStripClass);
  RECT box{};
  const bool toneShown = strip && program.WaitUntil([&] {
    box = RECT{kEventBoxItemBase, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right > box.left;
  });
  std::vector<uint32_t> pixels;
  RECT mark{kSnapOffsetItemBase, 0, 0, 0};
  const bool markNamed = toneShown && program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &mark);
  if (!toneShown) {
    ADD_FAILURE() << "the tone's box is not shown: " << program.Failure();
  } else if (shown && !markNamed) {
    ADD_FAILURE() << "the strip names no place of the tone's mark while \"Show Snap Marks\" is on";
  } else {
    EXPECT_EQ(markNamed, shown != 0) << "a mark not shown still takes a press";
    if (shown) *place = RECT{mark.left, mark.top, mark.right, mark.bottom + 1};  // with the triangle's base
    // The tone's row painted first: its body across the box's middle line
    // is no longer the empty area's colour.
    RECT middle{box.left + kSnapMarksPastCursor, (box.top + box.bottom) / 2, box.right,
                (box.top + box.bottom) / 2 + 1};
    MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&middle), 2);
    EXPECT_TRUE(program.WaitUntil([&] {
      const std::vector<uint32_t> line = program.AskFramePart(middle);
      return std::any_of(line.begin(), line.end(), [&](uint32_t c) { return (c & 0xFFFFFF) != (line[0] & 0xFFFFFF); });
    })) << "the tone's row is not painted";
    RECT part = *place;
    MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
    pixels = program.AskFramePart(part);
    EXPECT_EQ(pixels.size(), static_cast<size_t>((part.right - part.left) * (part.bottom - part.top)))
        << program.Failure();
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return pixels;
}

TEST(SnapMarksJourney, AnEventShowsItsSnapMarkOnlyWhileShowSnapMarksIsStoredOn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring saved = WorkFolder(L"snap marks") + L"marks.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  RECT place{};
  const std::vector<uint32_t> on = MarkPlace(saved, 1, &place);
  ASSERT_FALSE(on.empty());
  const std::vector<uint32_t> off = MarkPlace(saved, 0, &place);
  RECT again = place;
  const std::vector<uint32_t> onAgain = MarkPlace(saved, 1, &again);
  ASSERT_EQ(on.size(), off.size());
  EXPECT_TRUE(EqualRect(&place, &again)) << "the mark is not at one place in two runs";
  EXPECT_EQ(on, onAgain) << "the mark's place is not drawn the same in two runs: nothing can be told from it";
  EXPECT_NE(on, off) << "the tone's mark place looks the same with \"Show Snap Marks\" on and off";
  DeleteFileW(saved.c_str());
}

}  // namespace
}  // namespace snapmarks
}  // namespace journey
