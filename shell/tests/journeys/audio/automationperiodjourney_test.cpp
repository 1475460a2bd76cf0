// How often the mixer's automated strips follow a play, end to end: a tone's
// track feeds a bus whose row shows its automation controls and whose volume
// envelope falls from 0 dB at the start to -20 dB at two seconds. With the
// stored "Automation GUI update period (ms)" at its 75 ms the bus's fader in
// the mixer window goes down with the envelope while the timeline plays;
// with it at 10 s the fader shows the level of the play's first update, near
// the start, until well past the envelope's fall (the next update is not due
// before ten seconds).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/ui/qzfader.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/core/automationmodes.h"
#include "model/core/envelope.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kAutomationPeriod[] = L"11374";  // "Automation GUI update period (ms)"
constexpr long kPeriodToneRate = 44100;
constexpr int kPeriodToneSeconds = 12, kPeriodToneHertz = 440;
constexpr DWORD kPeriodSettleMs = 1500;
constexpr float kEnvelopeStart = 1.0f, kEnvelopeEnd = 0.1f;  // 0 dB, then -20 dB from two seconds
constexpr int64_t kEnvelopeFall = 2 * kSecond;
// The fader's position is in tenths of a dB: followed, it reaches -200 at
// the fall's end; not followed, it stays near 0.
constexpr LRESULT kFollowedBelow = -150, kUnfollowedAbove = -100;
constexpr int64_t kWellPastTheFall = 4 * kSecond;

// Bus 1 shows its automation controls (its strip is in automation mode) and
// reads a volume envelope that falls over the first two seconds.
void GiveBusItsFallingVolume(QZPROJECT* project) {
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(bus, nullptr);
  const ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->automation, nullptr);
  row->showAutomationControls = 1;
  CAutomationInterface* automation = row->automation;
  automation->SetAutomationState(kAutomationWrite, FALSE);
  Envelope* volume = automation->GetOrCreateEnvelope(kParamVolume, 0);
  ASSERT_NE(volume, nullptr);
  ASSERT_GE(Envelope_InsertPoint(automation->GetEnvelopeList(), volume, 0, kEnvelopeStart, TRUE), -1);
  ASSERT_GE(Envelope_InsertPoint(automation->GetEnvelopeList(), volume, kEnvelopeFall, kEnvelopeEnd, TRUE), 0);
  automation->SetAutomationState(kAutomationRead, FALSE);
}

TEST(AutomationPeriodJourney, TheBusFaderFollowsItsEnvelopeAtTheStoredPeriodWhileTheTimelinePlays) {
  const std::wstring work = WorkFolder(L"automation period");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", project = work + L"falling.tav";
  ASSERT_EQ(MakeSoxTone(tone, kPeriodToneRate, kPeriodToneSeconds, kPeriodToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  BusFedProject how;
  how.edit = GiveBusItsFallingVolume;
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, project, how));
  struct PutBack {
    ~PutBack() { DeleteStored(kAutomationPeriod); }
  } putBack;
  const struct {
    DWORD periodMs;
    bool follows;
  } cases[] = {{75, true}, {10000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.periodMs << " ms");
    StoreNumber(kAutomationPeriod, c.periodMs);
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
    ASSERT_STEP(program.WaitUntil([&] { return MixerFaders(program).size() >= 2; }), program);
    HWND fader = LowestMixerFader(SettledMixerFaders(program, kPeriodSettleMs));
    ASSERT_NE(fader, nullptr);
    const auto position = [&] { return SendMessageW(fader, kFaderGetPosition, 0, 0); };
    ASSERT_GT(position(), kUnfollowedAbove) << "before the play the fader shows the envelope's start";

    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY_FROM_START, 0), 0);
    PreviewHeaderSeen seen;
    if (c.follows) {
      // The fader goes down with the envelope while the play runs.
      ASSERT_STEP(program.WaitUntil([&] {
        seen = PreviewHeaderOf(program.AskPreviewPicture());
        return seen.ok && seen.head.playing && position() < kFollowedBelow;
      }),
                  program)
          << "the fader stands at " << position() << " tenths of a dB";
    } else {
      ASSERT_STEP(program.WaitUntil([&] {
        seen = PreviewHeaderOf(program.AskPreviewPicture());
        return seen.ok && seen.head.playing && seen.head.transportPosition >= kWellPastTheFall;
      }),
                  program);
      const LRESULT shown = position();
      seen = PreviewHeaderOf(program.AskPreviewPicture());
      ASSERT_TRUE(seen.ok && seen.head.playing) << "the play ended before the fader was read";
      EXPECT_GT(shown, kUnfollowedAbove) << "the fader followed the envelope before its period was up";
    }
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_STOP, 0), 0);
    ASSERT_STEP(program.WaitUntil([&] {
      seen = PreviewHeaderOf(program.AskPreviewPicture());
      return seen.ok && !seen.head.playing;
    }),
                program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
