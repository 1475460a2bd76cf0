// The faders of the program's mixer window as a journey finds them: the
// visible fader windows of the program's strips, docked or floating.
#pragma once

#include <windows.h>

#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

std::vector<HWND> MixerFaders(const RunningProgram& program);

// The mixer's faders once their number has stayed the same for `settleMs`
// (the strips laid out); those found last when it never settles.
std::vector<HWND> SettledMixerFaders(RunningProgram& program, DWORD settleMs);

// The fader that starts lowest on the screen: a bus's, as the master has no
// pan row above its fader. Null for none.
HWND LowestMixerFader(const std::vector<HWND>& faders);

// The middle of the pan square of the fader's strip, in the client
// coordinates of the fader's pane (set in `pane`): the square sits over the
// strip's meter, right of the fader, in the row above the fader's label.
POINT MixerPanSquare(HWND fader, HWND* pane);

// The middle of the strip's output meter, in the client coordinates of the
// fader's pane (set in `pane`): the meter's column (two channels, 16 pixels)
// stands right of the fader's, the meter frame's two pixels apart, as tall as
// the fader and more.
POINT MixerMeterMiddle(HWND fader, HWND* pane);

// The pixels under the strip's pan row, above the fader's label: a stereo
// project's and a 5.1 one's.
constexpr int kStereoPanRowGap = 1, kSurroundPanRowGap = 3;

// The strip's pan row in the pane's client coordinates, from its fader: the
// row is three lines of the normal font tall (an odd height); `gapUnder`
// pixels under it, the fader's label, a line of the small font and four
// pixels, then the fader.
struct MixerPanRow {
  RECT fader;  // the fader's rectangle in the pane
  int top, height;
};
MixerPanRow MixerPanRowOf(HWND pane, HWND fader, int gapUnder);

// The middle of the strip's button `which` (0 the first) of the button row
// above its fader, in the pane's client coordinates: under the name row the
// buttons (18 pixels tall, 20 wide, from two pixels inside the strip: the
// output's, when the bus has a choice of outputs, then the effects'), the
// automation row (a line of the normal font and two pixels) a pixel below
// them, a pixel more, the pan row (three lines of the normal font, an odd
// height), a pixel, then the fader a line of the small font and four pixels
// down; the fader's column starts two pixels (the meter frame) inside the
// strip's inner edge.
POINT MixerStripButton(HWND pane, HWND fader, int which);

}  // namespace journey
