// The Video Preview while File > Render As renders a moving clip, as a user
// watches it: with "Update Preview Every X Frames" at 1 the picture shows
// the frames the render makes, each the frame the status bar's Frame value
// names (ffmpeg's decode of the rendered file at that frame), not the frame
// at the cursor (the clip's end, where the clip opened put it); when the render ends the preview shows the cursor's frame
// again ("Show progress in Video Preview window while rendering" is on, as
// it is by default).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/render/storedtemplate.h"

namespace journey {
namespace {

constexpr wchar_t kRenderProgressShownName[] = L"11338";  // "Show progress in Video Preview window while rendering"
constexpr wchar_t kRenderProgressEveryName[] = L"11339";  // "Update Preview Every X Frames"
constexpr wchar_t kRenderProgressTemplate[] = L"Journey 320x240 progress Uncompressed";
constexpr int kRenderProgressWidth = 320, kRenderProgressHeight = 240;
// Four seconds of a moving picture whose colours turn, none of its frames
// like the empty one past its end where the cursor stands.
constexpr char kRenderProgressSource[] = "testsrc2=size=640x480:rate=30000/1001:duration=4,hue=h=t*90";
// The shown picture against ffmpeg's decode of the file's frame (8 x 8 cells).
constexpr double kRenderProgressMinPsnr = 30.0;
// A picture this close to the cursor's (8 x 8 cells) is the cursor's.
constexpr double kRenderProgressSamePsnr = 40.0;

void RenderProgressTo320(QZTEMPLATE* t) {
  t->width = kRenderProgressWidth;
  t->height = kRenderProgressHeight;
  t->videoExtension.frameRate = 30000.0 / 1001.0;
  t->videoExtension.pixelAspect = 1.0;
  t->videoExtension.fieldWord = 0;
}

struct RenderProgressSeen {
  PictureCells cells;
  int64_t frame = -1;  // the status bar's Frame value with them
  int width = 0, height = 0;
  int records = 0;  // records read while the render ran
};

TEST(RenderProgressJourney, ThePreviewShowsEachFrameTheRenderMakesAndTheCursorsFrameAfter) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"render progress");
  const std::wstring clip = work + L"turning.mp4";
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-y", "-v", "error", "-f", "lavfi", "-i", kRenderProgressSource, "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", UnixPath(clip)},
                           work),
            0u);
  StoredTemplate small(L"HD 1080-25p Uncompressed", kRenderProgressTemplate, &RenderProgressTo320);
  ASSERT_TRUE(small.Stored());
  StoreNumber(kRenderProgressShownName, 1);
  StoreNumber(kRenderProgressEveryName, 1);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(L"\"" + clip + L"\"")) << program.Failure();
  // The clip opened, the cursor stands at its end: the preview shows the
  // frame there (past the clip's last).
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  auto showsCursorFrame = [&] {
    return SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) && head.width > 0 &&
           head.statusFrame >= 0 && head.shownPosition == head.cursor;
  };
  ASSERT_TRUE(program.WaitUntil(showsCursorFrame))
      << "the preview shows no picture of the cursor's frame (answer " << program.PreviewPictureAnswer() << ", "
      << head.width << "x" << head.height << ", status frame " << head.statusFrame << ", shown at "
      << head.shownPosition << ", cursor " << head.cursor << ")";
  const int64_t cursorFrame = head.statusFrame;
  const PictureCells cursorCells = CellsOfPicture(shown, head.width, head.height);

  std::wstring out;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"avi", kRenderProgressTemplate, work + L"progress.avi", &out, &dialog),
            "");
  // Read while the render runs: the first picture unlike the cursor's.
  RenderProgressSeen seen;
  auto look = [&] {
    ++seen.records;
    if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) || head.width <= 0) return false;
    const PictureCells cells = CellsOfPicture(shown, head.width, head.height);
    if (CellsPsnr(cells, cursorCells) >= kRenderProgressSamePsnr || head.statusFrame < 0 || seen.frame >= 0)
      return false;
    seen.frame = head.statusFrame;
    seen.width = head.width, seen.height = head.height;
    seen.cells = cells;
    return true;
  };
  EXPECT_TRUE(program.WaitUntil(look)) << "no frame of the render in the preview after " << seen.records << " looks";
  ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
  // The render over, the cursor's frame again.
  double likeCursor = 0;
  EXPECT_TRUE(program.WaitUntil([&] {
    if (!showsCursorFrame()) return false;
    likeCursor = CellsPsnr(CellsOfPicture(shown, head.width, head.height), cursorCells);
    return head.statusFrame == cursorFrame && likeCursor >= kRenderProgressSamePsnr;
  })) << "the preview did not go back to the cursor's frame (status frame " << head.statusFrame << ", " << likeCursor
      << " dB against its picture)";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  if (seen.frame >= 0) {
    const PictureCells rendered =
        DecodedFrameCells(out, int(seen.frame), kRenderProgressWidth, kRenderProgressHeight, work);
    ASSERT_FALSE(rendered.empty()) << "ffmpeg decoded no frame " << seen.frame;
    const double own = CellsPsnr(seen.cells, rendered), cursor = CellsPsnr(seen.cells, cursorCells);
    std::printf("render progress: frame %lld shown %dx%d after %d looks, %.2f dB against it, %.2f dB against the "
                "cursor's\n",
                static_cast<long long>(seen.frame), seen.width, seen.height, seen.records, own, cursor);
    EXPECT_GE(own, kRenderProgressMinPsnr);
    EXPECT_GT(own, cursor);
  }
  DeleteFileW(out.c_str());
}

}  // namespace
}  // namespace journey
