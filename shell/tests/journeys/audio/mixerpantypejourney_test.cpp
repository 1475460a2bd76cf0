// A bus's pan chosen in the mixer as a user chooses it: a tone's track plays
// into bus 1, centred, which plays into the master by adding its channels.
// - Stereo master: tavro.exe opens the project, its mixer shows the bus's
//   strip, and a right click on the strip's pan slider opens the pan type
//   menu; Down four times and Enter choose the -6 dB balance. The render
//   holds the tone as sox's `vol` at -6 dB makes it (the balance's gain at the
//   centre), and the project saved afterwards plays the bus by that law.
// - 5.1 master (the LFE channel's low-pass off): a right click on the bus's
//   surround pan square opens its surround pan menu; "LFE Only" (Down three
//   times past the panner and surround panning) sends the bus to the LFE
//   speaker alone. The render's LFE channel, as sox reads it out of the file,
//   carries the tone and every other channel is silent; the saved bus keeps
//   the LFE speaker alone. Undo (Ctrl+Z on the timeline) gives the bus its
//   speakers back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/engine/signal/panlaw.h"
#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/renderedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedmixer.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace mixer_pan_type {

constexpr long kPanMenuToneRate = 44100;  // the new project's rate: the render needs no conversion
constexpr int kPanMenuToneSeconds = 2;
constexpr int kPanMenuToneHertz = 440;
constexpr int32_t kPanMenuBalanceSixDb = 4;   // the -6 dB balance law
constexpr int kPanMenuDownsToSixDb = 4;       // its place in the menu: adding, 0 dB, -3 dB, -6 dB, ...
constexpr char kPanMenuSixDbDown[] = "0.501187";  // 10^(-6/20), the law's gain of a centred pan
constexpr DWORD kPanMenuWaitMs = 5000;
constexpr DWORD kPanMenuSettleMs = 1500;
// The pan slider in the strip's pan row: 14 pixels tall, one pixel under the
// row's top, from two pixels inside the fader's column.
constexpr int kPanMenuSliderTop = 1, kPanMenuSliderHalf = 7, kPanMenuSliderInset = 2;


// The tone's project given bus 1, which the track feeds, both adding their
// channels at the centre (unity: the bus's law alone scales the tone).
void AddBusFedByTheTrack(const std::wstring& made, const std::wstring& saved) {
  SaveBusFedProject(made, saved, BusFedProject{});
}

// The pan type the saved project's bus 1 plays by, -1 until the file opens.
int32_t SavedBusPanType(const std::wstring& path) {
  int32_t type = -1;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    const MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    type = bus ? bus->Controls().panType : -1;
  });
  return type;
}

// The middle of the bus's pan slider in the pane, over the fader's column.
POINT PanSliderPoint(HWND pane, HWND fader) {
  const MixerPanRow row = MixerPanRowOf(pane, fader, kStereoPanRowGap);
  return POINT{row.fader.left + kPanMenuSliderInset, row.top + kPanMenuSliderTop + kPanMenuSliderHalf};
}

TEST(MixerPanTypeJourney, TheSixDbBalanceChosenOnTheBusStripsPanSliderRendersTheToneAsSoxsSixDbDown) {
  const std::wstring work = WorkFolder(L"mixer pan type");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", buses = work + L"bus.tav";
  const std::wstring saved = work + L"balanced.tav", rendered = work + L"balanced.wav", reference = work + L"sox.f32";
  for (const std::wstring& out : {saved, rendered, reference}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kPanMenuToneRate, kPanMenuToneSeconds, kPanMenuToneHertz, work), 0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddBusFedByTheTrack(made, buses));
  ASSERT_EQ(SavedBusPanType(buses), PANLAW_ADD_CHANNELS);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(buses))) << program.Failure();
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  ASSERT_TRUE(program.WaitUntil([&] { return MixerFaders(program).size() >= 2; })) << program.Failure();
  HWND fader = LowestMixerFader(SettledMixerFaders(program, kPanMenuSettleMs));
  ASSERT_NE(fader, nullptr);
  HWND pane = GetParent(fader);

  // Right on the pan slider: the pan type menu; the fourth law is the -6 dB balance.
  ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.RightClick(pane, PanSliderPoint(pane, fader)); },
                                kPanMenuDownsToSixDb, kPanMenuWaitMs))
      << "a right click on the bus's pan slider";

  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
  int32_t type = -1;
  program.WaitUntil([&] { return (type = SavedBusPanType(saved)) >= 0; });
  EXPECT_EQ(type, kPanMenuBalanceSixDb) << "the law the saved project plays the bus by";
  program.AllowBoxes(true);
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(rendered) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", kPanMenuSixDbDown},
                           work),
            0u);
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kPanMenuToneRate));
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kPanMenuToneRate, 2)));
}

// ---- the surround pan menu of a 5.1 project ----

constexpr wchar_t kPanMenuStoredMasterMode[] = L"10151";  // the master bus mode of new projects
constexpr wchar_t kPanMenuStoredRate[] = L"10115";        // the sample rate of new projects
constexpr DWORD kPanMenuSurroundMode = 2;
constexpr long kPanMenuSurroundRate = 48000;  // the new project's rate and the template's
constexpr wchar_t kPanMenuSurroundTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";
constexpr int kPanMenuSixChannels = 6;
constexpr int kPanMenuLfeChannel = 4;  // sox counts the file's channels from 1
constexpr uint32_t kPanMenuSpeakerBits = 0x3F, kPanMenuLfeOnly = 0x8;
constexpr int kPanMenuDownsToLfeOnly = 3;  // past Surround Panner... and Surround Panning
constexpr int kPanMenuOverTheMeter = 4;    // the square is centred over the meter beside the fader
constexpr float kPanMenuSilence = 1.0f / 32768.0f;
constexpr int kPanMenuNotRead = -1;

// The saved project's bus 1 speakers (its pan mode's speaker bits), -1 until the file opens.
int SavedBusSpeakers(const std::wstring& path) {
  int speakers = kPanMenuNotRead;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    const MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    speakers = bus ? int(uint32_t(bus->GetPan().mode) & kPanMenuSpeakerBits) : kPanMenuNotRead;
  });
  return speakers;
}

// The 5.1 project of the tone with bus 1 fed by the track, the LFE
// channel's low-pass off (the tone reaches the LFE speaker as it is).
void AddBusWithoutLfeFilter(const std::wstring& made, const std::wstring& saved) {
  BusFedProject how;
  how.edit = [](QZPROJECT* project) {
    ASSERT_EQ(project->audioProps->masterBusMode, kMasterModeSurround) << "the stored master mode";
    project->outputFilterSettings[0] = 0;  // no low-pass on the LFE channel
  };
  SaveBusFedProject(made, saved, how);
}

// The middle of the bus's surround pan square: in its row above the fader,
// centred over the meter to the fader's right.
POINT SurroundPanPoint(HWND pane, HWND fader) {
  const MixerPanRow row = MixerPanRowOf(pane, fader, kSurroundPanRowGap);
  return POINT{row.fader.right + kPanMenuOverTheMeter, row.top + kPanMenuSliderTop + row.height / 2};
}

// One channel of a render as sox reads it out of the file.
Sound RenderedChannel(const std::wstring& work, const std::wstring& rendered, int channel) {
  const std::wstring out = work + L"channel" + std::to_wstring(channel) + L".f32";
  DeleteFileW(out.c_str());
  if (RunHostProgram("sox", {UnixPath(rendered), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(out),
                             "remix", std::to_string(channel)},
                     work) != 0u)
    return {};
  return ReadRawFloats(out, kPanMenuSurroundRate, 1);
}

TEST(MixerPanTypeJourney, LfeOnlyChosenOnTheBusStripsSurroundPanSendsTheToneToTheLfeChannelAlone) {
  const StoreSnapshot snapshot;  // every stored value put back afterwards
  const std::wstring work = WorkFolder(L"mixer lfe only");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", buses = work + L"bus.tav";
  const std::wstring saved = work + L"lfe.tav", undone = work + L"undone.tav", rendered = work + L"lfe.wav";
  const std::wstring reference = work + L"sox.f32";
  for (const std::wstring& out : {saved, undone, rendered, reference}) DeleteFileW(out.c_str());
  StoreNumber(kPanMenuStoredMasterMode, kPanMenuSurroundMode);
  StoreNumber(kPanMenuStoredRate, DWORD(kPanMenuSurroundRate));
  ASSERT_EQ(MakeSoxTone(tone, kPanMenuSurroundRate, kPanMenuToneSeconds, kPanMenuToneHertz, work), 0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddBusWithoutLfeFilter(made, buses));
  const int speakersAsMade = SavedBusSpeakers(buses);
  ASSERT_GT(speakersAsMade, 0);
  ASSERT_NE(uint32_t(speakersAsMade), kPanMenuLfeOnly);

  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(buses))) << program.Failure();
    if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
    ASSERT_TRUE(program.WaitUntil([&] { return MixerFaders(program).size() >= 2; })) << program.Failure();
    HWND fader = LowestMixerFader(SettledMixerFaders(program, kPanMenuSettleMs));
    ASSERT_NE(fader, nullptr);
    HWND pane = GetParent(fader);

    ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.RightClick(pane, SurroundPanPoint(pane, fader)); },
                                  kPanMenuDownsToLfeOnly, kPanMenuWaitMs))
        << "a right click on the bus's surround pan";

    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
    int speakers = kPanMenuNotRead;
    program.WaitUntil([&] { return (speakers = SavedBusSpeakers(saved)) >= 0; });
    EXPECT_EQ(uint32_t(speakers), kPanMenuLfeOnly) << "the saved bus's speakers";

    // Undo on the timeline gives the bus its speakers back.
    program.PressKeys({VK_MENU, '0'});
    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(undone))) << program.Failure();
    program.WaitUntil([&] { return (speakers = SavedBusSpeakers(undone)) >= 0; });
    EXPECT_EQ(speakers, speakersAsMade) << "undo did not give the bus its speakers back";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  ASSERT_TRUE(RenderProjectInProgram(saved, rendered, kPanMenuSurroundTemplate));
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.channels, kPanMenuSixChannels) << "a 5.1 project renders six channels";
  // The LFE channel is the tone's left as sox reads it; every other is silent.
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "remix", "1"},
                           work),
            0u);
  const Sound theirs = ReadRawFloats(reference, kPanMenuSurroundRate, 1);
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(RenderedChannel(work, rendered, kPanMenuLfeChannel), theirs, "the LFE channel"));
  for (int channel = 1; channel <= kPanMenuSixChannels; ++channel) {
    if (channel == kPanMenuLfeChannel) continue;
    const Sound other = RenderedChannel(work, rendered, channel);
    ASSERT_FALSE(other.samples.empty()) << "channel " << channel;
    float loudest = 0.0f;
    for (float sample : other.samples) loudest = std::max(loudest, std::fabs(sample));
    EXPECT_LT(loudest, kPanMenuSilence) << "channel " << channel << " is not silent";
  }
}

}  // namespace mixer_pan_type
}  // namespace journey
