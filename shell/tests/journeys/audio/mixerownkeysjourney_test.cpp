// Keys the user bound in the mixer's own list win there over the frame's:
// with a key map file binding the mixer's Toggle Mute to Ctrl+Z (the common
// list's Undo), Ctrl+Z typed into the focused mixer mutes the master, which
// the saved project keeps; Ctrl+Z typed on the timeline is still Undo and
// takes the mute back out.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "audio/mixer/busmenus.h"
#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/keptkeymapfile.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace mixerownkeys {

const char kOwnKeysMap[] = "[QzKeyMap]\r\nName=Journey Mixer Keys\r\n[Mixer]\r\nToggleMute=Ctrl+Z\r\n";
constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";


// The saved project's master mute (trim form): 1 muted, 0 not, -1 until the file opens.
int SavedMasterMuted(const std::wstring& path) {
  HostMixerForEdits host;
  if (!host.Up()) return -1;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  HostMixer_TakeProject(project, nullptr);
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  Project_ApplyLoadedMixerState(project);
  MixerChannel* master = Project_GetMasterBus(project);
  const int muted = master ? (Bus_IsMuted(project, master, TRUE) ? 1 : 0) : -1;
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return muted;
}

// Saved by the command line's Save As until the file reads back; its master mute.
int SaveAndRead(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return -2;
  int muted = -1;
  program.WaitUntil([&] { return (muted = SavedMasterMuted(path)) >= 0; });
  return muted;
}

TEST(MixerOwnKeysJourney, AKeyBoundInTheMixersListWinsOverTheUndoKey) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"MixerOwnKeys");
  const std::wstring tone = work + L"tone8.wav", made = work + L"made.tav", saved = work + L"saved.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_EQ(SavedMasterMuted(made), 0);
  KeptKeyMapFile keyMap;
  ASSERT_TRUE(keyMap.Write(kOwnKeysMap));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  EXPECT_EQ(program.OpenBox(), nullptr) << "the key map file loads without a box";
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  ASSERT_TRUE(program.WaitUntil([&] { return !MixerFaders(program).empty(); })) << program.Failure();
  // The mixer's own window takes the focus (a click on a fader would move it).
  HWND mixer = GetParent(MixerFaders(program).front());
  ASSERT_NE(mixer, nullptr);
  program.PressKeys({VK_MENU, '3'});
  if (program.FocusWindow() != mixer) program.Click(mixer, {2, 2});
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == mixer; }))
      << "the mixer did not take the keys; " << program.Failure();

  // Ctrl+Z: the mixer's Toggle Mute on its focused strip, not the frame's Undo.
  program.PressKeysHere({VK_CONTROL, 'Z'});
  EXPECT_EQ(SaveAndRead(program, saved), 1) << "Ctrl+Z in the mixer did not mute the master; " << program.Failure();

  // On the timeline Ctrl+Z is the frame's Undo: the mute is taken back.
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << program.Failure();
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  EXPECT_EQ(SaveAndRead(program, saved), 0) << "Ctrl+Z on the timeline did not undo the mute; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace mixerownkeys
}  // namespace journey
