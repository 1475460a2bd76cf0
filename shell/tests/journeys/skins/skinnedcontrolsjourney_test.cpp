// "Skin Dialogs for Tavro Colors" through tavro.exe: with the program's
// colour scheme running from a skins file whose face colour is a green no
// system colour has, View > Window Layouts > Organize Layouts shows that
// green behind its controls only while the preference is stored on; a run
// with it off keeps the system's dialog face.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr UINT kSkinnedControlsOrganizeLayoutsCommand = 33143;
constexpr wchar_t kSkinnedControlsOrganizeLayoutsTitle[] = L"Organize Layouts";
constexpr wchar_t kSkinnedControlsUseScheme[] = L"11378";       // "Use Tavro Color Scheme"
constexpr wchar_t kSkinnedControlsUseSkinsFile[] = L"11379";    // "Use Skins File"
constexpr wchar_t kSkinnedControlsSkinsFilename[] = L"11386";   // "Skins Filename"
constexpr wchar_t kSkinnedControlsSkinDialogs[] = L"11108";     // "Skin Dialogs for Tavro Colors"
constexpr uint32_t kSkinnedControlsSchemeFace = 0x20A040;       // 0xRRGGBB, the skins file's UIColor15
constexpr size_t kSkinnedControlsFacePixels = 2000;             // the dialog's background around its controls, at the least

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

}  // namespace
}  // namespace journey
