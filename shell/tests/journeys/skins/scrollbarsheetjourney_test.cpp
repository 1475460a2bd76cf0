// The strip's scroll bars drawn from the skins file's scroll-bar sheet
// ("TvScroll" in its icons section) through start-ups of tavro.exe on a saved
// project of the tone. Which bitmap option decides follows the colour mode:
// "Draw Trackview Scrollbars from Bitmaps if Tavro Colors" while the
// program's colour scheme is on, "... if Standard Colors" while it is off.
// With the option of the mode off the bars show none of the sheet's colour,
// whatever the other option says; typed on (1) on the Internal page, OK tells
// that it takes effect at the next start, and the program started again draws
// its horizontal bar from the sheet.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/skins/scrollsheet.h"

namespace journey {
namespace {

constexpr wchar_t kSheetUseScheme[] = L"11051";     // "Use Tavro Color Scheme"
constexpr wchar_t kSheetUseSkinsFile[] = L"11379";
constexpr wchar_t kSheetSkinsFileName[] = L"11058";
constexpr wchar_t kSheetOpenLast[] = L"10004";
constexpr wchar_t kSheetRestartNotice[] = L"take effect the next time you start the program";

struct SheetCase {
  const char* name;
  long scheme;                 // the colour scheme on (1) or off
  const wchar_t* option;       // the bitmap option of that colour mode
  const wchar_t* optionName;
  const wchar_t* optionFilter;
  const wchar_t* otherOption;  // the other mode's option, stored on
};
constexpr SheetCase kSheetCases[] = {
    {"the program's colours", 1, L"11060", L"Draw Trackview Scrollbars from Bitmaps if Tavro Colors",
     L"bitmaps if tavro colors", L"11078"},
    {"the standard colours", 0, L"11078", L"Draw Trackview Scrollbars from Bitmaps if Standard Colors",
     L"bitmaps if standard colors", L"11060"},
};

std::wstring SheetFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"tavro-scrollsheet-journey\\";
}

TEST(ScrollBarSheetJourney, TheBitmapOptionOfTheColourModeDrawsTheBarsFromTheSkinsFilesSheetAfterARestart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring folder = SheetFolder();
  struct RemoveFiles {
    std::wstring folder;
    ~RemoveFiles() { RemoveScrollSheetSkin(folder); }
  } removeFiles{folder};
  ASSERT_TRUE(WriteScrollSheetSkin(folder, "[Colors]\r\n"));
  // A saved project of the tone: the runs end with no question to save.
  const std::wstring saved = WorkFolder(L"scroll bar sheet") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  const std::wstring tone = Quoted(saved);
  for (const SheetCase& k : kSheetCases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kSheetOpenLast, 0);
    StoreNumber(kSheetUseSkinsFile, 1);
    StoreText(kSheetSkinsFileName, (folder + L"skins.ini").c_str());
    StoreNumber(kSheetUseScheme, k.scheme);
    StoreNumber(k.option, 0);
    StoreNumber(k.otherOption, 1);
    {
      RunningProgram program;
      program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
      ASSERT_TRUE(program.StartIdle(tone)) << program.Failure();
      EXPECT_EQ(ScrollSheetShareOfBar(program, false), 0.0) << "the option of the colour mode is off: no sheet";
      HWND sheet = nullptr;
      HWND page = OpenInternalPage(program, &sheet);
      ASSERT_NE(page, nullptr) << program.Failure();
      ASSERT_TRUE(InternalTypeRow(program, page, k.optionFilter, k.optionName, L"0", L"1")) << program.Failure();
      ASSERT_TRUE(CloseSheetThroughNotice(program, sheet, kSheetRestartNotice))
          << "OK does not tell that the option takes effect at the next start: " << program.Failure();
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
    }
    EXPECT_NE(StoredNumber(k.option), 0) << "the option typed on is not kept";  // absent: the factory value, on
    RunningProgram again;
    again.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(again.StartIdle(tone)) << again.Failure();
    EXPECT_GT(ScrollSheetShareOfBar(again, true), kScrollSheetDrawnShare) << "the bar is not drawn from the sheet";
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
}

}  // namespace
}  // namespace journey
