// A render's time left where its clips do not cost alike: a long 720x576
// clip and after it a short 1080p one of many more bytes a frame, opened
// together on the command line, rendered whole by File > Render As with the
// PAL DV template. While the first clip renders, the progress window's total
// (its elapsed time and time left) is well above what the pace of the frames
// done would leave if every frame cost the same: it weighs the 1080p frames
// still to come by their cost. The window's own readings are the measure, so
// the machine's load does not change the verdict; and the time left falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/estimatereadings.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

constexpr int kCostlyFirstSeconds = 120, kCostlySecondSeconds = 20;
constexpr DWORD kCostlyWaitMs = 300000;
// The readings of the first clip alone (it holds 6/7 of the frames) past a
// tenth, with this much time since the first progress to tell a pace.
constexpr LRESULT kCostlyFromPercent = 10, kCostlyToPercent = 80;
constexpr int kCostlyPaceSeconds = 2;
// The 1080p frames cost several times the 720x576 ones; counted alike the
// total would be at most this share of what the window shows.
constexpr double kCostlyWeighedOver = 1.5;

std::wstring CostlyClip(const std::wstring& work, const wchar_t* name, const std::string& source, int seconds) {
  const std::wstring clip = work + name;
  const unsigned made = RunHostProgram(
      "ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i", source, "-t", std::to_string(seconds),
                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-y", UnixPath(clip)},
      work);
  return made == 0 ? clip : L"";
}

TEST(RenderEstimateCostJourney, TimeLeftWeighsTheCostlierFramesStillToCome) {
  const StoreSnapshot store;  // Render As keeps its choices
  const std::wstring work = WorkFolder(L"render estimate cost");
  const std::wstring light = CostlyClip(work, L"light.mp4", "testsrc2=size=720x576:rate=25", kCostlyFirstSeconds);
  // Noise in every frame: many more bytes to decode a frame.
  const std::wstring heavy =
      CostlyClip(work, L"heavy.mp4", "testsrc2=size=1920x1080:rate=25,noise=alls=40:allf=t", kCostlySecondSeconds);
  ASSERT_FALSE(light.empty() || heavy.empty()) << "ffmpeg made no clips";
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + light + L"\" \"" + heavy + L"\"")) << program.Failure();
  std::wstring rendered;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"avi", L"PAL DV", work + L"costly.avi", &rendered, &dialog), "");
  std::vector<EstimateReading> readings;
  ASSERT_TRUE(ReadTheProgressWindow(program, rendered, dialog, kCostlyWaitMs, &readings)) << program.Failure();
  ASSERT_EQ(WaitForTheDialogsRender(program, rendered, dialog), "");
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const ProbedVideo probed = ProbeVideo(rendered, work);
  for (const std::wstring& file : {rendered, light, heavy}) DeleteFileW(file.c_str());
  EXPECT_NEAR(probed.frames, (kCostlyFirstSeconds + kCostlySecondSeconds) * 25, 1)
      << "both clips are rendered: " << probed.Describe();

  const std::string seenText = DescribeReadings(readings);
  const auto first = std::find_if(readings.begin(), readings.end(), [](const EstimateReading& r) { return r.position > 0; });
  ASSERT_NE(first, readings.end()) << readings.size() << " readings, none with progress";
  int checked = 0;
  double leastOver = 0.0;  // the shown total over the frames-alike one, at its least
  const EstimateReading* fromTenth = nullptr;
  const EstimateReading* lastRunning = nullptr;
  for (auto r = first + 1; r != readings.end(); ++r) {
    if (r->position < kCostlyFromPercent || r->position >= 100) continue;
    if (!fromTenth) fromTenth = &*r;
    lastRunning = &*r;
    // The window times a percent when it first shows it.
    const auto seen = std::find_if(first, readings.end(), [&](const EstimateReading& o) { return o.position == r->position; });
    if (r->position > kCostlyToPercent || r->position <= first->position || seen->elapsed - first->elapsed < kCostlyPaceSeconds)
      continue;
    const EstimateBounds alike = EstimatePaceTotal(*first, *seen);
    const double over = double(r->elapsed + r->left) / alike.high;
    leastOver = checked++ ? std::min(leastOver, over) : over;
    EXPECT_GE(double(r->elapsed + r->left), kCostlyWeighedOver * alike.high)
        << "at " << r->position << "% of the bar: " << r->elapsed << " s elapsed and " << r->left
        << " s left, where frames counted alike leave a total of " << alike.low << " to " << alike.high << " s;"
        << seenText;
  }
  EXPECT_GE(checked, 1) << "the first clip was over too soon for the window's updates;" << seenText;
  ASSERT_NE(fromTenth, nullptr) << seenText;
  EXPECT_LT(lastRunning->left, fromTenth->left) << "the time left falls;" << seenText;
  std::printf("render estimate by cost: %d readings of the first clip checked, %zu in all, the total shown at least %.2f "
              "times the frames-alike one\n",
              checked, readings.size(), leastOver);
}

}  // namespace
}  // namespace journey
