// A track's arm button found in the track view as a user finds it: the
// first button right of the track's name box (white) in the first header's
// row of buttons, read from the frame's pixels.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

constexpr wchar_t kArmTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kArmFirstHeaderButtons = 56;  // the first track's row of header buttons in the track view
constexpr int kArmTracksTop = 46;           // the track rows' top, below the time display and the ruler

// A part of the track view as the frame shows it.
struct ArmViewPicture {
  RECT part{};    // in the frame's client coordinates
  int top = 0;    // the view's row the picture's first row shows
  std::vector<uint32_t> pixels;  // empty when the frame gave none
  int Width() const { return part.right - part.left; }
  int Height() const { return part.bottom - part.top; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * Width() + x]; }
};

// The view's `client` part (view coordinates), painted afresh first.
ArmViewPicture ArmViewPictureOf(RunningProgram& program, HWND view, const RECT& client);

// The first track's arm button in the picture (view coordinates); false when
// the picture shows none.
bool ArmButtonIn(const ArmViewPicture& picture, POINT* at);

// Both: the view painted, then the arm button looked for.
bool FindArmButton(RunningProgram& program, HWND view, const RECT& client, POINT* at);

// The track view of a started program, its track rows (view coordinates,
// below the time display and the ruler) and the first track's arm button.
struct TrackViewArm {
  HWND view = nullptr;
  RECT client{};
  POINT arm{};
};

// Finds the track view and waits for its first track's arm button to show.
::testing::AssertionResult WaitForArmButton(RunningProgram& program, TrackViewArm* found);

}  // namespace journey
