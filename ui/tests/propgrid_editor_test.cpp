// The grid's numeric, list and colour rows edited as a user edits them:
// clicks on the value cells, typing into the in-place editors, the spinner,
// the drop-down slider and list, Enter, Escape and Tab; checked through the
// values the handlers hold and the changes and pop-up notices the owner gets.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/propgrid/propgridnumbertext.h"
#include "ui/controls/colorpick.h"
#include "ui/propgrid/propgridcoloureditor.h"
#include "ui/propgrid/propgridlisteditor.h"
#include "ui/propgrid/propgridnumbereditor.h"
#include "ui/tests/propgridtestkit.h"

namespace {

// Keeps the order in which the changes came, so that a test can compare the whole sequence of one
// row and ignore the other rows.
std::vector<int> CodesOf(const OwnerData& data, int id) {
  std::vector<int> codes;
  for (const ChangeSeen& c : data.changes)
    if (c.id == id) codes.push_back(c.code);
  return codes;
}

TEST(PropGridNumberEditor, TypedNumberAndEnterReachTheOwner) {
  GridFixture f;
  CQzPCCH_Double* opacity = f.Double(kRowOpacity);
  // TRUE makes this the row's first value and replaces what it held; FALSE in the same place adds
  // a further value, which can make the row mixed.
  opacity->SetValue(0.5, TRUE, FALSE);
  HWND edit = nullptr;
  // The click opens an editor that stays open while the later steps play. The steps share locals
  // by reference: `edit` is filled in by the second and used by the third.
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] {
        ASSERT_NE(nullptr, opacity->Popup());
        edit = opacity->Popup()->Edit();
        EXPECT_EQ(edit, GetFocus());
        EXPECT_EQ(L"0.500", TextOf(edit));
        // One Delete empties the edit, so its text must be selected when the editor opens.
        // Otherwise the new digits would be mixed into "0.500".
        PostKey(edit, VK_DELETE);
        PostText(edit, L"0.25");
      },
      [&] { PostKey(edit, VK_RETURN); },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_EQ(nullptr, opacity->Popup());
  EXPECT_DOUBLE_EQ(0.25, opacity->Value());
  EXPECT_EQ(L"0.250", opacity->GetText());
  // Four typed characters give one step and one final change: a half-typed "0.2" is not reported
  // on its own.
  EXPECT_EQ((std::vector<int>{QZPROPCHANGE_STEP, QZPROPCHANGE_FINAL}), CodesOf(f.data, kRowOpacity));
  // The owner hears of the editor twice, when it is set up and when it is destroyed, and the
  // second notice still names the row.
  ASSERT_EQ(2u, f.owner.popups.size());
  EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), f.owner.popups[0].message);
  EXPECT_EQ(static_cast<UINT>(WM_DESTROY), f.owner.popups[1].message);
  EXPECT_EQ(kRowOpacity, f.owner.popups[1].rowId);
  EXPECT_EQ(kRowOpacity, f.SelectedId());
  EXPECT_EQ(f.grid.Window(), GetFocus()) << "Enter gives the focus back to the grid";
}


// Opens the opacity row's editor, replaces its text and presses Enter.
void TypeIntoOpacity(GridFixture& f, const std::wstring& text) {
  HWND edit = nullptr;
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] {
        ASSERT_NE(nullptr, f.Double(kRowOpacity)->Popup());
        edit = f.Double(kRowOpacity)->Popup()->Edit();
        PostKey(edit, VK_DELETE);
        PostText(edit, text);
      },
      [&] { PostKey(edit, VK_RETURN); },
  });
}

// The row takes 0 to 1 with both ends included. Enter on a refused text still closes the editor,
// but the value stays 0.5 and the owner hears nothing.
TEST(PropGridNumberEditor, InvalidTypedTextIsRefusedAndTheValueStands) {
  struct Case {
    const wchar_t* text;
    bool taken;
    double value;
  };
  // 300 ones are about 1.1e299, still a finite double but far above the limit of 1. The string is
  // a local of its own because the table keeps just a pointer into it.
  const std::wstring longDigits(300, L'1');
  // A comma is refused unless it is the user's own decimal separator.
  const bool commaIsTheUsers = PropGrid_UserDecimalSeparator() == L',';
  // 1.0001 and -0.5 are refused, not moved to the nearest limit. The C library's number parser
  // would also read "nan", "inf" and the hexadecimal "0x1p-1", so these rows show that such forms
  // are kept out. Blanks around a number and a leading plus do no harm.
  const Case cases[] = {
      {L"", false, 0.5},          {L"   ", false, 0.5},       {L"5", false, 0.5},
      {L"-0.5", false, 0.5},      {L"1.0001", false, 0.5},    {L"nan", false, 0.5},
      {L"NaN", false, 0.5},       {L"inf", false, 0.5},       {L"1e999", false, 0.5},
      {L"0x1p-1", false, 0.5},    {L"abc", false, 0.5},       {L"0.5.5", false, 0.5},
      {L"1,234.5", false, 0.5},   {L"--0.2", false, 0.5},     {L"0.2e", false, 0.5},
      {longDigits.c_str(), false, 0.5},
      {L"0,25", commaIsTheUsers, commaIsTheUsers ? 0.25 : 0.5},      {L" 0.75 ", true, 0.75},    {L"1", true, 1.0},
      {L"0", true, 0.0},          {L"2.5e-1", true, 0.25},    {L"+0.125", true, 0.125},
  };
  for (const Case& c : cases) {
    GridFixture f;
    f.Double(kRowOpacity)->SetValue(0.5, TRUE, FALSE);
    TypeIntoOpacity(f, c.text);
    const std::wstring shown = c.text;
    EXPECT_FALSE(f.app.stuck) << shown.substr(0, 20);
    EXPECT_DOUBLE_EQ(c.value, f.Double(kRowOpacity)->Value()) << shown.substr(0, 20);
    if (c.taken)
      EXPECT_EQ((std::vector<int>{QZPROPCHANGE_STEP, QZPROPCHANGE_FINAL}), CodesOf(f.data, kRowOpacity)) << shown;
    else
      EXPECT_TRUE(CodesOf(f.data, kRowOpacity).empty()) << "a refused text reports no change: " << shown.substr(0, 20);
  }
}

// A point in the upper or lower half of the spinner.
void PostSpin(HWND spinner, bool up) {
  RECT r;
  GetClientRect(spinner, &r);
  // A quarter and three quarters of the height are the middles of the two halves, well away from
  // the line between them.
  PostClick(spinner, r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
}

// 0.5 + 0.01 + 0.01 - 0.01 gives 0.51 before Escape. Each click reports a change of its own, while
// Escape reports a single withdrawal for the three together.
TEST(PropGridNumberEditor, SpinnerStepsAndEscapeWithdrawsEveryStep) {
  GridFixture f;
  CQzPCCH_Double* opacity = f.Double(kRowOpacity);
  opacity->SetValue(0.5, TRUE, FALSE);
  double afterSteps = 0;
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] { PostSpin(opacity->Popup()->Spinner(), true); },
      [&] { PostSpin(opacity->Popup()->Spinner(), true); },
      [&] { PostSpin(opacity->Popup()->Spinner(), false); },
      [&] {
        afterSteps = opacity->Value();
        PostKeyToFocus(VK_ESCAPE);
      },
  });
  EXPECT_FALSE(f.app.stuck);
  // Compared with a tolerance because 0.01 has no exact binary form; the restored number below has
  // to match without one.
  EXPECT_NEAR(0.51, afterSteps, 1e-9) << "two steps up and one down by the small step";
  EXPECT_DOUBLE_EQ(0.5, opacity->Value()) << "Escape puts back the number the editor started with";
  EXPECT_EQ((std::vector<int>{1, 1, 1, QZPROPCHANGE_WITHDRAWN}), CodesOf(f.data, kRowOpacity));
}

// A full step from 0.995 would reach 1.005, so the first click has to stop at 1.0 and the second
// must leave it there.
TEST(PropGridNumberEditor, SpinnerStopsAtTheLimits) {
  GridFixture f;
  CQzPCCH_Double* opacity = f.Double(kRowOpacity);
  opacity->SetValue(0.995, TRUE, FALSE);
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] { PostSpin(opacity->Popup()->Spinner(), true); },
      [&] { PostSpin(opacity->Popup()->Spinner(), true); },
      [&] { PostKeyToFocus(VK_RETURN); },
  });
  EXPECT_DOUBLE_EQ(1.0, opacity->Value());
  EXPECT_EQ(QZPROPCHANGE_FINAL, CodesOf(f.data, kRowOpacity).back());
}

// Clicks the numeric editor's drop-down button.
void PostDropDownClick(HWND editor) {
  RECT r;
  GetClientRect(editor, &r);
  // Takes the button to be a square at the right end of the editor: half the editor's height in
  // from the right edge is its middle.
  PostClick(editor, r.right - (r.bottom - r.top) / 2, r.bottom / 2);
}

// The slider is a second pop-up on top of the editor. The first Enter ends the slider and leaves
// its number in the edit; the second ends the editor and hands the number to the row.
TEST(PropGridNumberEditor, SliderMovesByTheStepsAndEnterKeepsItsValue) {
  GridFixture f;
  CQzPCCH_Double* angle = f.Double(kRowAngle);
  angle->SetValue(30, TRUE, FALSE);
  HWND sliderWindow = nullptr;
  // Both rectangles are read while the windows exist and compared after the script, when they are
  // gone.
  RECT cell{}, slider{};
  f.app.Play({
      [&] { PostClick(f.grid.Window(), f.ExpanderOf(kRowMotion).x, f.ExpanderOf(kRowMotion).y); },
      [&] { f.ClickValue(kRowAngle); },
      [&] { PostDropDownClick(angle->Popup()->Window()); },
      [&] {
        ASSERT_TRUE(angle->Popup()->IsSliderOpen());
        sliderWindow = angle->Popup()->Slider().Window();
        // The pop-up opened last is the one the application knows as current; once the slider has
        // closed, it is the editor again.
        EXPECT_EQ(sliderWindow, f.app.HidingDialog());
        GetWindowRect(angle->Popup()->Window(), &cell);
        GetWindowRect(sliderWindow, &slider);
        EXPECT_EQ(angle->Popup()->Slider().Trackbar(), GetFocus());
        PostKeyToFocus(VK_RIGHT);
      },
      [&] { PostKeyToFocus(VK_PRIOR); },
      [&] { PostKeyToFocus(VK_RETURN); },
      [&] {
        EXPECT_FALSE(angle->Popup()->IsSliderOpen());
        EXPECT_EQ(L"16.0", TextOf(angle->Popup()->Edit())) << "one small step right, one large step left";
        PostKeyToFocus(VK_RETURN);
      },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_EQ(cell.bottom, slider.top) << "the slider drops down right below the cell";
  EXPECT_DOUBLE_EQ(16.0, angle->Value());
  EXPECT_EQ(QZPROPCHANGE_FINAL, CodesOf(f.data, kRowAngle).back());
}

// Escape belongs to the slider here: it undoes the two steps from 0.50 to 0.52 and leaves the
// editor open, so the Enter that follows keeps 0.5.
TEST(PropGridNumberEditor, EscapeInTheSliderPutsBackItsStartingNumber) {
  GridFixture f;
  CQzPCCH_Double* opacity = f.Double(kRowOpacity);
  opacity->SetValue(0.5, TRUE, FALSE);
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] { PostDropDownClick(opacity->Popup()->Window()); },
      [&] { PostKeyToFocus(VK_RIGHT); },
      [&] { PostKeyToFocus(VK_RIGHT); },
      [&] {
        EXPECT_NEAR(0.52, opacity->Value(), 1e-9) << "the row follows the slider live";
        PostKeyToFocus(VK_ESCAPE);
      },
      [&] {
        EXPECT_EQ(L"0.500", TextOf(opacity->Popup()->Edit()));
        PostKeyToFocus(VK_RETURN);
      },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_DOUBLE_EQ(0.5, opacity->Value());
  const std::vector<int> codes = CodesOf(f.data, kRowOpacity);
  ASSERT_FALSE(codes.empty());
  // Searched for in the whole sequence, because the Enter after the slider's Escape can add codes
  // of its own behind the withdrawal.
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), QZPROPCHANGE_WITHDRAWN));
}

// The second click lies outside the slider, which closes it, and then lands on the button that
// opens it. The button must not take that same click as a request to open again.
TEST(PropGridNumberEditor, ClickOnTheButtonWhileTheSliderIsOpenClosesItWithoutReopening) {
  GridFixture f;
  CQzPCCH_Double* opacity = f.Double(kRowOpacity);
  int opened = 0;
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] { PostDropDownClick(opacity->Popup()->Window()); },
      [&] {
        // Adds 1 if the slider is open, so the final check fails if the first click did not open
        // it.
        opened += opacity->Popup()->IsSliderOpen();
        PostDropDownClick(opacity->Popup()->Window());
      },
      [&] {
        EXPECT_FALSE(opacity->Popup()->IsSliderOpen());
        EXPECT_EQ(opacity->Popup()->Window(), f.app.HidingDialog());
        PostKeyToFocus(VK_RETURN);
      },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_EQ(1, opened);
}

// Tab keeps 0.3 and opens the blend row's editor; Shift+Tab leads back to the opacity row. The
// last Escape ends the new opacity editor and cannot undo 0.3, which the earlier editor had
// already committed.
TEST(PropGridNumberEditor, TabCommitsAndMovesToTheNextRowShiftTabToThePrevious) {
  GridFixture f;
  f.Double(kRowOpacity)->SetValue(0.5, TRUE, FALSE);
  // -1 stands for a step that did not run.
  int afterTab = -1, afterShiftTab = -1;
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] {
        HWND edit = f.Double(kRowOpacity)->Popup()->Edit();
        PostKey(edit, VK_DELETE);
        PostText(edit, L"0.3");
      },
      [&] { PostKeyToFocus(VK_TAB); },
      [&] {
        afterTab = f.SelectedId();
        EXPECT_NE(nullptr, f.List(kRowBlend)->Popup()) << "the next row's editor opens";
        // Held beyond this step because the posted Tab is handled after it returns.
        ShiftHeld::Set(0x80);
        PostKeyToFocus(VK_TAB);
      },
      [&] {
        ShiftHeld::Set(0);
        afterShiftTab = f.SelectedId();
        PostKeyToFocus(VK_ESCAPE);
      },
  });
  // Repeated after the script, so that a script that ended early does not leave Shift down for
  // later tests.
  ShiftHeld::Set(0);
  EXPECT_FALSE(f.app.stuck);
  EXPECT_DOUBLE_EQ(0.3, f.Double(kRowOpacity)->Value());
  EXPECT_EQ(kRowBlend, afterTab);
  EXPECT_EQ(kRowOpacity, afterShiftTab);
}

// Leaving the editor by a click elsewhere keeps the typed text as Enter does, and the one click
// does both jobs: it closes the editor and selects the row under it.
TEST(PropGridNumberEditor, ClickOnAnotherRowClosesTheEditorKeepingItsValue) {
  GridFixture f;
  f.Double(kRowOpacity)->SetValue(0.5, TRUE, FALSE);
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] {
        HWND edit = f.Double(kRowOpacity)->Popup()->Edit();
        PostKey(edit, VK_DELETE);
        PostText(edit, L"0.9");
      },
      [&] { f.ClickName(kRowLabel); },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_DOUBLE_EQ(0.9, f.Double(kRowOpacity)->Value());
  EXPECT_EQ(QZPROPCHANGE_FINAL, CodesOf(f.data, kRowOpacity).back());
  EXPECT_EQ(kRowLabel, f.SelectedId()) << "the click reaches the grid after the editor is gone";
}

// The text has three decimals, a precision of 0.001, so values up to 0.0005 apart count as equal.
// 0.5004 differs by 0.0004 and keeps the row unmixed; 0.5006 differs by 0.0006 and makes it mixed,
// which empties its text.
TEST(PropGridNumberHandler, FurtherValuesWithinHalfThePrecisionKeepTheRowUnmixed) {
  struct Case {
    double second;
    bool mixed;
  };
  const Case cases[] = {{0.5, false}, {0.5004, false}, {0.4996, false}, {0.5006, true}, {0.4994, true}, {1.0, true}};
  for (const Case& c : cases) {
    // The handler stands alone here, without a grid, so its own starting precision applies.
    CQzPCCH_Double handler;
    handler.SetValue(0.5, TRUE, FALSE);
    handler.SetValue(c.second, FALSE, FALSE);
    EXPECT_EQ(c.mixed, handler.IsMixed() != FALSE) << c.second;
    EXPECT_EQ(c.mixed ? L"" : L"0.500", handler.GetText()) << c.second;
  }
}

// ---- lists ----

TEST(PropGridListEditor, ClickOpensTheDropDownAndAClickedChoiceCloses) {
  GridFixture f;
  CQzPCCH_List* blend = f.List(kRowBlend);
  HWND dropDown = nullptr;
  f.app.Play({
      [&] { f.ClickValue(kRowBlend); },
      [&] {
        ASSERT_NE(nullptr, blend->Popup());
        ASSERT_TRUE(blend->Popup()->IsDropDownOpen()) << "a click in the cell opens the list at once";
        dropDown = blend->Popup()->DropDown().List();
        EXPECT_EQ(4, static_cast<int>(SendMessageW(dropDown, LB_GETCOUNT, 0, 0)));
        // The rectangle is in the list box's client coordinates and so gives the click position
        // directly; index 2 is "Multiply".
        RECT line;
        SendMessageW(dropDown, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&line));
        PostClick(dropDown, line.left + 5, (line.top + line.bottom) / 2);
      },
      [&] {
        // A clicked choice ends the drop-down but not the editor, which needs the Enter. The two
        // together report one final change.
        EXPECT_FALSE(blend->Popup()->IsDropDownOpen());
        PostKeyToFocus(VK_RETURN);
      },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_EQ(2, blend->Selection());
  EXPECT_EQ(L"Multiply", blend->GetText());
  EXPECT_EQ((std::vector<int>{QZPROPCHANGE_FINAL}), CodesOf(f.data, kRowBlend));
}

TEST(PropGridListEditor, KeysStepThroughTheChoicesAndEscapeWithdraws) {
  // The same two steps down, from 1 to 3, are ended in both ways. The row follows each step at
  // once, so Escape has to put 1 back and report that.
  for (UINT closing : {VK_RETURN, VK_ESCAPE}) {
    GridFixture f;
    CQzPCCH_List* blend = f.List(kRowBlend);
    blend->SetSelection(1, TRUE);
    f.app.Play({
        [&] { f.ClickName(kRowBlend); },
        [&] {
          ASSERT_NE(nullptr, blend->Popup());
          EXPECT_FALSE(blend->Popup()->IsDropDownOpen()) << "a click on the name opens the list closed";
          PostKeyToFocus(VK_DOWN);
        },
        [&] { PostKeyToFocus(VK_DOWN); },
        [&] {
          EXPECT_EQ(3, blend->Selection());
          PostKeyToFocus(closing);
        },
    });
    EXPECT_FALSE(f.app.stuck);
    if (closing == VK_RETURN) {
      EXPECT_EQ(L"Screen", blend->GetText());
      EXPECT_EQ((std::vector<int>{1, 1, QZPROPCHANGE_FINAL}), CodesOf(f.data, kRowBlend));
    } else {
      EXPECT_EQ(1, blend->Selection());
      EXPECT_EQ(L"Add", blend->GetText());
      EXPECT_EQ((std::vector<int>{1, 1, QZPROPCHANGE_WITHDRAWN}), CodesOf(f.data, kRowBlend));
    }
  }
}

TEST(PropGridListEditor, AMixedRowOpensOnABlankLine) {
  GridFixture f;
  CQzPCCH_List* blend = f.List(kRowBlend);
  blend->SetSelection(1, TRUE);
  // A further selection that differs from the first makes the row mixed, and a mixed row has no
  // text.
  blend->SetSelection(2, FALSE);
  EXPECT_TRUE(blend->IsMixed());
  EXPECT_EQ(L"", blend->GetText());
  int lines = 0, current = -1;
  // Starts as "?" so that an empty text read from the list differs from no text read at all.
  std::wstring currentText = L"?";
  f.app.Play({
      [&] { f.ClickName(kRowBlend); },
      [&] {
        HWND list = blend->Popup()->List();
        lines = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        current = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(text));
        currentText = text;
        PostKeyToFocus(VK_ESCAPE);
      },
  });
  EXPECT_EQ(5, lines);
  EXPECT_EQ(0, current);
  EXPECT_EQ(L"", currentText);
  EXPECT_TRUE(blend->IsMixed()) << "nothing was picked";
}

TEST(PropGridListEditor, TwentyOneChoicesDropDownTwentyLinesWithAScrollBar) {
  std::wstring choices;
  // Each choice ends in a line break, also the last, and the count is still 21: a final break does
  // not add an empty choice.
  for (int i = 0; i < 21; ++i) choices += L"Choice " + std::to_wstring(i) + L"\n";
  const tQZPROPERTYDESC rows[] = {
      {5, MakeStyle, 0, L"Many", CQzPCCH_List::Create, choices.c_str(), RecordChange, nullptr, nullptr, 0},
      {},
  };
  GridFixture f(rows);
  CQzPCCH_List* many = f.List(5);
  EXPECT_EQ(21, many->Count());
  int visible = 0, height = 0, lineHeight = 0;
  bool scrollBar = false;
  f.app.Play({
      [&] { f.ClickValue(5); },
      [&] {
        HWND list = many->Popup()->DropDown().List();
        RECT client;
        GetClientRect(list, &client);
        height = client.bottom;
        lineHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        // Counts whole lines. The lower limit of 1 avoids a division by zero if the list reports
        // no line height.
        visible = height / std::max(1, lineHeight);
        scrollBar = (GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL) != 0;
        // Two Escapes are needed, this one for the drop-down and the next for the editor.
        PostKeyToFocus(VK_ESCAPE);
      },
      [&] { PostKeyToFocus(VK_ESCAPE); },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_EQ(CQzPCCHDlg_List::kMaxVisibleLines, visible);
  EXPECT_TRUE(scrollBar);
}

TEST(PropGridListHandler, ChoicesEdgeCases) {
  struct Case {
    const wchar_t* choices;
    int select;
    int count;
    const wchar_t* text;
  };
  const Case cases[] = {
      {L"", 0, 0, L""},          {L"One", 0, 1, L"One"},         {L"One\n", 0, 1, L"One"},
      {L"One\nTwo", 1, 2, L"Two"}, {L"One\nTwo", 7, 2, L"One"},    {L"One\n\nThree", 1, 3, L""},
      {L"\n", 0, 1, L""},
  };
  for (const Case& c : cases) {
    CQzPCCH_List handler;
    handler.SetChoices(c.choices);
    handler.SetSelection(c.select, TRUE);
    EXPECT_EQ(c.count, handler.Count()) << c.choices;
    EXPECT_EQ(c.text, handler.GetText()) << c.choices << " line " << c.select;
  }
}

// The row starts on the last of its four choices, 3, so the next one is 0. The pick is final at
// once: the Escape that follows leaves it in place.
TEST(PropGridListHandler, DoubleClickInTheCellPicksTheNextChoiceAndWraps) {
  GridFixture f;
  CQzPCCH_List* blend = f.List(kRowBlend);
  blend->SetSelection(3, TRUE);
  const POINT at = f.ValueOf(kRowBlend);
  f.app.Play({
      [&] { PostMessageW(f.grid.Window(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y)); },
      [&] { PostKeyToFocus(VK_ESCAPE); },
  });
  EXPECT_EQ(0, blend->Selection());
  EXPECT_EQ(QZPROPCHANGE_FINAL, CodesOf(f.data, kRowBlend).front());
}

// ---- colours ----

// The editor's colour control: the Down key opens its drop-down, a drag over
// the picker's hue bar picks green, then the drop-down and the editor end.
TEST(PropGridColourEditor, DropDownPicksReachTheRowAndEscapeWithdrawsThem) {
  // The drop-down and the editor end separately. Escape in the editor also takes back a colour
  // that Enter in the drop-down had kept; Escape in the drop-down restores blue, yet Enter in the
  // editor still reports a final change.
  struct Case {
    const char* name;
    UINT dropEnd, editorEnd;
    int green, blue;  // bytes of the row's colour afterwards, from blue
    int lastCode;     // the row's last change code, -1 for none
  };
  const Case cases[] = {
      {"kept", VK_RETURN, VK_RETURN, 255, 0, QZPROPCHANGE_FINAL},
      {"kept, then Escape", VK_RETURN, VK_ESCAPE, 0, 255, QZPROPCHANGE_WITHDRAWN},
      {"dismissed", VK_ESCAPE, VK_RETURN, 0, 255, QZPROPCHANGE_FINAL},
  };
  for (const Case& c : cases) {
    GridFixture f;
    CQzPCCH_Color* tint = f.Colour(kRowTint);
    // The pixel's members run blue, green, red, alpha, so this is opaque blue. It is fully
    // saturated, which lets a change of hue alone give pure green.
    const tQZDIBPIXEL start{1.0f, 0, 0, 1.0f};
    tint->SetColor(&start, TRUE);
    HWND control = nullptr;
    f.app.Play({
        [&] { f.ClickValue(kRowTint); },
        [&] {
          ASSERT_NE(nullptr, tint->Popup());
          control = tint->Popup()->Control();
          EXPECT_EQ(control, GetFocus());
          PostKey(control, VK_DOWN);
        },
        [&] {
          HWND picker = tint->Popup()->ColourControl()->DropDownPicker();
          ASSERT_NE(nullptr, picker);
          RECT client;
          GetClientRect(picker, &client);
          // Worked out from the picker's own client area, so the drag finds the hue bar at
          // whatever size the picker opens.
          const ColorPickLayout layout = ColorPick_Layout(client, true);
          const int x = (layout.bar.left + layout.bar.right) / 2;
          // The press at the top starts the drag. The bar runs once round the hues, so a third of
          // the way down is 120 degrees, which is green. The last row is bottom - 1, because
          // bottom is exclusive.
          PostMessageW(picker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, layout.bar.top));
          PostMessageW(picker, WM_MOUSEMOVE, MK_LBUTTON,
                       MAKELPARAM(x, layout.bar.top + (layout.bar.bottom - 1 - layout.bar.top) / 3));
          // The release carries the point (0, 0), so the green checked next has to come from the
          // move before it.
          PostMessageW(picker, WM_LBUTTONUP, 0, 0);
        },
        [&] {
          EXPECT_EQ(255, static_cast<int>(std::lround(tint->Color().green * 255))) << c.name << ": live in the row";
          PostKey(control, c.dropEnd);
        },
        [&] {
          ASSERT_NE(nullptr, tint->Popup()) << c.name << ": ending the drop-down leaves the editor open";
          PostKey(control, c.editorEnd);
        },
    });
    EXPECT_FALSE(f.app.stuck) << c.name;
    EXPECT_EQ(nullptr, tint->Popup()) << c.name;
    const tQZDIBPIXEL& got = tint->Color();
    EXPECT_EQ(c.green, static_cast<int>(std::lround(got.green * 255))) << c.name;
    EXPECT_EQ(c.blue, static_cast<int>(std::lround(got.blue * 255))) << c.name;
    const std::vector<int> codes = CodesOf(f.data, kRowTint);
    ASSERT_FALSE(codes.empty()) << c.name;
    // The first code is a live change however the editor ends, since the pick reaches the row
    // while the drop-down is still open.
    EXPECT_EQ(QZPROPCHANGE_LIVE, codes.front()) << c.name;
    EXPECT_EQ(c.lastCode, codes.back()) << c.name;
  }
}

TEST(PropGridColourHandler, SwatchShowsAlphaAsAGreyAndWhiteCheck) {
  GridFixture f;
  CQzPCCH_Color* tint = f.Colour(kRowTint);
  struct Case {
    float alpha;
    bool check;
  };
  // With alpha 0 the grey and white show through unchanged, with 1 both squares are plain red and
  // the check disappears, and 0.5 gives two different tints.
  for (const Case c : {Case{0.0f, true}, Case{1.0f, false}, Case{0.5f, true}}) {
    const tQZDIBPIXEL red{0, 0, 1.0f, c.alpha};
    tint->SetColor(&red, TRUE);
    // The swatch's position comes from the row layout, which has to be up to date before it is
    // asked for.
    f.grid.LayoutRows();
    const RECT swatch = tint->SwatchRect(0, 0);
    // The points read below go as far as 7 across and 6 down, so a smaller swatch would have them
    // miss it.
    ASSERT_GT(swatch.right - swatch.left, 12);
    ASSERT_GT(swatch.bottom - swatch.top, 6);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    RECT client;
    GetClientRect(f.grid.Window(), &client);
    // Made to match the screen: a new memory context holds a monochrome bitmap, and one made to
    // match that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    tint->Paint(dc, 0, 0);
    // Inside the frame: the first strip of the first row and the strip beside it.
    const COLORREF first = GetPixel(dc, swatch.left + 2, swatch.top + 1);
    const COLORREF beside = GetPixel(dc, swatch.left + 7, swatch.top + 1);
    // Row 6 lies in the second band, where grey and white change places, so the strip that began
    // white is grey here.
    const COLORREF below = GetPixel(dc, swatch.left + 2, swatch.top + 6);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    COLORREF overGrey, overWhite;
    // The expected colours come from the handler's own function, so the comparisons test where
    // each colour is painted. The fixed values below test the function itself.
    CQzPCCH_Color::CheckColours(red, &overGrey, &overWhite);
    EXPECT_EQ(overWhite, first) << c.alpha << ": a check starts with the colour over white";
    EXPECT_EQ(overGrey, beside) << c.alpha;
    EXPECT_EQ(overGrey, below) << c.alpha << ": the first band is four rows high";
    EXPECT_EQ(c.check, overGrey != overWhite) << c.alpha;
    if (c.alpha == 0.0f) {
      EXPECT_EQ(RGB(127, 127, 127), overGrey);
      EXPECT_EQ(RGB(255, 255, 255), overWhite);
    }
    if (c.alpha == 1.0f) EXPECT_EQ(RGB(255, 0, 0), overWhite);
  }
}

TEST(PropGridEditors, RowsDeletedWhileTheirEditorRunsGoOnceItHasEnded) {
  GridFixture f;
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] {
        ASSERT_NE(nullptr, f.Double(kRowOpacity)->Popup());
        // The row goes while the editor of the opacity row is still running. The count drops to 4
        // at once, but the editor has to survive until it has handled the Escape.
        EXPECT_EQ(S_OK, f.grid.DeleteItem(f.Row(kRowPicture), FALSE));
        EXPECT_EQ(4, f.grid.GetItemCount());
        PostKeyToFocus(VK_ESCAPE);
      },
      [&] { f.ClickName(kRowNotes); },
  });
  EXPECT_FALSE(f.app.stuck);
  EXPECT_EQ(kRowNotes, f.SelectedId());
  EXPECT_EQ(nullptr, f.Row(kRowOpacity));
}

TEST(PropGridEditors, OnlyOneEditorOfAClassRunsAtATime) {
  GridFixture f;
  // Starts as S_OK so that the check for E_FAIL fails if the second editor was not tried.
  HRESULT second = S_OK;
  f.app.Play({
      [&] { f.ClickValue(kRowOpacity); },
      [&] {
        // A separate object of the same class is refused as well, so the limit holds for the class
        // and not for one editor object.
        CQzPCCHDlg_Double another;
        RECT cell{0, 0, 50, 20};
        second = another.RunPopup(cell, f.grid.Window(), nullptr, QZPROPSOURCE_INPLACE);
        PostKeyToFocus(VK_ESCAPE);
      },
  });
  EXPECT_EQ(E_FAIL, second);
  EXPECT_FALSE(f.app.stuck);
}

}  // namespace
