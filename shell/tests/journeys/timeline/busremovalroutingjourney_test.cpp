// A bus removed from the timeline's bus rows brings the tracks into line, as
// the user does it: with View > Audio Bus Tracks on and three buses (A, B and
// C), the one track going out through bus A and sending to all three at
// their own levels, each send with an envelope of its own, bus A's row is
// clicked and Delete pressed. The saved project has buses B and C left (now
// named by their places, A and B), the track going out to the master, its
// send levels and send envelopes moved down one place with their buses (B's
// now first, the last slot cleared) and bus A's envelope gone; Edit > Undo
// gives everything back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace busremovalrouting {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRemovalStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kRemovalBusRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kRemovalOpenLastProject[] = L"10004";
constexpr LONG kRemovalSplitterItem = 2;     // the bus rows' item of the splitter above them
constexpr LONG kRemovalMasterIconItem = 16;  // the bus rows' item of the master row's bus icon
constexpr LONG kRemovalBusAIconItem = kRemovalMasterIconItem + 1;
constexpr int kRemovalRowsPaneGrowth = 160;  // how far the splitter is dragged up: room for the rows
constexpr int kRemovalBuses = 3;
constexpr int32_t kRemovalFirstSendKey = 3;  // the envelope of the send to bus 1; bus n's is 2 + n
constexpr int32_t kRemovalOutputMaster = 0;
constexpr int32_t kRemovalOutputBusA = 1;
// Each bus's send level and its send envelope's value, bus A first.
constexpr float kRemovalSendLevels[kRemovalBuses] = {0.2f, 0.4f, 0.6f};
constexpr float kRemovalEnvelopeValues[kRemovalBuses] = {0.1f, 0.3f, 0.5f};

struct RoutingSeen {
  bool opened = false;
  int32_t output = -1;
  std::vector<float> sends;  // the first kRemovalBuses slots' levels
  std::vector<std::pair<int32_t, float>> sendEnvelopes;  // key and first value, in list order
};

RoutingSeen ReadRouting(const std::wstring& path) {
  RoutingSeen seen;
  seen.opened = VisitSavedEvents(path, [&](QZPROJECT* project, int track, const QZEVENT*) {
    if (track != 0) return;
    const QZTRACK* t = Project_GetTrackAt(project, 0);
    seen.output = t->audio.outputSelection;
    seen.sends.clear();
    for (int i = 0; i < kRemovalBuses; ++i) seen.sends.push_back(t->audio.busSends[i].value);
  });
  for (const EnvelopeSeen& e : ReadProject(path).trackEnvelopes)
    if (e.trackIndex == 0 && e.key >= kRemovalFirstSendKey && e.key < kRemovalFirstSendKey + kRemovalBuses &&
        !e.points.empty())
      seen.sendEnvelopes.emplace_back(e.key, e.points.front().value);
  return seen;
}

void GiveSends(QZPROJECT* project) {
  QZTRACK* track = Project_GetTrackAt(project, 0);
  ASSERT_NE(track, nullptr);
  for (int i = 0; i < kRemovalBuses; ++i) {
    track->audio.busSends[i].value = kRemovalSendLevels[i];
    tQZENVELOPE_PT point{0, kRemovalEnvelopeValues[i], kCurveLinear};
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, kRemovalSendLevels[i],
                               kRemovalFirstSendKey + i, 1, &point),
              S_OK);
  }
}

TEST(BusRemovalRoutingJourney, ABusDeletedFromItsRowMovesTheTracksOutputSendsAndSendEnvelopesDown) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kRemovalBusRowsShown, 1);
  StoreNumber(kRemovalOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"bus removal routing");
  const std::wstring made = work + L"made.tav", saved = work + L"buses.tav";
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(MediaFolder() + L"tone.wav", made));
  BusFedProject how;
  how.buses = kRemovalBuses;
  how.edit = GiveSends;
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, saved, how));
  const RoutingSeen before = ReadRouting(saved);
  ASSERT_TRUE(before.opened);
  ASSERT_EQ(before.output, kRemovalOutputBusA);
  ASSERT_EQ(before.sendEnvelopes.size(), static_cast<size_t>(kRemovalBuses));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kRemovalStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  const std::vector<std::wstring> names = SaveAndReadBusNames(program, work + L"names.tav");
  ASSERT_EQ(names.size(), static_cast<size_t>(kRemovalBuses + 1)) << "the master and three buses";

  POINT splitter{};
  ASSERT_STEP(program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kRemovalSplitterItem, &splitter); }),
              program)
      << "no splitter above the bus rows";
  program.Drag(strip, splitter, POINT{splitter.x, splitter.y - kRemovalRowsPaneGrowth});
  POINT busA{};
  ASSERT_STEP(program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kRemovalBusAIconItem, &busA); }), program)
      << "bus A's row does not show";
  program.Click(strip, busA);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_DELETE});

  const std::vector<std::wstring> left = SaveAndReadBusNames(program, work + L"removed.tav");
  // The buses are named by their places ("Bus A" the first), so the names
  // left are the first three; which bus went the routing below says.
  EXPECT_EQ(left, (std::vector<std::wstring>{names[0], names[1], names[2]})) << "not one bus was removed";
  const RoutingSeen after = ReadRouting(work + L"removed.tav");
  ASSERT_TRUE(after.opened);
  EXPECT_EQ(after.output, kRemovalOutputMaster) << "the track still goes out to a bus";
  EXPECT_EQ(after.sends, (std::vector<float>{kRemovalSendLevels[1], kRemovalSendLevels[2], 0.0f}))
      << "the send levels did not move down with their buses";
  const std::vector<std::pair<int32_t, float>> envelopes = {{kRemovalFirstSendKey, kRemovalEnvelopeValues[1]},
                                                            {kRemovalFirstSendKey + 1, kRemovalEnvelopeValues[2]}};
  EXPECT_EQ(after.sendEnvelopes, envelopes) << "the send envelopes were not renumbered with their buses";

  PostMessageW(program.Frame(), WM_COMMAND, CMD_EDIT_UNDO, 0);
  EXPECT_EQ(SaveAndReadBusNames(program, work + L"undone.tav"), names) << "the undo did not bring bus A back";
  const RoutingSeen undone = ReadRouting(work + L"undone.tav");
  EXPECT_EQ(undone.output, kRemovalOutputBusA);
  EXPECT_EQ(undone.sends, before.sends);
  EXPECT_EQ(undone.sendEnvelopes, before.sendEnvelopes);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace busremovalrouting
}  // namespace journey
