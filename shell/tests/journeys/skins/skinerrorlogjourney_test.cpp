// A skin whose description has mistakes, chosen while tavro.exe runs: the
// program opens its error log dialog over the frame, whose list names each mistake
// with its line, errors first; the dialog, dragged larger, keeps the list's
// margins and the toolbar at the list's top right, and the list's own
// background fills what it gained on the screen; Enter closes it (errors
// cannot be confirmed: OK counts as Cancel) and the program goes on.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

// The dialog's log control and, in it, the list and the toolbar.
constexpr int kSkinErrorLogControlId = 17012;
constexpr int kSkinErrorLogListId = 17008;
constexpr int kSkinErrorLogToolbarId = 17011;
constexpr int kSkinErrorLogErrorImage = 0;
constexpr int kSkinErrorLogGrowX = 240, kSkinErrorLogGrowY = 160;
constexpr int kSkinErrorLogCopyCommand = 33051, kSkinErrorLogHelpCommand = 33052;
constexpr DWORD kSkinErrorLogTipRestMs = 1500;

const char kSkinErrorLogMistakes[] =
    "<Skyns>\n"
    "<SKYN-LIST>\n"
    "<BOGUS/>\n"
    "<SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>256, 0, 0</COLOR></SKYN>\n"
    "<SKYN type=\"Color\" name=\"No.Such.Color\"><COLOR>#FFFFFF</COLOR></SKYN>\n"
    "</SKYN-LIST>\n"
    "</Skyns>\n";

RECT SkinErrorLogRectIn(HWND window, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The skin of mistakes in a folder of its own under the skins folder, chosen
// in the preference once the program is at Idle: the error log it opens.
class SkinErrorLogJourney : public ::testing::Test {
 protected:
  void ChooseSkinOfMistakes(const std::wstring& name, HWND* dialog) {
    const std::wstring skins = SkinsFolder();
    CreateDirectoryW(skins.c_str(), nullptr);
    folder_ = skins + name;
    CreateDirectoryW(folder_.c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(folder_ + L"\\Skyns.xml", kSkinErrorLogMistakes));
    ASSERT_TRUE(preference_.Name(""));
    program.AllowBoxes(true);
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    ASSERT_TRUE(preference_.Name(Narrow(name)));
    ASSERT_TRUE(program.WaitUntil([&] { return (*dialog = program.OpenBox()) != nullptr; })) << program.Failure();
  }

  // The skin's files go once the test has closed the program.
  void TearDown() override {
    if (folder_.empty()) return;
    DeleteFileW((folder_ + L"\\Skyns.xml").c_str());
    RemoveDirectoryW(folder_.c_str());
  }

 private:
  SkinPreference preference_;  // put back after the program has gone (declared before it)
  std::wstring folder_;

 protected:
  RunningProgram program;
};

TEST_F(SkinErrorLogJourney, TheProblemsAreListedErrorsFirstTheDialogResizesAndEnterClosesIt) {
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChooseSkinOfMistakes(L"Journey Error Log", &dialog));
  HWND control = GetDlgItem(dialog, kSkinErrorLogControlId);
  HWND list = GetDlgItem(control, kSkinErrorLogListId);
  HWND toolbar = GetDlgItem(control, kSkinErrorLogToolbarId);
  ASSERT_NE(nullptr, list) << "the skin's problems open the error log, not a box: " << Narrow(program.BoxText(dialog));
  ASSERT_NE(nullptr, toolbar);

  // The title, the message and the one Close button of the skin's dialog.
  const std::wstring text = program.BoxText(dialog);
  for (const wchar_t* part : {L"Skin problems", L"The skin could not be loaded completely.", L"Close"})
    EXPECT_NE(std::wstring::npos, text.find(part)) << Narrow(part) << "\n" << Narrow(text);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));

  // Each mistake is a line of the list, the errors before the rest.
  const std::vector<std::wstring> lines = ListViewLines(program, list);
  const std::vector<int> images = ListViewImages(program, list);
  for (const wchar_t* line : {L"Unable to parse node <BOGUS> on line 3.",
                              L"Unexpected value for <COLOR> node: '256, 0, 0' (Line 4)",
                              L"Skin 'No.Such.Color' : Unable to set color."}) {
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << Narrow(line);
  }
  ASSERT_EQ(lines.size(), images.size());
  EXPECT_TRUE(std::is_partitioned(images.begin(), images.end(), [](int i) { return i == kSkinErrorLogErrorImage; }))
      << "errors are listed first";

  // The list reaches the log control's right and bottom edges; dragged
  // larger, it keeps its margins and the toolbar its place.
  RECT client{};
  GetClientRect(control, &client);
  const RECT listBefore = SkinErrorLogRectIn(control, list), toolbarBefore = SkinErrorLogRectIn(control, toolbar);
  EXPECT_EQ(client.right, listBefore.right);
  EXPECT_EQ(client.bottom, listBefore.bottom);
  RECT outer{};
  GetWindowRect(dialog, &outer);
  SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left + kSkinErrorLogGrowX,
               outer.bottom - outer.top + kSkinErrorLogGrowY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT grown{};
  ASSERT_TRUE(program.WaitUntil([&] {
    GetClientRect(control, &grown);
    return grown.right > client.right + kSkinErrorLogGrowX / 2 && grown.bottom > client.bottom + kSkinErrorLogGrowY / 2;
  })) << "the dialog grows its log control";
  const RECT listAfter = SkinErrorLogRectIn(control, list), toolbarAfter = SkinErrorLogRectIn(control, toolbar);
  EXPECT_EQ(listBefore.left, listAfter.left);
  EXPECT_EQ(listBefore.top, listAfter.top);
  EXPECT_EQ(client.right - listBefore.right, grown.right - listAfter.right);
  EXPECT_EQ(client.bottom - listBefore.bottom, grown.bottom - listAfter.bottom);
  EXPECT_EQ(client.right - toolbarBefore.right, grown.right - toolbarAfter.right);
  EXPECT_EQ(toolbarBefore.right - toolbarBefore.left, toolbarAfter.right - toolbarAfter.left);
  EXPECT_EQ(toolbarBefore.top, toolbarAfter.top);

  // On the screen the list's background reaches into what the dialog gained.
  RECT gained = SkinErrorLogRectIn(dialog, list);
  gained.left = gained.right - kSkinErrorLogGrowX / 2;
  gained.top = gained.bottom - kSkinErrorLogGrowY / 2;
  InflateRect(&gained, -4, -4);
  const uint32_t listBackground = SystemColour(COLOR_WINDOW);
  ASSERT_NE(listBackground, SystemColour(COLOR_BTNFACE));
  Picture picture;
  EXPECT_TRUE(ReadWindowUntil(
      program, dialog,
      [&](const Picture& p) { return CountIn(p, gained, listBackground) == static_cast<size_t>(Area(gained)); },
      &picture))
      << "the list's background fills the corner the dialog gained: " << CountIn(picture, gained, listBackground)
      << " of " << Area(gained) << " pixels";

  // Enter closes it and the program goes on.
  SetForegroundWindow(dialog);
  TapKeys({VK_RETURN});
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << "Enter closes the error log";
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_EQ(nullptr, program.OpenBox()) << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The tip that shows with the pointer at rest on a toolbar button (moved
// beside it and back until one shows); empty when none does. The toolbar's
// own tip window is read, and only once the tip of the button before has
// gone: under load the last button's tip still shows as the pointer comes.
std::wstring SkinErrorLogButtonTip(RunningProgram& program, HWND toolbar, int command) {
  RECT button{};
  if (!program.AskRect(toolbar, TB_GETRECT, command, &button) || button.right <= button.left) return std::wstring();
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  const HWND tips = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
  if (!tips) return std::wstring();
  std::wstring tip;
  program.WaitUntil([&] {
    program.MoveMouse(toolbar, POINT{centre.x, button.bottom + 4});
    if (!program.WaitUntil([&] { return !IsWindowVisible(tips); }, kSkinErrorLogTipRestMs)) return false;
    program.MoveMouse(toolbar, centre);
    if (!program.WaitUntil([&] { return IsWindowVisible(tips) != FALSE; }, kSkinErrorLogTipRestMs)) return false;
    tip = ToolTipText(tips);
    return !tip.empty();
  });
  return tip;
}

// The toolbar's buttons name themselves in their tips, and a change of the
// system colours (passed on by the log control) keeps its buttons, their
// states and their tips.
TEST_F(SkinErrorLogJourney, TheToolbarButtonsTellTheirNamesAndSurviveAColourChange) {
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChooseSkinOfMistakes(L"Journey Error Log Tips", &dialog));
  HWND control = GetDlgItem(dialog, kSkinErrorLogControlId);
  HWND wrapper = GetDlgItem(control, kSkinErrorLogToolbarId);
  ASSERT_NE(nullptr, wrapper) << Narrow(program.BoxText(dialog));
  const auto buttons = [&] { return FindWindowExW(wrapper, nullptr, TOOLBARCLASSNAMEW, nullptr); };
  ASSERT_NE(nullptr, buttons()) << "the toolbar window holds the toolbar control";
  SetForegroundWindow(dialog);

  struct Button {
    int command;
    const wchar_t* tip;
  } const kButtons[] = {{kSkinErrorLogCopyCommand, L"Copy"}, {kSkinErrorLogHelpCommand, L"Help"}};
  for (const Button& b : kButtons)
    EXPECT_EQ(std::wstring(b.tip), SkinErrorLogButtonTip(program, buttons(), b.command)) << Narrow(b.tip);

  HWND before = buttons();
  const LRESULT count = SendMessageW(before, TB_BUTTONCOUNT, 0, 0);
  const LRESULT copyEnabled = SendMessageW(before, TB_ISBUTTONENABLED, kSkinErrorLogCopyCommand, 0);
  const LRESULT helpEnabled = SendMessageW(before, TB_ISBUTTONENABLED, kSkinErrorLogHelpCommand, 0);
  EXPECT_EQ(2, count);
  EXPECT_NE(0, copyEnabled) << "the log holds entries to copy";
  SendMessageW(control, WM_SYSCOLORCHANGE, 0, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return buttons() != nullptr && buttons() != before; }))
      << "a colour change makes the toolbar control again";
  EXPECT_EQ(count, SendMessageW(buttons(), TB_BUTTONCOUNT, 0, 0));
  EXPECT_EQ(copyEnabled, SendMessageW(buttons(), TB_ISBUTTONENABLED, kSkinErrorLogCopyCommand, 0));
  EXPECT_EQ(helpEnabled, SendMessageW(buttons(), TB_ISBUTTONENABLED, kSkinErrorLogHelpCommand, 0));
  EXPECT_EQ(L"Copy", SkinErrorLogButtonTip(program, buttons(), kSkinErrorLogCopyCommand));

  SetForegroundWindow(dialog);
  TapKeys({VK_RETURN});
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << "Enter closes the error log";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
