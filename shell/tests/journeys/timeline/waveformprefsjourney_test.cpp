// The waveform switches as the user keeps them, read from the screen's
// wave of a quarter-scale tone's event (data inversion off): normalized,
// the wave fills its lane and, with "Draw Normalized Waves" typed off at
// the Internal page, it shrinks back to the tone's quarter; a selected
// event's wave is painted in the selection colour itself until "Blend
// waveforms with selection color" is typed on, then in a blend of the
// track's colour and that one. The next start keeps both (and draws the
// same wave with "Cache Peaks On Events" stored off).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/eventboxcolumn.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kWaveStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kDrawNormalizedWaves[] = L"11410", kCachePeaksOnEvents[] = L"11411",
                  kBlendWavesWithSelection[] = L"11412", kUseDataInversion[] = L"10598",
                  kWaveOpenLastProject[] = L"10004";
constexpr uint32_t kWavePrefsEventOutline = 0x404040;   // the event's frame, as the screen shows it
constexpr uint32_t kWavePrefsLaneSeparator = 0x000000;  // the line between a stereo wave's two lanes
constexpr int kWavePrefsToneRate = 44100, kWavePrefsToneSeconds = 4, kWavePrefsToneHertz = 440;
// The tone lies at a quarter of full scale: normalized it is drawn at least this many times higher.
constexpr int kWavePrefsNormalizedHigher = 3;
constexpr int kWavePrefsSameHeightRows = 1;  // rounding of the bars' ends
constexpr LONG kWavePrefsColumnPart = 4;

// The first lane of the event's stereo wave in one column, as the screen shows it.
struct WavePrefsColumn {
  int rows = 0;        // rows of the wave's colour about the lane's centre
  uint32_t colour = 0;  // the colour at the lane's centre
};

// The column a quarter into the event's box (its part on the strip, clear of
// the edit cursor a click in its middle leaves): the lane above the
// separator, from the frame's line above it; none while the event is not
// shown with its wave.
WavePrefsColumn WavePrefsShown(RunningProgram& program, HWND strip) {
  RECT box{};
  const std::vector<uint32_t> pixels = EventBoxColumn(program, strip, kWavePrefsColumnPart, &box);
  const int middle = static_cast<int>(pixels.size()) / 2;
  int separator = -1;
  for (int d = 0; d < middle && separator < 0; ++d)
    for (int row : {middle - d, middle + d})
      if (row >= 0 && row < static_cast<int>(pixels.size()) && pixels[row] == kWavePrefsLaneSeparator) separator = row;
  int frame = separator - 1;
  while (frame >= 0 && pixels[frame] != kWavePrefsEventOutline) --frame;
  if (separator < 0 || frame < 0 || separator - frame < 3) return {};
  const int centre = (frame + separator) / 2;
  WavePrefsColumn wave;
  wave.colour = pixels[centre];
  for (int row = frame + 1; row < separator; ++row) wave.rows += pixels[row] == wave.colour;
  return wave;
}

// Each channel of `blend` lies strictly between those of `from` and `to` where they differ.
bool WavePrefsBlendOf(uint32_t blend, uint32_t from, uint32_t to) {
  bool anyDiffers = false;
  for (int shift : {0, 8, 16}) {
    const int b = (blend >> shift) & 0xFF, f = (from >> shift) & 0xFF, t = (to >> shift) & 0xFF;
    if (f == t) {
      if (b != f) return false;
      continue;
    }
    anyDiffers = true;
    if (b <= std::min(f, t) || b >= std::max(f, t)) return false;
  }
  return anyDiffers;
}

// A click a quarter down the event: in the middle of its box (the event
// selected), or past its end on the empty track (none selected); the
// pointer then rests past the event's end.
enum WavePrefsClickPlace { kWavePrefsOnTheEvent, kWavePrefsPastTheEvent };
constexpr LONG kWavePrefsPastTheEnd = 40;  // pixels right of the event's end
constexpr LONG kWavePrefsClickHeightPart = 4;  // a quarter down: above the gain line and the event's buttons
bool WavePrefsClick(RunningProgram& program, HWND strip, WavePrefsClickPlace place) {
  RECT box{kEventBoxItemBase, 0, 0, 0}, client{};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box)) return false;
  GetClientRect(strip, &client);
  const LONG x = place == kWavePrefsOnTheEvent
                     ? (std::max(box.left, client.left) + std::min(box.right, client.right)) / 2
                     : box.right + kWavePrefsPastTheEnd;
  if (x >= client.right) return false;
  const POINT at{x, box.top + (box.bottom - box.top) / kWavePrefsClickHeightPart};
  SetForegroundWindow(program.Frame());
  program.Click(strip, at);
  // The pointer leaves the event, whose tip would lie over its wave.
  program.MoveMouse(strip, POINT{box.right + kWavePrefsPastTheEnd, at.y});
  return true;
}

// The selected event normalized from its menu's command, once the step is on the Undo list.
bool WavePrefsNormalize(RunningProgram& program) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_EDIT_EVENT_NORMALIZE, 0);
  return program.WaitUntil([&] { return !NewestUndoStep(program).empty(); });
}

// The unsaved project left at the close (the sheet's steps may have left boxes allowed).
void WavePrefsAnswerNoToSave(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
}

TEST(WaveformPrefsJourney, NormalizedAndBlendedWavesFollowTheTypedSwitchesAndAreKept) {
  const StoreSnapshot snapshot;
  StoreNumber(kWaveOpenLastProject, 0);
  StoreNumber(kUseDataInversion, 0);
  for (const wchar_t* name : {kDrawNormalizedWaves, kCachePeaksOnEvents, kBlendWavesWithSelection}) DeleteStored(name);
  const std::wstring work = WorkFolder(L"WaveformPrefs");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_EQ(MakeSoxTone(tone, kWavePrefsToneRate, kWavePrefsToneSeconds, kWavePrefsToneHertz, work), 0u);

  WavePrefsColumn plain, chosenPlain, blended;
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(tone)), program);
    HWND strip = program.FindChild(kWaveStripClass);
    ASSERT_NE(strip, nullptr);
    // The event of a file opened from the command line comes selected.
    ASSERT_STEP(program.WaitUntil([&] { return (chosenPlain = WavePrefsShown(program, strip)).rows > 0; }), program)
        << "the tone's event shows no wave";
    ASSERT_TRUE(WavePrefsClick(program, strip, kWavePrefsPastTheEvent));
    ASSERT_STEP(program.WaitUntil([&] {
      plain = WavePrefsShown(program, strip);
      return plain.rows > 0 && plain.colour != chosenPlain.colour;
    }), program) << "a click past the event leaves its wave in " << std::hex << chosenPlain.colour;
    ASSERT_TRUE(WavePrefsClick(program, strip, kWavePrefsOnTheEvent));
    WavePrefsColumn chosen;
    ASSERT_STEP(program.WaitUntil([&] { return (chosen = WavePrefsShown(program, strip)).colour == chosenPlain.colour; }),
                program)
        << "the clicked event's wave is in " << std::hex << chosen.colour << ", not " << chosenPlain.colour;
    ASSERT_STEP(WavePrefsNormalize(program), program) << "no Normalize step";
    WavePrefsColumn normalized;
    EXPECT_TRUE(program.WaitUntil([&] {
      return (normalized = WavePrefsShown(program, strip)).rows >= kWavePrefsNormalizedHigher * plain.rows;
    })) << "normalized, the wave is " << normalized.rows << " rows high, the tone's " << plain.rows;

    HWND sheet = nullptr;
    HWND page = OpenInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    ASSERT_STEP(InternalTypeRow(program, page, L"normalized waves", L"Draw Normalized Waves", L"1", L"0"), program);
    ASSERT_STEP(InternalTypeRow(program, page, L"blend waveforms", L"Blend waveforms with selection color", L"0",
                                L"1"), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    EXPECT_TRUE(program.WaitUntil([&] {
      blended = WavePrefsShown(program, strip);
      return blended.rows > 0 && std::abs(blended.rows - plain.rows) <= kWavePrefsSameHeightRows &&
             WavePrefsBlendOf(blended.colour, plain.colour, chosenPlain.colour);
    })) << "typed off and on, the wave is " << blended.rows << " rows high (the tone's " << plain.rows
        << ") in " << std::hex << blended.colour << ", not a blend of " << plain.colour << " and "
        << chosenPlain.colour;
    WavePrefsAnswerNoToSave(program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kDrawNormalizedWaves), 0);
  EXPECT_EQ(StoredNumber(kBlendWavesWithSelection), 1);

  StoreNumber(kCachePeaksOnEvents, 0);
  RunningProgram again;
  ASSERT_STEP(again.StartIdle(Quoted(tone)), again);
  HWND strip = again.FindChild(kWaveStripClass);
  ASSERT_NE(strip, nullptr);
  ASSERT_STEP(again.WaitUntil([&] { return WavePrefsShown(again, strip).colour == blended.colour; }), again)
      << "the restarted program's selected event is not drawn in the blend " << std::hex << blended.colour;
  ASSERT_STEP(WavePrefsNormalize(again), again) << "no Normalize step after the restart";
  WavePrefsColumn kept;
  EXPECT_TRUE(again.WaitUntil([&] {
    kept = WavePrefsShown(again, strip);
    return kept.colour == blended.colour && std::abs(kept.rows - plain.rows) <= kWavePrefsSameHeightRows;
  })) << "after a restart the normalized, selected wave is " << kept.rows << " rows high (the tone's "
      << plain.rows << ") in " << std::hex << kept.colour << ", the blend was " << blended.colour;
  EXPECT_EQ(StoredNumber(kCachePeaksOnEvents), 0) << "the stored switch was not kept";
  WavePrefsAnswerNoToSave(again);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace journey
