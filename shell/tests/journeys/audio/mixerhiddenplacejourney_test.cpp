// Where a track hidden in the mixer keeps its mark, as the user chooses it
// with "Mix Console Channel Visiblity not local": on (as the program starts
// the first time), the track's Hide in Mixer sets a flag of its own that the
// saved project keeps, and the timeline still draws the track's event; typed
// off at the Internal page, the same command takes the track out of the
// timeline's rows (its row takes no room) and the saved project holds no
// mixer flag; the command again brings the event back. The next start keeps
// the preference off.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/eventboxcolumn.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedfirsttrack.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kHiddenPlaceStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kHiddenPlaceMetric[] = L"11540";
constexpr wchar_t kHiddenPlaceName[] = L"Mix Console Channel Visiblity not local";
constexpr uint32_t kHiddenPlaceEventOutline = 0x404040;  // the event's frame, as the screen shows it
constexpr LONG kHiddenPlaceColumnPart = 4;               // a quarter into the event's box
constexpr uint32_t kHiddenPlaceSavedNotHidden = 0;

// The event's box on the strip (the item of its first event), and the pixels
// of the event's frame in a column a quarter into it, as the screen shows them.
struct HiddenPlaceSeen {
  bool answered = false;
  LONG height = 0;
  int framePixels = 0;
};

HiddenPlaceSeen HiddenPlaceEvent(RunningProgram& program, HWND strip) {
  HiddenPlaceSeen seen;
  RECT box{};
  const std::vector<uint32_t> pixels = EventBoxColumn(program, strip, kHiddenPlaceColumnPart, &box);
  seen.answered = box.right > box.left;
  seen.height = std::max<LONG>(box.bottom - box.top, 0);
  seen.framePixels = static_cast<int>(std::count(pixels.begin(), pixels.end(), kHiddenPlaceEventOutline));
  return seen;
}

bool HiddenPlaceEventDrawn(RunningProgram& program, HWND strip) {
  return HiddenPlaceEvent(program, strip).framePixels > 0;
}
// The hidden track's row takes no room: its event's box has no height.
bool HiddenPlaceEventLeftOut(RunningProgram& program, HWND strip) {
  const HiddenPlaceSeen seen = HiddenPlaceEvent(program, strip);
  return seen.answered && seen.height == 0;
}

// The program started on the project, once its strip draws the tone's
// event: the strip, or null.
HWND HiddenPlaceStart(RunningProgram& program, const std::wstring& project) {
  if (!program.StartIdle(Quoted(project))) return nullptr;
  HWND strip = program.FindChild(kHiddenPlaceStripClass);
  return strip && program.WaitUntil([&] { return HiddenPlaceEventDrawn(program, strip); }) ? strip : nullptr;
}

// The focus track's Hide in Mixer, the timeline's command while its tracks have the keys.
bool HiddenPlaceHideFocusTrack(RunningProgram& program, HWND strip) {
  program.PressKeys({VK_MENU, '0'});
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return false;
  SendMessageW(strip, WM_COMMAND, CMD_BUS_HIDE_IN_MIXER, 0);
  return true;
}

// Closing, the project the hidden flag changed is not saved (the Internal page's
// sheet left the boxes to the journey).
void HiddenPlaceAnswerNoToSave(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
}

uint32_t HiddenPlaceSavedFlag(RunningProgram& program, const std::wstring& saved) {
  return static_cast<uint32_t>(SavedFirstAudioTrack(
      program, saved, [](const QZTRACK& track) { return static_cast<int32_t>(track.flags & QZTRACK_F_MIXER_HIDDEN); }));
}

TEST(MixerHiddenPlaceJourney, TheTrackFlagFollowsThePreferenceAndOffTheTimelineLeavesTheTrackOut) {
  const StoreSnapshot snapshot;
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"MixerHiddenPlace");
  const std::wstring tone = work + L"tone8.wav", made = work + L"made.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  DeleteStored(kHiddenPlaceMetric);

  {
    RunningProgram program;
    HWND strip = HiddenPlaceStart(program, made);
    ASSERT_NE(strip, nullptr) << "the tone's event is not drawn: " << program.Failure();

    // On: the mixer's own flag, kept by the file; the timeline still shows the track.
    ASSERT_STEP(HiddenPlaceHideFocusTrack(program, strip), program);
    EXPECT_EQ(HiddenPlaceSavedFlag(program, work + L"own.tav"), QZTRACK_F_MIXER_HIDDEN)
        << "the file keeps the mixer's flag";
    EXPECT_TRUE(HiddenPlaceEventDrawn(program, strip)) << "hidden in the mixer alone, the event left the timeline";
    ASSERT_STEP(HiddenPlaceHideFocusTrack(program, strip), program);
    EXPECT_EQ(HiddenPlaceSavedFlag(program, work + L"shown.tav"), kHiddenPlaceSavedNotHidden)
        << "the command again shows it";

    // Typed off at the Internal page: the track's own hidden flag, which the timeline follows.
    HWND sheet = nullptr;
    HWND page = OpenInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    ASSERT_STEP(InternalTypeRow(program, page, L"Channel Visiblity", kHiddenPlaceName, L"1", L"0"), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(HiddenPlaceHideFocusTrack(program, strip), program);
    EXPECT_TRUE(program.WaitUntil([&] { return HiddenPlaceEventLeftOut(program, strip); }))
        << "the hidden track's row is still " << HiddenPlaceEvent(program, strip).height << " pixels high";
    EXPECT_EQ(HiddenPlaceSavedFlag(program, work + L"local.tav"), kHiddenPlaceSavedNotHidden)
        << "off, the mixer's own flag was set";
    ASSERT_STEP(HiddenPlaceHideFocusTrack(program, strip), program);
    EXPECT_TRUE(program.WaitUntil([&] { return HiddenPlaceEventDrawn(program, strip); }))
        << "shown again, the event stays away";
    HiddenPlaceAnswerNoToSave(program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kHiddenPlaceMetric), 0) << "the preference typed off was not stored";

  // The next start keeps it: the command takes the track out of the timeline again.
  RunningProgram again;
  HWND strip = HiddenPlaceStart(again, made);
  ASSERT_NE(strip, nullptr) << "the tone's event is not drawn after a restart: " << again.Failure();
  ASSERT_STEP(HiddenPlaceHideFocusTrack(again, strip), again);
  EXPECT_TRUE(again.WaitUntil([&] { return HiddenPlaceEventLeftOut(again, strip); }))
      << "after a restart the track stays drawn";
  HiddenPlaceAnswerNoToSave(again);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace journey
