// An assignable effect's input fader, as a user meets it in the render: a
// tone on a track whose own fader is closed reaches the master only through
// the track's send into an assignable effect (before the track's fader, at
// unity), whose input fader stands at half on the left and a quarter on the
// right. tavro.exe opens the saved project and renders it to a wave file,
// which holds the tone as sox scales it by those two gains, sample for
// sample within the file's rounding. The project keeps the input fader: the
// render comes from the file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "model/services/hostmixer.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/framepeer.h"
#include "shell/tests/journeys/runningprogram.h"
#include "shell/tests/journeys/soundfiles.h"

namespace journey {
namespace {

constexpr int kRate = 44100;  // the new project's rate: the render needs no conversion
constexpr double kInputLeft = 0.5, kInputRight = 0.25;
// sox's two sines: the first on the left, the second on the right.
constexpr double kTones[2] = {1000.0, 1500.0};
// The render's 16-bit rounding and the tone's own, in steps of the last bit.
constexpr float kRoundingSteps = 2.0f;

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The host mixer this process gives the model while it edits the project's
// mixer, as the program's own does.
class HostMixerForEdits {
 public:
  HostMixerForEdits() {
    ModelServices_SetHostMixer(HostMixer_ModelService());
    if (SUCCEEDED(QzMixerEngine::Create(&engine_, 2, 0))) up_ = SUCCEEDED(HostMixer_Create(engine_, FALSE));
  }
  ~HostMixerForEdits() {
    if (up_) HostMixer_Shutdown();
    if (engine_) engine_->Release();
    ModelServices_SetHostMixer(nullptr);
  }
  bool Up() const { return up_; }

 private:
  QzMixerEngine* engine_ = nullptr;
  bool up_ = false;
};

// The tone's project as tavro.exe made it, given an assignable effect that
// the track feeds and whose input fader the user set; the track's own fader closed.
void AddFxSendWithInputFader(const std::wstring& made, const std::wstring& saved) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(SUCCEEDED(Project_ApplyLoadedMixerState(project)));
  if (!project->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  ASSERT_EQ(Project_AddFxSendChannel(project, nullptr, FALSE), S_OK);
  MixerChannel* fx = Project_GetFxSendBus(project, 0);
  ASSERT_NE(fx, nullptr);
  ASSERT_EQ(fx->SetInputLevel(kInputLeft, 0x1), S_OK);
  ASSERT_EQ(fx->SetInputLevel(kInputRight, 0x2), S_OK);
  QZTRACK* track = nullptr;
  for (int t = 0; t < Project_GetTrackCount(project) && !track; ++t) {
    QZTRACK* candidate = Project_GetTrackAt(project, t);
    if (candidate && candidate->type == QZTRACK_AUDIO) track = candidate;
  }
  ASSERT_NE(track, nullptr) << "the tone's track";
  track->audio.volume = 0.0f;
  track->audio.fxSends[0] = QZSENDENTRY{0, 1.0f};  // before the fader, at unity
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  // The saved file holds the input fader.
  QZPROJECT* reopened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &reopened, FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_ApplyLoadedMixerState(reopened)));
  if (!reopened->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(reopened, 0), S_OK);
  }
  MixerChannel* kept = Project_GetFxSendBus(reopened, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetInputLevel(0), kInputLeft);
  EXPECT_EQ(kept->GetInputLevel(1), kInputRight);
  Project_ReleaseChannelLists(reopened, 0, TRUE);
  Project_Destroy(reopened, TRUE, FALSE);
}

TEST(FxSendJourney, TheInputFaderOfAnAssignableEffectScalesWhatTheRenderHolds) {
  const std::wstring work = WorkFolder(L"fx send input fader");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"fx.tav";
  const std::wstring out = work + L"fx.wav", reference = work + L"sox.f32";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kRate), "-b", "16", "-c", "2", UnixPath(tone), "synth",
                                   "2", "sine", "1000", "sine", "1500", "vol", "0.5"},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddFxSendWithInputFader(made, saved));
  {
    // The user opens the project, then renders it (the render's command handed to the running program).
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    program.AllowBoxes(true);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  // The peer: sox scales each channel of the tone by its gain.
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "remix", "1v" + std::to_string(kInputLeft), "2v" + std::to_string(kInputRight)},
                           work),
            0u);
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kRate, 2);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_EQ(ours.rate, uint32_t(kRate));
  ASSERT_GE(ours.Frames(), theirs.Frames()) << "the render holds the whole tone";
  const float step = 1.0f / 32768.0f;
  int64_t worst = -1;
  float worstDifference = 0.0f;
  for (int64_t n = 0; n < theirs.Frames(); ++n)
    for (int channel = 0; channel < 2; ++channel) {
      const size_t i = size_t(2 * n + channel);
      const float difference = std::fabs(ours.samples[i] - theirs.samples[i]);
      if (difference > worstDifference) worstDifference = difference, worst = n;
    }
  EXPECT_LE(worstDifference, kRoundingSteps * step)
      << "frame " << worst << ": " << worstDifference / step << " steps of the last bit from sox's";
  // The two channels at their own gains (a fader that plays both at one gain differs by 6 dB).
  const int64_t edge = kRate / 10;
  const int64_t to = theirs.Frames() - edge;
  for (int channel = 0; channel < 2; ++channel)
    for (const double frequency : {1000.0, 1500.0})
      std::printf("channel %d, %.0f Hz: %.2f dB, sox's %.2f dB\n", channel, frequency,
                  ToneLevelDb(ours, channel, frequency, edge, to), ToneLevelDb(theirs, channel, frequency, edge, to));
  for (int channel = 0; channel < 2; ++channel)
    EXPECT_NEAR(ToneLevelDb(ours, channel, kTones[channel], edge, to),
                ToneLevelDb(theirs, channel, kTones[channel], edge, to), 0.05)
        << "channel " << channel;
}

}  // namespace
}  // namespace journey
