// Undo and Redo as the Video Preview shows them, the cursor left where it is:
// a DV clip opened on the command line, the cursor stepped into it with the
// arrow key, every event selected (Edit > Select All) and deleted with the
// Delete key: the preview shows the empty frame. Ctrl+Z brings the events
// back and the preview shows the clip's frame at the cursor again at once
// (the engine's frame there, pixel for pixel, and ffmpeg's decode of the
// clip's frame by PSNR), with no move of the cursor to draw it; Ctrl+Y takes
// them away again and the preview is empty again. A few rounds, since a
// refresh that comes before the restored events reach the frames shows the
// old picture only now and then.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kUndoPreviewRounds = 3;
constexpr int kUndoPreviewSteps = 12;  // right-arrow presses from the start: inside the two-second clip
// A picture the refresh should have drawn by now: well past one frame's render.
constexpr DWORD kUndoPreviewDrawnMs = 15000;
// ffmpeg's decode scaled by its area average against the engine's bilinear
// fit to the same size: the default layout's preview shows the DV frame at
// 182x133, shrunk nearly four times, where the bilinear fit measures 24.0 dB
// (30.8 at the wider picture the layout gave when the mixer's column was
// narrower); another frame of the moving test picture scores 7 dB less.
constexpr double kUndoPreviewMinPsnr = 22.0;
constexpr double kUndoPreviewDarkLuma = 16.0;


struct UndoPreviewSeen {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  bool ok = false;

  size_t Differing() const {
    size_t n = 0;
    for (size_t i = 0; i < shown.size(); ++i) n += shown[i] != engine[i];
    return n;
  }
  double MeanLuma() const {
    double sum = 0;
    for (uint32_t p : shown) sum += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
    return shown.empty() ? 0 : sum / shown.size();
  }
  std::string Describe() const {
    if (!ok) return "no picture record";
    return "cursor " + std::to_string(head.cursor) + ", shown position " + std::to_string(head.shownPosition) +
           " (frame " + std::to_string(head.shownFrame) + "), " + std::to_string(head.width) + "x" +
           std::to_string(head.height) + ", engine result " + std::to_string(head.engineResult) + ", " +
           std::to_string(Differing()) + " pixels differ from the engine's, mean luma shown " +
           std::to_string(MeanLuma());
  }
};

UndoPreviewSeen UndoPreviewParse(const std::vector<uint8_t>& data) {
  UndoPreviewSeen seen;
  seen.ok = SplitPreviewPicture(data, &seen.head, &seen.shown, &seen.engine);
  return seen;
}

// The preview shows the engine's frame at the unmoved cursor: the clip's
// picture (`picture`) or the empty frame (the engine has no frame there and
// the picture is black).
bool ShowsAtCursor(RunningProgram& program, int64_t cursor, bool picture, UndoPreviewSeen* seen) {
  return program.WaitUntil(
      [&] {
        *seen = UndoPreviewParse(program.AskPreviewPicture());
        if (!seen->ok || seen->head.cursor != cursor || seen->head.shownPosition != cursor) return false;
        if (picture)
          return seen->head.engineResult == S_OK && seen->Differing() == 0 && seen->MeanLuma() > kUndoPreviewDarkLuma;
        return seen->head.engineResult != S_OK && seen->MeanLuma() < 1.0;
      },
      kUndoPreviewDrawnMs);
}

// ffmpeg's decode of frame `frame` scaled to width x height by its area average, as R, G, B bytes.
std::vector<uint8_t> UndoPreviewDecode(const std::wstring& file, int64_t frame, int width, int height,
                                       const std::wstring& work) {
  const std::wstring raw = work + L"decoded.rgb";
  DeleteFileW(raw.c_str());
  RunHostProgram("ffmpeg",
                 {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf",
                  "select='eq(n," + std::to_string(frame) + ")',scale=" + std::to_string(width) + ":" +
                      std::to_string(height) + ":flags=area+accurate_rnd",
                  "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", UnixPath(raw)},
                 work);
  std::ifstream in(raw.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double UndoPreviewPsnr(const std::vector<uint32_t>& shown, const std::vector<uint8_t>& rgb) {
  if (rgb.size() != shown.size() * 3 || shown.empty()) return 0.0;
  double se = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double((shown[i] >> (16 - 8 * c)) & 0xFF) - rgb[i * 3 + c];
      se += d * d;
    }
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(rgb.size()) / se);
}

TEST(UndoPreviewJourney, UndoAndRedoOfADeletionRedrawThePreviewAtTheUnmovedCursor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"UndoPreview");
  const std::wstring clip = work + L"camera.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(clip))) << program.Failure();

  program.PressKeys({VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] { return UndoPreviewParse(program.AskPreviewPicture()).head.cursor == 0; }),
              program);
  for (int i = 0; i < kUndoPreviewSteps; ++i) program.PressKeys({VK_RIGHT});
  int64_t cursor = -1;
  ASSERT_STEP(program.WaitUntil([&] {
                const int64_t now = UndoPreviewParse(program.AskPreviewPicture()).head.cursor;
                if (now <= 0 || now != cursor) {
                  cursor = now;
                  return false;
                }
                return true;  // the same twice: the presses are all taken
              }),
              program);
  UndoPreviewSeen before;
  ASSERT_TRUE(ShowsAtCursor(program, cursor, true, &before)) << "at the start: " << before.Describe();

  // The picture against ffmpeg's decode of the cursor's frame, and of a frame further on.
  const std::vector<uint8_t> decoded = UndoPreviewDecode(clip, before.head.shownFrame, before.head.width,
                                                         before.head.height, work);
  const std::vector<uint8_t> later = UndoPreviewDecode(clip, before.head.shownFrame + 20, before.head.width,
                                                       before.head.height, work);
  const double here = UndoPreviewPsnr(before.shown, decoded), there = UndoPreviewPsnr(before.shown, later);
  std::printf("frame %lld: %.2f dB against ffmpeg's decode (20 frames on: %.2f dB)\n",
              static_cast<long long>(before.head.shownFrame), here, there);

  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  program.PressKeys({VK_DELETE});
  UndoPreviewSeen seen;
  ASSERT_TRUE(ShowsAtCursor(program, cursor, false, &seen)) << "after Delete: " << seen.Describe();
  for (int round = 0; round < kUndoPreviewRounds; ++round) {
    ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
    ASSERT_TRUE(ShowsAtCursor(program, cursor, true, &seen)) << "round " << round << ", after Ctrl+Z: "
                                                             << seen.Describe();
    EXPECT_EQ(seen.shown, before.shown) << "round " << round << ": the undo shows the picture from before the Delete";
    const double undone = UndoPreviewPsnr(seen.shown, decoded);
    EXPECT_GE(undone, kUndoPreviewMinPsnr) << "round " << round << ": the picture is not the clip's frame";
    EXPECT_GT(undone, UndoPreviewPsnr(seen.shown, later) + 3.0) << "round " << round << ": not the cursor's frame";
    ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Y'}), program);
    ASSERT_TRUE(ShowsAtCursor(program, cursor, false, &seen)) << "round " << round << ", after Ctrl+Y: "
                                                              << seen.Describe();
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
