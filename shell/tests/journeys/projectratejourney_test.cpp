// A project is played at its own sample rate: a new project made at the rate
// the preferences give new projects (32, 44.1 or 96 kHz) from a three-second
// 1 kHz sine at 44.1 kHz is rendered with Tools > Render in Real Time. The
// file is at the project's rate and holds the project's three seconds; its
// sine rises through zero a thousand times a second at that rate (played at
// another rate it would be fast and high, or slow and low), and its samples
// are sox's conversion of the sine to the rate at one gain. The play takes at
// least the project's length: it runs in real time, not faster.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/tests/journeys/opendialog.h"
#include "shell/tests/journeys/projectmaker.h"
#include "shell/tests/journeys/runningprogram.h"
#include "shell/tests/journeys/settingsstore.h"
#include "shell/tests/journeys/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kNewProjectRate[] = L"10115";  // the rate of a new project
constexpr int kSeconds = 3;                      // the sine's, and the project's
constexpr double kSineHz = 1000;
constexpr double kSineLevel = 0.125;             // its peak, as the media's maker writes it
// A 16-bit file's rounding.
constexpr double kProjectRateJourneyRounding = 2.0 / 32768.0;
constexpr DWORD kRenderMs = 60000;

struct RateCase {
  const char* name;
  uint32_t rate;
  // How near the file comes to sox's conversion, relative to the sine's
  // level: the same frames at the media's own rate, two resamplers apart at another.
  double converterSpread;
};

const RateCase kRates[] = {
    {"At44100", 44100, 1e-4},
    {"At32000", 32000, 2e-3},
    {"At96000", 96000, 2e-3},
};

std::wstring ProjectRateJourneyQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The stored rate of new projects for the journey, and the one before it afterwards.
class NewProjectRate {
 public:
  explicit NewProjectRate(uint32_t rate) : before_(StoredNumber(kNewProjectRate)) {
    StoreNumber(kNewProjectRate, rate);
  }
  ~NewProjectRate() {
    if (before_ < 0) DeleteStored(kNewProjectRate);
    else StoreNumber(kNewProjectRate, DWORD(before_));
  }

 private:
  long before_;
};

// How often a second one channel of the frames [from, to) rises through zero.
double RisingCrossingsPerSecond(const Sound& sound, int channel, int64_t from, int64_t to) {
  int64_t first = -1, last = -1, count = 0;
  for (int64_t f = std::max<int64_t>(from, 1); f < to; ++f) {
    const float before = sound.samples[size_t(2 * (f - 1) + channel)], now = sound.samples[size_t(2 * f + channel)];
    if (before < 0 && now >= 0) {
      if (first < 0) first = f;
      else ++count;
      last = f;
    }
  }
  return last > first ? double(count) * sound.rate / double(last - first) : 0;
}

// The gain that takes one channel of the peer's frames [from, to) nearest to
// the render's (least squares), and the largest difference left.
struct ProjectRateJourneyFit {
  double gain = 0, worst = 0;
};
ProjectRateJourneyFit ProjectRateJourneyFitGain(const Sound& render, const Sound& peer, int channel, int64_t from, int64_t to) {
  double rp = 0, pp = 0;
  for (int64_t f = from; f < to; ++f) {
    const double r = render.samples[size_t(2 * f + channel)], p = peer.samples[size_t(2 * f + channel)];
    rp += r * p;
    pp += p * p;
  }
  ProjectRateJourneyFit fit;
  fit.gain = pp > 0 ? rp / pp : 0;
  for (int64_t f = from; f < to; ++f)
    fit.worst = std::max(fit.worst, std::fabs(render.samples[size_t(2 * f + channel)] -
                                              fit.gain * peer.samples[size_t(2 * f + channel)]));
  return fit;
}

class ProjectRateJourney : public ::testing::TestWithParam<RateCase> {};

TEST_P(ProjectRateJourney, RenderInRealTimeWritesTheProjectAtItsRateAndSpeed) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const RateCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"ProjectRate") + std::to_wstring(c.rate));
  const std::wstring sine = work + L"sine1k.wav", project = work + L"rate.tav", heard = work + L"heard.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), sine.c_str(), FALSE));
  const NewProjectRate rate(c.rate);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(ProjectRateJourneyQuoted(sine), project));
  RunningProgram program;
  ASSERT_TRUE(program.Start(ProjectRateJourneyQuoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);

  // Tools > Render in Real Time asks for the file, then plays from the start.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_RENDER_IN_REAL_TIME, 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && FileNameBox(dialog);
  }),
              program);
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, heard));
  const DWORD started = GetTickCount();
  // The progress dialog offers to open the file once the play has ended.
  HWND done = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    done = program.OpenBox();
    HWND open = done ? GetDlgItem(done, kRenderDialogOpen) : nullptr;
    return open && IsWindowVisible(open);
  },
                                kRenderMs),
              program);
  const DWORD took = GetTickCount() - started;
  EXPECT_GE(took, DWORD(kSeconds * 1000)) << "the play ran faster than real time";

  const Sound render = ReadWave(heard);
  ASSERT_EQ(render.channels, 2);
  EXPECT_EQ(render.rate, c.rate) << "the file is at the project's rate";
  EXPECT_EQ(render.Frames(), int64_t(kSeconds) * c.rate) << "the file holds the project's length";
  const Sound peer = ReadRawFloats(MediaFolder() + L"sine1k.sox" + std::to_wstring(c.rate) + L".f32", c.rate, 2);
  ASSERT_GE(peer.Frames(), int64_t(kSeconds) * c.rate - 1);
  // The first and last tenth of a second are left out: the resamplers' edges.
  const int64_t from = c.rate / 10, to = std::min(render.Frames(), peer.Frames()) - c.rate / 10;
  ASSERT_GT(to, from);
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    EXPECT_NEAR(RisingCrossingsPerSecond(render, channel, from, to), kSineHz, kSineHz * 1e-3)
        << "the sine is heard at its own pitch";
    const ProjectRateJourneyFit fit = ProjectRateJourneyFitGain(render, peer, channel, from, to);
    std::printf("%s channel %d: gain %.5f, worst difference %.6f\n", c.name, channel, fit.gain, fit.worst);
    EXPECT_GT(fit.gain, 0.5) << "the sine is heard at the master's gain";
    EXPECT_LT(fit.worst, kProjectRateJourneyRounding + c.converterSpread * fit.gain * kSineLevel) << "the file is sox's sine at one gain";
  }
  program.ClickBoxButton(done, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); }), program);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

INSTANTIATE_TEST_SUITE_P(Journeys, ProjectRateJourney, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
