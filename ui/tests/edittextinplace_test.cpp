// The in-place text editor driven by typed characters, keys and clicks:
// which ending keeps the edit, the length limit, and where it sits.
#include "ui/edittextinplace.h"

#include <gtest/gtest.h>

#include "kernel/ui/qzuifont.h"
#include "ui/tests/propgridtestkit.h"
#include "ui/tests/uitestwindows.h"

namespace {

constexpr wchar_t kParentClass[] = L"TavroEditInPlaceParent";
const RECT kCell{30, 40, 190, 80};

enum class End { Enter, Escape, ClickParent };

TEST(EditTextInPlace, TheEndingDecidesWhetherTheTypedTextIsKept) {
  const struct {
    const char* what;
    const wchar_t* typed;
    int maxLength;
    End end;
    const wchar_t* result;
    int reason;
  } kCases[] = {
      {"Enter keeps it", L"Bass", 20, End::Enter, L"Bass", QZPOPUP_END_ENTER},
      {"Escape withdraws it", L"Bass", 20, End::Escape, L"Take 1", QZPOPUP_END_ESCAPE},
      {"a click elsewhere keeps it", L"Bass", 20, End::ClickParent, L"Bass", QZPOPUP_END_OUTSIDE},
      {"typing stops at the limit", L"Drums and more", 5, End::Enter, L"Drums", QZPOPUP_END_ENTER},
  };
  for (const auto& c : kCases) {
    ScriptApp app;
    PopupParent parent(kParentClass);
    wchar_t text[32] = L"Take 1";
    QZEDITTEXTINPLACE edit{text, c.maxLength, nullptr, 0, FALSE};
    int reason = -1;
    RECT placed{};
    std::wstring shownAtStart;
    HRESULT hr = E_FAIL;
    app.Play({
        [&] { hr = QzHidingDialog_EditTextInPlace(parent.Window(), kCell, &edit, &reason); },
        [&] {
          HWND popup = app.HidingDialog();
          ASSERT_NE(nullptr, popup) << c.what;
          GetWindowRect(popup, &placed);
          HWND control = GetDlgItem(popup, kEditInPlaceControlId);
          shownAtStart = TextOf(control);
          EXPECT_EQ(control, GetFocus()) << c.what;
          PostText(control, c.typed);  // replaces the whole text, which starts selected
        },
        [&] {
          HWND control = GetFocus();
          if (c.end == End::Enter) PostKey(control, VK_RETURN);
          if (c.end == End::Escape) PostKey(control, VK_ESCAPE);
          if (c.end == End::ClickParent) PostClick(parent.Window(), 250, 150);
        },
    });
    EXPECT_FALSE(app.stuck) << c.what;
    EXPECT_EQ(S_OK, hr) << c.what;
    EXPECT_EQ(c.reason, reason) << c.what;
    EXPECT_EQ(std::wstring(L"Take 1"), shownAtStart) << c.what;
    EXPECT_EQ(std::wstring(c.result), std::wstring(text)) << c.what;

    // Over the cell's width, the font's height plus 4, centred on the cell.
    POINT origin{0, 0};
    ClientToScreen(parent.Window(), &origin);
    EXPECT_EQ(origin.x + kCell.left, placed.left) << c.what;
    EXPECT_EQ(kCell.right - kCell.left, placed.right - placed.left) << c.what;
    const int height = placed.bottom - placed.top;
    EXPECT_GT(height, 4) << c.what;
    EXPECT_LE(std::abs((placed.top - origin.y) * 2 + height - (kCell.top + kCell.bottom)), 1) << c.what;
  }
}

TEST(EditTextInPlace, PlacementAndBadArguments) {
  const struct {
    RECT rect;
    int fontHeight;
    RECT expected;
  } kCases[] = {
      {{0, 0, 100, 20}, 16, {0, 0, 100, 20}},
      {{10, 10, 50, 41}, 13, {10, 17, 50, 34}},
      {{0, -10, 10, 0}, 12, {0, -13, 10, 3}},  // rounded toward zero
  };
  for (const auto& c : kCases) {
    const RECT got = EditTextInPlace_Placement(c.rect, c.fontHeight);
    EXPECT_EQ(c.expected.top, got.top);
    EXPECT_EQ(c.expected.bottom, got.bottom);
    EXPECT_EQ(c.expected.left, got.left);
    EXPECT_EQ(c.expected.right, got.right);
  }
  wchar_t text[4] = L"x";
  QZEDITTEXTINPLACE edit{text, 3, nullptr, 0, FALSE};
  EXPECT_EQ(E_POINTER, QzHidingDialog_EditTextInPlace(GetDesktopWindow(), kCell, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, QzHidingDialog_EditTextInPlace(nullptr, kCell, &edit, nullptr));
  edit.maxLength = -1;
  EXPECT_EQ(E_INVALIDARG, QzHidingDialog_EditTextInPlace(GetDesktopWindow(), kCell, &edit, nullptr));
}

}  // namespace
