// What the screen shows of the engine's studio RGB: the grey ramp's PNG
// (make_levels_media.sh, computer RGB round(255 k / 7) in eight bars) opened
// on the command line, the cursor at its start. The Video Preview's
// picture, read back from its window, shows each bar at the ramp's own
// level, black at 0 and white at 255 (the engine's numbers as they are
// would show 16 to 235); the Copy Snapshot to Clipboard button of the
// preview's toolbar, clicked with the mouse, puts the same levels on the
// clipboard for another program to paste. The same ramp in each kind of
// film shows the same in the preview.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kPreviewLevelsJourneyBars = 8;
// The screen's picture is resampled to the window: each bar's middle, well
// inside the bar however the engine fits the square-pixel still into the
// project's frame.
constexpr double kPreviewLevelsJourneyWindowHalfWidth = 1.0 / 80, kPreviewLevelsJourneyWindowTop = 0.4, kPreviewLevelsJourneyWindowBottom = 0.6;
constexpr double kShownTolerance = 2.0;  // the still made studio RGB and back, and the resampling


int PreviewLevelsJourneyBarLevel(int k) { return static_cast<int>(std::lround(255.0 * k / (kPreviewLevelsJourneyBars - 1))); }

// A picture of 0x00RRGGBB pixels, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  // The mean of channel `shift` (16 red, 8 green, 0 blue) over bar k's middle.
  double BarMean(int k, int shift) const {
    const double middle = (k + 0.5) / kPreviewLevelsJourneyBars;
    const int x0 = static_cast<int>(std::lround((middle - kPreviewLevelsJourneyWindowHalfWidth) * width));
    const int x1 = static_cast<int>(std::lround((middle + kPreviewLevelsJourneyWindowHalfWidth) * width));
    const int y0 = static_cast<int>(kPreviewLevelsJourneyWindowTop * height), y1 = static_cast<int>(kPreviewLevelsJourneyWindowBottom * height);
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x <= x1; ++x, ++count) sum += (px[size_t(y) * width + x] >> shift) & 0xFF;
    return count ? sum / count : -1;
  }
};

// The preview's shown picture from its record, once it shows the cursor's frame.
bool ShownPicture(const std::vector<uint8_t>& record, Picture* out, std::string* state) {
  return PreviewShowsCursorFrame(record, &out->width, &out->height, &out->px, state);
}

// The clipboard's bitmap (a 32-bit DIB) as a picture, or false.
bool ClipboardPicture(Picture* out) {
  if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    if (h && h->biBitCount == 32 && h->biCompression == BI_RGB) {
      const int w = h->biWidth, rows = std::abs(h->biHeight);
      const auto* bits = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(h) + h->biSize);
      out->width = w, out->height = rows;
      out->px.resize(size_t(w) * rows);
      for (int y = 0; y < rows; ++y) {
        const int from = h->biHeight > 0 ? rows - 1 - y : y;  // bottom-up rows
        for (int x = 0; x < w; ++x) out->px[size_t(y) * w + x] = bits[size_t(from) * w + x] & 0xFFFFFF;
      }
      ok = true;
    }
    if (h) GlobalUnlock(data);
  }
  CloseClipboard();
  return ok;
}

void ExpectTheRamp(const Picture& picture, const char* where) {
  std::printf("%s, R G B of each bar:", where);
  for (int k = 0; k < kPreviewLevelsJourneyBars; ++k) {
    std::printf(" %d:", PreviewLevelsJourneyBarLevel(k));
    for (int shift : {16, 8, 0}) {
      const double got = picture.BarMean(k, shift);
      std::printf(" %.1f", got);
      EXPECT_NEAR(got, PreviewLevelsJourneyBarLevel(k), kShownTolerance) << where << " bar " << k << " channel shift " << shift;
    }
  }
  std::printf("\n");
}

// The button's rectangle in the toolbar, asked in the program's own memory.
bool ButtonRect(RunningProgram& program, HWND toolbar, int command, RECT* rect) {
  *rect = RECT{};
  return program.AskRect(toolbar, TB_GETRECT, command, rect) && rect->right > rect->left;
}

TEST(PreviewLevelsJourney, ThePreviewAndTheClipboardShowComputerRgb) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();

  // The cursor waits after the still once it is on the timeline: Home goes to it.
  program.PressKeys({VK_HOME});
  Picture shown;
  std::string state;
  ASSERT_STEP(program.WaitUntil([&] { return ShownPicture(program.AskPreviewPicture(), &shown, &state); }), program)
      << "; the preview never showed the still: " << state;
  ExpectTheRamp(shown, "preview");

  HWND host = program.FindChild(kPreviewToolbarHostClass);
  ASSERT_NE(host, nullptr) << "the preview's toolbar";
  HWND toolbar = FindDescendant(host, TOOLBARCLASSNAMEW);
  ASSERT_NE(toolbar, nullptr);
  RECT button{};
  ASSERT_TRUE(ButtonRect(program, toolbar, kPreviewCmdSnapshotClipboard, &button));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  Picture copied;
  ASSERT_STEP(program.WaitUntil([&] { return ClipboardPicture(&copied); }), program) << "nothing reached the clipboard";
  ExpectTheRamp(copied, "clipboard");
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The same ramp as each kind of film a user brings (NTSC DV, H.264, Motion
// JPEG; make_levels_media.sh), each opened on the command line: the
// preview shows every bar at the ramp's own level, as ffmpeg made it.
TEST(PreviewLevelsJourney, ThePreviewShowsEveryKindOfFilmInComputerRgb) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  for (const wchar_t* film : {L"ramp.dv", L"ramp.mp4", L"ramp_mjpeg.avi"}) {
    const std::string name = Narrow(film);
    SCOPED_TRACE(name);
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + film))) << program.Failure();
    program.PressKeys({VK_HOME});
    Picture shown;
    std::string state;
    ASSERT_STEP(program.WaitUntil([&] { return ShownPicture(program.AskPreviewPicture(), &shown, &state); }), program)
        << "; the preview never showed the film's first frame: " << state;
    ExpectTheRamp(shown, ("preview of " + name).c_str());
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
