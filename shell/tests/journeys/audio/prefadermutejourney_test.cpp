// A muted track's pre-fader send, as the stored "Pre-Fader sends listen to
// mute" decides: a tone's track plays into bus 1 and sends pre-fader, at
// unity, to bus 2; both buses add their channels into the master at the
// centre. The track is muted, so bus 1 hears nothing of it. Rendered from
// tavro.exe's command line, bus 2 still carries the tone (the render is
// sox's tone within a step of 16 bits) while the preference is off, and the
// render is silent once it is stored on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>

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
namespace pre_fader_mute_journey {
namespace {

constexpr long kPreFaderToneRate = 44100;  // the new project's rate: the render needs no conversion
constexpr int kPreFaderToneSeconds = 1, kPreFaderToneHertz = 440;
constexpr int kPreFaderBuses = 2;
constexpr int kSendBusIndex = 1;  // the bus-send entry of bus 2
constexpr float kUnitySend = 1.0f;
constexpr wchar_t kListensToMuteMetric[] = L"10994";  // "Pre-Fader sends listen to mute"
constexpr float kSilence = 1.0f / 65536;              // under half of the 16-bit tone's least step

// The track muted, with its pre-fader send to bus 2 at unity (flags 0: pre-fader, not following the pan).
void MuteAndSendPreFader(QZPROJECT* project) {
  QZTRACK* track = Project_GetTrackAt(project, 0);
  ASSERT_NE(track, nullptr);
  track->flags |= QZTRACK_F_MUTE;
  track->audio.busSends[kSendBusIndex] = QZSENDENTRY{0, kUnitySend};
}

struct PreFaderCase {
  const wchar_t* name;
  bool listensToMute;  // the stored preference
};

class PreFaderMuteJourney : public testing::TestWithParam<PreFaderCase> {};

TEST_P(PreFaderMuteJourney, AMutedTracksPreFaderSendSoundsUnlessThePreferenceSaysItListensToMute) {
  const PreFaderCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"pre-fader mute ") + c.name);
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", sent = work + L"sent.tav";
  const std::wstring rendered = work + L"render.wav", reference = work + L"sox.f32";
  ASSERT_EQ(MakeSoxTone(tone, kPreFaderToneRate, kPreFaderToneSeconds, kPreFaderToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  BusFedProject how;
  how.buses = kPreFaderBuses;
  how.edit = MuteAndSendPreFader;
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, sent, how));

  const StoreSnapshot snapshot;
  StoreNumber(kListensToMuteMetric, c.listensToMute ? 1 : 0);
  ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(sent, rendered));
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kPreFaderToneRate));
  ASSERT_FALSE(ours.samples.empty());
  if (c.listensToMute) {
    size_t loud = 0;
    for (float sample : ours.samples) loud += std::fabs(sample) > kSilence;
    EXPECT_EQ(loud, 0u) << "the muted track's pre-fader send sounded though it listens to the mute";
    return;
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference)},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kPreFaderToneRate, 2)));
}

INSTANTIATE_TEST_SUITE_P(Stored, PreFaderMuteJourney,
                         testing::Values(PreFaderCase{L"Off", false}, PreFaderCase{L"On", true}),
                         [](const testing::TestParamInfo<PreFaderCase>& info) {
                           return "ListensToMute" + Narrow(info.param.name);
                         });

}  // namespace
}  // namespace pre_fader_mute_journey
}  // namespace journey
