// The track volume envelope's keys as the user types them in the timeline,
// the first track focused: Shift+V shows the volume envelopes and puts one
// on the track; V alone hides the type on every track and keeps the
// envelope; Shift+V on a track that has the hidden envelope only shows it
// again (nothing is removed); Shift+V with it shown removes it, one Ctrl+Z
// gives it back. The saved project is read after every key, and the shown
// types (10158) and the show-track-envelopes switch (10098) as stored when
// the program ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEnvelopeToggleStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEnvelopeToggleShownTypes[] = L"10158";
constexpr wchar_t kEnvelopeToggleShowTrackEnvelopes[] = L"10098";
constexpr long kEnvelopeToggleVolumeBit = 0x1;  // the volume envelope's type key is 0


// The first track's volume points as "time=value", "none" without the envelope.
std::string EnvelopeToggleVolume(const ProjectSeen& seen) {
  if (seen.tracks.empty() || seen.tracks[0].volumePoints.empty()) return "none";
  std::string text;
  for (const PointSeen& p : seen.tracks[0].volumePoints)
    text += (text.empty() ? "" : " ") + std::to_string(p.time) + "=" + std::to_string(p.value);
  return text;
}

TEST(EnvelopeToggleJourney, ShiftVShowsAHiddenVolumeEnvelopeBeforeItRemovesOne) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;  // the shown envelope types are stored as the program ends
  StoreNumber(kEnvelopeToggleShownTypes, 0);
  StoreNumber(kEnvelopeToggleShowTrackEnvelopes, 0);
  const std::wstring work = WorkFolder(L"EnvelopeToggleJourney");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"toggle.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_EQ(EnvelopeToggleVolume(ReadProject(saved)), "none");
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kEnvelopeToggleStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});

  // Shift+V: the type shown and an envelope put on the track.
  program.PressKeys({VK_SHIFT, 'V'});
  ProjectSeen seen = SavedWithKeys(program, saved);
  const std::string added = EnvelopeToggleVolume(seen);
  ASSERT_NE(added, "none") << "Shift+V put no volume envelope on the track";
  // V: the type hidden on every track; the envelope stays.
  program.PressKeys({'V'});
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(EnvelopeToggleVolume(seen), added) << "hiding the type removed the envelope";
  // Shift+V with the type hidden: it shows again and nothing else changes.
  program.PressKeys({VK_SHIFT, 'V'});
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(EnvelopeToggleVolume(seen), added) << "Shift+V on a hidden envelope removed it";
  // Shift+V with it shown: removed, and one Ctrl+Z gives it back.
  program.PressKeys({VK_SHIFT, 'V'});
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(EnvelopeToggleVolume(seen), "none") << "Shift+V on a shown envelope kept it";
  program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(EnvelopeToggleVolume(seen), added);
  // V once more: hidden again, as the program stores it on the way out.
  program.PressKeys({'V'});
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(EnvelopeToggleVolume(seen), added);
  ASSERT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kEnvelopeToggleShownTypes) & kEnvelopeToggleVolumeBit, 0);
  // Showing a type turned the track envelopes on: stored as 1, or left out as the default (on).
  const long showTrackEnvelopes = StoredNumber(kEnvelopeToggleShowTrackEnvelopes);
  EXPECT_TRUE(showTrackEnvelopes == 1 || showTrackEnvelopes == -1) << showTrackEnvelopes;
}

}  // namespace
}  // namespace journey
