// A track sent to the LFE alone from its header's pan menu, as a user does it
// in tavro.exe: a right click on a tone's track's pan slider (found where its
// tip reads "Center") and the menu's LFE Only. The project saved then keeps
// the track on the LFE; Ctrl+Z on the timeline gives it its speakers back
// and Ctrl+Y the LFE again, each one step. The saved project, given a 5.1
// master without the LFE channel's low-pass, renders the tone on the LFE
// channel and silence on the other five.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/renderedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedfirsttrack.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace track_pan_routing {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRoutingTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kRoutingStoredRate[] = L"10115";        // the sample rate of new projects
constexpr wchar_t kRoutingStoredTrackSpeakers[] = L"10640";
constexpr wchar_t kRoutingStoredListWidth[] = L"10079";
constexpr wchar_t kRoutingStoredListMinimized[] = L"10531";
constexpr wchar_t kRoutingStoredPlacements[] = L"101";
constexpr long kRoutingRate = 48000;
constexpr int kRoutingSeconds = 2;
constexpr int kRoutingHertz = 440;
constexpr DWORD kRoutingTrackSpeakers = 0x37;  // every speaker but the LFE
constexpr int32_t kRoutingLfeOnly = 0x8;
constexpr wchar_t kRoutingTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";
constexpr int kRoutingChannels = 6;
constexpr int kRoutingLfeChannel = 3;  // counted from 0: left, right, centre, LFE, rears
constexpr float kRoutingSilence = 1.0f / 32768.0f;
constexpr float kRoutingHeard = 0.01f;  // the tone through the LFE, well above silence
constexpr wchar_t kRoutingCentreTip[] = L"Center";  // the pan slider at its centre
constexpr int kRoutingDownsToLfeOnly = 3;
constexpr DWORD kRoutingMenuWaitMs = 5000;


// The saved project with a 5.1 master whose LFE channel has no low-pass.
void RoutingMakeSurround(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  project->audioProps->masterBusMode = kMasterModeSurround;
  project->outputFilterSettings[0] = 0;
  const HRESULT written = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_EQ(written, S_OK);
}

// The speakers of the first track of the project the program saves now.
int32_t RoutingSavedSpeakers(RunningProgram& program, const std::wstring& saved) {
  return SavedFirstAudioTrack(program, saved, [](const QZTRACK& track) { return track.audio.panMode; });
}

TEST(TrackPanRoutingJourney, LfeOnlyFromTheHeadersPanMenuIsOneUndoStepAndRendersOnTheLfeAlone) {
  const StoreSnapshot kept;  // every stored value put back afterwards
  for (const wchar_t* name : {kRoutingStoredListWidth, kRoutingStoredListMinimized, kRoutingStoredPlacements})
    DeleteStored(name);
  StoreNumber(kRoutingStoredRate, DWORD(kRoutingRate));
  StoreNumber(kRoutingStoredTrackSpeakers, kRoutingTrackSpeakers);
  const std::wstring work = WorkFolder(L"TrackPanRouting");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", surround = work + L"lfe51.tav";
  const std::wstring lfe = work + L"lfe.tav", undone = work + L"undone.tav", redone = work + L"redone.tav";
  const std::wstring rendered = work + L"lfe.wav";
  DeleteFileW(rendered.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kRoutingRate, kRoutingSeconds, kRoutingHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));

  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND strip = program.FindChild(kRoutingTrackView);
    ASSERT_NE(strip, nullptr);
    const int32_t asMade = RoutingSavedSpeakers(program, work + L"asmade.tav");
    ASSERT_EQ(asMade, int32_t(kRoutingTrackSpeakers));

    // A right click on the header's pan slider (where its tip reads
    // "Center") opens the pan menu; LFE Only is three rows down, past
    // Surround Panner... and Surround Panning.
    POINT slider{};
    ASSERT_TRUE(FindFirstHeaderTip(program, strip, kRoutingCentreTip, &slider)) << "no point shows the pan slider's tip";
    ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.RightClick(strip, slider); }, kRoutingDownsToLfeOnly,
                                  kRoutingMenuWaitMs))
        << "the pan slider's menu";
    EXPECT_EQ(RoutingSavedSpeakers(program, lfe), kRoutingLfeOnly) << "the saved track is not on the LFE alone";

    // One step each way, on the timeline.
    program.PressKeys({VK_MENU, '0'});
    // One step each way.
    ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
    EXPECT_EQ(RoutingSavedSpeakers(program, undone), asMade) << "Ctrl+Z did not give the track its speakers back";
    ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Y'}), program);
    EXPECT_EQ(RoutingSavedSpeakers(program, redone), kRoutingLfeOnly) << "Ctrl+Y did not send it to the LFE again";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  ASSERT_NO_FATAL_FAILURE(RoutingMakeSurround(lfe, surround));
  ASSERT_TRUE(RenderProjectInProgram(surround, rendered, kRoutingTemplate));
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.channels, kRoutingChannels) << "a 5.1 project renders six channels";
  ASSERT_GE(ours.Frames(), int64_t(kRoutingRate)) << "the render holds the tone";
  float loudest[kRoutingChannels] = {};
  for (size_t i = 0; i < ours.samples.size(); ++i) {
    float& channel = loudest[i % kRoutingChannels];
    channel = std::max(channel, std::fabs(ours.samples[i]));
  }
  EXPECT_GT(loudest[kRoutingLfeChannel], kRoutingHeard) << "the LFE channel does not carry the tone";
  for (int channel = 0; channel < kRoutingChannels; ++channel)
    if (channel != kRoutingLfeChannel) EXPECT_LT(loudest[channel], kRoutingSilence) << "channel " << channel;
}

}  // namespace track_pan_routing
}  // namespace journey
