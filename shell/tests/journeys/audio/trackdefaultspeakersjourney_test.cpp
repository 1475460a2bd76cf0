// A track whose stored project names no speakers of its own plays, on a 5.1
// master, over the tracks' default speakers preference, not the one new
// buses take. A tone's project is given a 5.1 master (the LFE channel without
// its low-pass) and a track with no speakers; tavro.exe renders it to a
// 5.1 wave under each stored pair of the two preferences, and the tone is
// heard in the channels of the tracks' default alone, against sox's tone.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/renderedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace track_default_speakers {

constexpr wchar_t kSpeakersStoredRate[] = L"10115";          // the sample rate of new projects
constexpr wchar_t kSpeakersStoredTrackDefault[] = L"10640";  // the tracks' default speakers
constexpr wchar_t kSpeakersStoredBusDefault[] = L"10645";    // the new buses' speakers
constexpr long kSpeakersRate = 48000;
constexpr int kSpeakersSeconds = 2;
constexpr int kSpeakersHertz = 440;
constexpr wchar_t kSpeakersTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";
constexpr int kSpeakersChannels = 6;  // left, right, centre, LFE, rear left, rear right: bits 0 to 5
constexpr double kSpeakersHeardWithinDb = 12.0;  // a centred pan shares the tone among its speakers
constexpr double kSpeakersSilentDb = -70.0;

// The 5.1 master with no LFE low-pass, and a first track that names no speakers.
HRESULT GiveSurroundAndNoSpeakers(QZPROJECT* project) {
  QZTRACK* track = Project_GetTrackAt(project, 0);
  if (!track || track->type != QZTRACK_AUDIO) return E_FAIL;
  project->audioProps->masterBusMode = kMasterModeSurround;
  project->outputFilterSettings[0] = 0;
  track->audio.panMode = 0;
  return S_OK;
}

TEST(TrackDefaultSpeakersJourney, ATrackNamingNoSpeakersPlaysOnTheTracksDefaultNotTheBuses) {
  const StoreSnapshot kept;  // every stored value put back afterwards
  StoreNumber(kSpeakersStoredRate, DWORD(kSpeakersRate));
  const std::wstring work = WorkFolder(L"TrackDefaultSpeakers");
  const std::wstring tone = work + L"tone.wav", project = work + L"nospeakers.tav";
  ASSERT_EQ(MakeSoxTone(tone, kSpeakersRate, kSpeakersSeconds, kSpeakersHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), project));
  ASSERT_EQ(EditSavedProject(project, GiveSurroundAndNoSpeakers), S_OK);
  const Sound sox = ReadWave(tone);
  const double soxDb = ToneLevelDb(sox, 0, kSpeakersHertz, 0, sox.Frames());

  const struct {
    const char* name;
    DWORD trackDefault, busDefault;
  } cases[] = {
      {"the LFE alone, buses on every speaker but it", 0x8, 0x37},
      {"the front pair, buses on the rear pair", 0x3, 0x30},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    StoreNumber(kSpeakersStoredTrackDefault, k.trackDefault);
    StoreNumber(kSpeakersStoredBusDefault, k.busDefault);
    const std::wstring rendered = work + L"speakers.wav";
    DeleteFileW(rendered.c_str());
    ASSERT_TRUE(RenderProjectInProgram(project, rendered, kSpeakersTemplate));
    const Sound ours = ReadWave(rendered);
    ASSERT_EQ(ours.channels, kSpeakersChannels) << "a 5.1 project renders six channels";
    ASSERT_GE(ours.Frames(), int64_t(kSpeakersRate)) << "the render holds the tone";
    for (int channel = 0; channel < kSpeakersChannels; ++channel) {
      const double level = ToneLevelDb(ours, channel, kSpeakersHertz, 0, ours.Frames());
      if (k.trackDefault & (1u << channel))
        EXPECT_GT(level, soxDb - kSpeakersHeardWithinDb) << "channel " << channel << " does not carry the tone";
      else
        EXPECT_LT(level, kSpeakersSilentDb) << "channel " << channel << " carries the tone";
    }
    DeleteFileW(rendered.c_str());
  }
}

}  // namespace track_default_speakers
}  // namespace journey
