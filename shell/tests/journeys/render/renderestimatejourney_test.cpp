// A render's time left as its progress window shows it: a long clip opened
// with a time selection of two minutes, and File > Render As with the PAL DV
// template renders the selection alone. The window's elapsed time, time left
// and bar are read at each of its updates. From a tenth of the bar on, the
// time left is what the pace the window showed since its first progress
// leaves (within the whole seconds it rounds away): the time before that
// progress (the sources opened, the writer started, the first frames read
// ahead) is not taken again as a share of every frame. The window's own
// readings are the measure, so the machine's load changing during the render
// does not change the verdict. Where the start-up was long enough to tell,
// the time left is also seen to be less than the start-up counted again
// would make it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/files/render/renderasdialog.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/estimatereadings.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

// The clip and the selection rendered: its second half.
constexpr const char* kEstimateClipSeconds = "240";
constexpr wchar_t kEstimateSelection[] = L" -TIMESELECT:120;120";
constexpr int kEstimateSelectedFrames = 120 * 25;
constexpr DWORD kEstimateWaitMs = 240000;
constexpr LRESULT kEstimateFromPercent = 10;
// A start-up this long tells the pace since the first progress from the
// elapsed time over the fraction done at a reading past a tenth.
constexpr int kEstimateSlowStartSeconds = 3;

TEST(RenderEstimateJourney, TimeLeftGoesAtThePaceSinceTheFirstProgressNotCountingTheStartUp) {
  const StoreSnapshot store;  // Render As keeps its choices
  const std::wstring work = WorkFolder(L"render estimate");
  const std::wstring clip = work + L"long.mp4";
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            std::string("testsrc2=size=1920x1080:rate=25:duration=") + kEstimateClipSeconds, "-c:v",
                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-y", UnixPath(clip)},
                           work),
            0u);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + clip + L"\"" + kEstimateSelection)) << program.Failure();
  std::wstring rendered;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"avi", L"PAL DV", work + L"estimate.avi", &rendered, &dialog,
                                        [](HWND box) -> std::string {
                                          HWND only = GetDlgItem(box, IDC_RENDER_AS_LOOP_ONLY);
                                          if (!only || !IsWindowEnabled(only)) return "no loop region to render alone";
                                          if (SendMessageW(only, BM_GETCHECK, 0, 0) != BST_CHECKED)
                                            SendMessageW(only, BM_CLICK, 0, 0);
                                          return SendMessageW(only, BM_GETCHECK, 0, 0) == BST_CHECKED
                                                     ? ""
                                                     : "the loop region is not rendered alone";
                                        }),
            "");

  std::vector<EstimateReading> readings;
  ASSERT_TRUE(ReadTheProgressWindow(program, rendered, dialog, kEstimateWaitMs, &readings)) << program.Failure();
  ASSERT_EQ(WaitForTheDialogsRender(program, rendered, dialog), "");
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const ProbedVideo probed = ProbeVideo(rendered, work);
  // Two minutes of DV take almost half a gigabyte: neither file is kept.
  DeleteFileW(rendered.c_str());
  DeleteFileW(clip.c_str());
  EXPECT_NEAR(probed.frames, kEstimateSelectedFrames, 1) << "the selection alone is rendered: " << probed.Describe();

  const std::string seenText = DescribeReadings(readings);  // what a failure has to tell
  // The first progress the window showed: the start-up before it.
  const auto first = std::find_if(readings.begin(), readings.end(), [](const EstimateReading& r) { return r.position > 0; });
  ASSERT_NE(first, readings.end()) << readings.size() << " readings, none with progress";
  int checked = 0, telling = 0;
  for (auto r = first + 1; r != readings.end(); ++r) {
    // The window times a percent when it first shows it.
    if (r->position < kEstimateFromPercent || r->position >= 100 || r->position <= first->position) continue;
    const auto seen = std::find_if(first, readings.end(), [&](const EstimateReading& o) { return o.position == r->position; });
    const EstimateBounds pace = EstimatePaceTotal(*first, *seen);
    // The window's total lies in [elapsed + left, elapsed + left + 2).
    const double shownLow = r->elapsed + r->left, shownHigh = shownLow + 2.0;
    ++checked;
    EXPECT_TRUE(shownHigh > pace.low && shownLow <= pace.high)
        << "at " << r->position << "% of the bar: " << r->elapsed << " s elapsed and " << r->left
        << " s left, where the pace since " << first->elapsed << " s at " << first->position << "% leaves a total of "
        << pace.low << " to " << pace.high << " s;" << seenText;
    // The start-up taken as a share of every frame, the elapsed time over
    // the fraction done, is told apart where it is past what was shown.
    if (seen->elapsed * 100.0 / double(r->position) > shownHigh) ++telling;
  }
  EXPECT_GE(checked, 2) << "the render was over too soon for the window's updates;" << seenText;
  // The start-up: the time at the first progress less that progress at the
  // pace since. A long one counted again would show more left from a tenth on.
  const auto last = std::find_if(readings.rbegin(), readings.rend(), [&](const EstimateReading& r) {
    return r.position < 100 && r.position > first->position;
  });
  double startUp = 0.0;
  if (last != readings.rend()) {
    const auto seen = std::find_if(first, readings.end(), [&](const EstimateReading& o) { return o.position == last->position; });
    startUp = first->elapsed - double(first->position) * (seen->elapsed - first->elapsed) / double(seen->position - first->position);
  }
  if (startUp >= kEstimateSlowStartSeconds) {
    EXPECT_GE(telling, 1) << "start-up " << startUp << " s;" << seenText;
  }
  std::printf("render estimate: start-up %.1f s, %d steps of the bar read from a tenth on, %d of them telling\n", startUp,
              checked, telling);
}

}  // namespace
}  // namespace journey
