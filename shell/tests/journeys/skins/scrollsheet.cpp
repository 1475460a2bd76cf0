/*
 * Writes and removes the skin files of the scroll-bar journeys and measures how much of the
 * strip's horizontal bar has the sheet's colour. The measurement asks the running program for the
 * bar's rectangle, takes a settled picture of the strip and counts matching pixels inside that
 * rectangle.
 */
#include "shell/tests/journeys/skins/scrollsheet.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/tests/journeys/harness/settledshot.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kScrollSheetStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kScrollSheetCellWidth = 12, kScrollSheetCellHeight = 16;
constexpr int kScrollSheetColumns = 15, kScrollSheetRows = 3;

// The horizontal bar of the strip, from its back arrow to its forward arrow.
bool ScrollSheetBarRect(RunningProgram& program, HWND strip, RECT* bar) {
  // The left field carries the item asked for into AskRect, which puts that item's rectangle in
  // its place.
  RECT back{static_cast<LONG>(kBarArrowBack), 0, 0, 0}, forward{static_cast<LONG>(kBarArrowForward), 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneHorizontalBar, &back) ||
      !program.AskRect(strip, kMsgPaneItemRect, kPaneHorizontalBar, &forward))
    return false;
  *bar = RECT{back.left, back.top, forward.right, back.bottom};
  // An empty rectangle counts as no answer yet, so the caller's wait goes on asking.
  return bar->right > bar->left && bar->bottom > bar->top;
}

size_t ScrollSheetPixels(const SettledShot& shot, const RECT& bar) {
  size_t count = 0;
  // Clipped to the picture, since At is given no coordinate outside it.
  for (int y = std::max(0L, bar.top); y < std::min<long>(shot.height, bar.bottom); ++y)
    for (int x = std::max(0L, bar.left); x < std::min<long>(shot.width, bar.right); ++x)
      count += shot.At(x, y) == kScrollSheetColour;
  return count;
}

}  // namespace

bool WriteScrollSheetSkin(const std::wstring& folder, const std::string& colourSections) {
  CreateDirectoryW(folder.c_str(), nullptr);
  // A bitmap of 15 * 12 by 3 * 16, so 180 x 48 pixels; the ini is written only once it exists.
  return WriteSolidBitmap(folder + L"scroll.bmp", kScrollSheetColumns * kScrollSheetCellWidth,
                          kScrollSheetRows * kScrollSheetCellHeight, kScrollSheetColour) &&
         WriteBytes(folder + L"skins.ini", colourSections + "[Icons]\r\nTvScroll=scroll.bmp\r\n");
}

void RemoveScrollSheetSkin(const std::wstring& folder) {
  DeleteFileW((folder + L"skins.ini").c_str());
  DeleteFileW((folder + L"scroll.bmp").c_str());
  // Removes only an empty folder, hence the files first.
  RemoveDirectoryW(folder.c_str());
}

double ScrollSheetShareOfBar(RunningProgram& program, bool drawn) {
  HWND strip = program.FindChild(kScrollSheetStripClass);
  EXPECT_NE(strip, nullptr);
  if (!strip) return -1;
  RECT bar{};
  EXPECT_TRUE(program.WaitUntil([&] { return ScrollSheetBarRect(program, strip, &bar); })) << program.Failure();
  const double area = static_cast<double>(bar.right - bar.left) * (bar.bottom - bar.top);
  if (area <= 0) return -1;
  // With drawn false any settled picture will do; otherwise a 400 x 16 bar needs over 3200
  // matching pixels.
  const SettledShot shot = ShootSettled(program, strip, [&](const SettledShot& s) {
    return !drawn || ScrollSheetPixels(s, bar) > kScrollSheetDrawnShare * area;
  });
  return static_cast<double>(ScrollSheetPixels(shot, bar)) / area;
}

}  // namespace journey
