#include "shell/commandline.h"

#include <gtest/gtest.h>

#include "shell/notifywindow.h"
#include "shell/programstate.h"

namespace {

TEST(CommandLine, SplitsOnSpacesOutsideQuotes) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> arguments;
  };
  const Case cases[] = {
      {L"\"two words\" third", {L"two words", L"third"}},
      {L"\"say \"\"hi\"\"\" x", {L"say \"hi\"", L"x"}},
      {L"  a\tb  ", {L"a", L"b"}},
      {L"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLine_Split(c.text), c.arguments) << std::wstring(c.text).size();
}

TEST(CommandLine, ParsesOptionsValuesAndFiles) {
  struct Case {
    const wchar_t* text;
    HRESULT result;
    int option;
    std::wstring value;
  };
  const Case cases[] = {
      {L"-OPEN -EXIT", E_INVALIDARG, 0, L""},          // the open option needs a value
      {L"-OPEN C:\\a.tav", S_OK, CMDOPT_OPEN, L"C:\\a.tav"},
      {L"/open:C:\\a.tav", S_OK, CMDOPT_OPEN, L"C:\\a.tav"},
      {L"-ONETIMEINIT", S_OK, CMDOPT_ONETIMEINIT, L""},  // its empty default
      {L"-TIMEFORMAT", S_OK, CMDOPT_TIMEFORMAT, L"SEC"},
      {L"C:\\media\\clip.avi", S_OK, CMDOPT_OPEN, L"C:\\media\\clip.avi"},
      {L"-NOSUCHOPTION", E_INVALIDARG, 0, L""},
      {L"-", E_INVALIDARG, 0, L""},
      {L"@", E_INVALIDARG, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    std::vector<CommandLineItem> items;
    EXPECT_EQ(CommandLine_Parse(&items, CommandLine_Split(c.text), 0), c.result);
    if (c.result == S_OK) {
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].option, c.option);
      EXPECT_EQ(items[0].value, c.value);
    }
  }
}

TEST(CommandLine, TheProgramsNameIsSkippedEvenAsAForwardSlashPath) {
  const LONG flags = g_appState.flags;
  EXPECT_EQ(CommandLine_Execute(L"/work/build/shell/tavro.exe", TRUE), 1);
  EXPECT_EQ(CommandLine_Execute(L"\"C:\\Program Files\\tavro.exe\"", TRUE), 1);
  EXPECT_EQ(CommandLine_Execute(L"/work/tavro.exe -REGSERVER", TRUE), S_FALSE);
  EXPECT_EQ(CommandLine_Execute(L"/work/tavro.exe -BOGUS", TRUE), E_INVALIDARG);
  // Opening files comes with the project-file subsystem.
  EXPECT_EQ(CommandLine_Execute(L"tavro.exe C:\\a.tav", TRUE), E_NOTIMPL);
  g_appState.flags = flags;
}

TEST(CommandLine, TheNotifyWindowTakesAHandleAndATimeout) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Tavro.Test.Notify";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  wchar_t line[96];
  wsprintfW(line, L"tavro.exe -NOTIFYWINDOW:%IX;5000", reinterpret_cast<UINT_PTR>(window));
  CommandLine_ApplyEarlyFlags(line);
  EXPECT_EQ(NotifyWindow_Get(), window);
  EXPECT_EQ(NotifyWindow_Timeout(), 5000u);
  NotifyWindow_Set(nullptr);
  NotifyWindow_SetTimeout(0);
  CommandLine_ApplyEarlyFlags(L"tavro.exe -NOTIFYWINDOW:12345678");  // not a window: ignored
  EXPECT_EQ(NotifyWindow_Get(), nullptr);
  DestroyWindow(window);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  NotifyWindow_SetTimeout(0);
}

TEST(CommandLine, CommandModulesKeepShortPathsOnly) {
  CommandLine_ClearModules();
  EXPECT_EQ(CommandLine_AddModule(L""), 1);
  EXPECT_EQ(CommandLine_AddModule(std::wstring(260, L'x').c_str()), E_INVALIDARG);
  EXPECT_EQ(CommandLine_AddModule(L"C:\\m.dll"), S_OK);
  EXPECT_EQ(CommandLine_Modules().size(), 1u);
  CommandLine_ClearModules();
}

}  // namespace
