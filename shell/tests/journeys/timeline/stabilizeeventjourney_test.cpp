// Stabilizing a video event's media from the timeline as a user does, while
// the project plays: a 20-second clip whose media two events use (the first
// plays its first two seconds). The first event's menu item Stabilize Media
// (its help shows in the status bar as the arrows reach it) stops the play
// before anything is asked; the program then asks whether to stabilize every
// event of the media (No: this one alone) and, the event covering less than
// 10 % of it, whether to stabilize a sub-clip made from the event (Yes). The
// settings dialog's Apply runs the analysis; the saved project gives the
// first event a stabilized sub-clip of its two seconds, the second event
// keeps the clip, and one Ctrl+Z gives the first event the clip back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStabilizeEventStrip[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kStabilizeEventHelp[] = L"Analyzes the event's video and removes camera shake.";
constexpr wchar_t kStabilizeEventAllAsked[] = L"Several events use the same media";
constexpr wchar_t kStabilizeEventSubclipAsked[] = L"covers less than 10% of the media";
constexpr int kStabilizeEventProfileList = 2204;  // the settings dialog's profile list
constexpr int64_t kStabilizeEventClip = 20 * kSecond;
constexpr int64_t kStabilizeEventFirst = 2 * kSecond;  // the first event's length: 10 % of the clip
constexpr int kStabilizeEventBodyLeft = 12;             // a point of the first event left of its FX button
constexpr int kStabilizeEventMenuItems = 60;            // more Downs than the event's menu has items
constexpr DWORD kStabilizeEventStepMs = 1500;           // for a Down's item to show its help
constexpr int kStabilizeEventMenuTries = 5;             // right clicks while the pane still moves the event


// The made project's video event shortened to the clip's first two seconds
// and a second event of the same clip after it (from 2 s on), saved as `edited`.
void StabilizeEventProject(const std::wstring& made, const std::wstring& edited) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZTRACK* videoTrack = nullptr;
  QZEVENT* first = nullptr;
  for (int t = 0; project->tracks && t < project->tracks->count && !first; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_VIDEO && track->events && track->events->count > 0) {
      videoTrack = track;
      first = *QzList_Item<QZEVENT*>(track->events, 0);
    }
  }
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->activeTake, nullptr);
  QZTAKE* take = first->activeTake;
  first->length = kStabilizeEventFirst;
  take->offset = 0;
  take->length = kStabilizeEventFirst;
  QZEVENT* second = nullptr;
  ASSERT_EQ(Track_AddEvent(&second, project, videoTrack, kStabilizeEventFirst, kStabilizeEventClip - kStabilizeEventFirst),
            S_OK);
  ASSERT_EQ(Event_AddTake(project, second, take->media, take, TRUE, TRUE), S_OK);
  second->activeTake->offset = kStabilizeEventFirst;
  second->activeTake->length = kStabilizeEventClip - kStabilizeEventFirst;
  ASSERT_EQ(Project_SaveToPath(project, edited.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

bool StabilizeEventPlaying(RunningProgram& program, bool* playing) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return false;
  *playing = head.playing != 0;
  return true;
}

// The message box whose text holds `words`, or null.
HWND StabilizeEventBox(RunningProgram& program, const wchar_t* words) {
  HWND box = program.OpenBox();
  return box && program.BoxText(box).find(words) != std::wstring::npos ? box : nullptr;
}

// The settings dialog (a window of the program's own with the profile list).
HWND StabilizeEventDialog(RunningProgram& program) {
  HWND dialog = program.FindOwnWindow(L"Stabilize Media");
  return dialog && GetDlgItem(dialog, kStabilizeEventProfileList) ? dialog : nullptr;
}

// The first event's FX button once its place holds from one look to the
// next: the pane lays its events out again after the project opens and as the
// play starts, and a point taken from an earlier layout can fall on the
// button itself (whose menu is the FX chain's, not the event's).
bool StabilizeEventSettledButton(RunningProgram& program, HWND strip, RECT* button) {
  RECT last{0, 0, 0, 0};
  bool seen = false;
  return program.WaitUntil([&] {
    RECT now{0, 0, 0, 0};
    if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &now)) return false;
    const bool settled = seen && EqualRect(&now, &last);
    last = now;
    seen = true;
    *button = now;
    return settled;
  });
}

std::vector<EventSeen> StabilizeEventVideo(const ProjectSeen& seen) {
  std::vector<EventSeen> video;
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_VIDEO) video.push_back(e);
  return video;
}

TEST(StabilizeEventJourney, StabilizeOnAPlayingEventStopsThePlayAsksAndGivesTheEventAStabilizedSubclip) {
  const std::wstring work = WorkFolder(L"StabilizeEvent");
  const std::wstring clip = work + L"shaky.mp4", made = work + L"made.tav", saved = work + L"shaky.tav";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20",
                                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", UnixPath(clip)},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(StabilizeEventProject(made, saved));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kStabilizeEventStrip);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(bar, nullptr);
  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_HOME, VK_SPACE});
  bool playing = false;
  ASSERT_STEP(program.WaitUntil([&] { return StabilizeEventPlaying(program, &playing) && playing; }), program)
      << "Space did not start the play";
  // The event's menu, opened on the event's body: a menu opened while the
  // pane moved the event (its place settles only once the play runs) may be
  // the FX button's, and is closed for another try at the event's new place.
  bool onBody = false;
  for (int attempt = 0; attempt < kStabilizeEventMenuTries && !onBody; ++attempt) {
    RECT button{0, 0, 0, 0};  // the first event's FX button
    ASSERT_STEP(StabilizeEventSettledButton(program, strip, &button), program) << "the first event shows no FX button";
    const POINT body{button.left - kStabilizeEventBodyLeft, (button.top + button.bottom) / 2};
    ASSERT_TRUE(OpenRightClickMenu(program, strip, body)) << "on the first event";
    RECT now{0, 0, 0, 0};
    onBody = program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &now) && EqualRect(&now, &button);
    if (!onBody) {
      program.PressKeysHere({VK_ESCAPE});
      ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the moved event's menu stays";
    }
  }
  ASSERT_TRUE(onBody) << "the first event never held its place for a right click";
  bool reached = false;
  std::vector<std::wstring> passed;
  for (int i = 0; i < kStabilizeEventMenuItems && !reached; ++i) {
    const std::wstring before = WindowText(bar);
    program.PressKeysHere({VK_DOWN});
    std::wstring shown;
    program.WaitUntil([&] { return (shown = WindowText(bar)) != before; }, kStabilizeEventStepMs);
    passed.push_back(shown);
    reached = shown == kStabilizeEventHelp;
  }
  std::string walk;
  for (const std::wstring& text : passed) walk += "[" + Narrow(text) + "] ";
  ASSERT_TRUE(reached) << "the arrows never reached Stabilize Media: " << walk;
  program.AllowBoxes(true);
  program.PressKeysHere({VK_RETURN});

  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = StabilizeEventBox(program, kStabilizeEventAllAsked)) != nullptr; }),
              program)
      << "no question about the other event of the media";
  ASSERT_TRUE(StabilizeEventPlaying(program, &playing));
  EXPECT_FALSE(playing) << "the play goes on while the program asks";
  program.ClickBoxButton(box, IDNO);
  ASSERT_STEP(
      program.WaitUntil([&] { return (box = StabilizeEventBox(program, kStabilizeEventSubclipAsked)) != nullptr; }), program)
      << "no question about a sub-clip of the event";
  program.ClickBoxButton(box, IDYES);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = StabilizeEventDialog(program)) != nullptr; }), program)
      << "no Stabilize Media dialog";
  const size_t beforeApply = program.Notices().size();
  program.ClickBoxButton(dialog, IDOK);
  // The analysis shows its progress box until it ends; the program is idle after it.
  ASSERT_STEP(program.WaitUntil([&] {
    return !IsWindow(dialog) && program.HeardStatus(L"Idle", beforeApply) && !program.OpenBox();
  }),
              program)
      << "the dialog stays or a box came: " << Narrow(program.OpenBox() ? program.BoxText(program.OpenBox()) : L"");
  program.AllowBoxes(false);

  const size_t beforeSave = program.Notices().size();
  std::vector<EventSeen> video = StabilizeEventVideo(SavedWithKeys(program, saved));
  ASSERT_EQ(video.size(), 2u);
  EXPECT_TRUE(video[0].stabilized) << "the first event plays " << Narrow(video[0].mediaPath);
  EXPECT_NE(video[0].mediaPath, clip) << "the first event plays the clip itself";
  EXPECT_EQ(video[0].mediaOffset, 0) << "the sub-clip begins where the event does";
  EXPECT_EQ(video[0].length, kStabilizeEventFirst);
  EXPECT_FALSE(video[1].stabilized);
  EXPECT_EQ(video[1].mediaPath, clip) << "No to all references changed the second event";
  EXPECT_EQ(video[1].mediaOffset, kStabilizeEventFirst);

  // Keys typed while the save's job still runs would go to it: Ctrl+Z waits for its end.
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeSave), program);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}));
  video = StabilizeEventVideo(SavedWithKeys(program, saved));
  ASSERT_EQ(video.size(), 2u);
  EXPECT_FALSE(video[0].stabilized) << "Ctrl+Z left " << Narrow(video[0].mediaPath);
  EXPECT_EQ(video[0].mediaPath, clip);
  EXPECT_EQ(video[0].mediaOffset, 0);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
