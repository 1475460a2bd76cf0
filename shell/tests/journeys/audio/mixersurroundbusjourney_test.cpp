// Buses the program makes in a 5.1 project. With the stored master mode 5.1,
// tavro.exe opens a tone, takes Insert > Audio Bus and saves the project; the
// tone's track is sent into bus 1 (centred, adding channels), and tavro.exe
// renders the project to a six-channel wave file (the wave format's 5.1
// template). Its centre channel, as sox reads it out of the file, is the tone
// as sox makes it, sample for sample within the file's rounding:
// - the new bus's centre gain is 0 dB, not silence; a centre gain stored above
//   0 dB (the panner's trim range reaches +12 dB) is read back and played as
//   stored;
// - with "New Bus Pan X", "New Bus Pan Y" and "New Bus Centre Level" stored,
//   the saved bus holds those three values as its pan, and a centre level
//   stored at +6 dB plays the tone at twice its level;
// - the preferred speakers ("New Bus Speakers") go into the bus as it is
//   made: a bus made while the preference named the front pair alone keeps
//   them after the preference names every speaker again, so its render leaves
//   the centre silent; the bus's pan type ("Default Track Pan Type" as it is
//   made) is saved with it and read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/engine/signal/panlaw.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/renderedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr wchar_t kStoredMasterMode[] = L"10151";  // the master bus mode of new projects
constexpr wchar_t kStoredRate[] = L"10115";        // the sample rate of new projects
constexpr wchar_t kStoredPanX[] = L"10641";        // "New Bus Pan X"
constexpr wchar_t kStoredPanY[] = L"10642";        // "New Bus Pan Y"
constexpr wchar_t kStoredCentre[] = L"10643";      // "New Bus Centre Level"
constexpr wchar_t kStoredSpeakers[] = L"10645";    // "New Bus Speakers"
constexpr wchar_t kStoredPanType[] = L"11291";     // "Default Track Pan Type"
constexpr DWORD kAddChannels = 0;
constexpr DWORD kConstantPower = 2;
constexpr DWORD kEverySpeakerButLfe = 0x37;  // the preference as shipped
constexpr DWORD kFrontPair = 0x3;
constexpr uint32_t kSpeakerBits = 0x3F;
constexpr int64_t kNotChecked = -1;
constexpr DWORD kSurroundMode = 2;
constexpr WPARAM kInsertAudioBus = 32698;  // Insert > Audio Bus
constexpr int kSurroundRate = 48000;  // the new project's rate and the template's: the render needs no conversion
constexpr wchar_t kSurroundTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";  // the wave format's six channels
constexpr int kSixChannels = 6;
constexpr int kCentreChannel = 3;  // sox counts the file's channels from 1
constexpr float kFullCentre = 1.0f;
constexpr float kAsMade = -1.0f;   // the bus's centre gain left as the program made it
constexpr double kNoRender = -1.0;  // a case that checks the saved pan only
// The render's 16-bit rounding and the tone's own, in steps of the last bit.
constexpr float kCentreRoundingSteps = 2.0f;


// A float preference is stored as the 32 bits of the number.
void StoreFloat(const wchar_t* name, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  StoreNumber(name, bits);
}

// sox's two-second stereo tone at the surround rate.
void MakeTheTone(const std::wstring& work, const std::wstring& tone) {
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kSurroundRate), "-b", "16", "-c", "2", UnixPath(tone),
                                   "synth", "2", "sine", "1000", "vol", "0.25"},
                           work),
            0u);
}

// tavro.exe, started on the tone with the preferences as stored, inserts a
// bus and saves the project as `made`.
void InsertABusAndSave(const std::wstring& tone, const std::wstring& made) {
  RunningProgram maker;
  ASSERT_TRUE(maker.StartIdle(Quoted(tone))) << maker.Failure();
  SendMessageW(maker.Frame(), WM_COMMAND, kInsertAudioBus, 0);  // the menu's command, carried out on return
  ASSERT_TRUE(maker.HandOverAndWait(L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
}

// What the saved bus's pan must be as read back.
struct ExpectedPan {
  float x, y, centre;
  int64_t speakers = kNotChecked;  // the speaker bits of the pan mode
  int64_t panType = kNotChecked;
};

// The project tavro.exe made, checked for its 5.1 master and its bus's pan;
// with `saved`, the bus's centre gain is set to `centre` (unless kAsMade),
// the track sent into bus 1 (which passes the tone on at unity to each
// speaker) and the project saved there.
void SendTheTrackIntoTheBus(const std::wstring& made, const ExpectedPan& expected, const std::wstring& saved,
                            float centre = kAsMade) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(SUCCEEDED(HostMixer_TakeProject(project, nullptr)));
  if (!project->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeSurround) << "the stored master mode";
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(bus, nullptr) << "the bus Insert > Audio Bus made";
  const QzMixerPan pan = bus->GetPan();
  EXPECT_FLOAT_EQ(pan.x, expected.x) << "the saved bus's left-right position";
  EXPECT_FLOAT_EQ(pan.y, expected.y) << "the saved bus's front-rear position";
  EXPECT_FLOAT_EQ(pan.center, expected.centre) << "the saved bus's centre level";
  if (expected.speakers != kNotChecked) {
    EXPECT_EQ(uint32_t(pan.mode) & kSpeakerBits, uint32_t(expected.speakers)) << "the saved bus's speakers";
  }
  if (expected.panType != kNotChecked) {
    EXPECT_EQ(bus->Controls().panType, int32_t(expected.panType)) << "the saved bus's pan type";
  }
  if (!saved.empty()) {
    if (centre != kAsMade) {
      ASSERT_EQ(bus->SetPan(pan.x, pan.y, pan.depth, centre, pan.w, pan.mode, pan.extra), S_OK);
    }
    Channel_SetPanType(bus, PANLAW_ADD_CHANNELS);
    ASSERT_EQ(Project_GetTrackCount(project), 1);
    QZTRACK* track = Project_GetTrackAt(project, 0);
    track->audio.outputSelection = 1;  // bus 1
    track->audio.panType = 0;          // adding channels: unity at the centre
    ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  }
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
}

// The render of the saved project: its centre channel as sox reads it
// against sox's tone scaled by `gain`.
void ExpectTheCentreCarriesTheTone(const std::wstring& work, const std::wstring& tone, const std::wstring& saved,
                                   double gain) {
  const std::wstring out = work + L"bus.wav", centre = work + L"centre.f32", reference = work + L"sox.f32";
  ASSERT_TRUE(RenderProjectInProgram(saved, out, kSurroundTemplate));
  const Sound ours = ReadWave(out);
  ASSERT_EQ(ours.channels, kSixChannels) << "a 5.1 project renders six channels";
  // The peer: sox reads the centre channel out of the render, and scales the tone.
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(out), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(centre),
                                   "remix", std::to_string(kCentreChannel)},
                           work),
            0u);
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "remix", "1v" + std::to_string(gain)},
                           work),
            0u);
  const Sound mine = ReadRawFloats(centre, kSurroundRate, 1);
  const Sound theirs = ReadRawFloats(reference, kSurroundRate, 1);
  ASSERT_GT(theirs.Frames(), 0);
  ASSERT_GE(mine.Frames(), theirs.Frames()) << "the render holds the whole tone";
  const float step = 1.0f / 32768.0f;
  int64_t worst = -1;
  float worstDifference = 0.0f;
  for (int64_t n = 0; n < theirs.Frames(); ++n) {
    const float difference = std::fabs(mine.samples[size_t(n)] - theirs.samples[size_t(n)]);
    if (difference > worstDifference) worstDifference = difference, worst = n;
  }
  EXPECT_LE(worstDifference, kCentreRoundingSteps * step)
      << "frame " << worst << ": the centre is " << worstDifference / step << " steps of the last bit from sox's tone";
}

TEST(MixerSurroundBusJourney, ANewBusInA51ProjectFeedsTheCentreSpeakerAtFullLevel) {
  const StoreSnapshot snapshot;  // every stored value put back afterwards
  const std::wstring work = WorkFolder(L"surround bus centre");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"bus.tav";
  StoreNumber(kStoredMasterMode, kSurroundMode);
  StoreNumber(kStoredRate, DWORD(kSurroundRate));
  ASSERT_NO_FATAL_FAILURE(MakeTheTone(work, tone));
  ASSERT_NO_FATAL_FAILURE(InsertABusAndSave(tone, made));
  const struct {
    const char* name;
    float centre;  // the bus's centre gain as saved
    double gain;   // what the centre channel carries of the tone
  } cases[] = {{"the centre gain the program gave the bus", kAsMade, kFullCentre},
               {"a centre gain stored at +6 dB", 2.0f, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(SendTheTrackIntoTheBus(made, {0.0f, 0.0f, kFullCentre}, saved, c.centre));
    ASSERT_NO_FATAL_FAILURE(ExpectTheCentreCarriesTheTone(work, tone, saved, c.gain));
  }
}

TEST(NewBusPanJourney, ANewBusTakesThePreferredPanAndCentreLevel) {
  const StoreSnapshot snapshot;  // every stored value put back afterwards
  const std::wstring work = WorkFolder(L"new bus pan");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"bus.tav";
  StoreNumber(kStoredMasterMode, kSurroundMode);
  StoreNumber(kStoredRate, DWORD(kSurroundRate));
  ASSERT_NO_FATAL_FAILURE(MakeTheTone(work, tone));
  const struct {
    const char* name;
    float x, y, centre;  // the stored preferences
    DWORD speakers;      // the stored speakers as the bus is made
    DWORD panType;       // the stored pan type as the bus is made
    double gain;         // what the render's centre carries of the tone, or kNoRender
  } cases[] = {{"left and to the rear, the centre at -6 dB", -0.5f, 0.25f, 0.5f, kEverySpeakerButLfe, kConstantPower,
                kNoRender},
               {"centred, the centre at +6 dB", 0.0f, 0.0f, 2.0f, kEverySpeakerButLfe, kAddChannels, 2.0},
               {"made for the front pair alone, rendered after every speaker is preferred again", 0.0f, 0.0f, 2.0f,
                kFrontPair, kAddChannels, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFloat(kStoredPanX, c.x);
    StoreFloat(kStoredPanY, c.y);
    StoreFloat(kStoredCentre, c.centre);
    StoreNumber(kStoredSpeakers, c.speakers);
    StoreNumber(kStoredPanType, c.panType);
    ASSERT_NO_FATAL_FAILURE(InsertABusAndSave(tone, made));
    StoreNumber(kStoredSpeakers, kEverySpeakerButLfe);
    ASSERT_NO_FATAL_FAILURE(SendTheTrackIntoTheBus(made, {c.x, c.y, c.centre, c.speakers, c.panType},
                                                   c.gain == kNoRender ? L"" : saved));
    if (c.gain != kNoRender) {
      ASSERT_NO_FATAL_FAILURE(ExpectTheCentreCarriesTheTone(work, tone, saved, c.gain));
    }
  }
}

}  // namespace
}  // namespace journey
