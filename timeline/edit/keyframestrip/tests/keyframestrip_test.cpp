// The keyframe strip window driven as a user drives it: real mouse and key
// messages to a real strip window over a source of three rows, then the
// source checked. Every edit is one edit of the source, and undoing it gives
// the rows back byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/tests/menuletters.h"
#include "kernel/vocabulary/commandids.h"
#include "model/services/timelineview.h"
#include "timeline/edit/keyframestrip/keyframearea.h"
#include "timeline/edit/keyframestrip/keyframeclipboard.h"
#include "timeline/edit/keyframestrip/keyframecurvepaint.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/trackviewservices.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"

namespace {

using strip_test::ScopedModifiers;

// Times are in units of 100 nanoseconds, ten million to the second.
constexpr int64_t kSecond = 10000000;
constexpr int64_t kKeyframeStripLength = 10 * kSecond;
constexpr int kWidth = 640;
constexpr int kHeight = 200;

// The first four fields are what a KeyframeRecord carries. value stands for the source's private
// data, so a test can tell whether a copy took it along. pad fills the struct to 32 bytes with no
// gaps the compiler would leave unset, which the byte comparison in Bytes relies on.
struct Key {
  int64_t time;
  int64_t anchor;
  int32_t interpolation;
  uint32_t flags;
  int32_t value;
  int32_t pad;
};

// Three rows: an effect with an enable check box, a pre/post effect, a mask.
struct Source {
  // rows is the live data the strip edits through the callbacks; saved and savedState hold the
  // snapshot that PrepareEdit takes and Undo puts back.
  std::vector<Key> rows[3];
  int rowState[3] = {kRowStateChecked, 0, 0};
  std::vector<Key> saved[3];
  int savedState[3] = {};
  // Counts of the edit callbacks. They run on through a test until ResetCounts clears them, so a
  // test that checks several edits has to reset in between.
  int begins = 0, prepares = 0, ends = 0, changedEnds = 0, edited = 0;
  // Read when MakeDesc runs, so changing it takes effect at the next SetSource.
  bool hasCount = true;
  // A negative row means the current row of the descriptor that was passed in, which may be the
  // strip's own copy and not the fixture's.
  std::vector<Key>& Row(KeyframeSourceDesc* desc, int row) { return rows[row < 0 ? desc->currentRow : row]; }
  // The rows' bytes, anchors left out (they are the strip's scratch).
  std::string Bytes() const {
    // The result includes the flags and the row states, so a changed selection or check box makes
    // two results differ just as a moved keyframe does.
    std::string out;
    for (const auto& row : rows)
      for (Key k : row) {
        // Works on a copy of the key, so clearing the anchor here does not disturb a drag in
        // progress.
        k.anchor = 0;
        out.append(reinterpret_cast<const char*>(&k), sizeof(k));
      }
    for (int s : rowState) out.append(reinterpret_cast<const char*>(&s), sizeof(s));
    return out;
  }
  // Goes back to the last PrepareEdit. Before the first one the snapshot is empty, and this would
  // clear the rows.
  void Undo() {
    for (int i = 0; i < 3; ++i) rows[i] = saved[i], rowState[i] = savedState[i];
  }
  std::vector<int64_t> Times(int row) const {
    std::vector<int64_t> t;
    for (const Key& k : rows[row]) t.push_back(k.time);
    return t;
  }
  std::vector<int> Selected(int row) const {
    std::vector<int> s;
    for (size_t i = 0; i < rows[row].size(); ++i)
      if (rows[row][i].flags & kKeyframeSelected) s.push_back(static_cast<int>(i));
    return s;
  }
};

Source* Of(KeyframeSourceDesc* desc) { return static_cast<Source*>(desc->owner); }

// Stable, so keyframes at equal times keep the order they had, and a newly added one lands after
// those already there.
void SortRow(std::vector<Key>& row) {
  std::stable_sort(row.begin(), row.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Builds the callback table the strip works through. The lambdas capture nothing, as plain
// function pointers require, and reach their data through owner, so the Source has to outlive the
// descriptor and its copies.
KeyframeSourceDesc MakeDesc(Source* source, uint32_t kind = kKeyframeSourceEventFx) {
  KeyframeSourceDesc d{};
  d.kind = kind;
  d.owner = source;
  d.currentRow = 0;
  d.GetName = [](KeyframeSourceDesc*, int, wchar_t* buffer, int n) { wcsncpy(buffer, L"Tavro Strip Test Keys", n); };
  d.GetRowName = [](KeyframeSourceDesc*, int row, wchar_t* buffer, int n) {
    static const wchar_t* const kNames[] = {L"Brightness and Contrast", L"Colour Curves", L"Mask 1"};
    wcsncpy(buffer, kNames[row], n);
  };
  // Row 0 has a check box, row 1 a pre/post toggle and row 2 no button; the header and tooltip
  // tests depend on this layout.
  d.GetRowButton = [](KeyframeSourceDesc*, int row) { return row == 0 ? kRowButtonCheck : row == 1 ? kRowButtonPrePost : 0; };
  d.GetRowState = [](KeyframeSourceDesc* desc, int row) { return Of(desc)->rowState[row]; };
  d.SetRowState = [](KeyframeSourceDesc* desc, int row, int state) { Of(desc)->rowState[row] = state; };
  // Gives the length as the result and the start on the main timeline through the optional
  // pointer. With a start of 3 s, strip time 2 s is main time 5 s.
  d.GetExtent = [](KeyframeSourceDesc*, int64_t* start) -> int64_t {
    if (start) *start = 3 * kSecond;
    return kKeyframeStripLength;
  };
  d.GetRowCount = [](KeyframeSourceDesc*) { return 3; };
  d.GetClipboardItemSize = [](KeyframeSourceDesc*) { return static_cast<int>(sizeof(Key)); };
  d.SetCurrentRow = [](KeyframeSourceDesc* desc, int row) { desc->currentRow = row; };
  d.GetRowEmphasis = [](KeyframeSourceDesc*, int row) -> BOOL { return row == 2; };
  d.GetKeyframeCount = [](KeyframeSourceDesc* desc, int row) { return static_cast<int>(Of(desc)->Row(desc, row).size()); };
  d.GetKeyframeDataSize = [](KeyframeSourceDesc*, int) { return static_cast<int>(sizeof(Key)); };
  // The new keyframe comes in unselected, so when a test finds it selected, the strip has set that
  // flag itself.
  d.AddKeyframe = [](KeyframeSourceDesc* desc, int row, int64_t time) -> HRESULT {
    auto& r = Of(desc)->Row(desc, row);
    r.push_back({time, 0, kKeyframeSmooth, 0, 0, 0});
    SortRow(r);
    return S_OK;
  };
  // The index must be valid, as erase does not check it. Later keyframes move down by one, so
  // indexes held across a delete go stale.
  d.DeleteKeyframe = [](KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    auto& r = Of(desc)->Row(desc, row);
    r.erase(r.begin() + index);
    return S_OK;
  };
  d.GetKeyframe = [](KeyframeRecord* out, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    auto& r = Of(desc)->Row(desc, row);
    // An index outside the row is answered with an error and leaves the output untouched.
    if (index < 0 || index >= static_cast<int>(r.size())) return E_INVALIDARG;
    const Key& k = r[static_cast<size_t>(index)];
    *out = {k.time, k.anchor, k.interpolation, k.flags};
    return S_OK;
  };
  // Writes the record's four fields and leaves value alone. The row is not sorted again, so a
  // keyframe keeps its index even when its new time passes a neighbour's.
  d.SetKeyframe = [](const KeyframeRecord* in, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    auto& r = Of(desc)->Row(desc, row);
    // at throws on a bad index, so a wrong write shows up in the test and does not corrupt memory.
    Key& k = r.at(static_cast<size_t>(index));
    k.time = in->time;
    k.anchor = in->anchorTime;
    k.interpolation = in->interpolation;
    k.flags = in->flags;
    return S_OK;
  };
  // Copies the whole Key, private value included, after checking that the buffer can hold it. The
  // items copied or pasted later have this same layout.
  d.GetKeyframeData = [](void* buffer, int size, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    if (size < static_cast<int>(sizeof(Key))) return E_INVALIDARG;
    memcpy(buffer, &Of(desc)->Row(desc, row).at(static_cast<size_t>(index)), sizeof(Key));
    return S_OK;
  };
  d.WriteClipboard = KeyframeClipboard_WriteItems;
  d.ReadClipboard = KeyframeClipboard_ReadItems;
  // The time is a position in kKeyframePasteAt mode and an offset otherwise: an item from 2 s
  // pasted with time 1 s lands at 1 s in the first case and at 3 s in the second. The pasted key
  // comes in selected, and the result is the time the item had of its own.
  d.PasteKeyframe = [](KeyframeSourceDesc* desc, int row, int64_t time, int mode, const void* item) -> int64_t {
    Key k;
    memcpy(&k, item, sizeof(k));
    // Taken before k.time is overwritten, because the item's own time is both the base for an
    // offset and the return value.
    const int64_t own = k.time;
    k.time = mode == kKeyframePasteAt ? time : own + time;
    k.flags = kKeyframeSelected;
    auto& r = Of(desc)->Row(desc, row);
    r.push_back(k);
    SortRow(r);
    return own;
  };
  // The comma expression counts the call and then answers 1, whatever the count is.
  d.BeginEdit = [](KeyframeSourceDesc* desc, int) { return ++Of(desc)->begins, 1; };
  // Takes the snapshot for Undo. A second call within one edit would overwrite it with half-edited
  // rows, which is why the tests insist on exactly one.
  d.PrepareEdit = [](KeyframeSourceDesc* desc) {
    Source* s = Of(desc);
    ++s->prepares;
    for (int i = 0; i < 3; ++i) s->saved[i] = s->rows[i], s->savedState[i] = s->rowState[i];
    return 1;
  };
  // Counts the closings, and apart from them those that report a change, so a cancelled edit can
  // be told from a completed one.
  d.EndEdit = [](KeyframeSourceDesc* desc, BOOL changed) {
    ++Of(desc)->ends;
    if (changed) ++Of(desc)->changedEnds;
    return 1;
  };
  d.OnEdited = [](KeyframeSourceDesc* desc) { ++Of(desc)->edited; };
  // Leaves the source without a way to count keyframes, the case in which the strip is expected to
  // ignore edits.
  if (!source->hasCount) d.GetKeyframeCount = nullptr;
  return d;
}

// What ChooseMenu answers in place of a user. Zero stands for a menu dismissed without a choice.
UINT g_menuChoice = 0;
std::vector<std::pair<int, std::vector<std::pair<UINT, bool>>>> g_menusShown;  // which, items (id, enabled)

// The strip's menus (the keyframes' and the drop's) give a letter to one item only.
UINT ChooseMenu(HMENU menu, int which) {
  // Runs for the menus of any test that opens one, so two items sharing a letter fail that test
  // whatever it set out to check.
  for (const std::string& clash : menuletters::Clashes(menu, "keyframe strip menu")) ADD_FAILURE() << clash;
  std::vector<std::pair<UINT, bool>> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT id = GetMenuItemID(menu, i);
    // Separators report id 0 and items that open a submenu report -1; neither is a command, so
    // both are left out of the record.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    // An item counts as enabled unless it is greyed at the moment the menu would be shown.
    items.push_back({id, !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED)});
  }
  g_menusShown.push_back({which, items});
  return g_menuChoice;
}

// Gives each test a real strip window in a parent window, over a fresh Source. The program-wide
// state the tests change (preferences, the current timeline, the shared header width) is saved in
// SetUp and put back in TearDown, so the tests can run in any order.
class KeyframeStripWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPrefs_ = g_appPrefs;
    // With snapping on, a drag could land on a nearby snap point and not at the time of the pixel
    // under the mouse, which the drag tests compute.
    g_appPrefs.editing.enableSnapping = 0;
    savedCurrent_ = TrackView_Current;
    // No main timeline, unless a test installs one to check how the strip follows it.
    TrackView_Current = nullptr;
    savedWidth_ = KeyframeStrip_SharedHeaderWidth;
    // Has to be cleared before the strip is created: zero makes it start at the default header
    // width, on which the splitter test builds its expected figure.
    KeyframeStrip_SharedHeaderWidth = 0;
    g_menuChoice = 0;
    g_menusShown.clear();
    instance_ = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance_;
    wc.lpszClassName = L"TavroKeyframeStripTestParent";
    // The result is not checked, since from the second test on the class is already registered and
    // the call fails without harm.
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth + 40,
                              kHeight + 60, nullptr, nullptr, instance_, nullptr);
    ASSERT_NE(parent_, nullptr);
    ASSERT_EQ(KeyframeStrip_Create(&strip, parent_, 1), S_OK);
    window = KeyframeStrip_Window(strip);
    ASSERT_NE(window, nullptr);
    // Replaces the popup menu. A real one would run its own message loop and hold the test until
    // somebody answered it.
    strip->chooseMenu = ChooseMenu;
    // The width and height fix the row and time layout, so they are set before any test asks for
    // coordinates.
    MoveWindow(window, 0, 0, kWidth, kHeight, TRUE);
    // Row 0 holds keyframes at 2, 4 and 6 s with the values 10, 20 and 30. Most tests work on it
    // because it is the current row at the start.
    source.rows[0] = {{2 * kSecond, 0, kKeyframeLinear, 0, 10, 0},
                      {4 * kSecond, 0, kKeyframeHold, 0, 20, 0},
                      {6 * kSecond, 0, kKeyframeSlow, 0, 30, 0}};
    source.rows[1] = {{1 * kSecond, 0, kKeyframeFast, 0, 1, 0}, {8 * kSecond, 0, kKeyframeSmooth, 0, 2, 0}};
    source.rows[2] = {{5 * kSecond, 0, kKeyframeSharp, 0, 7, 0}};
    // Comes after the rows are filled, so the strip sees them when it first takes the source.
    SetSource();
    SetFocus(window);
  }
  void TearDown() override {
    // The strip goes first, while its parent window still exists; destroying the parent would take
    // the child window with it.
    KeyframeStrip_Destroy(strip);
    DestroyWindow(parent_);
    // Leaves no keyframes on the clipboard for the next test: the menu test expects Paste to be
    // greyed because nothing was copied.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    KeyframeStrip_SharedHeaderWidth = savedWidth_;
    TrackView_Current = savedCurrent_;
    g_appPrefs = savedPrefs_;
  }
  // Rebuilds the descriptor from the current state of source. A test calls it again to change the
  // kind, or to let the strip take up a new hasCount or main timeline.
  void SetSource(uint32_t kind = kKeyframeSourceEventFx) {
    desc = MakeDesc(&source, kind);
    KeyframeStrip_SetSource(strip, &desc);
  }
  TrackViewContext* Ctx() const { return strip->ctx; }
  int X(int64_t time) const { return KeyframeStrip_TimeToX(strip, time); }
  // The middle of the row, where the marks are centred; a row that is scrolled gives a different
  // result.
  int Y(int row) const { return KeyframeStrip_RowTop(strip, row) + strip->rowHeight / 2; }
  // SendMessageW returns after the window has handled the message, so the checks that follow see
  // its full effect.
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
    SendMessageW(window, message, keys, MAKELPARAM(x, y));
  }
  void Hover(int x, int y) {
    // Drops any capture left over, so the move is taken as plain hovering and the strip works out
    // afresh what lies under the mouse before the press that follows.
    ReleaseCapture();
    Mouse(WM_MOUSEMOVE, x, y);
  }
  void Click(int x, int y) {
    Hover(x, y);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
  }
  // Presses, moves in four steps and releases. The buttons' flags go with the moves, as a window
  // reads them to tell a drag from hovering.
  void Drag(int x0, int y, int x1, bool right = false) {
    Hover(x0, y);
    Mouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x0, y, right ? MK_RBUTTON : MK_LBUTTON);
    // Multiplying before dividing makes the last step land exactly on x1: from 100 to 150 the
    // moves go to 112, 125, 137 and 150.
    for (int step = 1; step <= 4; ++step) Mouse(WM_MOUSEMOVE, x0 + (x1 - x0) * step / 4, y, right ? MK_RBUTTON : MK_LBUTTON);
    Mouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, x1, y);
  }
  void Press(UINT vk) {
    SendMessageW(window, WM_KEYDOWN, vk, 1);
    SendMessageW(window, WM_KEYUP, vk, 0xC0000001);
  }
  // Writes the flags straight into the source, so it counts as no edit and does not move the
  // strip's cursor. Flags outside the list are cleared.
  void Select(int row, std::initializer_list<int> indexes) {
    for (Key& k : source.rows[row]) k.flags &= ~kKeyframeSelected;
    for (int i : indexes) source.rows[row][static_cast<size_t>(i)].flags |= kKeyframeSelected;
  }
  // The edit's undo gives back the rows as they were.
  void ExpectOneEditThatUndoes(const std::string& before, const char* what) {
    // Expects the counts to start from zero, so ResetCounts must come before a second edit in the
    // same test.
    EXPECT_EQ(source.begins, 1) << what;
    EXPECT_EQ(source.prepares, 1) << what;
    EXPECT_EQ(source.ends, 1) << what;
    // Without this an edit that changed nothing would pass the undo check below.
    EXPECT_NE(source.Bytes(), before) << what;
    // Changes the rows, so checks on the edited rows have to come before this helper is called.
    // Afterwards the test goes on from the state before the edit.
    source.Undo();
    EXPECT_EQ(source.Bytes(), before) << what;
  }
  void ResetCounts() { source.begins = source.prepares = source.ends = source.changedEnds = source.edited = 0; }
  // The time the strip gives a pixel. A pixel covers many time units, so going from time to pixel
  // and back need not return the same time; tests compare with this value where the strip works
  // from the mouse position.
  int64_t PixelTime(int x) const { return KeyframeStrip_XToTime(strip, x); }

  Source source;
  KeyframeSourceDesc desc{};
  KeyframeStrip* strip = nullptr;
  HWND window = nullptr;

 private:
  AppPrefs savedPrefs_;
  void* savedCurrent_ = nullptr;
  int32_t savedWidth_ = 0;
  HINSTANCE instance_ = nullptr;
  HWND parent_ = nullptr;
};

TEST_F(KeyframeStripWindowTest, ClicksSelectAsTheModifiersSay) {
  struct Case {
    const char* name;
    bool shift, ctrl;
    std::vector<int> before;
    int clicked;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"plain click on an unselected keyframe selects only it", false, false, {0, 2}, 1, {1}},
      {"plain click on a selected keyframe leaves only it", false, false, {0, 1}, 1, {1}},
      {"ctrl click toggles the clicked keyframe", false, true, {0, 2}, 2, {0}},
      {"ctrl click adds an unselected one", false, true, {0}, 2, {0, 2}},
      {"shift click selects from the cursor to the keyframe", true, false, {}, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    Select(0, {});
    // Sets the flags directly, as the state before the click.
    for (int i : c.before) source.rows[0][static_cast<size_t>(i)].flags |= kKeyframeSelected;
    // Fixes the cursor for the shift case: a range from 3 s to the keyframe at 6 s takes in those
    // at 4 and 6 s but not the one at 2 s, hence {1, 2}.
    TrackView_SetCursorAndSelection(Ctx(), 3 * kSecond, 0, kSelectNoHistory);
    const std::string before = source.Bytes();
    {
      // The modifiers hold within this block, so they are released again before the checks and the
      // next case.
      ScopedModifiers keys(c.shift, c.ctrl);
      Click(X(source.rows[0][static_cast<size_t>(c.clicked)].time), Y(0));
    }
    EXPECT_EQ(source.Selected(0), c.after) << c.name;
    // A press and release in one place must not count as a drag, so the times stay exactly as they
    // were.
    EXPECT_EQ(source.Times(0), (std::vector<int64_t>{2 * kSecond, 4 * kSecond, 6 * kSecond})) << c.name;
    (void)before;
  }
  // A click on empty space moves the cursor there and deselects everything.
  Select(0, {0, 1});
  // 5 s lies between the keyframes at 4 and 6 s, well away from both.
  const int x = X(5 * kSecond);
  Click(x, Y(0));
  EXPECT_TRUE(source.Selected(0).empty());
  EXPECT_EQ(Ctx()->cursor, PixelTime(x));
  // A plain click on a keyframe moves the cursor onto it.
  Click(X(4 * kSecond) + 1, Y(0));
  // The click was one pixel to the right, yet the cursor takes the keyframe's exact time and not
  // the pixel's.
  EXPECT_EQ(Ctx()->cursor, 4 * kSecond);
  // Rows other than the current one take no keyframe clicks.
  Click(X(8 * kSecond), Y(1));
  EXPECT_TRUE(source.Selected(1).empty());
  // Covers all the clicks above: selecting and moving the cursor never open an edit.
  EXPECT_EQ(source.begins, 0);
}

TEST_F(KeyframeStripWindowTest, DoubleClickAddsAKeyframeOrGoesToTheOneHit) {
  const std::string before = source.Bytes();
  const int x = X(5 * kSecond);
  Hover(x, Y(0));
  // The double click arrives by itself, without the plain press that precedes it in real use, so
  // the result comes from this message alone.
  Mouse(WM_LBUTTONDBLCLK, x, Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, Y(0));
  const int64_t at = PixelTime(x);
  // The time at falls between 4 and 6 s, so the new keyframe has index 2, and that is the one
  // selected.
  EXPECT_EQ(source.Times(0), (std::vector<int64_t>{2 * kSecond, 4 * kSecond, at, 6 * kSecond}));
  EXPECT_EQ(source.Selected(0), std::vector<int>{2});
  EXPECT_EQ(Ctx()->cursor, at);
  EXPECT_EQ(source.changedEnds, 1);
  ExpectOneEditThatUndoes(before, "double click on empty space");

  ResetCounts();
  // The helper has undone the insert, so the row is back to three keyframes and 6 s is the last of
  // them.
  Hover(X(6 * kSecond), Y(0));
  Mouse(WM_LBUTTONDBLCLK, X(6 * kSecond), Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(6 * kSecond), Y(0));
  EXPECT_EQ(source.rows[0].size(), 3u);
  EXPECT_EQ(Ctx()->cursor, 6 * kSecond);
  EXPECT_EQ(source.changedEnds, 0);  // nothing changed: the edit closes unchanged
}

// The press right after a double click (a third click) only takes the mouse:
// it neither drags, nor moves the cursor, nor changes the selection.
TEST_F(KeyframeStripWindowTest, APressRightAfterADoubleClickOnlyTakesTheMouse) {
  const int x = X(5 * kSecond);
  Hover(x, Y(0));
  Mouse(WM_LBUTTONDBLCLK, x, Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, Y(0));
  const std::string added = source.Bytes();
  const int64_t cursor = Ctx()->cursor;
  // No hover comes before this press: it follows the double click at the same place, which is what
  // makes it the third click.
  Mouse(WM_LBUTTONDOWN, x, Y(0), MK_LBUTTON);
  EXPECT_TRUE(Ctx()->state & kKeyframeStateSecondClick);
  EXPECT_EQ(GetCapture(), window);
  // Moves 80 pixels in all, far enough to drag the keyframe if the press had started a drag.
  for (int step = 1; step <= 4; ++step) Mouse(WM_MOUSEMOVE, x + 20 * step, Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x + 80, Y(0));
  EXPECT_EQ(source.Bytes(), added) << "the new keyframe stays where it was made";
  EXPECT_EQ(Ctx()->cursor, cursor);
  // The release ends the state and gives up the mouse, so nothing of it is left for the next
  // press.
  EXPECT_FALSE(Ctx()->state & kKeyframeStateSecondClick);
  EXPECT_NE(GetCapture(), window);
  // The next press is an ordinary one again.
  Hover(X(2 * kSecond), Y(0));
  Click(X(2 * kSecond), Y(0));
  EXPECT_EQ(source.Selected(0), std::vector<int>{0});
}

TEST_F(KeyframeStripWindowTest, DragsMoveTheSelectionAndStopAtTheSourceEdges) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    int grabbed;
    int64_t to;  // where the grabbed keyframe is dragged
    std::vector<int64_t> expected;  // zero: grabbed moved by the pixel time's offset
  };
  const Case cases[] = {
      {"one keyframe right", {1}, 1, 5 * kSecond, {}},
      {"two keyframes left past 0 stop at 0", {0, 1}, 1, 0, {0, 2 * kSecond, 6 * kSecond}},
      {"the selection right past the end stops at the length", {1, 2}, 2, kKeyframeStripLength, {2 * kSecond, 8 * kSecond, kKeyframeStripLength}},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, because a case starts from fixed times and the previous one has left
    // its own selection flags behind.
    source.rows[0] = {{2 * kSecond, 0, 0, 0, 10, 0}, {4 * kSecond, 0, 1, 0, 20, 0}, {6 * kSecond, 0, 2, 0, 30, 0}};
    Select(0, {});
    for (int i : c.selected) source.rows[0][static_cast<size_t>(i)].flags |= kKeyframeSelected;
    ResetCounts();
    const std::string before = source.Bytes();
    const int64_t from = source.rows[0][static_cast<size_t>(c.grabbed)].time;
    // For the edge cases the mouse goes 30 pixels beyond the edge, so it is the limit and not the
    // mouse that decides where the keyframes stop.
    const int x0 = X(from), x1 = c.to >= kKeyframeStripLength ? X(kKeyframeStripLength) + 30 : (c.to == 0 ? X(0) - 30 : X(c.to));
    Drag(x0, Y(0), x1);
    if (c.expected.empty()) {
      // A drag moves by the difference between two pixel times, not to exactly 5 s, so the
      // expectation is computed the same way.
      const int64_t offset = PixelTime(x1) - PixelTime(x0);
      EXPECT_EQ(source.rows[0][1].time, from + offset) << c.name;
    } else {
      // The selection stops as a whole and keeps its spacing. Keyframes at 2 and 4 s dragged left
      // can move by 2 s and end at 0 and 2 s; those at 4 and 6 s dragged right can move by 4 s and
      // end at 8 and 10 s.
      EXPECT_EQ(source.Times(0), c.expected) << c.name;
    }
    EXPECT_EQ(source.changedEnds, 1) << c.name;
    // A lower bound, since a drag may report a change for several of its moves.
    EXPECT_GE(source.edited, 1) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    ExpectOneEditThatUndoes(before, c.name);
  }
}

TEST_F(KeyframeStripWindowTest, AltDragStretchesAroundTheFirstKeyframeInsideTheSource) {
  Select(0, {0, 1, 2});
  const std::string before = source.Bytes();
  {
    ScopedModifiers keys(false, false, true);
    // The last keyframe goes from 6 s almost to 10 s, so its distance from the pivot at 2 s grows
    // from 4 s to nearly 8 s. At the same scale the middle one would go from 4 s to about 6 s.
    Drag(X(6 * kSecond), Y(0), X(kKeyframeStripLength) + 40);  // far past the end: the stretch stops at length - 1
  }
  EXPECT_EQ(source.rows[0][0].time, 2 * kSecond);  // the pivot stays
  EXPECT_GT(source.rows[0][1].time, 4 * kSecond);
  EXPECT_LE(source.rows[0][2].time, kKeyframeStripLength - 1);
  // Allows one time unit of rounding below the limit of length - 1.
  EXPECT_GE(source.rows[0][2].time, kKeyframeStripLength - 2);
  ExpectOneEditThatUndoes(before, "alt drag");
}

TEST_F(KeyframeStripWindowTest, EscapeDuringADragPutsTheKeyframesBack) {
  Select(0, {0, 1});
  const std::string before = source.Bytes();
  Hover(X(2 * kSecond), Y(0));
  Mouse(WM_LBUTTONDOWN, X(2 * kSecond), Y(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(3 * kSecond), Y(0), MK_LBUTTON);
  // Makes sure the drag has really moved the keyframes; otherwise Escape would have nothing to put
  // back and the test would prove nothing.
  ASSERT_NE(source.Times(0)[0], 2 * kSecond);
  Press(VK_ESCAPE);
  // The button is still down when Escape ends the drag, and its release must not apply the move
  // after all.
  Mouse(WM_LBUTTONUP, X(3 * kSecond), Y(0));
  EXPECT_EQ(source.Bytes(), before);
  // The edit opened by the drag is closed once, as unchanged. The release that follows does not
  // close it again.
  EXPECT_EQ(source.ends, 1);
  EXPECT_EQ(source.changedEnds, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(KeyframeStripWindowTest, CopyDragsPlaceCopiesAndTheDropMenuDecides) {
  struct Case {
    const char* name;
    bool right, ctrl;
    UINT choice;
    size_t keyframes;      // in row 0 afterwards
    bool menuShown;
  };
  const Case cases[] = {
      {"ctrl drag copies without asking", false, true, 0, 4, false},
      {"right drag, copy chosen", true, false, CMD_KEYFRAME_COPY, 4, true},
      {"right drag, move chosen", true, false, kCmdKeyframeDropMove, 3, true},
      {"right drag, cancel chosen", true, false, kCmdKeyframeDropCancel, 3, true},
      {"right drag, menu dismissed", true, false, 0, 3, true},
  };
  for (const Case& c : cases) {
    source.rows[0] = {{2 * kSecond, 0, 0, 0, 10, 0}, {4 * kSecond, 0, 1, 0, 20, 0}, {6 * kSecond, 0, 2, 0, 30, 0}};
    Select(0, {0});
    ResetCounts();
    g_menusShown.clear();
    // Has to be set before the drag, since the menu is asked for while the button's release is
    // being handled.
    g_menuChoice = c.choice;
    const std::string before = source.Bytes();
    {
      ScopedModifiers keys(false, c.ctrl);
      Drag(X(2 * kSecond), Y(0), X(3 * kSecond), c.right);
    }
    // Both ends go through pixel times, because the drop is placed by the distance the mouse
    // travelled.
    const int64_t offset = PixelTime(X(3 * kSecond)) - PixelTime(X(2 * kSecond));
    EXPECT_EQ(source.rows[0].size(), c.keyframes) << c.name;
    EXPECT_EQ(!g_menusShown.empty(), c.menuShown) << c.name;
    if (c.menuShown) {
      ASSERT_FALSE(g_menusShown.empty());
      // The drop menu reports itself as 2; the keyframes' own menu reports itself as 1.
      EXPECT_EQ(g_menusShown[0].first, 2) << c.name;
    }
    if (c.keyframes == 4) {
      // The keyframe at 2 s stays where it was, and its copy lands the offset further on, between
      // it and the one at 4 s.
      EXPECT_EQ(source.Times(0), (std::vector<int64_t>{2 * kSecond, 2 * kSecond + offset, 4 * kSecond, 6 * kSecond}))
          << c.name;
      EXPECT_EQ(source.rows[0][1].value, 10) << c.name;  // the copy carries the keyframe's data
    } else if (c.choice == kCmdKeyframeDropMove) {
      EXPECT_EQ(source.Times(0)[0], 2 * kSecond + offset) << c.name;
    } else {
      // Cancelling or dismissing the menu gives back the rows with their selection flags too, as
      // these are part of the bytes.
      EXPECT_EQ(source.Bytes(), before) << c.name;
    }
    // A cancelled drop leaves nothing to undo, and the helper's check that something changed would
    // fail on it.
    if (source.Bytes() != before) ExpectOneEditThatUndoes(before, c.name);
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

TEST_F(KeyframeStripWindowTest, RubberBandSelectsTheKeyframesBetween) {
  Select(0, {2});
  // The press at 1 s hits empty space, so the drag spans a range and moves nothing. The range up
  // to 5 s takes in 2 and 4 s, and the earlier selection of the one at 6 s is dropped.
  Drag(X(1 * kSecond), Y(0), X(5 * kSecond));
  EXPECT_EQ(source.Selected(0), (std::vector<int>{0, 1}));
  EXPECT_EQ(source.begins, 0);  // selecting is no edit
  {
    ScopedModifiers keys(false, true);  // ctrl keeps the others
    Drag(X(5 * kSecond), Y(0), X(7 * kSecond));
  }
  EXPECT_EQ(source.Selected(0), (std::vector<int>{0, 1, 2}));
}

TEST_F(KeyframeStripWindowTest, KeysGoToAddDeleteAndNudgeKeyframes) {
  // Starts between the first two keyframes, so that Ctrl+End has a keyframe ahead to go to before
  // it goes on to the source's end.
  TrackView_SetCursorAndSelection(Ctx(), 3 * kSecond, 0, kSelectNoHistory);
  {
    ScopedModifiers keys(false, true);
    Press(VK_END);  // the cursor is before the last keyframe: go to it
    EXPECT_EQ(Ctx()->cursor, 6 * kSecond);
    EXPECT_EQ(source.Selected(0), std::vector<int>{2});
    Press(VK_END);  // on the last keyframe: to the source end
    EXPECT_EQ(Ctx()->cursor, kKeyframeStripLength);
    // From the end at 10 s the previous keyframe is the one at 6 s, then the one at 4 s. Home goes
    // to the first keyframe at 2 s, not to time 0.
    Press(VK_LEFT);
    EXPECT_EQ(Ctx()->cursor, 6 * kSecond);
    Press(VK_LEFT);
    EXPECT_EQ(Ctx()->cursor, 4 * kSecond);
    Press(VK_HOME);
    EXPECT_EQ(Ctx()->cursor, 2 * kSecond);
  }
  // Moving between keyframes changes the selection but opens no edit.
  EXPECT_EQ(source.begins, 0);

  // Insert where a keyframe lies within half a row adds nothing; elsewhere it adds one.
  std::string before = source.Bytes();
  // A quarter of a row's height away from the keyframe at 2 s, measured as time, and so well
  // inside the half row that blocks an insert.
  TrackView_SetCursorAndSelection(Ctx(), 2 * kSecond + KeyframeStrip_HalfRowDuration(strip) / 2, 0, kSelectNoHistory);
  Press(VK_INSERT);
  EXPECT_EQ(source.Bytes(), before);
  TrackView_SetCursorAndSelection(Ctx(), 5 * kSecond, 0, kSelectNoHistory);
  // Comes after the refused insert, so whatever that did to the counts plays no part in the check
  // of the real one.
  ResetCounts();
  Press(VK_INSERT);
  EXPECT_EQ(source.Times(0), (std::vector<int64_t>{2 * kSecond, 4 * kSecond, 5 * kSecond, 6 * kSecond}));
  EXPECT_EQ(source.Selected(0), std::vector<int>{2});
  ExpectOneEditThatUndoes(before, "insert");

  // Numeric 6 nudges the selection by a pixel's time.
  Select(0, {1});
  before = source.Bytes();
  ResetCounts();
  Press(VK_NUMPAD6);
  // The step depends on the zoom: it is the time one pixel covers in the current view.
  EXPECT_EQ(source.rows[0][1].time, 4 * kSecond + TrackView_PixelsToDuration(Ctx(), 1));
  ExpectOneEditThatUndoes(before, "nudge");

  // Delete removes the selection but a row keeps one keyframe.
  Select(0, {0, 1, 2});
  before = source.Bytes();
  ResetCounts();
  Press(VK_DELETE);
  // All three were selected, and one is left. The test does not fix which one survives.
  EXPECT_EQ(source.rows[0].size(), 1u);
  ExpectOneEditThatUndoes(before, "delete");
}

TEST_F(KeyframeStripWindowTest, TheToolbarCommandsAndEditMessagesReachTheKeyframes) {
  TrackView_SetCursorAndSelection(Ctx(), 7 * kSecond, 0, kSelectNoHistory);
  const std::string before = source.Bytes();
  // The command adds at the cursor, with no mouse position involved.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kCmdKeyframeAdd, 0), 0);
  EXPECT_EQ(source.Times(0).back(), 7 * kSecond);
  ExpectOneEditThatUndoes(before, "add command");
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kCmdKeyframeFirst, 0), 0);
  // The helper has undone the add, so the first and the next keyframe are those at 2 and 4 s.
  EXPECT_EQ(Ctx()->cursor, 2 * kSecond);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kCmdKeyframeNext, 0), 0);
  EXPECT_EQ(Ctx()->cursor, 4 * kSecond);

  Select(0, {});
  // The answer follows the selection: 0 with nothing selected here, and 1 once all keyframes are
  // selected below.
  EXPECT_EQ(SendMessageW(window, 0x7f02, 0, 0), 0);  // nothing to copy
  SendMessageW(window, kMsgSelectAll, 0, 0);
  EXPECT_EQ(source.Selected(0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(SendMessageW(window, 0x7f02, 0, 0), 1);
  // With a wParam of 1 the same message clears the selection.
  SendMessageW(window, kMsgSelectAll, 1, 0);
  EXPECT_TRUE(source.Selected(0).empty());

  // Copy and paste at the cursor through the Windows clipboard.
  Select(0, {1});
  SendMessageW(window, WM_COPY, 0, 0);
  TrackView_SetCursorAndSelection(Ctx(), 9 * kSecond, 0, kSelectNoHistory);
  SendMessageW(window, WM_PASTE, 0, 0);
  // Stops the test if nothing was pasted, as the checks below read index 3.
  ASSERT_EQ(source.rows[0].size(), 4u);
  // The copied keyframe was at 4 s and the paste puts it at the cursor, where it sorts last. The
  // value 20 shows that its data came through the clipboard too.
  EXPECT_EQ(source.rows[0][3].time, 9 * kSecond);
  EXPECT_EQ(source.rows[0][3].value, 20);
}

TEST_F(KeyframeStripWindowTest, TheKeyframeMenuOffersWhatTheClickAllowsAndSetsInterpolation) {
  Select(0, {0});
  // The interpolation commands follow one another in the order of the types, so the first command
  // plus the type gives the item to choose.
  g_menuChoice = kCmdKeyframeMenuLinear + kKeyframeSharp;
  Hover(X(4 * kSecond), Y(0));
  // The press already changes the selection, while the menu waits for the release.
  Mouse(WM_RBUTTONDOWN, X(4 * kSecond), Y(0), MK_RBUTTON);
  const std::string before = source.Bytes();
  Mouse(WM_RBUTTONUP, X(4 * kSecond), Y(0));
  ASSERT_EQ(g_menusShown.size(), 1u);
  EXPECT_EQ(g_menusShown[0].first, 1);
  for (const auto& [id, enabled] : g_menusShown[0].second) {
    const bool interpolation = id >= kCmdKeyframeMenuLinear && id <= kCmdKeyframeMenuSharp;
    if (interpolation || id == kCmdKeyframeMenuCopy || id == kCmdKeyframeMenuCut || id == kCmdKeyframeMenuDelete)
      EXPECT_TRUE(enabled) << id;
    // Holds because TearDown empties the clipboard after each test.
    if (id == kCmdKeyframeMenuPaste) EXPECT_FALSE(enabled);  // nothing copied yet
  }
  // The right press made the unselected keyframe the only selected one; the choice sets its type.
  EXPECT_EQ(source.Selected(0), std::vector<int>{1});
  EXPECT_EQ(source.rows[0][1].interpolation, kKeyframeSharp);
  EXPECT_EQ(source.rows[0][0].interpolation, kKeyframeLinear);

  // On empty space the interpolation items are off.
  g_menusShown.clear();
  // Dismisses the menu, so this second part changes nothing and looks only at what is enabled.
  g_menuChoice = 0;
  Hover(X(5 * kSecond), Y(0));
  Mouse(WM_RBUTTONDOWN, X(5 * kSecond), Y(0), MK_RBUTTON);
  Mouse(WM_RBUTTONUP, X(5 * kSecond), Y(0));
  ASSERT_EQ(g_menusShown.size(), 1u);
  for (const auto& [id, enabled] : g_menusShown[0].second)
    if (id >= kCmdKeyframeMenuLinear && id <= kCmdKeyframeMenuSharp) EXPECT_FALSE(enabled) << id;
  (void)before;
}

TEST_F(KeyframeStripWindowTest, TheHeaderChoosesRowsTogglesCheckBoxesAndResizes) {
  // A copy, not a reference: the splitter drag at the end moves the pane, and the old edge is
  // needed to compare with.
  const RECT header = Ctx()->panes[kPaneTrackList]->rect;
  // A click on a row's label makes it current; its keyframes become the clickable ones.
  Click(header.left + 60, Y(2));
  EXPECT_EQ(desc.currentRow, 0);  // the strip's own copy is the one that changes
  EXPECT_EQ(strip->keys.desc.currentRow, 2);
  Click(X(5 * kSecond), Y(2));
  EXPECT_EQ(source.Selected(2), std::vector<int>{0});

  // A click on the check box toggles the row's state as one edit.
  RECT box;
  // Returns the kind of button and fills in its rectangle, so the assert also guards the
  // coordinates used for the click.
  ASSERT_EQ(KeyframeStrip_RowButtonRect(&box, strip, 0), kRowButtonCheck);
  ResetCounts();
  const std::string before = source.Bytes();
  Click((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  EXPECT_EQ(source.rowState[0], kRowStateUnchecked);
  EXPECT_EQ(strip->keys.desc.currentRow, 2);  // the box leaves the current row alone
  // The undo covers the row states as well as the keyframes, so the box is checked again
  // afterwards.
  ExpectOneEditThatUndoes(before, "check box");

  // Dragging the splitter sets the width every strip shares.
  const int splitter = header.right - 3;
  Hover(splitter, Y(1));
  Mouse(WM_LBUTTONDOWN, splitter, Y(1), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, splitter + 40, Y(1), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, splitter + 40, Y(1));
  // The width grows by exactly the 40 pixels the mouse moved, wherever in the splitter it was
  // grabbed.
  EXPECT_EQ(strip->headerWidth, kKeyframeHeaderDefaultWidth + 40);
  EXPECT_EQ(KeyframeStrip_SharedHeaderWidth, kKeyframeHeaderDefaultWidth + 40);
  EXPECT_EQ(Ctx()->panes[kPaneTrackList]->rect.right, header.right + 40);
}

// With room for fewer rows than the source has, the vertical bar shows the
// rows and a click before or after its thumb scrolls them a page (a row) at a time.
TEST_F(KeyframeStripWindowTest, TheVerticalBarScrollsTheRows) {
  // Lowers the window 4 pixels at a time until a single row fits, so the test need not know the
  // row height. The limit of 40 ends the loop if that never happens.
  for (int h = kHeight; h > 40 && strip->visibleRows > 1; h -= 4) MoveWindow(window, 0, 0, kWidth, h, TRUE);
  ASSERT_EQ(strip->visibleRows, 1);
  const TrackViewPane* bar = Ctx()->panes[kPaneVerticalBar];
  // The bar counts in rows: three in the source, one in view.
  EXPECT_EQ(bar->data.vertical.contentExtent, 3);
  EXPECT_EQ(Ctx()->verticalExtent, 1);
  // The bar's page parts (before and after its thumb), found by its hit test.
  const int x = (bar->rect.left + bar->rect.right) / 2;
  // Walks down the middle of the bar and returns the first pixel whose hit test gives the wanted
  // part, or -1 if the part is not there. The part is in the low 16 bits of the result, so the
  // rest is masked off.
  auto find = [&](uint32_t wanted) {
    for (int y = bar->rect.top; y < bar->rect.bottom; ++y)
      if ((TrackView_HitTestPoint(Ctx(), x, y) & 0xffff) == wanted) return y;
    return -1;
  };
  struct Step {
    uint32_t part;
    int first;
  } steps[] = {{kBarPageForward, 1}, {kBarPageForward, 2}, {kBarPageBack, 1}, {kBarPageBack, 0}};
  for (const Step& s : steps) {
    // Searched again for each step, because the thumb moves with every scroll and the parts before
    // and after it change size.
    const int y = find(s.part);
    ASSERT_GE(y, 0) << "no part " << s.part << " before row " << s.first;
    Click(x, y);
    EXPECT_EQ(strip->firstRow, s.first);
    EXPECT_EQ(Ctx()->verticalPosition, s.first);
  }
  EXPECT_LT(find(kBarPageBack), 0) << "at the first row nothing lies before the thumb";
  Click(x, find(kBarPageForward));
  // The rows drawn follow: the second row is at the top now.
  EXPECT_EQ(KeyframeStrip_RowTop(strip, 1), Ctx()->panes[kPaneEventArea]->rect.top);
}

// Stopped, the jog keys and commands move the strip's cursor back and forth.
TEST_F(KeyframeStripWindowTest, JogKeysAndCommandsStepTheCursor) {
  TrackView_SetCursorAndSelection(Ctx(), 5 * kSecond, 0, kSelectNoHistory);
  Press(VK_F9);
  // The size of a step is not fixed here, only that the key moves forward, that the reverse key
  // undoes it exactly and that the commands make the same step.
  const int64_t forward = Ctx()->cursor;
  EXPECT_GT(forward, 5 * kSecond);
  Press(VK_F3);
  EXPECT_EQ(Ctx()->cursor, 5 * kSecond);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD, 0), 0);
  EXPECT_EQ(Ctx()->cursor, forward);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(CMD_TRACK_VIEW_SHUTTLE_JOG_REVERSE, 0), 0);
  EXPECT_EQ(Ctx()->cursor, 5 * kSecond);
}

// The row buttons name themselves; a label cut short shows itself whole.
TEST_F(KeyframeStripWindowTest, HeaderTooltipsNameTheButtonsAndLongLabels) {
  // Both rectangles are taken before any case changes the header width.
  RECT box, toggle;
  ASSERT_EQ(KeyframeStrip_RowButtonRect(&box, strip, 0), kRowButtonCheck);
  ASSERT_EQ(KeyframeStrip_RowButtonRect(&toggle, strip, 1), kRowButtonPrePost);
  const RECT header = Ctx()->panes[kPaneTrackList]->rect;
  struct Case {
    const char* name;
    int width;  // the header width asked for
    int x, y;
    const wchar_t* tip;
  };
  // The point for the label with room lies halfway between the check box's column and the right
  // edge of a 400 pixel header. The cut label is tried in a 60 pixel header, where the long name
  // of row 0 cannot fit.
  const Case cases[] = {
      {"check box", 200, (box.left + box.right) / 2, (box.top + box.bottom) / 2, L"Enable"},
      {"pre/post toggle", 200, (toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2, L"Pre/Post Toggle"},
      {"a label with room", 400, (box.right + header.left + 400) / 2, Y(2), L""},
      {"a label cut short", 60, box.right + 10, Y(0), L"Brightness and Contrast"},
  };
  for (const Case& c : cases) {
    KeyframeStrip_SetHeaderWidth(strip, TRUE, c.width);
    // Drops the remembered hit, so the tooltip is worked out again for the new width and does not
    // carry over from the previous case.
    TrackView_InvalidateHitTest(Ctx());
    TrackView_HitTest(Ctx(), c.x, c.y);
    EXPECT_STREQ(Ctx()->tooltipText, c.tip) << c.name;
  }
}

// A press and release on a row's pre/post toggle runs the installed chain
// calls inside one edit of the source, and the strip follows the effect to
// its new row; a release away from the toggle, or no chain calls, does nothing.
TEST_F(KeyframeStripWindowTest, APrePostToggleMovesTheRowsEffectInOneEditAndTheStripFollowsIt) {
  // Static because the lambdas below must be plain function pointers and cannot capture locals.
  // Static data outlives the test, so both lists are cleared first.
  static std::vector<int> toggled, shown;
  toggled.clear();
  shown.clear();
  // The first call answers with the effect's new row, here 2 for an effect from row 1, and the
  // second is told that row once the move is done.
  const KeyframeStripChainCalls calls{[](KeyframeSourceDesc*, int row) { return toggled.push_back(row), 2; },
                                      [](KeyframeSourceDesc*, int row) { shown.push_back(row); }};
  RECT toggle;
  ASSERT_EQ(KeyframeStrip_RowButtonRect(&toggle, strip, 1), kRowButtonPrePost);
  const int x = (toggle.left + toggle.right) / 2, y = (toggle.top + toggle.bottom) / 2;
  EXPECT_FALSE(KeyframeStrip_TogglePrePost(strip, 1)) << "no chain calls installed";
  const KeyframeStripChainCalls* before = KeyframeStrip_SetChainCalls(&calls);
  const KeyframeStripChainCalls saved = *before;
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  // The release comes 30 pixels to the right of the toggle, which takes the press back: no chain
  // call and no edit.
  Mouse(WM_LBUTTONUP, toggle.right + 30, y);
  EXPECT_TRUE(toggled.empty()) << "released away from the toggle";
  EXPECT_EQ(source.begins, 0);
  Click(x, y);
  EXPECT_EQ(toggled, std::vector<int>{1});
  EXPECT_EQ(shown, std::vector<int>{2});
  // Still counts from the start of the test, so the attempts above are also shown to have opened
  // no edit.
  EXPECT_EQ(source.begins, 1);
  EXPECT_EQ(source.ends, 1);
  EXPECT_EQ(source.changedEnds, 1);
  EXPECT_EQ(strip->keys.desc.currentRow, 2);
  // The check box of row 0 is no toggle.
  EXPECT_FALSE(KeyframeStrip_TogglePrePost(strip, 0));
  // A null togglePlacement in the saved struct means no calls were installed before, and that
  // state is put back as null.
  KeyframeStrip_SetChainCalls(saved.togglePlacement ? &saved : nullptr);
}

// The sync choice is the program's: a toggle switches it for every strip,
// and switching it on brings the strip's cursor to the main one's.
TEST_F(KeyframeStripWindowTest, TheSyncButtonSwitchesTheChoiceOfEveryStrip) {
  TrackViewContext main;
  // A context without a window is enough here, since the strip only reads the main timeline's
  // cursor.
  TrackView_InitContext(&main, nullptr);
  main.cursor = 5 * kSecond;
  TrackView_Current = &main;
  // The source is set again once there is a main timeline, so the sync button is worked out with
  // one present.
  SetSource();
  ASSERT_EQ(strip->syncButton, kSyncButtonOff);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kCmdKeyframeSyncCursor, 0), 0);
  EXPECT_EQ(strip->syncButton, kSyncButtonOn);
  EXPECT_EQ(g_appPrefs.keyframeSyncMode, 1) << "the choice is the stored preference";
  // The main cursor at 5 s less the source's start at 3 s puts the strip's cursor at 2 s.
  EXPECT_EQ(Ctx()->cursor, 5 * kSecond - KeyframeSource_GetStart(&strip->keys.desc));
  KeyframeStrip* other = nullptr;
  ASSERT_EQ(KeyframeStrip_Create(&other, GetParent(window), 2), S_OK);
  EXPECT_EQ(other->syncButton, kSyncButtonOn) << "a later strip starts from the program's choice";
  KeyframeStrip_Destroy(other);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kCmdKeyframeSyncCursor, 0), 0);
  EXPECT_EQ(strip->syncButton, kSyncButtonOff);
  EXPECT_EQ(g_appPrefs.keyframeSyncMode, 0);
  // A choice read from the store at start-up is where every strip begins.
  g_appPrefs.keyframeSyncMode = 1;
  ASSERT_EQ(KeyframeStrip_Create(&other, GetParent(window), 2), S_OK);
  EXPECT_EQ(other->syncButton, kSyncButtonOn);
  KeyframeStrip_Destroy(other);
  // The context is a local of this test, so the global pointer must be cleared before it goes away
  // and before TearDown destroys the strip.
  TrackView_Current = nullptr;
}

// A plug-in's own window (which holds the keyboard) moves the strip's cursor
// to a time of its effect, kept within the effect; while the strip follows
// the main timeline and that does not play, the main cursor goes with it.
TEST_F(KeyframeStripWindowTest, AMoveAskedFromOutsideTakesTheMainCursorWhileTheStripFollowsIt) {
  constexpr int64_t kMainLength = 60 * kSecond, kMainBefore = 1 * kSecond;
  // A second strip plays the part of the main timeline, so its cursor is moved in a real window
  // with a layout of its own.
  KeyframeStrip* mainStrip = nullptr;
  ASSERT_EQ(KeyframeStrip_Create(&mainStrip, GetParent(window), 2), S_OK);
  MoveWindow(KeyframeStrip_Window(mainStrip), 0, 0, kWidth, kHeight, TRUE);
  KeyframeSourceDesc mainDesc = MakeDesc(&source);
  KeyframeStrip_SetSource(mainStrip, &mainDesc);
  TrackViewContext* main = mainStrip->ctx;
  // Longer than the source's end at 3 + 10 = 13 s, so the main timeline's own length does not
  // limit any case.
  TrackView_SetTimelineLength(main, kMainLength);
  // Takes the keyboard away from both strips, as when another window holds it.
  SetFocus(GetParent(window));
  const int64_t start = 3 * kSecond;  // the source's start on the main timeline
  struct Case {
    const char* name;
    int32_t sync;
    uint32_t kind;
    bool playing;
    int64_t asked, strip, main;
  };
  // The asked time is first kept within 0 to 10 s and then shifted by the start. So -1 s gives 0
  // on the strip and 3 s on the main timeline, and 12 s gives 10 s and 13 s.
  const Case cases[] = {
      {"not following", 0, kKeyframeSourceEventFx, false, 2 * kSecond, 2 * kSecond, kMainBefore},
      {"following", 1, kKeyframeSourceEventFx, false, 2 * kSecond, 2 * kSecond, start + 2 * kSecond},
      {"before the effect", 1, kKeyframeSourceEventFx, false, -kSecond, 0, start},
      {"past the effect", 1, kKeyframeSourceEventFx, false, 12 * kSecond, kKeyframeStripLength,
       start + kKeyframeStripLength},
      {"the main timeline playing", 1, kKeyframeSourceEventFx, true, 2 * kSecond, 2 * kSecond, kMainBefore},
      {"a source that cannot follow", 1, kKeyframeSourceMediaFx, false, 2 * kSecond, 2 * kSecond, kMainBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.keyframeSyncMode = c.sync;
    // No main timeline is current while the cursors are put in place, so that setting the strip's
    // cursor cannot carry over to the main one.
    TrackView_Current = nullptr;
    SetSource(c.kind);
    TrackView_SetCursorAndCenter(Ctx(), 5 * kSecond, FALSE);
    TrackView_SetCursorAndCenter(main, kMainBefore, FALSE);
    ASSERT_EQ(main->cursor, kMainBefore);
    TrackView_Current = main;
    // The flag is set for this one call and cleared right after it, so it does not affect the next
    // case's setup.
    if (c.playing) main->state |= kStatePlaying;
    KeyframeStrip_MoveCursorTo(strip, c.asked);
    main->state &= ~kStatePlaying;
    EXPECT_EQ(Ctx()->cursor, c.strip);
    EXPECT_EQ(main->cursor, c.main);
  }
  // Cleared before the strip is destroyed, because it points at that strip's context.
  TrackView_Current = nullptr;
  KeyframeStrip_Destroy(mainStrip);
}

TEST_F(KeyframeStripWindowTest, HeaderWidthsAreClampedAndSharedByLaterStrips) {
  struct Case {
    int asked, stored;
  };
  // 1 is raised to 2, 20000 is lowered to 16384 and 200 is kept. The valid width comes last
  // because the later strip below is expected to start with it.
  for (const Case c : {Case{1, 2}, Case{20000, 16384}, Case{200, 200}}) {
    KeyframeStrip_SetHeaderWidth(strip, FALSE, c.asked);
    EXPECT_EQ(strip->headerWidth, c.stored) << c.asked;
    EXPECT_EQ(KeyframeStrip_SharedHeaderWidth, c.stored) << c.asked;
  }
  KeyframeStrip* other = nullptr;
  ASSERT_EQ(KeyframeStrip_Create(&other, GetParent(window), 2), S_OK);
  EXPECT_EQ(other->headerWidth, 200);
  KeyframeStrip_Destroy(other);
}

// The palette messages reach the program's palette service with the
// strip's own window, and its answer goes back; without the service the
// strip answers nothing.
HWND g_paletteWindow = nullptr;
// With g_paletteWindow, the last call the palette service received; a null window means it was not
// called.
UINT g_paletteMessage = 0;
LRESULT RecordPalette(HWND window, UINT message, WPARAM) {
  g_paletteWindow = window;
  g_paletteMessage = message;
  // An arbitrary answer other than 0, so the test can tell it apart from a strip that answers
  // nothing.
  return 7;
}

TEST_F(KeyframeStripWindowTest, PaletteMessagesRealizeTheProgramsPaletteInTheStrip) {
  const TrackViewWindowServices* saved = TrackView_WindowServices();
  // Fills in only the palette service; the other two are left null.
  const TrackViewWindowServices services = {nullptr, nullptr, RecordPalette};
  TrackView_InstallWindowServices(&services);
  for (UINT message : {UINT{WM_QUERYNEWPALETTE}, UINT{WM_PALETTECHANGED}}) {
    g_paletteWindow = nullptr;
    EXPECT_EQ(SendMessageW(window, message, 0, 0), 7) << message;
    EXPECT_EQ(g_paletteWindow, window) << message;
    EXPECT_EQ(g_paletteMessage, message);
  }
  TrackView_InstallWindowServices(nullptr);
  // Reset so that a null at the end proves the removed service was not called again.
  g_paletteWindow = nullptr;
  EXPECT_EQ(SendMessageW(window, WM_QUERYNEWPALETTE, 0, 0), 0);
  EXPECT_EQ(g_paletteWindow, nullptr);
  TrackView_InstallWindowServices(saved);
}

TEST_F(KeyframeStripWindowTest, SourceKindsChooseTheVisibleRangeAndTheSyncButton) {
  TrackViewContext main;
  TrackView_InitContext(&main, nullptr);
  // A range unlike the source's own 0 to 10 s, so the results show which of the two the strip
  // took.
  main.visibleStart = 2 * kSecond;
  main.visibleDuration = 5 * kSecond;
  TrackView_Current = &main;
  struct Case {
    uint32_t kind;
    int64_t start, duration;
    int32_t sync;
  };
  // The output kind takes over the main timeline's range, while the other two show their whole
  // source. The media kind has no link to follow, so its sync button is disabled.
  const Case cases[] = {
      {kKeyframeSourceOutputFx, 2 * kSecond, 5 * kSecond, kSyncButtonOff},
      {kKeyframeSourceMediaFx, 0, kKeyframeStripLength, kSyncButtonDisabled},
      {kKeyframeSourceEventFx, 0, kKeyframeStripLength, kSyncButtonOff},
  };
  for (const Case& c : cases) {
    TrackView_SetCursorAndSelection(Ctx(), 3 * kSecond, 0, kSelectNoHistory);  // inside every range asked for
    SetSource(c.kind);
    EXPECT_EQ(Ctx()->visibleStart, c.start) << c.kind;
    EXPECT_EQ(Ctx()->visibleDuration, c.duration) << c.kind;
    EXPECT_EQ(strip->syncButton, c.sync) << c.kind;
  }
  TrackView_Current = nullptr;
}

TEST_F(KeyframeStripWindowTest, ASourceWithoutKeyframeCountsIgnoresEverything) {
  source.hasCount = false;
  // Needed for the change to count: MakeDesc leaves the callback null only when it builds a new
  // descriptor.
  SetSource();
  const std::string before = source.Bytes();
  Click(X(4 * kSecond), Y(0));
  Hover(X(5 * kSecond), Y(0));
  Mouse(WM_LBUTTONDBLCLK, X(5 * kSecond), Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(5 * kSecond), Y(0));
  Press(VK_INSERT);
  Press(VK_DELETE);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kCmdKeyframeAdd, 0), 0);
  // Neither the mouse, the keys nor the command changes a byte, and none of them opens an edit
  // that would have to be closed.
  EXPECT_EQ(source.Bytes(), before);
  EXPECT_EQ(source.begins, 0);
}

// The area's picture: a keyframe's mark in its interpolation colour, the
// selected one with a white inset, the rows past the source length grey.
// With TAVRO_KEYFRAME_STRIP_SHOT set the strip is saved there as a bitmap.
void SaveBitmap(HDC dc, HBITMAP bitmap, int w, int h, const char* path) {
  BITMAPINFO info{};
  // The negative height asks for the rows from the top down. At 32 bits a pixel, rows need no
  // padding, so the pixels can be written out as one block.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  GetDIBits(dc, bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
  for (uint32_t& p : pixels) p |= 0xFF000000u;  // GDI leaves alpha empty
  FILE* f = fopen(path, "wb");
  if (!f) return;
  // The size is the two headers, 14 and 40 bytes, plus 4 bytes a pixel: 640 by 200 gives 512,054.
  // The pixels start right after the headers, at byte 54.
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + pixels.size() * 4), 0,
                        0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  fwrite(&file, sizeof(file), 1, f);
  fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, f);
  fwrite(pixels.data(), 4, pixels.size(), f);
  fclose(f);
}

TEST_F(KeyframeStripWindowTest, TheAreaPaintsMarksInTheirColoursAndTheSelection) {
  Select(0, {1});
  // A second keyframe on the pixel of the first in row 1: drawn stacked.
  source.rows[1].insert(source.rows[1].begin() + 1, {1 * kSecond + 1, 0, kKeyframeFast, 0, 3, 0});
  // The view keeps its 10 s length but starts at 1 s, so it ends at 11 s and the last second lies
  // past the source. Without the flag the range could not be counted on to run over the end.
  TrackView_SetVisibleRange(Ctx(), 1 * kSecond, kKeyframeStripLength, kRangeMayRunPastEnd);
  ASSERT_EQ(Ctx()->visibleStart, 1 * kSecond);  // part of the view lies past the source
  HDC screen = GetDC(window);
  // Painted into a bitmap in memory, so the pixels read back do not depend on whether other
  // windows cover the strip.
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a one-colour bitmap and
  // would give a monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, kWidth, kHeight};
  TrackView_Paint(Ctx(), dc, &all, 0);
  EXPECT_EQ(GetPixel(dc, X(2 * kSecond), Y(0) - 3), Keyframe_InterpolationColour(kKeyframeLinear));
  EXPECT_EQ(GetPixel(dc, X(4 * kSecond), Y(0)), RGB(255, 255, 255));  // selected: white inset
  // The same keyframe five pixels higher, outside the white inset, still shows its interpolation
  // colour.
  EXPECT_EQ(GetPixel(dc, X(4 * kSecond), Y(0) - 5), Keyframe_InterpolationColour(kKeyframeHold));
  EXPECT_EQ(GetPixel(dc, X(5 * kSecond), Y(2) - 2), Keyframe_InterpolationColour(kKeyframeSharp));
  EXPECT_EQ(GetPixel(dc, X(kKeyframeStripLength + kSecond / 2), Y(1)), RGB(96, 96, 96));  // past the source length
  // The bitmap has to leave the context before GetDIBits reads it in SaveBitmap and before it can
  // be deleted.
  SelectObject(dc, old);
  if (const char* path = getenv("TAVRO_KEYFRAME_STRIP_SHOT")) SaveBitmap(dc, bitmap, kWidth, kHeight, path);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(window, screen);
}

}  // namespace

namespace {

// Pictures that fill each stretch with a colour naming its curve and set.
class FlatPictures final : public IKeyframeCurvePictures {
 public:
  // Gives each pair of curve and set a colour of its own: red tells the curve and green the set,
  // 200 for set 1 and 100 for set 0. Red stays within a byte up to curve 6, where it is 250.
  static COLORREF Colour(int curve, int set) { return RGB(40 * curve + 10, set ? 200 : 100, 7); }
  // Ignores the fractions, so this test checks where each picture goes and not which part of it is
  // shown.
  void Draw(HDC dc, const RECT& rect, double, double, int curve, int set) override {
    HBRUSH brush = CreateSolidBrush(Colour(curve, set));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
};

TEST_F(KeyframeStripWindowTest, WhileGradientsAreDrawnEachRowShowsItsInterpolation) {
  FlatPictures pictures;
  IKeyframeCurvePictures* before = KeyframeCurvePictures_Install(&pictures);
  // Shows the source from end to end, so the times from 1 to 9 s sampled below are all in view.
  TrackView_SetVisibleRange(Ctx(), 0, kKeyframeStripLength, 0);
  HDC screen = GetDC(window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, kWidth, kHeight};
  // Reads two pixels below the middle of the row. The times it is asked for lie between keyframes,
  // so it meets the row's background and not a mark.
  const auto at = [&](int64_t time, int row) { return GetPixel(dc, X(time), Y(row) + 2); };
  // Pictures are installed in both rounds, so the first one shows that the preference alone can
  // keep them off.
  for (int shown : {0, 1}) {
    g_appPrefs.eventPaint.drawKeyframeGradients = shown;
    TrackView_Paint(Ctx(), dc, &all, 0);
    const COLORREF plainEven = at(3 * kSecond, 0), plainOdd = at(4 * kSecond + kSecond / 2, 1);
    if (!shown) {
      EXPECT_NE(plainEven, FlatPictures::Colour(kKeyframeLinear, 1)) << "off: the rows keep their fill";
      EXPECT_NE(plainOdd, FlatPictures::Colour(kKeyframeFast, 1));
      continue;
    }
    // Row 0: hold before 2 s, linear to 4 s, hold to 6 s (the set kept), hold after the slow keyframe.
    EXPECT_EQ(at(1 * kSecond, 0), FlatPictures::Colour(kKeyframeHold, 1));
    EXPECT_EQ(at(3 * kSecond, 0), FlatPictures::Colour(kKeyframeLinear, 1));
    EXPECT_EQ(at(5 * kSecond, 0), FlatPictures::Colour(kKeyframeHold, 0));
    EXPECT_EQ(at(8 * kSecond, 0), FlatPictures::Colour(kKeyframeHold, 0));
    // Row 1: the fast stretch from 1 s to 8 s; row 2: a single sharp keyframe holds either side.
    EXPECT_EQ(at(4 * kSecond + kSecond / 2, 1), FlatPictures::Colour(kKeyframeFast, 1));
    // The fast stretch has flipped the set once, so the hold after it uses set 0.
    EXPECT_EQ(at(9 * kSecond, 1), FlatPictures::Colour(kKeyframeHold, 0));
    // With a single keyframe there is no stretch between two, so nothing flips the set and both
    // holds use set 1.
    EXPECT_EQ(at(2 * kSecond, 2), FlatPictures::Colour(kKeyframeHold, 1));
    EXPECT_EQ(at(8 * kSecond, 2), FlatPictures::Colour(kKeyframeHold, 1));
    // The keyframes are drawn over the pictures.
    EXPECT_EQ(GetPixel(dc, X(2 * kSecond), Y(0) - 3), Keyframe_InterpolationColour(kKeyframeLinear));
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(window, screen);
  // Puts back the earlier pictures while the local ones still exist, so that no later paint
  // reaches a destroyed object.
  KeyframeCurvePictures_Install(before);
}

}  // namespace
