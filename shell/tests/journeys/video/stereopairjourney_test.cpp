// Pair as Stereoscopic 3D Subclip in tavro.exe: a project of two video clips
// whose time codes are 10 s and 10.5 s, both selected in the Project Media
// window with a click and Shift+End, then the media menu's command. In a
// project shown in one view the command, sent or chosen in the media menu,
// does nothing; in a stereoscopic 3D
// project the pool gets one more media, saved as the sub-clip of both clips
// over the window their time codes share, and one Ctrl+Z takes it away; the
// media menu's item makes it again.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "video/output/stereooutput.h"

namespace journey {
namespace {

constexpr int64_t kStereoPairSecond = 10000000;


struct StereoPairClip {
  std::wstring path;
  int64_t timeCode = 0;
};

// The clips' video as ffprobe reads them: clip.mp4 2 s, render_ntsc.dv 29
// frames at 29.97 a second. The window is the DV clip's, from 10.5 s.
constexpr int64_t kStereoPairDvLength = 29 * 10010000 / 30;
constexpr int64_t kStereoPairFrame = 10010000 / 30;

// The project's two clips given their time codes (as the media properties'
// override sets them) and the stereoscopic mode, saved to `path`; the clips
// as saved.
bool StereoPairPrepare(const std::wstring& made, const std::wstring& path, int32_t mode, StereoPairClip clips[2]) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(made.c_str(), &project, FALSE)) || !project) return false;
  std::vector<QZMEDIA*> videos;
  project->mediaList.ForEach(
      [](QZMEDIA* m, void* context) {
        if (m->GetStreamOfType(kMediaStreamVideo, 0)) static_cast<std::vector<QZMEDIA*>*>(context)->push_back(m);
      },
      &videos);
  bool ok = videos.size() == 2;
  if (ok) {
    std::sort(videos.begin(), videos.end(), [](QZMEDIA* a, QZMEDIA* b) { return _wcsicmp(a->path, b->path) < 0; });
    for (int i = 0; i < 2; ++i) {
      videos[i]->timeCodeStart = (20 + i) * kStereoPairSecond / 2;  // 10 s and 10.5 s
      videos[i]->flags |= QZMEDIA_F_TIMECODEOVERRIDE;
      clips[i] = {videos[i]->path, videos[i]->timeCodeStart};
    }
    ok = Project_SetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), 0, nullptr, nullptr, nullptr,
                                &mode, nullptr, 0.0) == S_OK &&
         Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  }
  Project_Destroy(project, TRUE, FALSE);
  return ok;
}

bool StereoPairSelected(HWND list, int item) {
  return (SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// A click on the first clip where the list shows it, then Shift+End: both
// clips selected. The click is waited for until it leaves the first clip
// alone selected: after the pair's undo both are still selected, so a count
// of two seen before the keys have arrived would say nothing.
// What the list shows selected, for a failure's message.
std::string StereoPairSelection(HWND list) {
  std::string text = std::to_string(ListView_GetItemCount(list)) + " clips, selected:";
  for (int i = 0; i < ListView_GetItemCount(list); ++i)
    if (StereoPairSelected(list, i)) text += " " + std::to_string(i);
  const int focused = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  return text + ", focused " + std::to_string(focused) + ((GetKeyState(VK_CONTROL) & 0x8000) ? ", Ctrl down here" : "");
}

bool StereoPairSelectBoth(RunningProgram& program, HWND list) {
  POINT first{};
  const auto firstAlone = [&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1 && StereoPairSelected(list, 0); };
  // A click that leaves another selection is told of and given again once:
  // the message says what the list held (seen on two busy processors only).
  bool alone = false;
  for (int click = 0; click < 2 && !alone; ++click) {
    if (!program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &first); })) return false;
    program.Click(list, first);
    alone = program.WaitUntil(firstAlone, 20000);
    if (!alone)
      fprintf(stderr, "click %d on the first clip at %ld,%ld left %s\n", click + 1, first.x, first.y,
              StereoPairSelection(list).c_str());
  }
  if (!alone) return false;
  program.PressKeys({VK_SHIFT, VK_END});
  const bool both = program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 2; });
  if (!both) fprintf(stderr, "Shift+End left %s\n", StereoPairSelection(list).c_str());
  return both;
}

// Opens the project, selects both clips in the Project Media window and
// gives the window the pair command; the pool's list.
HWND StereoPairRunCommand(RunningProgram& program, const std::wstring& project) {
  if (!program.StartIdle(Quoted(project)))
    return nullptr;
  HWND list = nullptr;
  if (!program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; })) return nullptr;
  if (!StereoPairSelectBoth(program, list)) return nullptr;
  // Sent, so that the command has run when the call returns.
  SendMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(CMD_MEDIAPOOL_STEREO_PAIR, 0), 0);
  return list;
}

// A right click on a selected clip where the list shows it opens the media
// menu, whose mnemonic "3" chooses "Pair as Stereoscopic 3D Subclip" (a grey
// item runs nothing); false when no menu opened or it stayed open. Shift+End
// scrolls the list to its last clip, which in a small Project Media pane
// takes the first out of view.
bool StereoPairChooseFromMenu(RunningProgram& program, HWND list) {
  POINT at{};
  const auto shownSelected = [&] {
    const int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i)
      if (StereoPairSelected(list, i) && ShownItemPoint(program, list, i, &at)) return true;
    return false;
  };
  if (!program.WaitUntil(shownSelected)) return false;
  program.RightClick(list, at);
  if (!program.WaitUntil([] { return MenuOpen(); })) return false;
  // A key that came while the menu was still taking the keyboard on a busy
  // machine is lost: the item's key again until the menu has gone.
  constexpr DWORD kMenuKeyMs = 5000;
  for (int tries = 0; tries < 4; ++tries) {
    TapKeys({'3'});
    if (program.WaitUntil([] { return !MenuOpen(); }, kMenuKeyMs)) return true;
  }
  CloseMenus(program);
  return false;
}

TEST(StereoPairJourney, TwoClipsBecomeOneSubclipOfBothViewsOnlyInAStereoscopicProject) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"StereoPair");
  const std::wstring made = work + L"made.tav", flat = work + L"flat.tav", stereo = work + L"stereo.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"clip.mp4") + L" " +
                            Quoted(MediaFolder() + L"render_ntsc.dv") + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  StereoPairClip clips[2];
  ASSERT_TRUE(StereoPairPrepare(made, flat, kStereoOff, clips));
  ASSERT_TRUE(StereoPairPrepare(made, stereo, kStereoSideBySideHalf, clips));
  ASSERT_NE(clips[1].path.find(L"render_ntsc.dv"), std::wstring::npos) << Narrow(clips[1].path);

  {
    RunningProgram program;
    HWND list = StereoPairRunCommand(program, flat);
    ASSERT_NE(list, nullptr) << program.Failure();
    EXPECT_EQ(ListView_GetItemCount(list), 2) << "one view: nothing to pair";
    ASSERT_TRUE(StereoPairChooseFromMenu(program, list)) << program.Failure();
    constexpr DWORD kNoPairMs = 1500;
    EXPECT_FALSE(program.WaitUntil([&] { return ListView_GetItemCount(list) != 2; }, kNoPairMs))
        << "the media menu's item runs nothing in one view";
    EXPECT_EQ(program.OpenBox(), nullptr) << "a grey item, not a failure";
    EXPECT_EQ(program.Close(), 0u) << program.Failure() << " (no change to save)";
  }
  RunningProgram program;
  HWND list = StereoPairRunCommand(program, stereo);
  ASSERT_NE(list, nullptr) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 3; })) << "the pair shows in the pool";

  ASSERT_TRUE(SaveWithKeys(program, stereo)) << program.Failure();
  QZPROJECT* saved = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(stereo.c_str(), &saved, FALSE)));
  std::vector<std::wstring> paths;
  saved->mediaList.ForEach([](QZMEDIA* m, void* c) { static_cast<std::vector<std::wstring>*>(c)->push_back(m->path); },
                           &paths);
  Project_Destroy(saved, TRUE, FALSE);
  MetaMediaDescriptor pair{};
  int pairs = 0;
  for (const std::wstring& path : paths)
    if (IsMetaMediaPath(path.c_str()) && SUCCEEDED(MetaMediaPath_Parse(path.c_str(), &pair))) ++pairs;
  ASSERT_EQ(pairs, 1) << paths.size() << " media saved";
  EXPECT_EQ(pair.kind, kMetaMediaSubClip);
  EXPECT_EQ(_wcsicmp(pair.name, (clips[0].path + L"|" + clips[1].path).c_str()), 0) << Narrow(pair.name);
  ASSERT_EQ(pair.rangeCount, 2);
  EXPECT_EQ(pair.starts[0], kStereoPairSecond / 2) << "the first clip from half a second in";
  EXPECT_EQ(pair.starts[1], 0);
  EXPECT_LE(std::llabs(pair.length - kStereoPairDvLength), kStereoPairFrame) << pair.length;

  program.PressKeys({VK_CONTROL, 'Z'});
  EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 2; })) << "one undo takes the pair away";
  // In the stereoscopic project the media menu's item is offered: chosen
  // there it pairs the two clips again.
  ASSERT_TRUE(StereoPairSelectBoth(program, list)) << program.Failure();
  ASSERT_TRUE(StereoPairChooseFromMenu(program, list)) << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 3; })) << "the pair shows in the pool again";
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  program.Close();
}

}  // namespace
}  // namespace journey
