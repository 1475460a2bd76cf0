// Multicamera editing in the Video Preview: a project whose first event
// holds three takes (the two still DV clips of make_compositing_media.sh:
// the test picture, its mirrored negative, the test picture again) opens
// showing its active take. Tools > Multicamera > Enable Multicamera Editing
// turns the preview into the take grid: a 2 x 2 grid, each take in its cell
// as ffmpeg decodes its clip (PSNR over each cell), the fourth cell black,
// and the active take's cell marked by a border the engine's frame does not
// hold. A click in the second cell, as the user clicks it, makes that take
// the camera shown: its cell is marked, and once the mode is off again the
// preview shows that take alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/takegridcells.h"
#include "shell/tests/journeys/harness/threetakeevent.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kGridSide = 2;
constexpr int kClipWidth = 720, kClipHeight = 480;
// Each cell is the clip made a quarter of the frame by the engine, then the
// frame resampled to the window: against ffmpeg's decode averaged over the
// clip pixels each picture pixel covers, measured 33.7 dB on the detailed
// test picture, 31.8 with the take numbers the preferences show by default
// drawn in the cells (35.9 to 36.8 dB for a take shown alone); the whole take in
// place of the grid measures 3 dB, a cell half a pixel off its place 19 dB.
constexpr double kMinimumCellPsnr = 30.0;
// The empty cell against black.
constexpr double kMinimumBlackPsnr = 40.0;
// The active cell's border: how much the shown picture differs from the
// engine's along a cell's edge (codes, mean over the edge's pixels).
constexpr double kMarkedEdge = 12.0;


// The edge pixels of a cell left out of its PSNR (where the grid's cells meet).
constexpr int kCellInset = 2;

// The PSNR of cell (column, row) of a grid of `side` (1: the whole picture)
// against the clip filling it (null: black).
double CellPsnr(const TakeGridPicture& seen, int column, int row, int side, const std::vector<uint8_t>* clip) {
  const TakeGridClip filling = clip ? TakeGridClip{clip, kClipWidth, kClipHeight} : TakeGridClip{};
  return TakeGridCellPsnr(seen, column, row, side, filling, kCellInset);
}

// The mean difference of shown and engine pixels along cell c's edge (its outer two pixels).
double EdgeDifference(const TakeGridPicture& seen, int c) {
  const int w = seen.head.width, h = seen.head.height, cw = w / kGridSide, ch = h / kGridSide;
  const int x0 = (c % kGridSide) * cw, y0 = (c / kGridSide) * ch;
  double sum = 0;
  size_t n = 0;
  for (int y = y0; y < y0 + ch; ++y)
    for (int x = x0; x < x0 + cw; ++x) {
      const bool edge = x - x0 < 2 || x0 + cw - 1 - x < 2 || y - y0 < 2 || y0 + ch - 1 - y < 2;
      if (!edge) continue;
      const uint32_t a = seen.shown[size_t(y) * w + x], b = seen.engine[size_t(y) * w + x];
      for (int shift : {16, 8, 0}) sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
      n += 3;
    }
  return n ? sum / n : 0;
}

// The cell whose edge is marked, -1 when none or more than one.
int MarkedCell(const TakeGridPicture& seen) {
  int marked = -1;
  for (int c = 0; c < kGridSide * kGridSide; ++c)
    if (EdgeDifference(seen, c) > kMarkedEdge) {
      if (marked >= 0) return -1;
      marked = c;
    }
  return marked;
}

// The whole picture against one clip (the mode off: the active take alone).
double WholePsnr(const TakeGridPicture& seen, const std::vector<uint8_t>& clip) { return CellPsnr(seen, 0, 0, 1, &clip); }

// The cells of the grid against the takes (none: an empty cell).
std::vector<double> CellPsnrs(const TakeGridPicture& seen, const std::vector<const std::vector<uint8_t>*>& takes) {
  std::vector<double> psnr;
  for (int c = 0; c < kGridSide * kGridSide; ++c)
    psnr.push_back(CellPsnr(seen, c % kGridSide, c / kGridSide, kGridSide, c < int(takes.size()) ? takes[c] : nullptr));
  return psnr;
}

TEST(MulticamGridJourney, ThePreviewShowsTheTakesAsAGridAndAClickChoosesTheCamera) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"MulticamGrid");
  // The program opens copies of its own (it writes beside the media it opens).
  const std::wstring testPicture = work + L"camera_a.dv", negative = work + L"camera_b.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"blend_below.dv").c_str(), testPicture.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"blend_above.dv").c_str(), negative.c_str(), FALSE));
  const std::vector<uint8_t> testRgb = DecodedRgbFrame(testPicture, 0, work);
  const std::vector<uint8_t> negativeRgb = DecodedRgbFrame(negative, 0, work);
  ASSERT_EQ(testRgb.size(), size_t(kClipWidth) * kClipHeight * 3) << "ffmpeg's decode of the test picture";
  ASSERT_EQ(negativeRgb.size(), size_t(kClipWidth) * kClipHeight * 3) << "ffmpeg's decode of the negative";

  const std::wstring made = work + L"made.tav", saved = work + L"takes.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(testPicture) + L" " + Quoted(negative) + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(SaveFirstEventWithThreeTakes(
      made, saved, [](QZEVENT* first) { ASSERT_EQ(Event_GetActiveTakeIndex(first), 0); }));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  program.PressKeys({VK_HOME});

  // The mode off: the active take (the test picture) alone.
  TakeGridPicture seen;
  double psnr = 0;
  ASSERT_STEP(program.WaitUntil([&] {
    seen = ReadTakeGridPicture(program.AskPreviewPicture());
    return seen.ok && seen.head.cursor == 0 && (psnr = WholePsnr(seen, testRgb)) >= kMinimumCellPsnr;
  }),
              program)
      << "the preview never showed the active take alone (" << psnr << " dB)";
  std::printf("the active take alone: %.2f dB\n", psnr);

  // The mode on: the grid of the three takes, the first marked.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, 0), 0);
  const std::vector<const std::vector<uint8_t>*> takes = {&testRgb, &negativeRgb, &testRgb};
  std::vector<double> cells;
  const auto gridShown = [&](int marked) {
    seen = ReadTakeGridPicture(program.AskPreviewPicture());
    if (!seen.ok) return false;
    cells = CellPsnrs(seen, takes);
    for (int c = 0; c < 3; ++c)
      if (cells[c] < kMinimumCellPsnr) return false;
    return cells[3] >= kMinimumBlackPsnr && MarkedCell(seen) == marked;
  };
  const auto describe = [&] {
    std::string text = seen.ok ? std::to_string(seen.head.width) + "x" + std::to_string(seen.head.height) : "no picture";
    for (size_t c = 0; c < cells.size(); ++c)
      text += ", cell " + std::to_string(c) + " " + std::to_string(cells[c]) + " dB edge " +
              std::to_string(seen.ok ? EdgeDifference(seen, int(c)) : 0.0);
    return text;
  };
  ASSERT_STEP(program.WaitUntil([&] { return gridShown(0); }), program) << "no grid of the takes: " << describe();
  for (size_t c = 0; c < cells.size(); ++c) std::printf("cell %zu: %.2f dB\n", c, cells[c]);

  // A click in the second cell, where the preview's window shows it.
  HWND output = program.FindChild(kPreviewOutputClass);
  ASSERT_NE(output, nullptr);
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(output, &origin));
  const POINT inCell{seen.head.screenLeft - origin.x + seen.head.width * 3 / 4,
                     seen.head.screenTop - origin.y + seen.head.height / 4};
  program.Click(output, inCell);
  ASSERT_STEP(program.WaitUntil([&] { return gridShown(1); }), program)
      << "the clicked take's cell is not marked: " << describe();

  // The mode off again: the clicked take (the negative) alone.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] {
    seen = ReadTakeGridPicture(program.AskPreviewPicture());
    return seen.ok && (psnr = WholePsnr(seen, negativeRgb)) >= kMinimumCellPsnr && MarkedCell(seen) < 0;
  }),
              program)
      << "the preview does not show the chosen take alone (" << psnr << " dB)";
  std::printf("the chosen take alone: %.2f dB\n", psnr);
  // The take chosen is an edit of the project: closed without saving it.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
