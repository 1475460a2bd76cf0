// The program's colours a script reads for windows of its own: in the
// program's own look (no skin chosen) they are the system's colours of the
// button face and text, the shadows and highlights, grey text, the selection,
// the menu and the window, each opaque; an index past them reads 0.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// The system colour behind each of the script's indexes, in their order.
constexpr int kExpectedColors[] = {COLOR_BTNFACE,  COLOR_BTNTEXT,       COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT,
                                   COLOR_3DLIGHT,  COLOR_BTNHIGHLIGHT,  COLOR_3DDKSHADOW, COLOR_BTNSHADOW,
                                   COLOR_GRAYTEXT, COLOR_HIGHLIGHT,     COLOR_HIGHLIGHTTEXT, COLOR_MENU,
                                   COLOR_MENUTEXT, COLOR_WINDOW,        COLOR_WINDOWTEXT};

constexpr const char* kColorsScript =
    "var seen = [];\r\n"
    "for (var i = 0; i <= 15; ++i) seen.push((Tavro.InterfaceColor(i) >>> 0).toString(16));\r\n"
    "Tavro.Project.Summary(0) = seen.join(' ');\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptColorsJourney, AScriptReadsTheProgramsColoursForItsOwnWindows) {
  const std::wstring work = WorkFolder(L"script colours");
  const std::wstring empty = work + L"empty.tav", script = work + L"colours.js", saved = work + L"colours.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kColorsScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, saved, saved));
  std::wstring expected;
  for (const int index : kExpectedColors) {
    wchar_t text[16];
    swprintf(text, 16, L"%x ", static_cast<unsigned>(GetSysColor(index) | 0xFF000000u));
    expected += text;
  }
  expected += L"0";
  EXPECT_EQ(ReadProject(saved).title, expected);
}

}  // namespace
}  // namespace journey
