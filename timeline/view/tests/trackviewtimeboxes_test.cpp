// Time boxes: their layout, their texts and what typing into them does,
// through real double clicks and keys on a strip's time-box pane.
#include <gtest/gtest.h>

#include <string>

#include "model/core/markers.h"
#include "framework/appprefs.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/timeboxtext.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/trackviewtimeboxes.h"

namespace strip_test {
namespace {

// Drives the time boxes in three ways: through double clicks and keys on a real strip window,
// through direct calls that apply a text or lay out a band, and through the text parser and
// formatter alone. The fixture gives the time-box pane its handlers and flags and then lays the
// panes out, which has to come before any box is clicked because the click points are taken from
// the laid-out rectangles. Type runs a whole edit, from opening the editor to seeing it gone, and
// the tests then read the cursor and selection back from the context.
class TimeBoxTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    // The preference is global and outlives the test, so it is kept here for TearDown to put back.
    savedMove_ = g_appPrefs.moveSelectionOnEdit;
    ctx->panes[kPaneTimeBoxes]->handlers = TrackView_TimeBoxPaneHandlers();
    ctx->panes[kPaneTimeBoxes]->flags = kTimeBoxFlagSpread;
    ctx->timeFormat.timeFormat = kTimeFormatTime;  // the texts below are hours, minutes and seconds
    TrackView_RelayoutPanes(ctx);
    Pump();
  }
  void TearDown() override {
    g_appPrefs.moveSelectionOnEdit = savedMove_;
    StripTest::TearDown();
  }
  POINT BoxCentre(int box) {
    // Box numbers start at 1 and the array at 0.
    const RECT& r = ctx->paneBoxes[box - 1];
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Double-clicks the box, types the text and ends with the key.
  void Type(int box, const wchar_t* text, UINT endKey = VK_RETURN) {
    const POINT p = BoxCentre(box);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y);
    HWND edit = ctx->timeBoxEditor;
    // Returns from Type alone when no editor opened, so that no message goes to a null window.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), window);
    // Selects the whole text, so the first character typed replaces what the editor opened with.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t* c = text; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 1);
    SendMessageW(edit, WM_KEYDOWN, endKey, 1);
    Pump();
    // Both are checked: the context must forget the editor and the window itself must be
    // destroyed, or a later edit would meet a stale handle.
    EXPECT_EQ(ctx->timeBoxEditor, nullptr);
    EXPECT_FALSE(IsWindow(edit));
  }
  int savedMove_ = 1;
};

TEST_F(TimeBoxTest, TypingIntoTheBoxesMovesTheCursorAndSetsTheSelection) {
  // The third box must have a width, or a double click on its centre would open nothing.
  ASSERT_GT(ctx->paneBoxes[2].right, ctx->paneBoxes[2].left);
  Type(kTimeBoxStart, L"0:00:05.250");
  EXPECT_EQ(ctx->cursor, 5 * kSecond + kSecond / 4);
  EXPECT_EQ(SelLength(), 0);
  // With no selection yet, a typed length starts one at the cursor: from 5.25 s, 2 s long.
  Type(kTimeBoxLength, L"2");
  EXPECT_EQ(SelStart(), 5 * kSecond + kSecond / 4);
  EXPECT_EQ(SelLength(), 2 * kSecond);
  // A leading sign makes the text relative to the present length: 2 s + 1.5 s = 3.5 s.
  Type(kTimeBoxLength, L"+1.5");
  EXPECT_EQ(SelLength(), 3 * kSecond + kSecond / 2);
  Type(kTimeBoxStart, L"1:00", VK_ESCAPE);  // cancelled
  EXPECT_EQ(SelStart(), 5 * kSecond + kSecond / 4);
  Type(kTimeBoxStart, L"0:30");  // off screen: the view follows
  EXPECT_EQ(ctx->cursor, 30 * kSecond);
  // The view scrolls so that the cursor stands a tenth of the visible duration from the left edge.
  EXPECT_EQ(ctx->visibleStart, 30 * kSecond - ctx->visibleDuration / 10);
}

// The pointer resting on a box shows what the box holds in its tooltip: the
// cursor's position, or the selection's start once there is a selection.
TEST_F(TimeBoxTest, EachBoxTellsWhatItHoldsInItsTooltip) {
  auto shown = [&](int box) {
    const POINT p = BoxCentre(box);
    return strip_input::HoverToolTipText(window, p.x, p.y);
  };
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the rest of the tooltip is left unchecked.
  auto startsWith = [](const std::wstring& text, const wchar_t* head) { return text.rfind(head, 0) == 0; };
  EXPECT_PRED2(startsWith, shown(kTimeBoxStart), L"Cursor Position");
  EXPECT_PRED2(startsWith, shown(kTimeBoxEnd), L"Selection End");
  EXPECT_PRED2(startsWith, shown(kTimeBoxLength), L"Selection Length");
  TrackView_SetSelection(ctx, kSecond, 2 * kSecond);
  strip_input::MovePointer(window, BoxCentre(kTimeBoxEnd).x, BoxCentre(kTimeBoxEnd).y);
  EXPECT_PRED2(startsWith, shown(kTimeBoxStart), L"Selection Start");
}

TEST_F(TimeBoxTest, EditsOfEachBoxWithAndWithoutMovingTheSelection) {
  // The start and length are set before the edit and the expected pair is read after it. S_OK
  // means the edit was applied, S_FALSE that it left the selection alone, and E_INVALIDARG that
  // there is no such box.
  struct Case {
    int move;
    int64_t start, length;
    int box;
    const wchar_t* text;
    int64_t expectStart, expectLength;
    HRESULT hr;
  };
  const int64_t s = kSecond;
  // With move on, the length is kept: an end of 9 s with 3 s selected gives a start of 6 s. With
  // move off, the other edge is kept: the same text stretches 2 s to 9 s, a length of 7 s. An end
  // of 1 s would put the start at -2 s, so the result is cut to 0 to 1 s.
  const Case cases[] = {
      {1, 2 * s, 3 * s, kTimeBoxStart, L"4", 4 * s, 3 * s, S_OK},
      {0, 2 * s, 3 * s, kTimeBoxStart, L"4", 4 * s, 1 * s, S_OK},   // the end stays
      {1, 2 * s, 3 * s, kTimeBoxEnd, L"9", 6 * s, 3 * s, S_OK},     // moves to end at 9
      {0, 2 * s, 3 * s, kTimeBoxEnd, L"9", 2 * s, 7 * s, S_OK},
      {1, 2 * s, 3 * s, kTimeBoxEnd, L"2", 2 * s, 0, S_OK},         // end on the start clears it
      {1, 2 * s, 3 * s, kTimeBoxEnd, L"1", 0, 1 * s, S_OK},         // would start before 0
      {1, 2 * s, 3 * s, kTimeBoxLength, L"-1", 2 * s, 2 * s, S_OK},
      {1, 2 * s, 3 * s, kTimeBoxLength, L"  +0:01", 2 * s, 4 * s, S_OK},
      {1, 2 * s, 3 * s, kTimeBoxLength, L"3", 2 * s, 3 * s, S_FALSE},  // unchanged
      {1, 2 * s, 3 * s, kTimeBoxStart, L"abc", 2 * s, 3 * s, S_FALSE},  // not a time
      {1, 2 * s, 0, kTimeBoxEnd, L"7", 2 * s, 5 * s, S_OK},
      {1, 2 * s, 3 * s, 4, L"7", 2 * s, 3 * s, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box " << c.box << " text '" << std::wstring(c.text).size() << "' move "
                                    << c.move << " start " << c.start);
    g_appPrefs.moveSelectionOnEdit = c.move;
    // Puts the row's own selection in place, so no row depends on what the one before it left.
    TrackView_SetCursorAndSelection(ctx, c.start, c.length, 0);
    EXPECT_EQ(TrackView_ApplyTimeBoxText(ctx, c.box, c.text), c.hr);
    EXPECT_EQ(SelStart(), c.expectStart);
    EXPECT_EQ(SelLength(), c.expectLength);
  }
}

// In the audio CD time the boxes show the CD track that holds a position and
// the distance from its start; the editor a box opens holds the plain CD
// time, which reads back.
TEST_F(TimeBoxTest, InTheCdTimeTheBoxesShowTheTrackAndTheTimeFromItsStart) {
  _qzmarker tracks[2] = {};
  // The first track runs from 2 s to 10 s and the second from 10 s to 30 s, which leaves a gap
  // before the first and open time after the last.
  tracks[0].position = 2 * kSecond, tracks[0].length = 8 * kSecond, tracks[0].flags = QZMARKER_F_REGION;
  tracks[1].position = 10 * kSecond, tracks[1].length = 20 * kSecond, tracks[1].flags = QZMARKER_F_REGION;
  _qzmarker* entries[2] = {&tracks[0], &tracks[1]};
  // The list's items are pointers to markers, so the item size is that of a pointer.
  tQZLIST layout{2, static_cast<int32_t>(sizeof(_qzmarker*)), entries};
  // The layout and its markers live on this stack frame while the project lives on, so its own
  // list is kept to be put back at the end.
  tQZLIST* own = project->cdTracks;
  project->cdTracks = &layout;
  ctx->timeFormat.timeFormat = kTimeFormatCdTime;
  // The last field counts CD frames, 75 to the second. 00:12:30 is 2 s and 30 frames into the
  // second track, hence 02+00:02:30. 00:01:00 lies 1 s before the first track and gets a minus
  // sign. A time on a track's start belongs to that track, and 00:45:74, past the last one's end,
  // is still counted from its start.
  const struct {
    const wchar_t* typed;
    const wchar_t* start;
  } cases[] = {
      {L"00:12:30", L"02+00:02:30"},
      {L"00:01:00", L"01-00:01:00"},
      {L"00:02:00", L"01+00:00:00"},
      {L"00:45:74", L"02+00:35:74"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << std::string(c.typed, c.typed + wcslen(c.typed)));
    Type(kTimeBoxStart, c.typed);
    wchar_t text[32] = {};
    ASSERT_TRUE(TrackView_GetTimeBoxText(ctx, kTimeBoxStart, text, 32, nullptr));
    EXPECT_STREQ(text, c.start);
  }
  const POINT p = BoxCentre(kTimeBoxStart);
  Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, p.x, p.y);
  ASSERT_NE(ctx->timeBoxEditor, nullptr);
  wchar_t edited[32] = {};
  GetWindowTextW(ctx->timeBoxEditor, edited, 32);
  EXPECT_STREQ(edited, L"00:45:74");
  // Escape closes the editor without applying its text, so the cursor is still at 00:45:74 for the
  // check below.
  SendMessageW(ctx->timeBoxEditor, WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  // Without a layout the CD time is the time format's.
  tQZLIST none{0, static_cast<int32_t>(sizeof(_qzmarker*)), nullptr};
  project->cdTracks = &none;
  wchar_t text[32] = {};
  ASSERT_TRUE(TrackView_GetTimeBoxText(ctx, kTimeBoxStart, text, 32, nullptr));
  EXPECT_STREQ(text, L"00:45:74");
  project->cdTracks = own;
}

TEST_F(TimeBoxTest, BandsShowTheBoxesTheirFlagsAndWidthAllow) {
  struct Case {
    uint32_t flags;
    int width;
    int shown;
  };
  // A band 900 wide has room for all three boxes, so there the flags decide; one 40 wide has room
  // for none, whatever the flags.
  const Case cases[] = {
      {0, 900, 3}, {kTimeBoxFlagNoEnd | kTimeBoxFlagNoLength, 900, 1}, {kTimeBoxFlagSpread, 900, 3},
      {0x7, 900, 0}, {0, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " width " << c.width);
    RECT boxes[3] = {}, icons[3] = {};
    const RECT band = {10, 0, 10 + c.width, 30};
    const int32_t x = TrackView_LayoutTimeBoxes(ctx, c.flags, &band, boxes, icons);
    int shown = 0;
    for (const RECT& r : boxes) shown += r.right > r.left ? 1 : 0;
    EXPECT_EQ(shown, c.shown);
    // With no box shown the band is not used up at all, and its right edge comes back as the
    // limit.
    if (shown == 0) EXPECT_EQ(x, band.right);
    // The first entries are the ones shown: each row expects all three boxes, the first alone, or
    // none.
    for (int i = 0; i < shown; ++i) {
      EXPECT_GE(boxes[i].left, band.left);
      EXPECT_LE(boxes[i].right, band.right);
      EXPECT_EQ(icons[i].right - icons[i].left, kTimeBoxIconWidth);
    }
    // The margin left of the first icon must match the one right of the last box; the one pixel
    // allows for an odd remainder when the space is halved.
    if ((c.flags & kTimeBoxFlagSpread) && shown == 3)
      EXPECT_NEAR(icons[0].left - band.left, band.right - boxes[2].right, 1);  // centred
  }
}

TEST(TimeBoxText, FormatsAndParsesBothWays) {
  // stopAt is the index of the first character not read. It tells a text that is no time from a
  // real zero: "x" gives 0 and stops at 0, while "2.5x" gives 2.5 s and stops at 3.
  struct Case {
    const wchar_t* text;
    int64_t time;
    size_t stopAt;
  };
  const Case cases[] = {{L"0:00:05.250", 5 * kSecond + kSecond / 4, 11}, {L"90", 90 * kSecond, 2},
                        {L"1:30", 90 * kSecond, 4},  {L"1:00:00.000", 3600 * kSecond, 11},
                        {L"2.5x", 25 * kSecond / 10, 3}, {L"x", 0, 0}};
  for (const Case& c : cases) {
    const wchar_t* stop = nullptr;
    EXPECT_EQ(TimeBoxText_Parse(c.text, &stop), c.time);
    EXPECT_EQ(static_cast<size_t>(stop - c.text), c.stopAt);
  }
  wchar_t out[32];
  // 3723 s is 1 h, 2 min and 3 s, and 456 * 10000 units are 456 ms.
  TimeBoxText_Format(3723 * kSecond + 456 * 10000, out, 32);
  EXPECT_STREQ(out, L"1:02:03.456");
  // The text carries three decimals, so only whole milliseconds come back exactly; 0, 17 ms and
  // 23:59:59 all are.
  for (int64_t t : {int64_t(0), 17 * kSecond / 1000, 86399 * kSecond}) {
    TimeBoxText_Format(t, out, 32);
    EXPECT_EQ(TimeBoxText_Parse(out, nullptr), t);
  }
}

}  // namespace
}  // namespace strip_test
