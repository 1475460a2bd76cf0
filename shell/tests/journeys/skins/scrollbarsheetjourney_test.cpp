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

#include <algorithm>
#include <string>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/settledshot.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kSheetUseScheme[] = L"11378";     // "Use Tavro Color Scheme"
constexpr wchar_t kSheetUseSkinsFile[] = L"11379";
constexpr wchar_t kSheetSkinsFileName[] = L"11386";
constexpr wchar_t kSheetOpenLast[] = L"10004";
constexpr wchar_t kSheetStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kSheetRestartNotice[] = L"take effect the next time you start the program";
// The sheet: 15 columns and 3 rows of cells, all of one colour no other
// part of the program draws.
constexpr uint32_t kSheetColour = 0xB0308C;
constexpr int kSheetCellWidth = 12, kSheetCellHeight = 16;
constexpr int kSheetColumns = 15, kSheetRows = 3;
// Drawn from the sheet, the bar is the sheet's colour but for its edge lines
// and the glyphs of its buttons.
constexpr double kSheetDrawnShare = 0.5;

struct SheetCase {
  const char* name;
  long scheme;                 // the colour scheme on (1) or off
  const wchar_t* option;       // the bitmap option of that colour mode
  const wchar_t* optionName;
  const wchar_t* optionFilter;
  const wchar_t* otherOption;  // the other mode's option, stored on
};
constexpr SheetCase kSheetCases[] = {
    {"the program's colours", 1, L"11700", L"Draw Trackview Scrollbars from Bitmaps if Tavro Colors",
     L"bitmaps if tavro colors", L"11701"},
    {"the standard colours", 0, L"11701", L"Draw Trackview Scrollbars from Bitmaps if Standard Colors",
     L"bitmaps if standard colors", L"11700"},
};

std::wstring SheetFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"tavro-scrollsheet-journey\\";
}

// The horizontal bar of the strip, from its back arrow to its forward arrow.
bool SheetBarRect(RunningProgram& program, HWND strip, RECT* bar) {
  RECT back{static_cast<LONG>(kBarArrowBack), 0, 0, 0}, forward{static_cast<LONG>(kBarArrowForward), 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneHorizontalBar, &back) ||
      !program.AskRect(strip, kMsgPaneItemRect, kPaneHorizontalBar, &forward))
    return false;
  *bar = RECT{back.left, back.top, forward.right, back.bottom};
  return bar->right > bar->left && bar->bottom > bar->top;
}

size_t SheetPixels(const SettledShot& shot, const RECT& bar) {
  size_t count = 0;
  for (int y = std::max(0L, bar.top); y < std::min<long>(shot.height, bar.bottom); ++y)
    for (int x = std::max(0L, bar.left); x < std::min<long>(shot.width, bar.right); ++x) count += shot.At(x, y) == kSheetColour;
  return count;
}

// A start-up on the tone: the share of the horizontal bar in the sheet's
// colour once the strip has settled (`drawn`: waited for until it is over half).
double SheetShareOfBar(RunningProgram& program, bool drawn) {
  HWND strip = program.FindChild(kSheetStripClass);
  EXPECT_NE(strip, nullptr);
  if (!strip) return -1;
  RECT bar{};
  EXPECT_TRUE(program.WaitUntil([&] { return SheetBarRect(program, strip, &bar); })) << program.Failure();
  const double area = static_cast<double>(bar.right - bar.left) * (bar.bottom - bar.top);
  if (area <= 0) return -1;
  const SettledShot shot = ShootSettled(program, strip, [&](const SettledShot& s) {
    return !drawn || SheetPixels(s, bar) > kSheetDrawnShare * area;
  });
  return static_cast<double>(SheetPixels(shot, bar)) / area;
}

TEST(ScrollBarSheetJourney, TheBitmapOptionOfTheColourModeDrawsTheBarsFromTheSkinsFilesSheetAfterARestart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring folder = SheetFolder();
  CreateDirectoryW(folder.c_str(), nullptr);
  struct RemoveFiles {
    std::wstring folder;
    ~RemoveFiles() {
      DeleteFileW((folder + L"skins.ini").c_str());
      DeleteFileW((folder + L"scroll.bmp").c_str());
      RemoveDirectoryW(folder.c_str());
    }
  } removeFiles{folder};
  ASSERT_TRUE(WriteSolidBitmap(folder + L"scroll.bmp", kSheetColumns * kSheetCellWidth, kSheetRows * kSheetCellHeight,
                               kSheetColour));
  ASSERT_TRUE(WriteBytes(folder + L"skins.ini", "[Colors]\r\n[Icons]\r\nTvScroll=scroll.bmp\r\n"));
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
      EXPECT_EQ(SheetShareOfBar(program, false), 0.0) << "the option of the colour mode is off: no sheet";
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
    EXPECT_GT(SheetShareOfBar(again, true), kSheetDrawnShare) << "the bar is not drawn from the sheet";
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
}

}  // namespace
}  // namespace journey
