// The takes, pitch and names of an event from the keyboard, in tavro.exe: a
// sound with three takes ("first", "second", "third"; the first active; its
// pitch not locked to its stretch) is clicked alone. T makes the next take
// active; Shift+T twice goes back past the first to the last; T once more
// wraps from the last to the first. The '+' key pressed twice raises the
// pitch by two semitones, and one Ctrl+Z takes both shifts back (the second
// joined the first's undo step). F2 opens the box over the event's top on
// the active take's name: the text typed there and Enter rename the take
// (and only it: the box's own notices choose no take); the event menu's
// Rename (N) opens the box on the event's name. The menu's Reverse (V) plays
// the file reversed (Ctrl+Z takes it back), its Create Subclip (B) a
// sub-clip of it, each as a new active take. Ctrl+S shows each result in the
// saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace eventtakekeys {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTakeKeysStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kTakeKeysOpenLastProject[] = L"10004";
constexpr int kTakeKeysRenameBox = 1001;  // the timeline's in-place rename box
const wchar_t* const kTakeKeysNames[] = {L"first", L"second", L"third"};
constexpr int kTakeKeysTakes = 3;
// The click on the sound: left of and below its FX button, away from its
// edges and fade handles.
constexpr int kTakeKeysLeftOfTheButton = 30;
constexpr int kTakeKeysBelowTheButton = 4;
constexpr double kTakeKeysPitchSlack = 1e-6;
constexpr wchar_t kTakeKeysReversedPath[] = L"|reverse";  // a reversed take's media: the file's path and this


// The one sound of a saved project, as the keys change it.
struct TakeKeysSound {
  bool opened = false;
  int events = 0;
  int takes = 0;
  int active = -1;
  std::wstring activeName;
  std::wstring takeNames;  // every take's name, in order, each after a space
  std::wstring eventName;
  std::wstring activePath;  // the active take's media path
  bool activeSubclip = false;
  double pitch = 0;
};

std::string TakeKeysDescribe(const TakeKeysSound& s) {
  return "events " + std::to_string(s.events) + ", takes " + std::to_string(s.takes) + ", active " +
         std::to_string(s.active) + " (" + Narrow(s.activeName) + ") of" + Narrow(s.takeNames) + ", name '" + Narrow(s.eventName) + "', pitch " +
         std::to_string(s.pitch) + ", playing " + Narrow(s.activePath) + (s.activeSubclip ? " (a sub-clip)" : "");
}

TakeKeysSound TakeKeysRead(const std::wstring& path) {
  TakeKeysSound seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  seen.opened = true;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      if (event->type != QZTRACK_AUDIO) continue;
      ++seen.events;
      seen.takes = Event_GetTakeCount(event);
      seen.active = Event_GetActiveTakeIndex(event);
      seen.activeName = event->activeTake && event->activeTake->name ? event->activeTake->name : L"";
      seen.eventName = event->name ? event->name : L"";
      const QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
      seen.activePath = media && media->path ? media->path : L"";
      seen.activeSubclip = media && (media->flags & QZMEDIA_F_SUBCLIP) != 0;
      for (int i = 0; i < seen.takes; ++i) {
        const QZTAKE* take = Event_GetTake(event, i);
        seen.takeNames += L" " + std::wstring(take && take->name ? take->name : L"-");
      }
      seen.pitch = event->audio.pitch;
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// The saved project as Ctrl+S writes it now.
TakeKeysSound TakeKeysSaved(RunningProgram& program, const std::wstring& path) {
  if (!SaveWithKeys(program, path)) return {};
  return TakeKeysRead(path);
}

// The made project's sound given three named takes of its file, the first
// active, and its pitch free.
void TakeKeysGiveTakes(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)) && project);
  QZEVENT* sound = nullptr;
  for (int t = 0; !sound && project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_AUDIO && track->events && track->events->count > 0)
      sound = *QzList_Item<QZEVENT*>(track->events, 0);
  }
  EXPECT_NE(sound, nullptr) << "the made project has no sound";
  if (sound) {
    for (int i = 1; i < kTakeKeysTakes; ++i)
      EXPECT_EQ(Event_AddTake(project, sound, sound->activeTake->media, sound->activeTake, TRUE, FALSE), S_OK);
    for (int i = 0; i < kTakeKeysTakes; ++i) EXPECT_EQ(Take_SetName(Event_GetTake(sound, i), kTakeKeysNames[i]), S_OK);
    EXPECT_EQ(Event_SetActiveTake(project, sound, 0), S_OK);
    // Its pitch free of the stretch (the event's properties' Lock to Stretch
    // off): a new event's pitch follows its stretch and refuses the shifts.
    EXPECT_EQ(Event_SetStretchMode(sound, static_cast<int>((sound->audio.stretch & QZSTRETCH_METHOD_MASK) >> 2), FALSE), S_OK);
    EXPECT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  }
  Project_Destroy(project, TRUE, FALSE);
}

// The rename box once it has the keyboard; the text typed over its text and
// Enter; true when the box has gone again.
bool TakeKeysTypeIntoBox(RunningProgram& program, HWND strip, const std::wstring& text, std::wstring* before) {
  HWND box = nullptr;
  if (!program.WaitUntil([&] { return (box = GetDlgItem(strip, kTakeKeysRenameBox)) && program.FocusWindow() == box; }))
    return false;
  *before = WindowText(box);
  TypeOverField(text);
  if (!program.WaitUntil([&] { return WindowText(box) == text; })) return false;
  TapKeys({VK_RETURN});
  return program.WaitUntil([&] { return !IsWindow(box); });
}

TEST(EventTakeKeysJourney, TakeAndPitchKeysTheRenameBoxesAndTheMenusReverseAndSubclipChangeTheSavedEvent) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kTakeKeysOpenLastProject, 0);
  const std::wstring saved = WorkFolder(L"event take keys") + L"takes.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  ASSERT_NO_FATAL_FAILURE(TakeKeysGiveTakes(saved));
  const TakeKeysSound made = TakeKeysRead(saved);
  ASSERT_EQ(made.events, 1) << TakeKeysDescribe(made);
  ASSERT_EQ(made.takes, kTakeKeysTakes) << TakeKeysDescribe(made);
  ASSERT_EQ(made.active, 0) << TakeKeysDescribe(made);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kTakeKeysStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the sound's FX button
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the sound shows no FX button";
  const POINT body{button.left - kTakeKeysLeftOfTheButton, (button.top + button.bottom) / 2 + kTakeKeysBelowTheButton};
  program.Click(strip, body);

  // Each key and the take it leaves active.
  struct TakeKeyCase {
    const char* what;
    std::vector<WORD> keys;
    int active;
  };
  const TakeKeyCase cases[] = {
      {"T: the next take", {'T'}, 1},
      {"Shift+T: the previous take", {VK_SHIFT, 'T'}, 0},
      {"Shift+T on the first: the last", {VK_SHIFT, 'T'}, 2},
      {"T on the last: the first", {'T'}, 0},
  };
  for (const TakeKeyCase& c : cases) {
    program.PressKeys(c.keys);
    const TakeKeysSound seen = TakeKeysSaved(program, saved);
    ASSERT_TRUE(seen.opened) << c.what << "; " << program.Failure();
    EXPECT_EQ(seen.active, c.active) << c.what << ": " << TakeKeysDescribe(seen);
    EXPECT_EQ(seen.activeName, kTakeKeysNames[c.active]) << c.what << ": " << TakeKeysDescribe(seen);
    EXPECT_EQ(seen.takes, kTakeKeysTakes) << c.what << ": " << TakeKeysDescribe(seen);
  }

  program.PressKeys({VK_OEM_PLUS});
  program.PressKeys({VK_OEM_PLUS});
  const TakeKeysSound raised = TakeKeysSaved(program, saved);
  EXPECT_NEAR(raised.pitch, 2.0, kTakeKeysPitchSlack) << "two semitone keys: " << TakeKeysDescribe(raised);
  program.PressKeys({VK_CONTROL, 'Z'});
  const TakeKeysSound undone = TakeKeysSaved(program, saved);
  EXPECT_NEAR(undone.pitch, 0.0, kTakeKeysPitchSlack)
      << "one Ctrl+Z did not take both shifts back: " << TakeKeysDescribe(undone);
  EXPECT_EQ(undone.active, 0) << "the undo took a take change back too: " << TakeKeysDescribe(undone);

  std::wstring before;
  program.PressKeys({VK_F2});
  ASSERT_TRUE(TakeKeysTypeIntoBox(program, strip, L"chorus", &before)) << "F2: no rename box; " << program.Failure();
  EXPECT_EQ(before, kTakeKeysNames[0]) << "the box did not start on the active take's name";
  const TakeKeysSound takeNamed = TakeKeysSaved(program, saved);
  EXPECT_EQ(takeNamed.activeName, L"chorus") << TakeKeysDescribe(takeNamed);
  EXPECT_EQ(takeNamed.active, 0) << TakeKeysDescribe(takeNamed);

  program.RightClick(strip, body);
  ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program);
  program.PressKeysHere({'N'});
  ASSERT_TRUE(TakeKeysTypeIntoBox(program, strip, L"verse", &before)) << "Rename: no box; " << program.Failure();
  const TakeKeysSound eventNamed = TakeKeysSaved(program, saved);
  EXPECT_EQ(eventNamed.eventName, L"verse") << TakeKeysDescribe(eventNamed);
  EXPECT_EQ(eventNamed.activeName, L"chorus") << "the event's rename renamed the take: " << TakeKeysDescribe(eventNamed);

  // The menu's Reverse (V) and Create Subclip (B), each a new active take.
  const std::wstring source = eventNamed.activePath;
  program.RightClick(strip, body);
  ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program);
  program.PressKeysHere({'V'});
  const TakeKeysSound reversed = TakeKeysSaved(program, saved);
  EXPECT_EQ(reversed.activePath, source + kTakeKeysReversedPath) << "Reverse: " << TakeKeysDescribe(reversed);
  program.PressKeys({VK_CONTROL, 'Z'});
  const TakeKeysSound forward = TakeKeysSaved(program, saved);
  EXPECT_EQ(forward.activePath, source) << "Ctrl+Z after Reverse: " << TakeKeysDescribe(forward);
  EXPECT_EQ(forward.takes, kTakeKeysTakes) << "Ctrl+Z after Reverse: " << TakeKeysDescribe(forward);
  program.RightClick(strip, body);
  ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program);
  program.PressKeysHere({'B'});
  const TakeKeysSound cut = TakeKeysSaved(program, saved);
  EXPECT_TRUE(cut.activeSubclip) << "Create Subclip: " << TakeKeysDescribe(cut);
  EXPECT_EQ(cut.takes, kTakeKeysTakes + 1) << "Create Subclip: " << TakeKeysDescribe(cut);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace eventtakekeys
}  // namespace journey
