// A track's sends as two stored preferences shape them, heard in renders
// tavro.exe makes from its command line. A tone's track plays into bus 1 and
// sends, at half, to bus 2; both buses add their channels into the master
// at the centre, so the render is the sum of the two paths, compared with
// sox's tone at that gain (within a step of 16 bits), or with silence.
// - "Pre-Fader sends listen to mute": the track is muted and its send is
//   pre-fader. Bus 1 hears nothing; bus 2 still carries the tone while the
//   preference is off, and the render is silent once it is stored on.
// - Metric 10996 (unnamed): the track, on the -3 dB balance, sends
//   post-fader without following its pan. Its own output
//   takes the law's gain at the centre; so does the send while the
//   preference is off, and the send skips the pan (its level alone) while it
//   is on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>

#include "audio/engine/signal/panlaw.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

// Its own namespace: the journeys are built in unity batches.
namespace journey {
namespace track_send_prefs_journey {
namespace {

constexpr int kSendBuses = 2;
constexpr float kHalfSend = 0.5f;
constexpr wchar_t kListensToMuteMetric[] = L"10994";  // "Pre-Fader sends listen to mute"
constexpr wchar_t kSendsSkipPanMetric[] = L"10996";   // post-fader sends that do not follow the pan skip it
constexpr float kSilence = 1.0f / 65536;              // under half of the 16-bit tone's least step
constexpr char kNoGain[] = "";                        // the render is silent

// The track muted, its send to bus 2 pre-fader.
void MuteAndSendPreFader(QZPROJECT* project) {
  QZTRACK* track = Project_GetTrackAt(project, 0);
  ASSERT_NE(track, nullptr);
  track->flags |= QZTRACK_F_MUTE;
  track->audio.busSends[kBus2SendIndex] = QZSENDENTRY{kSendPreFader, kHalfSend};
}

// The track's send to bus 2 post-fader.
void SendPostFader(QZPROJECT* project) {
  QZTRACK* track = Project_GetTrackAt(project, 0);
  ASSERT_NE(track, nullptr);
  track->audio.busSends[kBus2SendIndex] = QZSENDENTRY{kSendPostFader, kHalfSend};
}

struct SendCase {
  const wchar_t* name;
  void (*edit)(QZPROJECT*);
  int32_t trackPanLaw;
  const wchar_t* metric;  // the preference stored
  DWORD stored;
  const char* soxGain;  // sox's `vol` for the sum of the two paths, or kNoGain
};

// 0.707946 is 10^(-3/20), the -3 dB balance's gain at the centre: the two
// paths sum to 0.707946 + 0.5 * 0.707946 with the pan, 0.707946 + 0.5
// without it; the muted track's pre-fader send alone is the send's half.
const SendCase kSendCases[] = {
    {L"MutedPreFaderOff", MuteAndSendPreFader, PANLAW_ADD_CHANNELS, kListensToMuteMetric, 0, "0.5"},
    {L"MutedPreFaderOn", MuteAndSendPreFader, PANLAW_ADD_CHANNELS, kListensToMuteMetric, 1, kNoGain},
    {L"PostFaderPannedOff", SendPostFader, PANLAW_BALANCE_3DB, kSendsSkipPanMetric, 0, "1.061919"},
    {L"PostFaderPannedOn", SendPostFader, PANLAW_BALANCE_3DB, kSendsSkipPanMetric, 1, "1.207946"},
};

class TrackSendPrefsJourney : public testing::TestWithParam<SendCase> {};

TEST_P(TrackSendPrefsJourney, TheRenderHoldsBothPathsAsTheStoredPreferenceShapesTheSend) {
  const SendCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"track send prefs ") + c.name);
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", sent = work + L"sent.tav";
  const std::wstring rendered = work + L"render.wav", reference = work + L"sox.f32";
  ASSERT_EQ(MakeSoxTone(tone, kBusFedToneRate, kBusFedToneSeconds, kBusFedToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  BusFedProject how;
  how.buses = kSendBuses;
  how.edit = c.edit;
  how.trackPanLaw = c.trackPanLaw;
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, sent, how));

  const StoreSnapshot snapshot;
  StoreNumber(c.metric, c.stored);
  ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(sent, rendered));
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kBusFedToneRate));
  ASSERT_FALSE(ours.samples.empty());
  if (!c.soxGain[0]) {
    size_t loud = 0;
    for (float sample : ours.samples) loud += std::fabs(sample) > kSilence;
    EXPECT_EQ(loud, 0u) << "the render sounds where nothing should reach the master";
    return;
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", c.soxGain},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kBusFedToneRate, 2)));
}

INSTANTIATE_TEST_SUITE_P(Stored, TrackSendPrefsJourney, testing::ValuesIn(kSendCases),
                         [](const testing::TestParamInfo<SendCase>& info) { return Narrow(info.param.name); });

}  // namespace
}  // namespace track_send_prefs_journey
}  // namespace journey
