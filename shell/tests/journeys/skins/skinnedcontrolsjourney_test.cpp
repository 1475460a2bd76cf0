// "Skin Dialogs for Tavro Colors" through tavro.exe: with the program's
// colour scheme running from a skins file whose face colour is a green no
// system colour has, View > Window Layouts > Organize Layouts shows that
// green behind its controls only while the preference is stored on; a run
// with it off keeps the system's dialog face. "Skin Tooltips for Tavro
// Colors" likewise: the tip of a main toolbar button shows the scheme's
// tooltip colour only while the preference is stored on.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr UINT kSkinnedControlsOrganizeLayoutsCommand = 33143;
constexpr wchar_t kSkinnedControlsOrganizeLayoutsTitle[] = L"Organize Layouts";
constexpr wchar_t kSkinnedControlsUseScheme[] = L"11051";       // "Use Tavro Color Scheme"
constexpr wchar_t kSkinnedControlsUseSkinsFile[] = L"11379";    // "Use Skins File"
constexpr wchar_t kSkinnedControlsSkinsFilename[] = L"11058";   // "Skins Filename"
constexpr wchar_t kSkinnedControlsSkinDialogs[] = L"11108";     // "Skin Dialogs for Tavro Colors"
constexpr uint32_t kSkinnedControlsSchemeFace = 0x20A040;       // 0xRRGGBB, the skins file's UIColor15
constexpr size_t kSkinnedControlsFacePixels = 2000;             // the dialog's background around its controls, at the least
constexpr wchar_t kSkinnedControlsSkinTooltips[] = L"11109";    // "Skin Tooltips for Tavro Colors"
constexpr UINT kSkinnedControlsOpenCommand = 32130;             // File > Open, a button of the main toolbar
constexpr uint32_t kSkinnedControlsTipBack = 0xC03090;          // 0xRRGGBB, the skins file's UIColor24
constexpr DWORD kSkinnedControlsTipRestMs = 1500;               // the pointer's rest on the button before a tip is looked for

TEST(SkinnedControlsJourney, OrganizeLayoutsTakesTheSchemesFaceOnlyWithSkinDialogsOn) {
  const StoreSnapshot store;
  const std::wstring skins = WorkFolder(L"SkinnedControls") + L"colours.ini";
  ASSERT_TRUE(WriteBytes(skins, "[Colors]\r\nUIColor15=#20A040\r\n[Icons]\r\n"));
  StoreNumber(kSkinnedControlsUseScheme, 1);
  StoreNumber(kSkinnedControlsUseSkinsFile, 1);
  StoreText(kSkinnedControlsSkinsFilename, skins.c_str());

  const struct Case {
    const char* what;
    DWORD skinDialogs;
    bool green;
  } kCases[] = {{"Skin Dialogs off: the system's face", 0, false}, {"Skin Dialogs on: the scheme's face", 1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kSkinnedControlsSkinDialogs, c.skinDialogs);
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    PostMessageW(program.Frame(), WM_COMMAND, kSkinnedControlsOrganizeLayoutsCommand, 0);
    HWND dialog = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kSkinnedControlsOrganizeLayoutsTitle)) != nullptr; }),
                program);
    program.AllowBoxes(true);  // the dialog is the window looked at, not a box in the way
    Picture picture;
    const bool shown = ReadWindowUntil(
        program, dialog, [&](const Picture& p) { return (p.Count(kSkinnedControlsSchemeFace) > kSkinnedControlsFacePixels) == c.green; }, &picture);
    EXPECT_TRUE(shown) << picture.Count(kSkinnedControlsSchemeFace) << " pixels of the scheme's face";
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

TEST(SkinnedControlsJourney, ToolbarTipTakesTheSchemesTooltipColourOnlyWithSkinTooltipsOn) {
  const StoreSnapshot store;
  const std::wstring skins = WorkFolder(L"SkinnedTips") + L"colours.ini";
  ASSERT_TRUE(WriteBytes(skins, "[Colors]\r\nUIColor24=#C03090\r\nUIColor23=#FFFFFF\r\n[Icons]\r\n"));
  StoreNumber(kSkinnedControlsUseScheme, 1);
  StoreNumber(kSkinnedControlsUseSkinsFile, 1);
  StoreText(kSkinnedControlsSkinsFilename, skins.c_str());

  const struct Case {
    const char* what;
    DWORD skinTooltips;
    bool coloured;
  } kCases[] = {{"Skin Tooltips off: the system's tip", 0, false}, {"Skin Tooltips on: the scheme's tip", 1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kSkinnedControlsSkinTooltips, c.skinTooltips);
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND toolbar = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (toolbar = ToolbarWithButton(program, kSkinnedControlsOpenCommand)) != nullptr; }),
                program);
    RECT button{};
    ASSERT_STEP(program.AskRect(toolbar, TB_GETRECT, kSkinnedControlsOpenCommand, &button) && button.right > button.left,
                program);
    const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    // The pointer comes to rest on the button (again, from beside it, until a tip shows).
    HWND tip = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      program.MoveMouse(toolbar, POINT{centre.x + 1, centre.y});
      return !RestAndReadToolTip(program, toolbar, centre, kSkinnedControlsTipRestMs).empty() &&
             (tip = ShownToolTip(program)) != nullptr;
    }),
                program)
        << "no tip shows on the File > Open button";
    Picture picture;
    const bool shown = ReadWindowUntil(program, tip, [&](const Picture& p) {
      const size_t back = p.Count(kSkinnedControlsTipBack);
      return c.coloured ? back * 2 > p.pixels.size() : back == 0;
    }, &picture);
    EXPECT_TRUE(shown) << picture.Count(kSkinnedControlsTipBack) << " of " << picture.pixels.size()
                       << " pixels of the tip in the scheme's tooltip colour";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
