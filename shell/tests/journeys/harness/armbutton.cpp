/*
 * Locates the first track's arm button from pixels: the view is repainted, its part of the frame
 * fetched, and one row scanned for a wide white run that ends just left of the button.
 * WaitForArmButton repeats that whole cycle, so each try judges a new picture.
 */
#include "shell/tests/journeys/harness/armbutton.h"

namespace journey {
namespace {

constexpr uint32_t kNameBoxWhite = 0xFFFFFF;
constexpr int kNameBoxMinWidth = 8;
constexpr int kArmButtonHalfWidth = 7;
constexpr DWORD kRepaintMs = 300;

}  // namespace

ArmViewPicture ArmViewPictureOf(RunningProgram& program, HWND view, const RECT& client) {
  InvalidateRect(view, nullptr, FALSE);
  // InvalidateRect only marks the view as needing paint; the pause gives the program time to draw.
  Sleep(kRepaintMs);
  ArmViewPicture picture;
  picture.part = client;
  picture.top = client.top;
  MapWindowPoints(view, program.Frame(), reinterpret_cast<POINT*>(&picture.part), 2);
  picture.pixels = program.AskFramePart(picture.part);
  // A picture of the wrong size is emptied, so At never indexes past the pixels.
  if (picture.pixels.size() != size_t(picture.Width()) * picture.Height()) picture.pixels.clear();
  return picture;
}

bool ArmButtonIn(const ArmViewPicture& picture, POINT* at) {
  // With the picture's top at 46, view row 56 is picture row 10.
  const int row = kArmFirstHeaderButtons - picture.top;
  if (picture.pixels.empty() || row < 0 || row >= picture.Height()) return false;
  int run = 0;
  for (int x = 0; x < picture.Width(); ++x) {
    if (picture.At(x, row) == kNameBoxWhite) {
      ++run;
      continue;
    }
    // Here x is the first column after the run: white in columns 20 to 59 gives x 60 and a
    // returned 68. Shorter runs are passed over.
    if (run >= kNameBoxMinWidth) {
      *at = POINT{x + kArmButtonHalfWidth + 1, kArmFirstHeaderButtons};
      return true;
    }
    run = 0;
  }
  return false;
}

bool FindArmButton(RunningProgram& program, HWND view, const RECT& client, POINT* at) {
  return ArmButtonIn(ArmViewPictureOf(program, view, client), at);
}

::testing::AssertionResult WaitForArmButton(RunningProgram& program, TrackViewArm* found) {
  found->view = program.FindChild(kArmTrackViewClass);
  if (!found->view) return ::testing::AssertionFailure() << "no track view";
  GetClientRect(found->view, &found->client);
  found->client.top = kArmTracksTop;
  if (!program.WaitUntil([&] { return FindArmButton(program, found->view, found->client, &found->arm); }))
    return ::testing::AssertionFailure() << "no arm button in the first header";
  return ::testing::AssertionSuccess();
}

}  // namespace journey
