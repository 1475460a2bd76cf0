// A project is played at its own sample rate: a new project made at the rate
// the preferences give new projects (32, 44.1, 48 or 96 kHz) from a three-second
// 1 kHz sine at 44.1 kHz is rendered with Tools > Render in Real Time. The
// file is at the project's rate and holds the project's three seconds; its
// sine rises through zero a thousand times a second at that rate (played at
// another rate it would be fast and high, or slow and low), and its samples
// are sox's conversion of the sine to the rate at one gain. The play takes at
// least the project's length: it runs in real time, not faster. Where File >
// Render As has a Wave template at the project's rate, the same project
// rendered through it holds the same samples as the real-time file. A rate
// typed on File > Properties' Audio page while the project plays in real
// time ends the play there: the file holds what played, at the rate it began
// at, sox's tone frame for frame. A rate the audio outputs cannot play, typed
// there while it plays, shows the box naming it and ends the play the same
// way, the project keeping its rate; the program then lets its ports go while
// it is in the background, a preference the next run's Preferences show.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/soundfiles.h"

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
  // File > Render As's Wave template at the rate, or none.
  const wchar_t* renderTemplate;
};

const RateCase kRates[] = {
    {"At44100", 44100, 1e-4, L"44,100 Hz, 16 Bit, Stereo, PCM"},
    {"At48000", 48000, 2e-3, L"48,000 Hz, 16 Bit, Stereo, PCM"},
    {"At32000", 32000, 2e-3, nullptr},
    {"At96000", 96000, 2e-3, nullptr},
};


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

// File > Properties on its Audio page: the sheet and the page.
constexpr WPARAM kProjectRateJourneyFileProperties = 32141;  // File > Properties...
constexpr int kProjectRateJourneyAudioPage = 1, kProjectRateJourneyRateCombo = 1341, kProjectRateJourneyDepthCombo = 1342;
::testing::AssertionResult ProjectRateJourneyOpenAudioPage(RunningProgram& program, HWND* sheet, HWND* page) {
  PostMessageW(program.Frame(), WM_COMMAND, kProjectRateJourneyFileProperties, 0);
  // The render's progress dialog may be open beside it.
  if (!program.WaitUntil([&] { return (*sheet = program.FindOwnWindow(L"Project Properties")) != nullptr; }))
    return ::testing::AssertionFailure() << "no sheet: " << program.Failure();
  SendMessageW(*sheet, PSM_SETCURSEL, kProjectRateJourneyAudioPage, 0);
  if (!program.WaitUntil([&] {
        *page = reinterpret_cast<HWND>(SendMessageW(*sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        return *page && GetDlgItem(*page, kProjectRateJourneyRateCombo);
      }))
    return ::testing::AssertionFailure() << "no Audio page: " << program.Failure();
  return ::testing::AssertionSuccess();
}
// The rate typed into the page's field as keys, then the field left.
void ProjectRateJourneyTypeRate(HWND page, const std::wstring& rate) {
  HWND combo = GetDlgItem(page, kProjectRateJourneyRateCombo);
  HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (wchar_t ch : rate) SendMessageW(edit, WM_CHAR, ch, 1);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, kProjectRateJourneyDepthCombo)), TRUE);
}
int64_t ProjectRateJourneyFileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class ProjectRateJourney : public ::testing::TestWithParam<RateCase> {};

TEST_P(ProjectRateJourney, RenderInRealTimeWritesTheProjectAtItsRateAndSpeed) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const RateCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"ProjectRate") + std::to_wstring(c.rate));
  const std::wstring sine = work + L"sine1k.wav", project = work + L"rate.tav", heard = work + L"heard.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), sine.c_str(), FALSE));
  const NewProjectRate rate(c.rate);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(sine), project));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();

  // Tools > Render in Real Time asks for the file, then plays from the start.
  ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
  const DWORD started = GetTickCount();
  // The progress dialog offers to open the file once the play has ended.
  HWND done = WaitForRealTimeRenderDone(program, kRenderMs);
  ASSERT_NE(done, nullptr) << "the render's dialog offers no Open: " << program.Failure();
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
  if (c.renderTemplate) {
    // The same project rendered as a file: the same mix, the same frames.
    std::wstring out;
    ASSERT_EQ(RenderThroughTheDialog(program, L"Wave", c.renderTemplate, work + L"rendered.wav", &out), "");
    const Sound rendered = ReadWave(out);
    ASSERT_EQ(rendered.channels, 2);
    EXPECT_EQ(rendered.rate, c.rate);
    EXPECT_EQ(rendered.Frames(), render.Frames()) << "the render and the real-time file hold the same length";
    const int64_t frames = std::min(rendered.Frames(), render.Frames());
    double worst = 0;
    for (int64_t i = 0; i < 2 * frames; ++i)
      worst = std::max(worst, double(std::fabs(rendered.samples[size_t(i)] - render.samples[size_t(i)])));
    std::printf("%s: real-time file against the render, worst difference %.6f\n", c.name, worst);
    EXPECT_LE(worst, kProjectRateJourneyRounding) << "the real-time file is the render's mix";
    return;  // the render closed the program
  }
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

INSTANTIATE_TEST_SUITE_P(Journeys, ProjectRateJourney, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// The eight-second tone at 44.1 kHz as a project of that rate in `work`.
constexpr uint32_t kRealTimeToneRate = 44100;
constexpr int64_t kRealTimeToneSeconds = 8, kRealTimeToneFrameBytes = 4, kRealTimeBeforeChange = kRealTimeToneRate * 13 / 10;
void ProjectRateJourneyMakeToneProject(const std::wstring& work, std::wstring* project) {
  const std::wstring tone = work + L"tone8.wav";
  *project = work + L"ratechange.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  const NewProjectRate rate(kRealTimeToneRate);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), *project));
}

// The program started on the project and Tools > Render in Real Time
// playing it into `heard` for a second and more.
void ProjectRateJourneyPlayTone(RunningProgram& program, const std::wstring& project, const std::wstring& heard) {
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return ProjectRateJourneyFileBytes(heard) >= kRealTimeBeforeChange * kRealTimeToneFrameBytes; }),
              program);
}

// The play ended before the project's end: the progress dialog offers the
// file, which holds sox's tone frame for frame at the rate the play began
// at, up to where it ended. The dialog is closed.
void ProjectRateJourneyExpectPlayEnded(RunningProgram& program, const std::wstring& heard) {
  HWND done = WaitForRealTimeRenderDone(program, kRenderMs);
  ASSERT_NE(done, nullptr) << "the render's dialog offers no Open: " << program.Failure();
  const Sound render = ReadWave(heard);
  ASSERT_EQ(render.channels, 2);
  EXPECT_EQ(render.rate, kRealTimeToneRate) << "the file keeps the rate its play began at";
  EXPECT_GE(render.Frames(), kRealTimeBeforeChange);
  EXPECT_LT(render.Frames(), (kRealTimeToneSeconds - 1) * kRealTimeToneRate) << "the play ended at the change, not at the project's end";
  const Sound peer = ReadRawFloats(MediaFolder() + L"tone8.sox.f32", kRealTimeToneRate, 2);
  const int64_t to = std::min(render.Frames(), peer.Frames()) - kRealTimeToneRate / 10;
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    const ProjectRateJourneyFit fit = ProjectRateJourneyFitGain(render, peer, channel, 0, to);
    std::printf("play ended, channel %d: gain %.5f, worst difference %.6f over %lld frames\n", channel, fit.gain,
                fit.worst, static_cast<long long>(render.Frames()));
    EXPECT_GT(fit.gain, 0.5) << "the tone is heard at the master's gain";
    EXPECT_LT(fit.worst, kProjectRateJourneyRounding * (1 + fit.gain)) << "the file is the tone, frame for frame";
  }
  program.ClickBoxButton(done, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); }), program);
}

// File > Properties' Audio page opened, the rate typed into it and shown
// there, OK clicked; the sheet in `*sheet`.
void ProjectRateJourneyApplyRate(RunningProgram& program, const std::wstring& rate, HWND* sheet) {
  HWND page = nullptr;
  ASSERT_TRUE(ProjectRateJourneyOpenAudioPage(program, sheet, &page));
  ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyTypeRate(page, rate));
  EXPECT_EQ(WindowText(GetDlgItem(page, kProjectRateJourneyRateCombo)), rate);
  program.ClickBoxButton(*sheet, IDOK);
}

void ProjectRateJourneyCloseUnsaved(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(ProjectRateChangeJourney, ARateTypedWhileTheProjectPlaysInRealTimeEndsThePlayWithItsFileWhole) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr uint32_t kNewRate = 48000;
  const std::wstring work = WorkFolder(L"ProjectRateChange"), heard = work + L"heard.wav";
  std::wstring project;
  ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyMakeToneProject(work, &project));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyPlayTone(program, project, heard));
  // The new rate taken with OK.
  HWND sheet = nullptr;
  ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyApplyRate(program, std::to_wstring(kNewRate), &sheet));
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyExpectPlayEnded(program, heard));
  ProjectRateJourneyCloseUnsaved(program);
}

// The stored "Close Ports on Focus Loss" (off for the journey), and the one
// before it afterwards.
constexpr wchar_t kProjectRateJourneyClosePorts[] = L"10634";
class ProjectRateJourneyClosePorts {
 public:
  ProjectRateJourneyClosePorts() : before_(StoredNumber(kProjectRateJourneyClosePorts)) { StoreNumber(kProjectRateJourneyClosePorts, 0); }
  ~ProjectRateJourneyClosePorts() {
    if (before_ < 0) DeleteStored(kProjectRateJourneyClosePorts);
    else StoreNumber(kProjectRateJourneyClosePorts, DWORD(before_));
  }

 private:
  long before_;
};

// A rate the audio outputs cannot play, typed on the Audio page while the
// project plays in real time: OK shows the box naming the format, the play
// ends there with its file whole (the Audio journey shows the project keeping
// its rate), and "Close Ports on Focus Loss" is switched on: stored on the
// way out, and shown on the General page of the Preferences at the next start.
TEST(ProjectRateChangeJourney, ARateTheOutputsCannotPlayShowsTheBoxStopsThePlayAndLetsThePortsGo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ProjectRateJourneyClosePorts closePorts;
  const std::wstring work = WorkFolder(L"ProjectRateRefused"), heard = work + L"heard.wav";
  std::wstring project;
  ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyMakeToneProject(work, &project));
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyPlayTone(program, project, heard));
    // 5000 Hz lies within what the page takes, below what the outputs play.
    HWND sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyApplyRate(program, L"5000", &sheet));
    HWND box = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (box = DialogSaying(program, L"cannot play 5000 Hz")) != nullptr; }),
                program);
    EXPECT_NE(program.BoxText(box).find(L"keeps its sample rate"), std::wstring::npos) << Narrow(program.BoxText(box));
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    ASSERT_NO_FATAL_FAILURE(ProjectRateJourneyExpectPlayEnded(program, heard));
    ProjectRateJourneyCloseUnsaved(program);
  }
  // On is the default, which the store keeps as nothing stored.
  EXPECT_EQ(StoredNumber(kProjectRateJourneyClosePorts), -1) << "the switch is stored on the way out";
  // The next run shows it on.
  constexpr int kProjectRateJourneyGeneralChecks = 1082, kProjectRateJourneyClosePortsRow = 4;
  RunningProgram program;
  HWND sheet = nullptr;
  HWND general = StartOnPage(program, L"", kProjectRateJourneyGeneralChecks, &sheet);
  ASSERT_NE(general, nullptr) << program.Failure();
  HWND checks = GetDlgItem(general, kProjectRateJourneyGeneralChecks);
  const LRESULT state = SendMessageW(checks, LVM_GETITEMSTATE, kProjectRateJourneyClosePortsRow, LVIS_STATEIMAGEMASK);
  EXPECT_EQ((state >> 12) - 1, 1) << "Close Ports on Focus Loss is on";
  ASSERT_TRUE(CloseSheet(program, sheet, IDCANCEL)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
