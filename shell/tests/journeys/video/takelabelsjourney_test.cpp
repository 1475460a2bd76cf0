// The take grid's labels: with "Show take names" and "Show take numbers" of
// the Video preferences on, each cell of the multicamera take grid shows its
// take's number at its bottom right (black on white) and, for a named take,
// the name centred at its bottom (white on black). A project whose first
// event holds three takes (the two still DV clips of
// make_compositing_media.sh, the second take named) is opened twice: once
// with both preferences on, once with both off. With them off every cell is
// its clip as ffmpeg decodes it (PSNR), labels nowhere; with them on the
// picture differs from that one only where the labels are: each cell's
// bottom right corner, and the named take's bottom beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/takegridcells.h"
#include "shell/tests/journeys/harness/threetakeevent.h"

namespace journey {
namespace {

#define TAKE_LABELS_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kTakeLabelsGridSide = 2;
constexpr int kTakeLabelsCells = 3;
// The stills: 150 x 110 square pixels, the display aspect of NTSC DV.
constexpr int kTakeLabelsClipWidth = 150, kTakeLabelsClipHeight = 110;
constexpr char kTakeLabelsRampA[] = "nullsrc=s=150x110,geq=r='X*255/150':g='Y*255/110':b=96";
constexpr char kTakeLabelsRampB[] = "nullsrc=s=150x110,geq=r=64:g='255-X*255/150':b='Y*255/110'";
constexpr wchar_t kTakeLabelsName[] = L"Camera B";
constexpr int kTakeLabelsNamedCell = 1;
// The stored preferences "Show take names" and "Show take numbers".
constexpr wchar_t kTakeLabelsShowNames[] = L"10978";
constexpr wchar_t kTakeLabelsShowNumbers[] = L"10979";
// A cell without labels against ffmpeg's decode averaged over the still's
// pixels each picture pixel covers; a cell half a pixel off its place
// measures far less on the ramps.
constexpr double kTakeLabelsCellPsnr = 35.0;
// With the labels drawn over a tenth of the cell.
constexpr double kTakeLabelsLabelledPsnr = 15.0;
// A picture pixel counts as changed by a label when a channel moves this far
// (the labelled cells are read at full size where the plain ones are read
// reduced: the two resamplings differ by up to 77 codes along the picture's
// edges, the labels move them by 100 and more).
constexpr int kTakeLabelsChanged = 96;
// The edge pixels of a cell left out of the comparison (where the grid's
// cells meet).
constexpr int kTakeLabelsInset = 2;
// Where a cell's labels lie: its bottom part (the label box is 7 clip pixels
// above the bottom edge and one line of text high) and, for the number, its
// right part; the name lies left of the number, centred.
constexpr double kTakeLabelsBottomPart = 0.25;
constexpr double kTakeLabelsNumberPart = 0.2;


TakeGridCellBounds TakeLabelsCell(const TakeGridPicture& seen, int cell) {
  return TakeGridCell(seen, cell % kTakeLabelsGridSide, cell / kTakeLabelsGridSide, kTakeLabelsGridSide);
}

// The PSNR of the cell's engine pixels (its edges left out)
// against the clip filling it.
double TakeLabelsCellPsnr(const TakeGridPicture& seen, int cell, const std::vector<uint8_t>& clip) {
  return TakeGridCellPsnr(seen, cell % kTakeLabelsGridSide, cell / kTakeLabelsGridSide, kTakeLabelsGridSide,
                          {&clip, kTakeLabelsClipWidth, kTakeLabelsClipHeight}, kTakeLabelsInset);
}

// Where the labelled picture differs from the unlabelled one in a cell.
struct TakeLabelsChanges {
  int number = 0;     // changed pixels in the bottom right corner
  int name = 0;       // in the rest of the bottom part
  int elsewhere = 0;  // above it
};

TakeLabelsChanges TakeLabelsCompare(const TakeGridPicture& labelled, const TakeGridPicture& plain, int cell) {
  TakeLabelsChanges changes;
  const int w = labelled.head.width;
  const TakeGridCellBounds b = TakeLabelsCell(labelled, cell);
  const double cw = b.x1 - b.x0, ch = b.y1 - b.y0;
  for (int y = b.y0 + kTakeLabelsInset; y < b.y1 - kTakeLabelsInset; ++y)
    for (int x = b.x0 + kTakeLabelsInset; x < b.x1 - kTakeLabelsInset; ++x) {
      const uint32_t a = labelled.engine[size_t(y) * w + x], p = plain.engine[size_t(y) * w + x];
      bool changed = false;
      for (int shift : {16, 8, 0}) changed |= std::abs(int((a >> shift) & 0xFF) - int((p >> shift) & 0xFF)) >= kTakeLabelsChanged;
      if (!changed) continue;
      const double fx = (x - b.x0) / cw, fy = (y - b.y0) / ch;
      if (fy < 1.0 - kTakeLabelsBottomPart)
        ++changes.elsewhere;
      else if (fx >= 1.0 - kTakeLabelsNumberPart)
        ++changes.number;
      else
        ++changes.name;
    }
  return changes;
}

// The take grid tavro.exe shows for the project with both label preferences
// stored as `show`.
void TakeLabelsShowGrid(const std::wstring& project, DWORD show, const std::vector<const std::vector<uint8_t>*>& clips,
                        double minimumPsnr, TakeGridPicture* grid) {
  StoreNumber(kTakeLabelsShowNames, show);
  StoreNumber(kTakeLabelsShowNumbers, show);
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  TAKE_LABELS_STEP(program.WaitForStatus(L"Init Complete"), program);
  TAKE_LABELS_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, 0), 0);
  std::vector<double> psnr(kTakeLabelsCells);
  TAKE_LABELS_STEP(program.WaitUntil([&] {
    *grid = ReadTakeGridPicture(program.AskPreviewPicture());
    if (!grid->ok || grid->head.width < 2 * kTakeLabelsGridSide) return false;
    bool all = true;
    for (int c = 0; c < kTakeLabelsCells; ++c) all &= (psnr[c] = TakeLabelsCellPsnr(*grid, c, *clips[c])) >= minimumPsnr;
    return all;
  }),
                   program)
      << "no take grid (labels " << show << "): cells " << psnr[0] << ", " << psnr[1] << ", " << psnr[2] << " dB";
  std::printf("labels %lu, %dx%d: cells %.2f, %.2f, %.2f dB\n", static_cast<unsigned long>(show), grid->head.width,
              grid->head.height, psnr[0], psnr[1], psnr[2]);
  // The mode is a stored setting of its own: turned off again before closing.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, 0), 0);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TakeLabelsJourney, TheTakeGridShowsTheTakesNamesAndNumbersAsThePreferencesAsk) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreSnapshot store;
  const std::wstring work = WorkFolder(L"TakeLabels");
  const std::wstring testPicture = work + L"camera_a.png", negative = work + L"camera_b.png";
  for (const auto& [path, ramp] : {std::pair{testPicture, kTakeLabelsRampA}, std::pair{negative, kTakeLabelsRampB}})
    ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", ramp, "-frames:v", "1", UnixPath(path)},
                             work),
              0u)
        << "ffmpeg made no still";
  const std::vector<uint8_t> testRgb = DecodedRgbFrame(testPicture, 0, work);
  const std::vector<uint8_t> negativeRgb = DecodedRgbFrame(negative, 0, work);
  ASSERT_EQ(testRgb.size(), size_t(kTakeLabelsClipWidth) * kTakeLabelsClipHeight * 3) << "ffmpeg's decode";
  ASSERT_EQ(negativeRgb.size(), size_t(kTakeLabelsClipWidth) * kTakeLabelsClipHeight * 3) << "ffmpeg's decode";

  const std::wstring made = work + L"made.tav", saved = work + L"takes.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(testPicture) + L" " + Quoted(negative) + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  // The second take named.
  ASSERT_NO_FATAL_FAILURE(SaveFirstEventWithThreeTakes(made, saved, [](QZEVENT* first) {
    for (int i = 0; i < kTakeLabelsCells; ++i)
      ASSERT_EQ(Take_SetName(Event_GetTake(first, i), i == kTakeLabelsNamedCell ? kTakeLabelsName : nullptr), S_OK);
  }));
  const std::vector<const std::vector<uint8_t>*> clips = {&testRgb, &negativeRgb, &testRgb};

  // Both off: every cell its clip, no label.
  TakeGridPicture plain, labelled;
  ASSERT_NO_FATAL_FAILURE(TakeLabelsShowGrid(saved, 0, clips, kTakeLabelsCellPsnr, &plain));
  // Both on: the same grid but for the labels.
  ASSERT_NO_FATAL_FAILURE(TakeLabelsShowGrid(saved, 1, clips, kTakeLabelsLabelledPsnr, &labelled));
  ASSERT_EQ(labelled.head.width, plain.head.width);
  ASSERT_EQ(labelled.head.height, plain.head.height);
  for (int c = 0; c < kTakeLabelsCells; ++c) {
    const TakeLabelsChanges changes = TakeLabelsCompare(labelled, plain, c);
    std::printf("cell %d: number %d, name %d, elsewhere %d changed pixels\n", c, changes.number, changes.name,
                changes.elsewhere);
    EXPECT_GT(changes.number, 0) << "cell " << c << " shows no take number";
    EXPECT_EQ(changes.elsewhere, 0) << "cell " << c << " changed away from its labels";
    if (c == kTakeLabelsNamedCell)
      EXPECT_GT(changes.name, 0) << "the named take's cell shows no name";
    else
      EXPECT_EQ(changes.name, 0) << "cell " << c << " has no name but shows one";
  }
}

}  // namespace
}  // namespace journey
