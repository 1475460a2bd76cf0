// An event's Properties' help as a user asks for it: the event clicked on the
// timeline, Properties chosen from its context menu, and F1 typed in the
// take name box of the event's page: the status bar names the page's topic
// (the audio event page's for a sound, the video event page's for a
// picture; there is no help viewer), and the sheet stays open until Cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "mediapool/mediaprops/eventproperties.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEventHelpStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kEventHelpBodyLeftOfButton = 12;  // a point of the event's body, left of its FX button

struct EventHelpCase {
  const char* name;
  const wchar_t* file;
  std::vector<std::string> make;  // the host program and its arguments; "OUT" is the file
  const wchar_t* topic;           // what the status bar begins with
};
const EventHelpCase kEventHelpCases[] = {
    {"Sound", L"tone.wav", {"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", "OUT", "synth", "2", "sine", "440"},
     L"Help topic 90027"},
    {"Picture",
     L"still.png",
     {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
      "color=c=blue:s=160x120", "-frames:v", "1", "OUT"},
     L"Help topic 90028"},
};

class EventPropertiesHelpJourney : public ::testing::TestWithParam<EventHelpCase> {};

TEST_P(EventPropertiesHelpJourney, F1OnTheEventsPageNamesItsTopic) {
  const EventHelpCase& c = GetParam();
  const std::wstring work = WorkFolder(L"event properties help");
  const std::wstring file = work + c.file;
  std::vector<std::string> args(c.make.begin() + 1, c.make.end());
  for (std::string& a : args)
    if (a == "OUT") a = UnixPath(file);
  ASSERT_EQ(RunHostProgram(c.make[0].c_str(), args, work), 0u) << "no " << Narrow(file);
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L"\"" + file + L"\""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  HWND strip = program.FindChild(kEventHelpStripClass);
  ASSERT_TRUE(bar && strip);
  RECT button{};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the event shows no FX button";
  const POINT body{button.left - kEventHelpBodyLeftOfButton, (button.top + button.bottom) / 2};
  SetForegroundWindow(program.Frame());
  program.Click(strip, body);
  ASSERT_TRUE(OpenRightClickMenu(program, strip, body)) << "on the event";
  TapKeys({VK_UP, VK_RETURN});  // Properties..., the menu's last item
  HWND sheet = nullptr, name = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    sheet = FindPropertiesSheet(program);
    name = sheet ? FindControl(sheet, kEventPageTakeName) : nullptr;
    return name && IsWindowVisible(name);
  }),
              program)
      << "Properties showed no event page";
  RECT r{};
  GetClientRect(name, &r);
  program.Click(name, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == name; }), program)
      << "the take name box does not take the keyboard";
  TapKeys({VK_F1});
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(c.topic, 0) == 0; }))
      << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
  EXPECT_TRUE(IsWindow(sheet)) << "the sheet stays open";
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  // The media added from the command line makes the untitled project one to save.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

INSTANTIATE_TEST_SUITE_P(Events, EventPropertiesHelpJourney, ::testing::ValuesIn(kEventHelpCases),
                         [](const ::testing::TestParamInfo<EventHelpCase>& info) { return info.param.name; });

}  // namespace
}  // namespace journey
