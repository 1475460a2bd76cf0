// A toolbar of text buttons and separators, narrowed step by step: its
// buttons go on in further rows, each lies whole inside the width and none
// overlaps another, hidden buttons take no room and a width that holds them all gives one row again.
#include "kernel/ui/qztoolbarwrap.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

// Texts take commands from here upward in their order, while every separator gets 0, so a
// separator has no command of its own to be addressed by.
constexpr UINT kFirstCommand = 100;

// Each test gets a fresh toolbar of ten text buttons and four separators in a popup owner, so
// breaks made or buttons hidden by one test do not reach the next. Expectations are measured from
// the laid-out items instead of being written in pixels, because text widths depend on the font.
class ToolbarWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    owner = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the control from sizing and placing itself by its
    // owner, so the layout does not simply follow the owner's 800 pixels.
    toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                              WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NORESIZE |
                                  CCS_NOPARENTALIGN,
                              0, 0, 800, 30, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(toolbar, nullptr);
    // The control has to know the structure size before the first button is added. The font is set
    // ahead of the buttons too, since autosized buttons take their width from their text.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // Texts of different lengths, with separators between groups and a
    // drop-down button, as the program's tool windows have them.
    static const wchar_t* kTexts[] = {L"Remove Unused", L"Import", nullptr, L"Remove", L"Properties", L"Media FX",
                                      nullptr, L"Play", L"Stop", L"Auto", nullptr, L"Views", nullptr, L"Search"};
    UINT command = kFirstCommand;
    for (const wchar_t* text : kTexts) {
      TBBUTTON b{};
      // For a separator iBitmap is its width in pixels, here 6; a text button carries no image.
      b.iBitmap = text ? I_IMAGENONE : 6;
      b.idCommand = text ? int(command++) : 0;
      b.fsState = TBSTATE_ENABLED;
      // The command was already counted up two lines above, so the comparison with 110 picks the
      // button with command 109, the tenth text, "Search".
      b.fsStyle = text ? BYTE(BTNS_AUTOSIZE | BTNS_SHOWTEXT | (command == kFirstCommand + 10 ? BTNS_DROPDOWN : 0))
                       : BYTE(BTNS_SEP);
      b.iString = reinterpret_cast<INT_PTR>(text);
      SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
    }
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  }
  void TearDown() override { DestroyWindow(owner); }

  struct Item {
    RECT rect;
    bool separator, hidden;
  };
  // Asks the control again on each call; a list taken before a wrap or a state change keeps the
  // old rectangles.
  std::vector<Item> Items() {
    std::vector<Item> items;
    const int count = int(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      TBBUTTON b{};
      SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
      // Starts empty because the control gives no rectangle for a hidden button.
      RECT r{};
      SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      items.push_back(Item{r, (b.fsStyle & BTNS_SEP) != 0, (b.fsState & TBSTATE_HIDDEN) != 0});
    }
    return items;
  }
  // Separators are left out, so this is the narrowest width at which every button can still lie
  // whole in a row.
  int Widest() {
    int widest = 0;
    for (const Item& item : Items())
      if (!item.separator) widest = std::max(widest, int(item.rect.right - item.rect.left));
    return widest;
  }

  HWND owner = nullptr;
  HWND toolbar = nullptr;
};

TEST_F(ToolbarWrapTest, NarrowedTheButtonsGoOnInRowsThatFitAndNeverOverlap) {
  const int oneRow = QzToolbar_OneRowWidth(toolbar);
  ASSERT_GT(oneRow, 300);
  const int widest = Widest();
  int lastRows = 1;
  // The widths go from wide to narrow because lastRows carries the row count of the previous width
  // into the next comparison. They include both sides of the edge: oneRow must still give one row,
  // while oneRow - 1 is one pixel short.
  for (int width : {oneRow + 50, oneRow, oneRow - 1, 400, 300, 230, 160, widest + 8, widest}) {
    SCOPED_TRACE(width);
    const QzToolbarRows rows = QzToolbar_WrapTo(toolbar, width);
    const std::vector<Item> items = Items();
    std::set<LONG> tops;
    int lowest = 0, rightmost = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const RECT& r = items[i].rect;
      EXPECT_LE(r.right, width) << "item " << i << " cut off at the right";
      // Rows are counted by the distinct tops of buttons alone, so a separator by itself in a row
      // adds nothing here.
      if (!items[i].separator) tops.insert(r.top);
      lowest = std::max(lowest, int(r.bottom));
      rightmost = std::max(rightmost, int(r.right));
      for (size_t j = i + 1; j < items.size(); ++j) {
        RECT meet{};
        // IntersectRect is true just for a shared area, so neighbours that touch at an edge pass.
        EXPECT_FALSE(IntersectRect(&meet, &r, &items[j].rect)) << "items " << i << " and " << j << " overlap";
      }
    }
    // Narrower than a separator and the button after it, the separator keeps a row of its own.
    if (width >= widest + 8) EXPECT_EQ(rows.rows, int(tops.size())) << "the rows reported are the rows laid out";
    EXPECT_EQ(rows.height, lowest);
    EXPECT_EQ(rows.width, rightmost);
    EXPECT_GE(rows.rows, lastRows) << "a narrower width never takes fewer rows";
    lastRows = rows.rows;
    if (width >= oneRow) EXPECT_EQ(rows.rows, 1) << "room for all: one row";
  }
  // With ten buttons the bound of 8 leaves room for short neighbours sharing a row.
  EXPECT_GE(lastRows, 8) << "one button a row at the widest button's width";
  // Wide again: one row, every break gone.
  EXPECT_EQ(QzToolbar_WrapTo(toolbar, INT_MAX).rows, 1);
  for (const Item& item : Items()) EXPECT_EQ(item.rect.top, Items().front().rect.top);
}

TEST_F(ToolbarWrapTest, AButtonWiderThanTheRowKeepsARowOfItsOwnAndHiddenButtonsTakeNoRoom) {
  const int widest = Widest();
  // Half the widest button's width cannot hold that button, so the wrap has to accept a row wider
  // than asked instead of looking for a break that fits.
  const QzToolbarRows narrow = QzToolbar_WrapTo(toolbar, widest / 2);
  const std::vector<Item> items = Items();
  std::set<LONG> tops;
  int buttons = 0;
  for (const Item& item : items) {
    if (item.separator) continue;
    ++buttons;
    tops.insert(item.rect.top);
  }
  EXPECT_EQ(int(tops.size()), buttons) << "one button a row";
  // At least, not exactly: a separator may take a row too, and that row has no button top to be
  // counted above.
  EXPECT_GE(narrow.rows, buttons);
  // All but the first two buttons hidden: those two fit in one row of their width.
  const int width = (items[0].rect.right - items[0].rect.left) + (items[1].rect.right - items[1].rect.left);
  for (size_t i = 2; i < items.size(); ++i) {
    // TBIF_BYINDEX makes the message take a position instead of a command, which is the way to
    // reach the separators, as they share command 0. The state is replaced as a whole, not merged
    // with the old one.
    TBBUTTONINFOW info{sizeof(info), TBIF_BYINDEX | TBIF_STATE};
    info.fsState = TBSTATE_ENABLED | TBSTATE_HIDDEN;
    SendMessageW(toolbar, TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
  }
  EXPECT_EQ(QzToolbar_WrapTo(toolbar, width).rows, 1) << "the hidden buttons take no room";
  EXPECT_EQ(QzToolbar_WrapTo(nullptr, 100).rows, 1);
  EXPECT_EQ(QzToolbar_WrapTo(toolbar, 0).rows, 1) << "no width: nothing changed";
}

}  // namespace
