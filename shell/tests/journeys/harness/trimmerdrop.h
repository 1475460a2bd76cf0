// A file dropped on the Trimmer as a user drops one from the shell: the
// Trimmer shown first (View > Trimmer) when it is not. Also the start the
// Trimmer's journeys share, and the marker line as the screen shows it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace journey {

class RunningProgram;

constexpr wchar_t kTrimmerPaneClass[] = L"Tavro.Class.Trimmer";
constexpr int kTrimmerHistoryCombo = 1210;  // the Trimmer's history list

// The Trimmer's strip once the file shows in it (its history has chosen an
// entry), or null.
HWND ShowTrimmerWithFile(RunningProgram& program, const std::wstring& file);

// The Trimmer showing the file again (its history has chosen the file's
// entry: after a render let go of it); its strip in `strip`.
::testing::AssertionResult WaitForTrimmerToShow(RunningProgram& program, const std::wstring& file, HWND* strip);

// The whole strip added to the timeline as a user adds it: a selection
// dragged across the strip's middle row from edge to edge, then A.
::testing::AssertionResult AddWholeTrimmerStrip(RunningProgram& program, HWND strip);

// After a render over the file the Trimmer showed: the Trimmer shows it
// again, its whole strip is added (AddWholeTrimmerStrip), and the program
// saves the project at `saved` and ends.
::testing::AssertionResult AddTheRenderedTrimmerFileAndSave(RunningProgram& program, const std::wstring& file,
                                                            const std::wstring& saved);

// The program started with no project and a copy of the media folder's file
// `name` made in `work` shown in the Trimmer (the Trimmer writes its markers
// into the file it shows: never the shared one). Boxes asking to save are
// answered No. The strip in `strip`, or a failure naming the step.
::testing::AssertionResult StartWithMediaCopyInTrimmer(RunningProgram& program, const std::wstring& work,
                                                       const std::wstring& name, HWND* strip);

// A region made as a user makes one: a selection dragged across the strip's
// middle row from x `from` to x `to`, then R. Its flag on the marker bar in `flag`.
::testing::AssertionResult MakeTrimmerRegion(RunningProgram& program, HWND strip, int from, int to, RECT* flag);

constexpr uint32_t kTrimmerMarkerLineColour = 0xFF8C00;  // the marker bar's marker pen, 0x00RRGGBB
constexpr int kTrimmerMarkerLinePixels = 6;              // the least a dotted line shows round its point

// Pixels of the marker line's colour the screen shows round the strip's point
// `at` (a few pixels either side of it, some rows above and below).
int TrimmerMarkerPixelsAt(RunningProgram& program, HWND strip, POINT at);

}  // namespace journey
