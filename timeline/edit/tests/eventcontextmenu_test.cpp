// The event area's context menu as a user drives it: a right click on an
// event or on an empty track, then the keys that pick an item of the popup.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "media/mediarecord.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "timeline/edit/eventcontextmenu.h"
#include "timeline/edit/eventops.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/trackviewwindow.h"

namespace edit_test {
namespace {

class EventMenuTest : public MainTimelineTest {
 protected:
  // Row 0: audio event a [1 s, 3 s) with twelve takes, take 0 active; row 1: an empty video track.
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
    a = AddEvent(0, 1 * kSecond, 2 * kSecond);
    for (int i = 0; i < kTakes; ++i) {
      QZMEDIA* media = nullptr;
      const std::wstring path = L"C:\\menu\\take" + std::to_wstring(i) + L".wav";
      ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
      media->AddStream(kMediaStreamAudio, 20 * kSecond);
      QZTAKE pattern{};
      pattern.length = a->length;
      ASSERT_EQ(Event_AddTake(project, a, media, &pattern, TRUE, i == 0 ? TRUE : FALSE), S_OK);
      Take_SetName(Event_GetTake(a, i), (L"Take " + std::to_wstring(i)).c_str());
    }
    Project_UpdateLength(project, TRUE, FALSE);
    TrackView_AddToSelection(ctx, a);  // as the right press on it leaves it
  }

  // Enabled items before the command in the menu a right click at (x, y) shows (-1 when absent or grayed).
  int StepsTo(int x, int y, UINT command) {
    TrackView_HitTest(ctx, x, y);
    HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
    if (!menu) return -1;
    int steps = 0, found = -1;
    for (int i = 0; i < GetMenuItemCount(menu) && found < 0; ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_STATE | MIIM_ID};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      const bool enabled = !(info.fState & MFS_GRAYED);
      if (info.wID == command) found = enabled ? steps + 1 : -1;
      if (enabled) ++steps;
    }
    DestroyMenu(menu);
    return found;
  }
  // A right click, then the keys the menu's loop takes from the queue behind it.
  void RightClickChoose(int x, int y, int downs) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    for (int i = 0; i < downs; ++i) {
      PostMessageW(window, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(window, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    const UINT last = downs > 0 ? VK_RETURN : VK_ESCAPE;
    PostMessageW(window, WM_KEYDOWN, last, 1);
    PostMessageW(window, WM_KEYUP, last, 0xC0000001);
    Pump();
  }

  static constexpr int kTakes = 12;
  QZEVENT* a = nullptr;
};

TEST_F(EventMenuTest, TheTakeListShowsTheLastTenTakesAndChoosesOne) {
  const int x = X(2 * kSecond), y = RowY(0);
  TrackView_HitTest(ctx, x, y);
  HMENU menu = TrackView_BuildEventMenu(ctx, timeline->hit);
  ASSERT_NE(menu, nullptr);
  wchar_t text[64];
  ASSERT_GT(GetMenuStringW(menu, kCmdTakeMenuFirst, text, 64, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"Take 2");
  ASSERT_GT(GetMenuStringW(menu, kCmdTakeMenuLast, text, 64, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"Take 11");
  DestroyMenu(menu);
  // Item 32108 + 3 is take 5.
  const int steps = StepsTo(x, y, kCmdTakeMenuFirst + 3);
  ASSERT_GT(steps, 0);
  const std::string before = Stored();
  const int undoSteps = UndoSteps();
  RightClickChoose(x, y, steps);
  EXPECT_EQ(Event_GetActiveTakeIndex(a), 5);
  EXPECT_EQ(UndoSteps(), undoSteps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

TEST_F(EventMenuTest, ItemsFollowTheSelectionAndTheClick) {
  struct Case {
    const char* name;
    int row;
    int64_t at;
    UINT command;
    bool enabled;
  };
  const Case cases[] = {
      {"mute on an event", 0, 2 * kSecond, 32346, true},
      {"next take with twelve takes", 0, 2 * kSecond, kCmdNextTake, true},
      {"sync without a sync offset", 0, 2 * kSecond, kCmdSyncByMoving, false},
      {"paste on an empty track", 1, 2 * kSecond, 32164, true},
      {"no take commands on an empty track", 1, 2 * kSecond, kCmdNextTake, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(StepsTo(X(k.at), RowY(k.row), k.command) > 0, k.enabled);
  }
}

TEST_F(EventMenuTest, MuteThroughTheMenuAndEscapeDismisses) {
  const int x = X(2 * kSecond), y = RowY(0);
  const std::string before = Stored();
  const int steps = UndoSteps();
  RightClickChoose(x, y, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
  RightClickChoose(x, y, StepsTo(x, y, 32346));
  EXPECT_TRUE(a->flags & QZEVENT_F_MUTE);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

}  // namespace
}  // namespace edit_test
