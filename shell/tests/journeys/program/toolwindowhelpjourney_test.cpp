// What's This (Shift+F1) on the tool windows of the first run's arrangement:
// a click inside each docked window names that window's own help topic in the
// status bar (there is no help viewer), whatever control is under the click.
// One run goes through them; between two windows the status bar's own topic
// is asked for, so that each window's topic is seen to come.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/helpmode.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace tool_window_help_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kDockAreaClass[] = L"Tavro.Class.DockArea";
constexpr wchar_t kStatusBarTopic[] = L"Help topic 1060";
// At least this many of the first run's docked windows have a topic of their own.
constexpr size_t kFewestWindowsWithTopics = 3;

// The topics of the tool windows, by title (the window's kind: 99200 + kind,
// the mix console's and the device explorer's of their own).
const std::map<std::wstring, int> kTopicsByTitle = {
    {L"Explorer", 99201},       {L"Trimmer", 99202},        {L"Mixer", 99203},         {L"Video Preview", 99204},
    {L"Project Media", 99205},  {L"Edit Details", 99206},   {L"Transitions", 99207},   {L"Video FX", 99208},
    {L"Media Generators", 99209}, {L"Plug-In Manager", 99210}, {L"Video Scopes", 99211}, {L"Surround Panner", 99212},
    {L"Audio Plug-In", 99213},  {L"Track Motion", 99215},   {L"Media Database", 99216}, {L"Script Window", 99217},
    {L"Disc Camera", 99218},    {L"Script Editor", 99219},  {L"Mix Console", 3645},    {L"Device Explorer", 99222},
};

struct Docked {
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectDocked(HWND window, LPARAM data) {
  wchar_t name[64] = {}, parent[64] = {};
  GetClassNameW(window, name, 64);
  GetClassNameW(GetParent(window), parent, 64);
  if (lstrcmpW(name, kToolWindowClass) == 0 && lstrcmpW(parent, kDockAreaClass) == 0 && IsWindowVisible(window))
    reinterpret_cast<Docked*>(data)->windows.push_back(window);
  return TRUE;
}

TEST(ToolWindowHelpJourney, WhatsThisInEachDockedToolWindowNamesItsTopic) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  SetForegroundWindow(program.Frame());
  const auto whatsThisOn = [&](HWND window, POINT screen, const std::wstring& topic) {
    program.PressKeys({VK_SHIFT, VK_F1});
    if (!program.WaitUntil([&] { return HelpModeCaptured(program); })) return std::string("What's This did not start");
    POINT at = screen;
    ScreenToClient(window, &at);
    program.Click(window, at);
    if (!program.WaitUntil([&] { return WindowText(bar).rfind(topic, 0) == 0; }))
      return "the status bar shows \"" + Narrow(WindowText(bar)) + "\", not \"" + Narrow(topic) + "\"";
    return std::string();
  };
  RECT barRect{};
  GetWindowRect(bar, &barRect);
  const POINT onBar{(barRect.left + barRect.right) / 2, (barRect.top + barRect.bottom) / 2};

  Docked docked;
  EnumChildWindows(program.Frame(), &CollectDocked, reinterpret_cast<LPARAM>(&docked));
  std::string titles;
  size_t asked = 0;
  for (HWND tool : docked.windows) {
    const std::wstring title = WindowText(tool);
    titles += Narrow(title) + "; ";
    const auto known = kTopicsByTitle.find(title);
    if (known == kTopicsByTitle.end()) continue;
    // The middle of the window's client area, where its content is.
    RECT client{};
    GetClientRect(tool, &client);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(tool, &middle);
    HWND under = WindowFromPoint(middle);
    // A window another covers there (one an earlier run left floating) is not asked.
    if (under != tool && !IsChild(tool, under)) continue;
    SCOPED_TRACE(Narrow(title));
    ASSERT_EQ(whatsThisOn(bar, onBar, kStatusBarTopic), "") << "on the status bar";
    EXPECT_EQ(whatsThisOn(under, middle, L"Help topic " + std::to_wstring(known->second)), "");
    EXPECT_FALSE(HelpModeCaptured(program)) << "the help mode ends with the click";
    ++asked;
  }
  EXPECT_GE(asked, kFewestWindowsWithTopics) << "the docked windows: " << titles;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace tool_window_help_journey
}  // namespace journey
