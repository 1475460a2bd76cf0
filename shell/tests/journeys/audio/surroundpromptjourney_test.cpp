// A six-channel (5.1) wave file opened on tavro.exe's command line in a new
// stereo project: the program asks whether to switch the project to 5.1
// surround, once for the file (not for each of the tracks its speakers make).
// Answered Yes, the project saved and then rendered to the wave
// format's 5.1 template holds each of the file's speakers in its own channel
// (front left and right, centre, the two rear), each sox's channel of the file
// at one gain with nothing of the others in it. Answered No, the project stays
// stereo and renders two channels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/renderedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr wchar_t kPromptStoredRate[] = L"10115";        // the sample rate of new projects
constexpr wchar_t kPromptStoredMasterMode[] = L"10151";  // the master bus mode of new projects
constexpr int kPromptRate = 48000;                       // the file's, the project's and the template's
constexpr wchar_t kPromptSurroundTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";
constexpr wchar_t kPromptStereoTemplate[] = L"48,000 Hz, 24 Bit, Stereo, PCM";
constexpr wchar_t kPromptQuestion[] = L"5.1 surround";
constexpr int kPromptChannels = 6;
constexpr int kPromptLfe = 3;  // the file's and the render's channel order: FL FR C LFE BL BR
// A distinct tone for each speaker.
constexpr int kPromptHz[kPromptChannels] = {300, 450, 600, 50, 750, 900};
constexpr double kPromptLeast = 0.3;      // the least gain a speaker's channel is heard at
constexpr double kPromptResidual = 1e-3;  // of full scale: 24-bit render, 16-bit file, pan gains' rounding


// tavro.exe opens the file, answers the question with `answer` and saves the project.
void PromptOpenAndSave(const std::wstring& file, const std::wstring& project, int answer, int* asked) {
  RunningProgram maker;
  maker.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(kPromptQuestion) != std::wstring::npos) {
      ++*asked;
      // The question is asked over the frame, which takes no input under it.
      HWND box = maker.OpenBox();
      EXPECT_TRUE(maker.Frame() && GetWindow(box, GW_OWNER) == maker.Frame()) << "the question has no owner";
      EXPECT_FALSE(maker.Frame() && IsWindowEnabled(maker.Frame())) << "the frame takes input under the question";
      return answer;
    }
    return 0;
  });
  ASSERT_TRUE(maker.StartIdle(Quoted(file))) << maker.Failure();
  ASSERT_TRUE(maker.HandOverAndWait(L"-SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
}

int PromptMasterMode(const std::wstring& path) {
  HostMixerForEdits host;
  if (!host.Up()) return -1;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const int mode = int(project->audioProps->masterBusMode);
  Project_Destroy(project, TRUE, FALSE);
  return mode;
}

void PromptRender(const std::wstring& project, const std::wstring& out, const wchar_t* format) {
  ASSERT_TRUE(RenderProjectInProgram(project, out, format));
}

// How the render's channel fits the file's channel: the best gain, and the
// largest difference left at it.
struct PromptFit {
  double gain = 0, residual = 0;
};
PromptFit PromptFitOf(const Sound& render, int renderChannel, const Sound& file, int fileChannel, int64_t frames) {
  double cross = 0, power = 0;
  for (int64_t i = 0; i < frames; ++i) {
    const double a = render.samples[size_t(i * render.channels + renderChannel)];
    const double b = file.samples[size_t(i * file.channels + fileChannel)];
    cross += a * b, power += b * b;
  }
  PromptFit fit;
  if (power <= 0) return fit;
  fit.gain = cross / power;
  for (int64_t i = 0; i < frames; ++i)
    fit.residual = std::max(fit.residual, std::fabs(render.samples[size_t(i * render.channels + renderChannel)] -
                                                    fit.gain * file.samples[size_t(i * file.channels + fileChannel)]));
  return fit;
}

TEST(SurroundPromptJourney, ASixChannelFileAsksOnceAndYesPutsEachSpeakerInItsChannel) {
  StoreSnapshot store;
  StoreNumber(kPromptStoredRate, kPromptRate);
  DeleteStored(kPromptStoredMasterMode);
  const std::wstring work = WorkFolder(L"surround prompt");
  const std::wstring file = work + L"six.wav";
  std::vector<std::string> make = {"-n", "-r", std::to_string(kPromptRate), "-b", "16", "-c",
                                   std::to_string(kPromptChannels), UnixPath(file), "synth", "2"};
  for (int hz : kPromptHz) make.insert(make.end(), {"sine", std::to_string(hz)});
  make.insert(make.end(), {"vol", "0.25"});
  ASSERT_EQ(RunHostProgram("sox", make, work), 0u);
  const Sound six = ReadWave(file);
  ASSERT_EQ(kPromptChannels, six.channels);

  const struct {
    const char* name;
    int answer;
    int mode;
    const wchar_t* format;
    int channels;
  } cases[] = {
      {"Yes: 5.1", IDYES, kMasterModeSurround, kPromptSurroundTemplate, kPromptChannels},
      {"No: stereo", IDNO, kMasterModeStereo, kPromptStereoTemplate, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring project = work + L"six.tav", out = work + L"render.wav";
    DeleteFileW(project.c_str());
    DeleteFileW(out.c_str());
    int asked = 0;
    ASSERT_NO_FATAL_FAILURE(PromptOpenAndSave(file, project, c.answer, &asked));
    EXPECT_EQ(1, asked) << "the question is asked once";
    EXPECT_EQ(c.mode, PromptMasterMode(project)) << "the saved project's master";
    ASSERT_NO_FATAL_FAILURE(PromptRender(project, out, c.format));
    const Sound render = ReadWave(out);
    ASSERT_EQ(c.channels, render.channels);
    if (c.channels != kPromptChannels) continue;
    const int64_t frames = std::min(render.Frames(), six.Frames());
    ASSERT_GT(frames, int64_t(kPromptRate));
    for (int ch = 0; ch < kPromptChannels; ++ch) {
      if (ch == kPromptLfe) continue;  // the LFE's own filter shapes it
      const PromptFit fit = PromptFitOf(render, ch, six, ch, frames);
      std::printf("speaker %d: gain %.4f, residual %.6f\n", ch, fit.gain, fit.residual);
      EXPECT_GT(fit.gain, kPromptLeast) << "speaker " << ch << " is heard in its own channel";
      EXPECT_LT(fit.residual, kPromptResidual) << "speaker " << ch << "'s channel holds other speakers";
    }
  }
}

}  // namespace
}  // namespace journey
