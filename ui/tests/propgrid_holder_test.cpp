// The grid inside its holder: the category bar picks which rows show, the
// info pane follows the selected row, Enter reaches the holder's parent, and
// the bar between grid and info pane never squeezes the grid below eight
// text lines.
#include <gtest/gtest.h>

#include "kernel/ui/qzuifont.h"
#include "ui/propgrid/propgridholder.h"
#include "ui/tests/propgridtestkit.h"

namespace {

// Lookups by id search the whole grid, so category ids and row ids share one number space and must
// not repeat.
enum : int { kCatLook = 1, kLookSize = 10, kCatSound = 2, kSoundVolume = 20, kSoundPan = 21 };

// The text up to the newline is the row's name and the info pane's title, and the rest is the
// pane's body. The empty entry ends the table.
const tQZPROPERTYDESC kLookRows[] = {
    {kLookSize, MakeStyle, 0, L"Size\nHow large the title is drawn.", CQzPCCH_Default::Create, nullptr, nullptr,
     nullptr, nullptr, 0},
    {},
};
const tQZPROPERTYDESC kSoundRows[] = {
    {kSoundVolume, MakeStyle, 0, L"Volume", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {kSoundPan, MakeStyle, 0, L"Pan", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {},
};
const tQZPROPERTYDESC kCategoryRows[] = {
    {kCatLook, MakeStyle, QZPROPDESC_CATEGORY | QZPROPDESC_EXPANDED, L"Look\nHow it looks.", nullptr, nullptr, nullptr,
     nullptr, kLookRows, 0},
    {kCatSound, MakeStyle, QZPROPDESC_CATEGORY | QZPROPDESC_EXPANDED, L"Sound", nullptr, nullptr, nullptr, nullptr,
     kSoundRows, 0},
    {},
};

// Members are built in the order app, owner, holder and destroyed in reverse, so the holder goes
// while its parent window and the app still exist.
class HolderFixture {
 public:
  explicit HolderFixture(const tQZPROPERTYDESC* rows) {
    auto* grid = new CQzPropertyCtl(0.6, 1);
    EXPECT_EQ(S_OK, holder.Create(grid, owner.Window(), 5, 0, 0));
    holder.ShowCategoryBar(TRUE);
    RECT client;
    GetClientRect(owner.Window(), &client);
    // The holder gets its real size before SetItems, so the rows arrive in a window that already
    // has room for them.
    SetWindowPos(holder.Window(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
    grid->SetItems(rows, 0x7fffffff);
  }
  CQzPropertyCtl& Grid() { return *holder.Grid(); }
  // A row that is folded, hidden or filtered out has an empty rcRow. The id must be in the table,
  // because the result of FindItem is used without a null test.
  bool Shown(int id) {
    const tQZPROPERTYITEM* item = Grid().FindItem(nullptr, id, 0);
    return item->rcRow.bottom > item->rcRow.top;
  }
  int SelectedId() {
    tQZPROPERTYITEM* item = Grid().GetItem(Grid().GetSelectedIndex());
    return item ? item->desc->id : -1;
  }
  ScriptApp app;
  GridOwner owner{360, 420};
  CQzPropertyCtlHolder holder;
};

TEST(PropGridHolder, CategoryButtonsPickTheRowsTheGridShows) {
  HolderFixture f(kCategoryRows);
  CQzCategoryCtl& bar = f.holder.CategoryBar();
  ASSERT_EQ(2, bar.ButtonCount());
  EXPECT_EQ(L"Look", bar.Button(0).text);
  EXPECT_EQ(0, bar.Selection()) << "the first enabled button is chosen";
  EXPECT_TRUE(f.Shown(kLookSize));
  EXPECT_FALSE(f.Shown(kSoundVolume));
  EXPECT_FALSE(f.Shown(kCatLook)) << "the category row itself gives way to its button";
  f.app.Play({
      [&] {
        RECT client;
        GetClientRect(bar.Window(), &client);
        // Three quarters across lands on the second of the two buttons; in a bar 360 wide that is
        // x = 270.
        PostClick(bar.Window(), client.right * 3 / 4, client.bottom / 2);
      },
  });
  EXPECT_EQ(1, bar.Selection());
  EXPECT_EQ(kCatSound, f.Grid().GetSelectedCategoryId());
  EXPECT_TRUE(f.Shown(kSoundVolume));
  EXPECT_TRUE(f.Shown(kSoundPan));
  EXPECT_FALSE(f.Shown(kLookSize));
  // A remembered button that became disabled gives way to the first enabled one.
  f.Grid().FindItem(nullptr, kCatSound, 0)->flags |= QZPROPITEM_DISABLED;
  // The flag above was written straight into the item, so it takes this layout pass for the bar to
  // choose again.
  f.Grid().LayoutRows();
  EXPECT_EQ(0, bar.Selection());
  EXPECT_TRUE(f.Shown(kLookSize));
}

TEST(PropGridHolder, RowsWithoutCategoriesLeaveTheBarEmptyAndShowEverything) {
  HolderFixture f(kTypicalRows);
  EXPECT_EQ(0, f.holder.CategoryBar().ButtonCount());
  EXPECT_TRUE(f.Shown(kRowPicture));
  EXPECT_TRUE(f.Shown(kRowOpacity));
  EXPECT_TRUE(f.Shown(kRowNotes));
}

TEST(PropGridHolder, InfoPaneShowsTheDescriptionOfTheRowOrItsNearestAncestor) {
  HolderFixture f(kCategoryRows);
  CQzPropertyCtlInfo& info = f.holder.Info();
  // The selection is requested inside Play and read after Play returns, when the message loop has
  // had its turn.
  f.app.Play({[&] { f.Grid().SelectIndex(f.Grid().IndexOf(f.Grid().FindItem(nullptr, kLookSize, 0))); }});
  EXPECT_EQ(L"Size", info.Title());
  EXPECT_EQ(L"How large the title is drawn.", info.Body());
  // Look is the category chosen at the start, so Sound has to be chosen before its Pan row can be
  // shown and selected.
  f.Grid().SelectCategoryById(kCatSound);
  f.app.Play({[&] { f.Grid().SelectIndex(f.Grid().IndexOf(f.Grid().FindItem(nullptr, kSoundPan, 0))); }});
  EXPECT_EQ(kSoundPan, f.SelectedId());
  EXPECT_EQ(L"", info.Title()) << "neither the row nor its category has a description";
}

TEST(PropGridHolder, EnterInTheGridReachesTheHoldersParentAsOk) {
  HolderFixture f(kCategoryRows);
  f.app.Play({
      [&] { SetFocus(f.holder.Window()); },
      [&] {
        EXPECT_EQ(f.Grid().Window(), GetFocus()) << "the holder hands its focus to the grid";
        PostKey(f.Grid().Window(), VK_RETURN);
      },
  });
  // Calling back() on an empty vector is undefined, so the test stops here if no command came.
  ASSERT_FALSE(f.owner.commands.empty());
  EXPECT_EQ(IDOK, f.owner.commands.back());
}

TEST(PropGridHolder, TheInfoPaneStartsFourLinesHighAfterItsWindowWasEmpty) {
  HolderFixture f(kCategoryRows);
  // With a text height of 15 this gives 4 * 15 + 2 = 62 pixels.
  const int lines4 = 4 * QzGetUIFontTextHeight(100, L"Ag") + 2;
  EXPECT_EQ(lines4, f.holder.InfoHeight()) << "a zero-size start does not fold the pane for good";
  RECT info;
  GetClientRect(f.holder.Info().Window(), &info);
  EXPECT_EQ(lines4, info.bottom);
}

TEST(PropGridHolder, DraggingTheBarNeverLeavesTheGridFewerThanEightLines) {
  HolderFixture f(kCategoryRows);
  const int lines8 = 8 * QzGetUIFontTextHeight(100, L"Ag");
  const int x = 20;
  // With 15-pixel lines the limit is 120, so 0 and 40 ask for too short a grid. 1000 pushes the
  // other way, where the info pane must not get a negative height.
  for (int target : {0, 40, 200, 1000}) {
    f.app.Play({[&] {
      // The bar's place is read afresh in each pass, because the drag before it may have moved the
      // bar.
      PostMessageW(f.holder.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, f.holder.BarRect().top + 2));
      PostMessageW(f.holder.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, target));
      PostMessageW(f.holder.Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, target));
    }});
    RECT grid;
    GetClientRect(f.Grid().Window(), &grid);
    EXPECT_GE(grid.bottom, lines8) << "dragged to " << target;
    EXPECT_GE(f.holder.InfoHeight(), 0) << "dragged to " << target;
  }
}

}  // namespace
