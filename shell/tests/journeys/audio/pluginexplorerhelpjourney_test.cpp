// F1 in the Plug-In Chooser that Tools > Audio > Track FX opens on a track
// without effects: the status bar names the plug-in explorer's help topic
// (there is no help viewer); the chooser stays open and still cancels.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "effectsui/plugintree/pluginexplorer.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

const std::wstring kExplorerTopic = L"Help topic 99100";

// Searching backwards from position 0 can match only at the very start, so text after the topic is
// accepted but a topic further along the bar is not.
bool StatusNamesTopic(HWND bar) { return WindowText(bar).rfind(kExplorerTopic, 0) == 0; }

TEST(PlugInExplorerHelpJourney, F1InThePlugInChooserNamesTheExplorersTopicAndItStillCancels) {
  const std::wstring work = WorkFolder(L"plug-in explorer help");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  RunningProgram program;
  // A box whose text contains "Save" is answered No; any other text yields 0.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(L"\"" + made + L"\"")) << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND chooser = AskFirstTrackFx(program, [&] { return FindPlugInChooser(program); });
  ASSERT_NE(chooser, nullptr) << "Tools > Audio > Track FX opened no chooser" << program.Failure();
  // F1 is tapped below without naming a window, so the chooser has to be in front first.
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == chooser; })) << "the chooser is not in front";
  // A topic already in the bar would let the wait after F1 pass at once and prove nothing.
  EXPECT_FALSE(StatusNamesTopic(bar)) << "the topic is named before F1";
  TapKeys({VK_F1});
  EXPECT_TRUE(program.WaitUntil([&] { return StatusNamesTopic(bar); }))
      << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
  ASSERT_TRUE(IsWindow(chooser)) << "F1 closed the chooser";
  // Cancel is clicked through the chooser's inner child window, not the chooser itself.
  HWND inner = GetDlgItem(chooser, kExpIdInner);
  ASSERT_NE(inner, nullptr);
  program.ClickBoxButton(inner, kExpIdCancel);
  // IsWindow turns false only when the window is destroyed, so a chooser that was merely hidden
  // would fail here.
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
