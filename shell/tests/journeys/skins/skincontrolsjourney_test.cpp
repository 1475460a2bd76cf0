// A skin's dialog controls through tavro.exe: the skin skins dialog controls
// and gives push buttons, check boxes and edit fields colours of its own.
// Options > Preferences, opened with the keys, then shows its General page's
// "Default All" button in the skin's normal colour; the mouse, pressed on it
// and held, shows the pressed colour with the text moved by the skin's push
// offset; moved off and let go, it shows unpressed again. The recent-files check
// box shows the skin's glyph for its value on the left at the text's height,
// and a click on it shows the other one; the edit fields show the skin's
// backgrounds, the read-only one its read-only colour; the sheet's own
// Cancel button shows the skin's button too. A run without the
// skin shows none of those colours.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "prefs/pages/prefsids.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSkinControlsSheetTitle[] = L"Preferences";
constexpr uint32_t kPushNormal = 0x204060, kPushHot = 0x206040, kPushPressed = 0x602040, kPushFocused = 0x402060;
constexpr uint32_t kUnchecked = 0xC00000, kChecked = 0x00C000, kButtonInk = 0xFFFFFF;
constexpr uint32_t kEditPaper = 0x000080, kReadOnlyPaper = 0x604020;
constexpr int kPushX = 3, kPushY = 2;

std::string SkinControlsColourState(int id, uint32_t rgb, const char* extra = "") {
  char text[160];
  snprintf(text, sizeof text, "<FILL-STATE id=\"%d\" mode=\"Color\"><COLOR>#%06X</COLOR>%s</FILL-STATE>", id, rgb,
           extra);
  return text;
}

std::string SkinControlsDescription() {
  std::string push, pushTexts, check, checkTexts;
  const uint32_t pushColours[] = {kPushNormal, kPushHot, kPushPressed, 0x808080, kPushFocused};
  for (int state = 1; state <= 12; ++state) {
    const std::string text = "<TEXT-STATE id=\"" + std::to_string(state) + "\"/>";
    if (state <= 5) {
      push += SkinControlsColourState(state, pushColours[state - 1]);
      pushTexts += text;
    }
    check += SkinControlsColourState(state, state <= 4 ? kUnchecked : kChecked, "<PREF-SIZE>10,10</PREF-SIZE>");
    checkTexts += text;
  }
  return "<?xml version=\"1.0\"?>\n<Skyns version=\"1.0\"><SKYN-LIST>\n"
         "<SKYN type=\"Metric\" name=\"System.Dialog.Controls.Skynned.Metric\" value=\"1\"/>\n"
         "<SKYN type=\"Metric\" name=\"System.Button.XOffset.Metric\" value=\"3\"/>\n"
         "<SKYN type=\"Metric\" name=\"System.Button.YOffset.Metric\" value=\"2\"/>\n"
         "<SKYN type=\"Control\" name=\"System.PushButton.Control\"><FILL-STATE-LIST>" + push +
         "</FILL-STATE-LIST><TEXT-STATE-LIST><DEFAULT><COLOR>#FFFFFF</COLOR></DEFAULT>" + pushTexts +
         "</TEXT-STATE-LIST></SKYN>\n"
         "<SKYN type=\"Control\" name=\"System.CheckBox.Control\"><FILL-STATE-LIST>" + check +
         "</FILL-STATE-LIST><TEXT-STATE-LIST><DEFAULT><COLOR>#000000</COLOR></DEFAULT>" + checkTexts +
         "</TEXT-STATE-LIST></SKYN>\n"
         "<SKYN type=\"Color\" name=\"System.Edit.Text.Color\"><COLOR>#FFFF00</COLOR></SKYN>\n"
         "<SKYN type=\"Color\" name=\"System.Edit.Background.Color\"><COLOR>#000080</COLOR></SKYN>\n"
         "<SKYN type=\"Color\" name=\"System.Edit.Background.ReadOnly.Color\"><COLOR>#604020</COLOR></SKYN>\n"
         "</SKYN-LIST></Skyns>\n";
}

HWND SkinControlsPageOf(HWND sheet) { return FindWindowExW(sheet, nullptr, L"#32770", nullptr); }

// A control's place in the page's client coordinates.
RECT PlaceOf(HWND page, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(page, id), &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

struct PageRun {
  Picture normal, pressed, released, clicked, sheet;
  RECT button{}, check{}, edit{}, readOnly{}, ok{};
  LRESULT checkBefore = 0, checkAfter = 0;
};

// Opens Options > Preferences, reads the General page, presses and holds
// "Default All", moves off and lets go, then clicks the check box.
void DriveTheGeneralPage(bool skinned, PageRun* run) {
  RunningProgram program;
  program.AllowBoxes(true);  // the sheet is a dialog of the program's
  ASSERT_STEP(program.Start(L""), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({VK_UP, VK_RETURN});
  HWND sheet = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    sheet = program.FindOwnWindow(kSkinControlsSheetTitle);
    return sheet && IsWindowVisible(sheet) && SkinControlsPageOf(sheet) &&
           GetDlgItem(SkinControlsPageOf(sheet), IDC_PREFS_RECENT_EDIT);
  }), program);
  HWND page = SkinControlsPageOf(sheet);
  run->button = PlaceOf(page, IDC_PREFS_DEFAULTS);
  run->check = PlaceOf(page, IDC_PREFS_RECENT_BOX);
  run->edit = PlaceOf(page, IDC_PREFS_RECENT_EDIT);
  run->readOnly = PlaceOf(page, IDC_PREFS_TEMP_FOLDER);
  RECT pageClient{};
  GetClientRect(page, &pageClient);
  const POINT free{2, pageClient.bottom - 2};
  MouseOnWindow(program, page, free, 0);
  const long buttonArea = Area(run->button);
  auto settled = [&](Picture* picture, const std::function<bool(const Picture&)>& shows) {
    return SettledWindowPicture(program, page, skinned, shows, picture);
  };
  ASSERT_STEP(settled(&run->normal, [&](const Picture& p) { return CountIn(p, run->button, kPushNormal) > 0; }),
              program);

  // The sheet's own buttons: Cancel is neither default nor focused.
  run->ok = PlaceOf(sheet, IDCANCEL);
  ASSERT_STEP(ReadWindowUntil(program, sheet, [&](const Picture& p) {
    return !skinned || CountIn(p, run->ok, kPushNormal) > static_cast<size_t>(Area(run->ok) / 2);
  }, &run->sheet), program);

  // Pressed and held on the button.
  const POINT middle{(run->button.left + run->button.right) / 2, (run->button.top + run->button.bottom) / 2};
  MouseOnWindow(program, page, middle, 0);
  MouseOnWindow(program, page, middle, MOUSEEVENTF_LEFTDOWN);
  ASSERT_STEP(settled(&run->pressed, [&](const Picture& p) {
    return CountIn(p, run->button, kPushPressed) > static_cast<size_t>(buttonArea / 2);
  }), program);
  // Moved off and let go: the button shows not pressed.
  MouseOnWindow(program, page, free, 0);
  MouseOnWindow(program, page, free, MOUSEEVENTF_LEFTUP);
  ASSERT_STEP(settled(&run->released, [&](const Picture& p) { return CountIn(p, run->button, kPushPressed) == 0; }),
              program);

  // A click on the check box's glyph.
  HWND box = GetDlgItem(page, IDC_PREFS_RECENT_BOX);
  run->checkBefore = SendMessageW(box, BM_GETCHECK, 0, 0);
  const POINT glyph{run->check.left + 3, (run->check.top + run->check.bottom) / 2};
  MouseOnWindow(program, page, glyph, 0);
  MouseOnWindow(program, page, glyph, MOUSEEVENTF_LEFTDOWN);
  MouseOnWindow(program, page, glyph, MOUSEEVENTF_LEFTUP);
  MouseOnWindow(program, page, free, 0);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) != run->checkBefore; }), program);
  run->checkAfter = SendMessageW(box, BM_GETCHECK, 0, 0);
  const uint32_t shown = run->checkAfter == BST_CHECKED ? kChecked : kUnchecked;
  ASSERT_STEP(settled(&run->clicked, [&](const Picture& p) { return CountIn(p, run->check, shown) > 0; }), program);

  SendMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(SkinControlsJourney, PreferencesButtonsCheckBoxesAndEditsTakeTheSkinsControlsUnderRealClicks) {
  PageRun plain, skinned;
  ASSERT_NO_FATAL_FAILURE(DriveWithoutAndWithSkin(L"Journey Controls", SkinControlsDescription(), [&](bool skin) {
    DriveTheGeneralPage(skin, skin ? &skinned : &plain);
  }));

  // Without the skin none of its colours shows.
  for (uint32_t colour : {kPushNormal, kPushPressed, kUnchecked, kChecked, kEditPaper, kReadOnlyPaper}) {
    EXPECT_EQ(0u, plain.normal.Count(colour)) << std::hex << colour;
    EXPECT_EQ(0u, plain.pressed.Count(colour)) << std::hex << colour;
  }

  // The button: the normal colour, then pressed with its text moved by the offset.
  const long area = Area(skinned.button);
  const size_t normal = CountIn(skinned.normal, skinned.button, kPushNormal);
  const size_t pressed = CountIn(skinned.pressed, skinned.button, kPushPressed);
  const RECT text = BoxIn(skinned.normal, skinned.button, kButtonInk);
  const RECT pushedText = BoxIn(skinned.pressed, skinned.button, kButtonInk);
  std::printf("[ NOTE     ] button %ld px: %zu normal, %zu pressed; text at (%ld, %ld)-(%ld, %ld), pressed "
              "(%ld, %ld)-(%ld, %ld)\n",
              area, normal, pressed, text.left, text.top, text.right, text.bottom, pushedText.left, pushedText.top,
              pushedText.right, pushedText.bottom);
  EXPECT_GT(normal, static_cast<size_t>(area / 2));
  EXPECT_GT(pressed, static_cast<size_t>(area / 2));
  ASSERT_FALSE(IsRectEmpty(&text)) << "the button's text in the state's colour";
  EXPECT_EQ(text.left + kPushX, pushedText.left);
  EXPECT_EQ(text.top + kPushY, pushedText.top);
  EXPECT_EQ(text.right + kPushX, pushedText.right);
  EXPECT_EQ(text.bottom + kPushY, pushedText.bottom);
  EXPECT_EQ(0u, CountIn(skinned.released, skinned.button, kPushPressed));

  // The sheet's Cancel button too.
  EXPECT_GT(CountIn(skinned.sheet, skinned.ok, kPushNormal), static_cast<size_t>(Area(skinned.ok) / 2));
  EXPECT_EQ(0u, CountIn(plain.sheet, plain.ok, kPushNormal));

  // The check box: the glyph of its value at the left, as high as it is wide, then the other value's.
  const uint32_t before = skinned.checkBefore == BST_CHECKED ? kChecked : kUnchecked;
  const uint32_t after = skinned.checkAfter == BST_CHECKED ? kChecked : kUnchecked;
  ASSERT_NE(before, after);
  const RECT glyph = BoxIn(skinned.normal, skinned.check, before);
  const RECT clickedGlyph = BoxIn(skinned.clicked, skinned.check, after);
  std::printf("[ NOTE     ] check box (%ld, %ld)-(%ld, %ld): glyph (%ld, %ld)-(%ld, %ld)\n", skinned.check.left,
              skinned.check.top, skinned.check.right, skinned.check.bottom, glyph.left, glyph.top, glyph.right,
              glyph.bottom);
  ASSERT_FALSE(IsRectEmpty(&glyph));
  EXPECT_EQ(skinned.check.left, glyph.left);
  EXPECT_EQ(glyph.right - glyph.left, glyph.bottom - glyph.top);
  EXPECT_EQ(static_cast<size_t>(Area(glyph)), CountIn(skinned.normal, skinned.check, before)) << "one solid glyph";
  EXPECT_TRUE(EqualRect(&glyph, &clickedGlyph));
  EXPECT_EQ(0u, CountIn(skinned.clicked, skinned.check, before));

  // The edits: the skin's background inside their borders, the read-only one its read-only colour.
  EXPECT_GT(CountIn(skinned.normal, skinned.edit, kEditPaper), static_cast<size_t>(Area(skinned.edit) / 3));
  EXPECT_GT(CountIn(skinned.normal, skinned.readOnly, kReadOnlyPaper), static_cast<size_t>(Area(skinned.readOnly) / 2));
}

}  // namespace
}  // namespace journey
