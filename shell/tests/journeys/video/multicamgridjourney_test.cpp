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
#include "shell/tests/journeys/preview/previewpictureseen.h"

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

std::wstring MulticamQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

struct Seen {
  bool ok = false;
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
};

Seen Parse(const std::vector<uint8_t>& data) {
  Seen seen;
  seen.ok = SplitPreviewPicture(data, &seen.head, &seen.shown, &seen.engine, true) && seen.head.engineResult == S_OK;
  return seen;
}

// The mean of ffmpeg's decode of the clip over the columns [x0, x1) and rows [y0, y1) (clip pixels).
uint32_t ClipMean(const std::vector<uint8_t>& rgb, double x0, double x1, double y0, double y1) {
  const int ix0 = std::clamp(int(std::floor(x0)), 0, kClipWidth - 1), iy0 = std::clamp(int(std::floor(y0)), 0, kClipHeight - 1);
  const int ix1 = std::clamp(int(std::ceil(x1)), ix0 + 1, kClipWidth), iy1 = std::clamp(int(std::ceil(y1)), iy0 + 1, kClipHeight);
  double sum[3] = {};
  for (int sy = iy0; sy < iy1; ++sy)
    for (int sx = ix0; sx < ix1; ++sx)
      for (int c = 0; c < 3; ++c) sum[c] += rgb[(size_t(sy) * kClipWidth + sx) * 3 + c];
  const double n = double(ix1 - ix0) * (iy1 - iy0);
  uint32_t p = 0;
  for (int c = 0; c < 3; ++c) p = (p << 8) | uint32_t(std::lround(sum[c] / n));
  return p;
}

// Where a picture pixel of w x h falls in the frame, in a cell of `side`
// cells a row: the clip pixels it covers when the clip fills cell (column, row).
uint32_t CellReference(const std::vector<uint8_t>& rgb, int x, int y, int w, int h, int column, int row, int side) {
  const double fx0 = double(x) * kClipWidth / w, fx1 = double(x + 1) * kClipWidth / w;
  const double fy0 = double(y) * kClipHeight / h, fy1 = double(y + 1) * kClipHeight / h;
  const double cw = double(kClipWidth) / side, ch = double(kClipHeight) / side;
  return ClipMean(rgb, (fx0 - column * cw) * side, (fx1 - column * cw) * side, (fy0 - row * ch) * side,
                  (fy1 - row * ch) * side);
}

// The PSNR over R, G and B of the picture's pixels inside cell (column, row)
// of a grid of `side` (1: the whole picture), `inset` pixels of its edges left
// out, against the clip filling that cell (null: black).
double CellPsnr(const Seen& seen, int column, int row, int side, const std::vector<uint8_t>* clip, int inset) {
  const int w = seen.head.width, h = seen.head.height;
  const int x0 = int(std::ceil(double(column) * w / side)) + inset, x1 = int(std::floor(double(column + 1) * w / side)) - inset;
  const int y0 = int(std::ceil(double(row) * h / side)) + inset, y1 = int(std::floor(double(row + 1) * h / side)) - inset;
  double sum = 0;
  size_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t a = seen.engine[size_t(y) * w + x];
      const uint32_t b = clip ? CellReference(*clip, x, y, w, h, column, row, side) : 0;
      for (int shift : {16, 8, 0}) {
        const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        sum += d * d;
        ++n;
      }
    }
  const double mse = n ? sum / n : 0;
  return mse <= 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The mean difference of shown and engine pixels along cell c's edge (its outer two pixels).
double EdgeDifference(const Seen& seen, int c) {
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
int MarkedCell(const Seen& seen) {
  int marked = -1;
  for (int c = 0; c < kGridSide * kGridSide; ++c)
    if (EdgeDifference(seen, c) > kMarkedEdge) {
      if (marked >= 0) return -1;
      marked = c;
    }
  return marked;
}

// The whole picture against one clip (the mode off: the active take alone).
double WholePsnr(const Seen& seen, const std::vector<uint8_t>& clip) { return CellPsnr(seen, 0, 0, 1, &clip, 2); }

// The cells of the grid against the takes (none: an empty cell).
std::vector<double> CellPsnrs(const Seen& seen, const std::vector<const std::vector<uint8_t>*>& takes) {
  std::vector<double> psnr;
  for (int c = 0; c < kGridSide * kGridSide; ++c)
    psnr.push_back(CellPsnr(seen, c % kGridSide, c / kGridSide, kGridSide, c < int(takes.size()) ? takes[c] : nullptr, 2));
  return psnr;
}

// The project tavro.exe made of the two clips, its first event given the
// second clip and the first again as further takes.
void GiveTheFirstEventThreeTakes(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* track = nullptr;
  for (int i = 0; !track && project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (t->type == QZTRACK_VIDEO) track = t;
  }
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->events && track->events->count == 2) << "events on the video track";
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  QZEVENT* second = *QzList_Item<QZEVENT*>(track->events, 1);
  QZMEDIA* testPicture = first->activeTake->media;
  QZMEDIA* negative = second->activeTake->media;
  ASSERT_EQ(Event_AddTake(project, first, negative, first->activeTake, TRUE, FALSE), S_OK);
  ASSERT_EQ(Event_AddTake(project, first, testPicture, first->activeTake, TRUE, FALSE), S_OK);
  ASSERT_EQ(Event_GetTakeCount(first), 3);
  ASSERT_EQ(Event_GetActiveTakeIndex(first), 0);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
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
    ASSERT_TRUE(maker.Start(MulticamQuoted(testPicture) + L" " + MulticamQuoted(negative) + L" -SAVEAS:" +
                            MulticamQuoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(GiveTheFirstEventThreeTakes(made, saved));

  RunningProgram program;
  ASSERT_TRUE(program.Start(MulticamQuoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});

  // The mode off: the active take (the test picture) alone.
  Seen seen;
  double psnr = 0;
  ASSERT_STEP(program.WaitUntil([&] {
    seen = Parse(program.AskPreviewPicture());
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
    seen = Parse(program.AskPreviewPicture());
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
    seen = Parse(program.AskPreviewPicture());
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
