// A render's time left as its progress window shows it: a long clip opened,
// File > Render As with the PAL DV template, and the window's elapsed time
// and time left read at every step of its bar from a tenth on until the file
// is there. At each step the elapsed time plus the time left is the render's
// real length (from the window's start to the finished file), within a
// quarter and the seconds the window rounds away: the time it takes to open
// the sources and start the writer is not counted again for every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "shell/files/render/renderprogressdialog.h"
#include "shell/jobs/donebar.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

// Long enough for several of the window's updates past a tenth of the bar.
constexpr const char* kEstimateClipSeconds = "240";
constexpr DWORD kEstimateWaitMs = 180000;
constexpr LRESULT kEstimateFromPercent = 10;
constexpr double kEstimateShare = 0.20;
// The window's whole seconds, elapsed and left, and the start read off them.
constexpr double kEstimateRoundingSeconds = 3.0;

// Seconds of the window's "H:MM:SS" time; -1 when it is not one.
int EstimateSeconds(const std::wstring& text) {
  unsigned hours = 0, minutes = 0, seconds = 0;
  wchar_t rest = 0;
  if (swscanf(text.c_str(), L"%u:%2u:%2u%lc", &hours, &minutes, &seconds, &rest) != 3 || minutes > 59 || seconds > 59)
    return -1;
  return int(hours * 3600 + minutes * 60 + seconds);
}

struct EstimateReading {
  double at;  // seconds since the journey's clock began
  LRESULT position;
  int elapsed, left;
};

TEST(RenderEstimateJourney, TimeLeftAddsUpToTheRendersLength) {
  const StoreSnapshot store;  // Render As keeps its choices
  const std::wstring work = WorkFolder(L"render estimate");
  const std::wstring clip = work + L"long.mp4";
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            std::string("testsrc2=size=720x576:rate=25:duration=") + kEstimateClipSeconds, "-c:v",
                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-y", UnixPath(clip)},
                           work),
            0u);
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + clip + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  std::wstring rendered;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"avi", L"PAL DV", work + L"estimate.avi", &rendered, &dialog), "");

  // Every step of the bar as the window shows it, until the file is there.
  const ULONGLONG clock = GetTickCount64();
  auto now = [clock] { return double(GetTickCount64() - clock) / 1000.0; };
  std::vector<EstimateReading> readings;
  double finished = -1.0;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        if (FileExists(rendered) && !FileExists(rendered + L".rendering~")) {
          finished = now();
          return true;
        }
        HWND box = program.OpenBox();
        if (!box || box == dialog || WindowText(box) != L"Render As" || !GetDlgItem(box, IDCANCEL) ||
            WindowText(GetDlgItem(box, IDCANCEL)) != L"Cancel")
          return false;
        const LRESULT position = SendMessageW(GetDlgItem(box, kRenderDialogDoneBar), DONEBAR_GETPOS, 0, 0);
        const int elapsed = EstimateSeconds(WindowText(GetDlgItem(box, kRenderDialogElapsed)));
        const int left = EstimateSeconds(WindowText(GetDlgItem(box, kRenderDialogRemaining)));
        if (elapsed < 0 || left < 0) return false;
        if (readings.empty() || readings.back().position != position || readings.back().elapsed != elapsed)
          readings.push_back({now(), position, elapsed, left});
        return false;
      },
      kEstimateWaitMs))
      << program.Failure();
  ASSERT_EQ(WaitForTheDialogsRender(program, rendered, dialog), "");
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  // Four minutes of DV take most of a gigabyte: neither file is kept.
  DeleteFileW(rendered.c_str());
  DeleteFileW(clip.c_str());

  // The window's start: the journey's clock less the elapsed time it showed
  // (the latest such, since the window shows whole seconds and updates late).
  ASSERT_FALSE(readings.empty());
  double started = readings.front().at - readings.front().elapsed;
  for (const EstimateReading& r : readings) started = std::max(started, r.at - r.elapsed - 1.0);
  const double length = finished - started;
  int checked = 0;
  double worst = 0.0;
  for (const EstimateReading& r : readings) {
    if (r.position < kEstimateFromPercent || r.position >= 100) continue;
    ++checked;
    const double shown = double(r.elapsed + r.left);
    worst = std::max(worst, std::fabs(shown - length));
    EXPECT_LE(std::fabs(shown - length), kEstimateShare * length + kEstimateRoundingSeconds)
        << "at " << r.position << "% of the bar: " << r.elapsed << " s elapsed and " << r.left
        << " s left, the render took " << length << " s";
  }
  EXPECT_GE(checked, 2) << "the render was over too soon for the window's updates";
  std::printf("render estimate: %.1f s in all, %d steps of the bar read from a tenth on, the furthest %.1f s off\n", length,
              checked, worst);
}

}  // namespace
}  // namespace journey
