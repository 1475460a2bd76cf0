// The skins file's scroll-bar sheet ("TvScroll" in its icons section) as the
// journeys of the strips' scroll bars write it, and the share of the strip's
// horizontal bar drawn from it.
#pragma once

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The sheet: 15 columns and 3 rows of cells, all of one colour no other part
// of the program draws.
constexpr uint32_t kScrollSheetColour = 0xB0308C;
// Drawn from the sheet, the bar is the sheet's colour but for its edge lines
// and the glyphs of its buttons.
constexpr double kScrollSheetDrawnShare = 0.5;

// "scroll.bmp" and "skins.ini" in `folder`: the ini holds `colourSections`
// (whole sections, "[Colors]\r\n" at least) and then the icons section that
// names the sheet. False when a file could not be written.
bool WriteScrollSheetSkin(const std::wstring& folder, const std::string& colourSections);
// Those two files and the folder removed.
void RemoveScrollSheetSkin(const std::wstring& folder);
// The share of the strip's horizontal bar in the sheet's colour once the
// strip has settled (`drawn`: waited for until it is over half); -1 when the
// strip or its bar is not found (the failure reported).
double ScrollSheetShareOfBar(RunningProgram& program, bool drawn);

}  // namespace journey
