// The property grid's rows and how it answers the mouse and the keys: rows
// built from nested tables, folding and unfolding, keyboard navigation,
// Enter and Escape to the owner, Tab out of the grid, selection requests for
// rows that went away, refused deactivations, and a seeded random walk that
// checks the grid's invariants after every key.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <random>

#include "ui/tests/propgridtestkit.h"

namespace {

// The rows under Group B and Group C share kTextB1, so that id does not name a single row.
enum : int { kTextA = 100, kTextA1 = 101, kTextA2 = 102, kTextA2x = 103, kTextB = 200, kTextB1 = 201, kTextC = 300 };

const tQZPROPERTYDESC kDeepRows[] = {
    {kTextA2x, MakeStyle, 0, L"Deep", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {},
};
// Second has a child but no expanded flag, so Deep starts folded away and Down from Second goes on
// to Group B.
const tQZPROPERTYDESC kARows[] = {
    {kTextA1, MakeStyle, 0, L"First", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {kTextA2, MakeStyle, 0, L"Second", nullptr, nullptr, nullptr, nullptr, kDeepRows, 0},
    {},
};
// Both Group B and Group C use this table. A lookup of kTextB1 is expected to give the copy under
// Group B, which comes first; that is why the tests can watch it fold although Group C stays open.
const tQZPROPERTYDESC kBRows[] = {
    {kTextB1, MakeStyle, 0, L"Inner", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {},
};
// Rows without editors: the keys stay with the grid.
const tQZPROPERTYDESC kTextRows[] = {
    {kTextA, MakeStyle, QZPROPDESC_EXPANDED, L"Group A", nullptr, nullptr, nullptr, nullptr, kARows, 0},
    {kTextB, MakeStyle, 0, L"Group B", nullptr, nullptr, nullptr, nullptr, kBRows, 0},
    {kTextC, MakeStyle, QZPROPDESC_ALWAYSOPEN, L"Group C", nullptr, nullptr, nullptr, nullptr, kBRows, 0},
    {},
};

TEST(PropGridRows, NestedTablesBuildRowsInDisplayOrder) {
  GridFixture f;
  // Folded rows count too: the three top-level rows and their six children are all items, whether
  // shown or not.
  ASSERT_EQ(9, f.grid.GetItemCount());
  const int ids[] = {kRowPicture, kRowOpacity, kRowBlend, kRowTint, kRowLabel, kRowMotion, kRowAngle, kRowPath, kRowNotes};
  const int levels[] = {0, 1, 1, 1, 1, 0, 1, 1, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(ids[i], f.grid.GetItem(i)->desc->id) << i;
    EXPECT_EQ(levels[i], f.grid.GetItem(i)->level) << i;
  }
  // Index 7 is kRowPath, whose parent kRowMotion is at index 5. A top-level row and an index past
  // the end both give -1, so the result cannot tell the two apart.
  EXPECT_EQ(5, f.grid.GetParentIndex(7, nullptr));
  EXPECT_EQ(-1, f.grid.GetParentIndex(5, nullptr));
  EXPECT_EQ(-1, f.grid.GetParentIndex(99, nullptr));
  EXPECT_TRUE(f.Shown(kRowOpacity)) << "an expanded row shows its children";
  EXPECT_FALSE(f.Shown(kRowAngle)) << "a collapsed row hides them";
  EXPECT_TRUE(f.grid.GetItem(5)->flags & QZPROPITEM_HASCHILDREN) << "and still shows its expander";
  EXPECT_EQ(1, f.data.updates) << "the update callback ran once for its row";
  EXPECT_EQ(nullptr, f.grid.FindItem(f.Row(kRowMotion), kRowOpacity, 0)) << "a search under a row stays in it";
}

// SetItems replaces the rows of the call before it, so each count below starts from a fresh set.
// InsertItems adds to what is there.
TEST(PropGridRows, TablesAndFindEdgeCases) {
  const tQZPROPERTYDESC empty[] = {{}};
  const tQZPROPERTYDESC twice[] = {
      {4, MakeStyle, 0, L"One", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
      {4, MakeStyle, 0, L"Two", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
      {},
      {4, MakeStyle, 0, L"Never", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
  };
  GridFixture f(empty);
  EXPECT_EQ(0, f.grid.GetItemCount());
  EXPECT_EQ(S_OK, f.grid.SetItems(twice, 0x7fffffff));
  EXPECT_EQ(2, f.grid.GetItemCount()) << "the first null entry ends the table";
  // The last argument counts matches from one, and 0 means the same as 1. With two rows of id 4, 2
  // gives the second and 3 gives null.
  EXPECT_EQ(f.grid.GetItem(0), f.grid.FindItem(nullptr, 4, 0));
  EXPECT_EQ(f.grid.GetItem(0), f.grid.FindItem(nullptr, 4, 1));
  EXPECT_EQ(f.grid.GetItem(1), f.grid.FindItem(nullptr, 4, 2));
  EXPECT_EQ(nullptr, f.grid.FindItem(nullptr, 4, 3));
  EXPECT_EQ(S_OK, f.grid.SetItems(twice, 1));
  EXPECT_EQ(1, f.grid.GetItemCount()) << "at most maxCount top-level rows";
  // An item that was never inserted, so the grid has to refuse it by looking through its own rows.
  // A null item is answered with a different error code than an unknown one.
  tQZPROPERTYITEM stranger{};
  EXPECT_EQ(E_INVALIDARG, f.grid.InsertItems(twice, &stranger, QZPROPINSERT_AFTER, 1));
  EXPECT_EQ(E_INVALIDARG, f.grid.InsertItems(twice, f.grid.GetItem(0), 7, 1));
  EXPECT_EQ(E_INVALIDARG, f.grid.DeleteItem(&stranger, FALSE));
  EXPECT_EQ(E_FAIL, f.grid.DeleteItem(nullptr, FALSE));
  // Both table rows go in below the one row that is left, one level deeper, which makes 1 + 2 = 3.
  EXPECT_EQ(S_OK, f.grid.InsertItems(twice, f.grid.GetItem(0), QZPROPINSERT_FIRSTCHILD, 0x7fffffff));
  ASSERT_EQ(3, f.grid.GetItemCount());
  EXPECT_EQ(1, f.grid.GetItem(1)->level);
  // TRUE removes the row's children and keeps the row itself, so 3 - 2 = 1 remains.
  EXPECT_EQ(S_OK, f.grid.DeleteItem(f.grid.GetItem(0), TRUE));
  EXPECT_EQ(1, f.grid.GetItemCount()) << "children only";
}

TEST(PropGridRows, HiddenRowsHideTheirSubtreeAndDisabledRowsOpenNoEditor) {
  GridFixture f;
  // Flags are set directly on the item and take effect in the next LayoutRows. Opacity has no
  // hidden flag of its own and disappears through its parent.
  f.Row(kRowPicture)->flags |= QZPROPITEM_HIDDEN;
  f.grid.LayoutRows();
  EXPECT_FALSE(f.Shown(kRowPicture));
  EXPECT_FALSE(f.Shown(kRowOpacity));
  EXPECT_TRUE(f.Shown(kRowMotion));
  // A collapsed row whose only shown children are hidden draws no expander.
  f.Row(kRowAngle)->flags |= QZPROPITEM_HIDDEN;
  f.Row(kRowPath)->flags |= QZPROPITEM_HIDDEN;
  f.grid.LayoutRows();
  EXPECT_FALSE(f.Row(kRowMotion)->flags & QZPROPITEM_HASCHILDREN);
  // Picture is shown again because the click below needs its child Opacity to have a place on
  // screen.
  f.Row(kRowPicture)->flags &= ~QZPROPITEM_HIDDEN;
  f.Row(kRowOpacity)->flags |= QZPROPITEM_DISABLED;
  f.grid.LayoutRows();
  f.app.Play({[&] { f.ClickValue(kRowOpacity); }});
  // A disabled row can still be selected; what it must not do is open a popup or an editor.
  EXPECT_EQ(kRowOpacity, f.SelectedId());
  EXPECT_EQ(nullptr, f.Double(kRowOpacity)->Popup());
  EXPECT_TRUE(f.owner.popups.empty());
}

TEST(PropGridMouse, ExpanderClicksAndDoubleClicksFoldAndUnfold) {
  GridFixture f(kTextRows);
  // The expander's position is worked out inside the step, so it matches the layout at the moment
  // of the click. The click is expected to select the row as well as unfold it.
  f.app.Play({[&] { PostClick(f.grid.Window(), f.ExpanderOf(kTextB).x, f.ExpanderOf(kTextB).y); }});
  EXPECT_TRUE(f.Shown(kTextB1));
  EXPECT_EQ(kTextB, f.SelectedId());
  f.app.Play({[&] { PostClick(f.grid.Window(), f.ExpanderOf(kTextB).x, f.ExpanderOf(kTextB).y); }});
  EXPECT_FALSE(f.Shown(kTextB1));
  f.app.Play({[&] { PostDoubleClick(f.grid.Window(), f.NameOf(kTextB).x, f.NameOf(kTextB).y); }});
  EXPECT_TRUE(f.Shown(kTextB1)) << "a double click on the name toggles";
  // A row that can never be collapsed ignores clicks and double clicks.
  f.app.Play({[&] { PostDoubleClick(f.grid.Window(), f.NameOf(kTextC).x, f.NameOf(kTextC).y); }});
  EXPECT_TRUE(f.Shown(kTextC + 1 - 1) && f.Row(kTextC)->flags & QZPROPITEM_EXPANDED);
  // A click below every row clears the selection of a focused grid.
  RECT client;
  GetClientRect(f.grid.Window(), &client);
  f.app.Play({[&] { PostClick(f.grid.Window(), 10, client.bottom - 2); }});
  EXPECT_EQ(-1, f.SelectedId());
}

TEST(PropGridKeys, NavigationTable) {
  // bExpanded is the state of Group B after the key, whichever row the case starts from. It is
  // true just for the two cases that open Group B.
  struct Case {
    int start;
    UINT key;
    int selected;
    bool bExpanded;
  };
  // Each case gets a new grid with Group A open, Group B closed and Group C always open. Right on
  // an open row moves to its first child (Group A to First), but on a closed row it unfolds and
  // keeps the selection (Group B). Left and Backspace on a child go to its parent, and Up on the
  // first row stays there. Down and Tab skip folded rows, so Second leads to Group B.
  const Case cases[] = {
      {kTextA, VK_DOWN, kTextA1, false},   {kTextA1, VK_UP, kTextA, false},     {kTextA, VK_UP, kTextA, false},
      {kTextA1, VK_BACK, kTextA, false},   {kTextA1, VK_LEFT, kTextA, false},   {kTextA, VK_RIGHT, kTextA1, false},
      {kTextB, VK_RIGHT, kTextB, true},    {kTextB, VK_SPACE, kTextB, true},    {kTextB, VK_DOWN, kTextC, false},
      {kTextA2, VK_DOWN, kTextB, false},   {kTextA2, VK_RIGHT, kTextA2, false}, {kTextC, VK_SPACE, kTextC, false},
      {kTextA2, VK_TAB, kTextB, false},    {kTextC, VK_LEFT, kTextC, false},
  };
  for (const Case& c : cases) {
    GridFixture f(kTextRows);
    // The key is posted in a step of its own, after the step that sets the focus and asks for the
    // starting row, so that it acts on that row.
    f.app.Play({
        [&] {
          SetFocus(f.grid.Window());
          f.grid.SelectIndex(f.grid.IndexOf(f.Row(c.start)));
        },
        [&] { PostKey(f.grid.Window(), c.key); },
    });
    EXPECT_EQ(c.selected, f.SelectedId()) << "from " << c.start << " key " << c.key;
    EXPECT_EQ(c.bExpanded, (f.Row(kTextB)->flags & QZPROPITEM_EXPANDED) != 0) << "from " << c.start << " key " << c.key;
    EXPECT_TRUE(f.Row(kTextC)->flags & QZPROPITEM_EXPANDED) << "a row that is always open stays open";
  }
}

// Group A starts open, so the first key folds it and the second unfolds it, with the selection
// staying on it. The navigation table covers Right on a row that is already open.
TEST(PropGridKeys, LeftCollapsesTheSelectedRowAndRightExpandsIt) {
  GridFixture f(kTextRows);
  f.app.Play({
      [&] {
        SetFocus(f.grid.Window());
        f.grid.SelectIndex(f.grid.IndexOf(f.Row(kTextA)));
      },
      [&] { PostKey(f.grid.Window(), VK_LEFT); },
  });
  EXPECT_FALSE(f.Shown(kTextA1));
  EXPECT_EQ(kTextA, f.SelectedId());
  f.app.Play({[&] { PostKey(f.grid.Window(), VK_RIGHT); }});
  EXPECT_TRUE(f.Shown(kTextA1));
}

TEST(PropGridKeys, EnterAndEscapeReachTheOwnerAsOkAndCancel) {
  GridFixture f(kTextRows);
  f.app.Play({
      [&] { SetFocus(f.grid.Window()); },
      [&] { PostKey(f.grid.Window(), VK_RETURN); },
      [&] { PostKey(f.grid.Window(), VK_ESCAPE); },
  });
  // The whole list is compared, so a repeated, extra or swapped command fails too. The inner
  // parentheses keep the macro from splitting its arguments at the comma in the braces.
  EXPECT_EQ((std::vector<WORD>{IDOK, IDCANCEL}), f.owner.commands);
}

TEST(PropGridKeys, FocusSelectsTheFirstRowAndTabPastTheLastLeavesTheGrid) {
  GridFixture f(kTextRows);
  // A sibling with a tab stop gives the focus somewhere to go when Tab leaves the grid.
  HWND after = CreateWindowExW(0, L"Button", L"Next", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 40, 20,
                               f.owner.Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
  f.app.Play({[&] { SetFocus(f.grid.Window()); }});
  EXPECT_EQ(kTextA, f.SelectedId()) << "focus without a click selects the first row";
  f.app.Play({
      [&] { f.grid.SelectIndex(f.grid.GetItemCount() - 1); },
      [&] { PostKey(f.grid.Window(), VK_DOWN); },
  });
  EXPECT_EQ(f.grid.GetItemCount() - 1, f.grid.GetSelectedIndex()) << "Down on the last row does nothing";
  EXPECT_EQ(f.grid.Window(), GetFocus());
  f.app.Play({[&] { PostKey(f.grid.Window(), VK_TAB); }});
  EXPECT_EQ(after, GetFocus()) << "Tab on the last row moves to the next control";
  DestroyWindow(after);
}

// A selection request carries a bare item pointer, and the item may be deleted while the message
// still waits in the queue. The grid has to look the pointer up among its rows before using it.
// The expected outcome is no selection at all, not a return to the row selected before.
TEST(PropGridSelection, ARequestForADeletedRowClearsTheSelection) {
  GridFixture f(kTextRows);
  f.app.Play({[&] { f.grid.SelectIndex(f.grid.IndexOf(f.Row(kTextA1))); }});
  ASSERT_EQ(kTextA1, f.SelectedId());
  tQZPROPERTYITEM* gone = f.Row(kTextB1);
  f.app.Play({[&] {
    // The request is posted and the row deleted within one step, so the message is handled after
    // the pointer has gone stale. TRUE deletes the children of Group B, and the requested row is
    // one of them.
    PostMessageW(f.grid.Window(), QZWM_PROPGRID_SELECT, 0, reinterpret_cast<LPARAM>(gone));
    f.grid.DeleteItem(f.Row(kTextB), TRUE);
  }});
  EXPECT_EQ(-1, f.SelectedId());
}

// A value handler that will not let go of its row.
class ClingingHandler : public CQzPCCH_Default {
 public:
  // Activation succeeds in every case. Deactivation succeeds once cling is false.
  BOOL Activate(BOOL activate) override {
    // This counts each request to deactivate, including one that is granted, so the test reads it
    // before it clears cling.
    if (!activate) ++refusals;
    return activate || !cling;
  }
  static CQzPropertyCtlControlHandler* Create() { return new ClingingHandler(); }
  int refusals = 0;
  bool cling = true;
};

// Indexes and ids differ by one here: SelectIndex(0) picks the row with id 1 and SelectIndex(1)
// the row with id 2.
TEST(PropGridSelection, ARefusedDeactivationIsRetriedElevenTimesThenDropped) {
  const tQZPROPERTYDESC rows[] = {
      {1, MakeStyle, 0, L"Clings", ClingingHandler::Create, nullptr, nullptr, nullptr, nullptr, 0},
      {2, MakeStyle, 0, L"Other", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
      {},
  };
  GridFixture f(rows);
  auto* clinging = dynamic_cast<ClingingHandler*>(f.grid.FindItemHandler(nullptr, 1, 0));
  f.app.Play({[&] { f.grid.SelectIndex(0); }, [&] { f.grid.SelectIndex(1); }});
  // Eleven is the total number of times the handler was asked. Play returning at all shows that
  // the request is given up and does not keep the queue busy.
  EXPECT_EQ(11, clinging->refusals);
  EXPECT_EQ(1, f.SelectedId()) << "the row that refused stays selected";
  // Now the handler lets go, so the same request goes through. A retry count left at its limit
  // would have dropped it at once.
  clinging->cling = false;
  f.app.Play({[&] { f.grid.SelectIndex(1); }});
  EXPECT_EQ(2, f.SelectedId()) << "the retry count starts again after a drop";
}

TEST(PropGridKeys, RandomWalksKeepOneSelectedVisibleRow) {
  // Tab, Enter and Escape are left out because they can take the focus out of the grid or send
  // commands to the owner.
  const UINT keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_SPACE, VK_BACK};
  // The seeds are fixed and the output of mt19937 is set by the C++ standard, so a failing seed
  // and step can be replayed exactly.
  for (unsigned seed : {1u, 7u, 42u, 1234u, 99991u}) {
    GridFixture f(kTextRows);
    std::mt19937 random(seed);
    std::vector<ScriptApp::Step> steps;
    steps.push_back([&] { SetFocus(f.grid.Window()); });
    // Keeps the first failure of a walk, since later ones may merely follow from it. The steps
    // hold references to it, to the fixture and to the generator, so all three must outlive Play.
    std::string failure;
    for (int i = 0; i < 40; ++i)
      steps.push_back([&, i] {
        // Each step first checks what the key before it left behind and then posts the next key.
        // The index i is captured by value because the loop has ended by the time the steps run.
        int selected = 0;
        for (int r = 0; r < f.grid.GetItemCount(); ++r) {
          const tQZPROPERTYITEM* item = f.grid.GetItem(r);
          if (item->flags & QZPROPITEM_SELECTED) {
            ++selected;
            // A row with no height is folded away. Folding the parent of the selected row must
            // therefore move the selection as well.
            if (item->rcRow.bottom <= item->rcRow.top && failure.empty())
              failure = "step " + std::to_string(i) + ": the selected row is folded away";
          }
        }
        // No selected row is accepted here; two or more are not.
        if (selected > 1 && failure.empty()) failure = "step " + std::to_string(i) + ": two rows selected";
        PostKey(f.grid.Window(), keys[random() % std::size(keys)]);
      });
    f.app.Play(std::move(steps));
    EXPECT_EQ("", failure) << "seed " << seed;
  }
}

TEST(PropGridRows, RelayoutSkipsTheUpdatesOfHiddenSubtreesUnlessAskedToKeepThem) {
  // Static, because a member function of a local class cannot use the automatic variables around
  // it. The row id is the index, so ids 1 to 3 need four slots and slot 0 stays unused.
  static int calls[4];
  struct Counter {
    static void Update(CQzPropertyCtl*, tQZPROPERTYITEM* item, void*) { ++calls[item->desc->id]; }
  };
  const tQZPROPERTYDESC children[] = {
      {2, MakeStyle, 0, L"Child", CQzPCCH_Default::Create, nullptr, nullptr, Counter::Update, nullptr, 0},
      {},
  };
  const tQZPROPERTYDESC rows[] = {
      {1, MakeStyle, QZPROPDESC_EXPANDED, L"Parent", nullptr, nullptr, nullptr, Counter::Update, children, 0},
      {3, MakeStyle, 0, L"After", CQzPCCH_Default::Create, nullptr, nullptr, Counter::Update, nullptr, 0},
      {},
  };
  struct Case {
    DWORD parentFlags;
    int parentCalls, childCalls, afterCalls;
  };
  // A hidden parent still gets its own update, but its child does not. With
  // QZPROPITEM_UPDATEHIDDEN added the child is updated as well. The row after the subtree is
  // updated in each case, so skipping must end where the subtree ends.
  const Case cases[] = {
      {0, 1, 1, 1},
      {QZPROPITEM_HIDDEN, 1, 0, 1},
      {QZPROPITEM_HIDDEN | QZPROPITEM_UPDATEHIDDEN, 1, 1, 1},
  };
  for (const Case& c : cases) {
    GridFixture f(rows);
    f.Row(1)->flags |= c.parentFlags;
    // Cleared after the fixture is built, because putting the rows into the grid may already have
    // run the callbacks.
    for (int& n : calls) n = 0;
    f.grid.Relayout();
    EXPECT_EQ(c.parentCalls, calls[1]) << c.parentFlags;
    EXPECT_EQ(c.childCalls, calls[2]) << c.parentFlags;
    EXPECT_EQ(c.afterCalls, calls[3]) << c.parentFlags;
  }
}

TEST(PropGridMouse, ASelectedRowBelowTheViewIsScrolledIntoView) {
  static const tQZPROPERTYDESC many[] = {
#define ROW(n) {n, MakeStyle, 0, L"Row " #n, CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0}
      ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),  ROW(8),  ROW(9),  ROW(10),
      ROW(11), ROW(12), ROW(13), ROW(14), ROW(15), ROW(16), ROW(17), ROW(18), ROW(19), ROW(20),
      ROW(21), ROW(22), ROW(23), ROW(24), ROW(25), ROW(26), ROW(27), ROW(28), ROW(29), ROW(30),
#undef ROW
      {},
  };
  GridFixture f(many);
  RECT client;
  GetClientRect(f.grid.Window(), &client);
  // At a height of 100 the thirty rows cannot all fit, so selecting row 25 has to scroll.
  SetWindowPos(f.grid.Window(), nullptr, 0, 0, client.right, 100, SWP_NOZORDER);
  f.app.Play({
      [&] { SetFocus(f.grid.Window()); },
      [&] { f.grid.SelectIndex(25); },
  });
  const tQZPROPERTYITEM* row = f.grid.GetItem(25);
  ASSERT_EQ(25, f.grid.GetSelectedIndex());
  // Read again, because the window was made smaller since the first reading.
  GetClientRect(f.grid.Window(), &client);
  // Row rectangles are in content coordinates and do not move with scrolling, so they are compared
  // with ScrollY. With rows 20 high, row 25 spans 500 to 520, and in a client area 100 high
  // ScrollY has to lie between 420 and 500.
  EXPECT_GE(row->rcRow.top, f.grid.ScrollY());
  EXPECT_LE(row->rcRow.bottom, f.grid.ScrollY() + client.bottom);
  f.app.Play({[&] { f.grid.SelectIndex(0); }});
  EXPECT_EQ(0, f.grid.ScrollY()) << "and back up to the first row";
}

TEST(PropGridTooltips, TruncatedNamesAndValuesGetTipsPlacedOverTheirText) {
  const tQZPROPERTYDESC rows[] = {
      {1, MakeStyle, 0, L"A row name far too long for its narrow name column", CQzPCCH_Default::Create, nullptr,
       nullptr, nullptr, nullptr, 0},
      {2, MakeStyle, 0, L"Short", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
      {},
  };
  GridFixture f(rows);
  // The second row has a short name and a long value, the first a long name and no value text, so
  // each row needs exactly one tip.
  dynamic_cast<CQzPCCH_Default*>(f.grid.FindItemHandler(nullptr, 2, 0))
      ->SetText(L"A value text that runs well past the right edge of its value cell, and further still");
  // A narrow name column cuts off the first name while Short still fits.
  f.grid.SetDividerX(80);
  f.grid.LayoutRows();
  HWND tip = f.grid.Tooltip();
  ASSERT_NE(nullptr, tip);
  EXPECT_EQ(2, static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0))) << "the first row's name, the second's value";
  struct Case {
    UINT_PTR id;
    int row;
    bool value;
  };
  // The tool ids used here are twice the row's index, plus one for the value: the name of row 0 is
  // tool 0, the value of row 1 is tool 3. The second number in each case is the row's id, not its
  // index.
  for (const Case c : {Case{0, 1, false}, Case{2 + 1, 2, true}}) {
    NMHDR show{tip, c.id, static_cast<UINT>(TTN_SHOW)};
    // The notification is sent by hand, so the test does not depend on hovering or on delays. A
    // nonzero answer to TTN_SHOW tells the tooltip that its position has been set and must be
    // kept.
    EXPECT_EQ(1, SendMessageW(f.grid.Window(), WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&show))) << c.id;
    RECT window;
    GetWindowRect(tip, &window);
    // With FALSE the message turns the tip's window rectangle into its text rectangle. The tip's
    // text, not its border, has to lie over the text in the cell.
    SendMessageW(tip, TTM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&window));
    const tQZPROPERTYITEM* item = f.Row(c.row);
    POINT expected{c.value ? item->rcValue.left : item->rcName.left, item->rcName.top};
    ClientToScreen(f.grid.Window(), &expected);
    EXPECT_NEAR(expected.x, window.left, 1) << "tool " << c.id;
    EXPECT_NEAR(expected.y, window.top, 1) << "tool " << c.id;
  }
}

}  // namespace

// The column divider as the user drags it: the drag begins once the mouse
// has left a small square around the press, follows the mouse, stops short of
// the narrower column's minimum, and Escape before the release puts it back.
TEST(PropGridMouse, TheDividerFollowsADragAndEscapePutsItBack) {
  constexpr int kRowY = 10;
  struct Case {
    const char* name;
    int moveBy;      // the mouse's last place, from the press on the divider
    bool escape;     // Escape before the release
    int expectedBy;  // where the divider ends, from where it began (kToMinimum: at the minimum)
  };
  // A marker far outside real offsets. It is replaced by the minimum column width once the grid's
  // size is known.
  constexpr int kToMinimum = -100000;
  const Case cases[] = {
      {"a drag right", 60, false, 60},
      {"a drag left", -40, false, -40},
      {"a move inside the starting square", 2, false, 0},
      {"Escape during the drag", 60, true, 0},
      {"a drag past the left edge", -1000, false, kToMinimum},
  };
  for (const Case& c : cases) {
    GridFixture f;
    HWND grid = f.grid.Window();
    RECT client;
    GetClientRect(grid, &client);
    const int start = f.grid.DividerX();
    // Half the width, rounded up: a client width of 301 gives 151.
    EXPECT_EQ((client.right + 1) / 2, start) << c.name << ": placed at the grid's share";
    // The minimum is a tenth of the width but at most 50: a width of 360 gives 36, and from 500 on
    // it stays 50.
    const int minimum = std::min(50, static_cast<int>(client.right) / 10);
    const int to = start + c.moveBy;
    f.app.Play({[&] {
                  SetFocus(grid);
                  PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start + 1, kRowY));
                  for (int step = 1; step <= 4; ++step) {
                    // Four even moves from the press at start + 1, the last one exactly at the
                    // target. For a drag of 60 the offsets from start are 15, 30, 45 and 60. For
                    // the move of 2 the mouse ends one pixel from the press, too near to begin a
                    // drag.
                    const int x = start + 1 + (to - start - 1) * step / 4;
                    // The drag past the left edge makes x negative. The coordinate travels as a
                    // signed 16-bit value in the low word, so -820 must arrive as -820 and not as
                    // 64716.
                    PostMessageW(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<short>(x), kRowY));
                  }
                },
                [&] {
                  // Escape has its own step between the moves and the release, so it arrives while
                  // the drag is under way. The release that follows must not move the divider
                  // again.
                  if (c.escape) PostKey(grid, VK_ESCAPE);
                },
                [&] { PostMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<short>(to), kRowY)); }});
    const int expected = c.expectedBy == kToMinimum ? minimum : start + c.expectedBy;
    EXPECT_EQ(expected, f.grid.DividerX()) << c.name;
    EXPECT_EQ(nullptr, GetCapture()) << c.name << ": the mouse is let go";
    // Escape outside a drag reaches the owner as IDCANCEL, so during a drag the grid has to use
    // the key up itself.
    EXPECT_TRUE(f.owner.commands.empty()) << c.name << ": the owner hears no Escape of a drag";
  }
}

// A size change keeps the divider at its share of the width.
TEST(PropGridMouse, AResizeKeepsTheDraggedDividersShare) {
  GridFixture f;
  HWND grid = f.grid.Window();
  RECT client;
  GetClientRect(grid, &client);
  const int start = f.grid.DividerX();
  const int dragged = start + 60;
  f.app.Play({[&] {
    PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start, 10));
    // The first move leaves the starting square and begins the drag, and the second sets the final
    // place.
    PostMessageW(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start + 30, 10));
    PostMessageW(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(dragged, 10));
    PostMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(dragged, 10));
  }});
  ASSERT_EQ(dragged, f.grid.DividerX());
  RECT window;
  GetWindowRect(grid, &window);
  // The outer width is halved, but the borders keep their size, so the client width is not exactly
  // half and is measured again below.
  SetWindowPos(grid, nullptr, 0, 0, (window.right - window.left) / 2, window.bottom - window.top,
               SWP_NOZORDER | SWP_NOMOVE);
  RECT half;
  GetClientRect(grid, &half);
  // With a client width of 360 and the divider at 240, a new width of 180 should put it at 120.
  // One pixel of difference is allowed for rounding.
  EXPECT_NEAR(static_cast<double>(dragged) * half.right / client.right, f.grid.DividerX(), 1.0);
}

// Over the divider the pointer is the left-right resize cursor; elsewhere in
// the grid the grid's own.
TEST(PropGridMouse, TheResizeCursorShowsOverTheDividerOnly) {
  GridFixture f;
  HWND grid = f.grid.Window();
  // A system cursor loaded with a null instance is shared, so the same handle comes back each time
  // and the handles can be compared.
  HCURSOR resize = LoadCursorW(nullptr, IDC_SIZEWE);
  struct Case {
    const char* name;
    int fromDivider;
    bool resizeCursor;
  };
  // The left edge is part of the bar and the right edge is not: offset -3 shows the resize cursor,
  // offset 3 does not.
  for (const Case c : {Case{"on the divider", 0, true}, Case{"at the bar's left edge", -3, true},
                       Case{"just right of the bar", 3, false}, Case{"in the values", 60, false}}) {
    // Start from the arrow, so that a resize cursor left by the case before cannot count for this
    // one.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    POINT at{f.grid.DividerX() + c.fromDivider, 10};
    ClientToScreen(grid, &at);
    // WM_SETCURSOR carries a hit-test code but no position, so the real pointer has to be at the
    // tested place.
    ASSERT_TRUE(SetCursorPos(at.x, at.y)) << c.name;
    SendMessageW(grid, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(c.resizeCursor, GetCursor() == resize) << c.name;
  }
}
