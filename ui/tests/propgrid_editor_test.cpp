// The grid's numeric, list and colour rows edited as a user edits them:
// clicks on the value cells, typing into the in-place editors, the spinner,
// the drop-down slider and list, Enter, Escape and Tab; checked through the
// values the handlers hold and the changes and pop-up notices the owner gets.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cmath>
#include <string>

#include "ui/propgridcoloureditor.h"
#include "ui/propgridlisteditor.h"
#include "ui/propgridnumbereditor.h"
#include "ui/tests/propgridtestkit.h"

namespace {

std::vector<int> CodesOf(const OwnerData& data, int id) {
  std::vector<int> codes;
  for (const ChangeSeen& c : data.changes)
    if (c.id == id) codes.push_back(c.code);
  return codes;
}

TEST(PropGridNumberEditor, TypedNumberAndEnterReachTheOwner) {
  GridFixture f;
  CQzPCCH_Double* opacity = f.Double(kRowOpacity);
  opacity->SetValue(0.5, TRUE, FALSE);
  HWND edit = nullptr;
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] {
        ASSERT_NE(nullptr, opacity->Popup());
        edit = opacity->Popup()->Edit();
        EXPECT_EQ(edit, GetFocus());
        EXPECT_EQ(L"0.500", TextOf(edit));
        PostKey(edit, VK_DELETE);
        PostText(edit, L"0.25");
      },
      [&] { PostKey(edit, VK_RETURN); },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_EQ(nullptr, opacity->Popup());
  EXPECT_DOUBLE_EQ(0.25, opacity->Value());
  EXPECT_EQ(L"0.250", opacity->GetText());
  EXPECT_EQ((std::vector<int>{QZPROPCHANGE_STEP, QZPROPCHANGE_FINAL}), CodesOf(f.data, kRowOpacity));
  ASSERT_EQ(2u, f.owner.popups.size());
  EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), f.owner.popups[0].message);
  EXPECT_EQ(static_cast<UINT>(WM_DESTROY), f.owner.popups[1].message);
  EXPECT_EQ(kRowOpacity, f.owner.popups[1].rowId);
  EXPECT_EQ(kRowOpacity, f.SelectedId());
  EXPECT_EQ(f.grid.Window(), GetFocus()) << "Enter gives the focus back to the grid";
}

}  // namespace
