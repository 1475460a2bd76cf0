// Pastes of event clips in tavro.exe.
// Edit > Paste Event Attributes with an event on the clipboard that another
// program holds (as another instance leaves it): the tone's first event, with
// a half-second fast fade-in at half gain, copied with Ctrl+C, then the
// clipboard taken over by this process with the same bytes. With both events
// selected, the menu item gives the second event the first one's fade and
// gain; the saved project holds them, and one Ctrl+Z takes them back. Ctrl+V
// of that clip then places the event, its file and fade with it.
// Ctrl+V into a new, untitled project pastes the event of another program's
// clip while the legacy path behaviour is on (metric 11110, the default) and
// nothing while it is off; the program's own clip goes with the project that
// File > New closes, unless "Empty Clipboard when closing projects" was
// typed off on the Internal page in an earlier run: the started program shows
// it off there, keeps its clip through File > New and pastes it.
// Ctrl+C of one of two grouped events on two tracks takes its group's other
// member too, and Ctrl+V at the end places both copies in a new group of
// their own, the first group unchanged; with "Defeat Group Timelock" on
// (metric 10366) the copy is the selected event alone, in a new group of
// its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/clipboardbytes.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/view/clipboard/eventclipboard.h"

namespace journey {
namespace {

#define PASTE_ATTRIBUTES_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPasteAttributesTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr int64_t kPasteAttributesFadeIn = kSecond / 2;
constexpr int32_t kPasteAttributesFastCurve = 2;
constexpr float kPasteAttributesGain = 0.5f;


// The tone's project made by the program and opened here, with the tone's
// event again: `below` on a new audio track at the same time, else on the
// same track a second after the first. The first is the one selected.
void PasteClipOpenTwoTones(const std::wstring& work, bool below, QZPROJECT** project, QZEVENT** first,
                           QZEVENT** second) {
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), project, FALSE)) && *project);
  QZTRACK* track = *QzList_Item<QZTRACK*>((*project)->tracks, 0);
  *first = *QzList_Item<QZEVENT*>(track->events, 0);
  if (below) {
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, *project, QZTRACK_AUDIO, -1, nullptr, FALSE)) && track);
  }
  const int64_t start = below ? (*first)->start : (*first)->start + (*first)->length + kSecond;
  ASSERT_EQ(Track_AddEvent(second, *project, track, start, (*first)->length), S_OK);
  QZTAKE pattern = *(*first)->activeTake;
  ASSERT_EQ(Event_AddTake(*project, *second, (*first)->activeTake->media, &pattern, TRUE, TRUE), S_OK);
  (*first)->flags |= QZEVENT_F_SELECTED;
  (*second)->flags &= ~QZEVENT_F_SELECTED;
}

// Two tones on one track; the first has the fade and gain.
void PasteAttributesMakeProject(const std::wstring& work, const std::wstring& path) {
  QZPROJECT* project = nullptr;
  QZEVENT *first = nullptr, *second = nullptr;
  ASSERT_NO_FATAL_FAILURE(PasteClipOpenTwoTones(work, false, &project, &first, &second));
  QZFADERECORD fade = first->fade;
  fade.fadeIn = kPasteAttributesFadeIn;
  fade.curves[0] = kPasteAttributesFastCurve;
  fade.gain = kPasteAttributesGain;
  Event_SetFadeRecord(first, &fade);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

constexpr wchar_t kEmptyClipboardOnClose[] = L"11437";
constexpr wchar_t kEmptyClipboardFilter[] = L"empty clipboard";
constexpr wchar_t kEmptyClipboardName[] = L"Empty Clipboard when closing projects";

// "Empty Clipboard when closing projects" typed off on the Internal page of
// a program started with no project, kept when it closes.
void EmptyClipboardTypeOff() {
  StoreNumber(kEmptyClipboardOnClose, 1);
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr) << program.Failure();
  ASSERT_TRUE(InternalTypeRow(program, page, kEmptyClipboardFilter, kEmptyClipboardName, L"1", L"0"))
      << program.Failure();
  ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ASSERT_EQ(StoredNumber(kEmptyClipboardOnClose), 0) << "the typed value is not kept";
}

// The started program's Internal page shows the preference off.
void EmptyClipboardShownOff(RunningProgram& program) {
  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr) << program.Failure();
  EXPECT_GE(InternalChooseRow(program, page, kEmptyClipboardFilter, kEmptyClipboardName, L"0"), 0)
      << "the started program does not show the kept value: " << program.Failure();
  ASSERT_TRUE(CloseSheet(program, sheet, IDCANCEL)) << program.Failure();
}

bool PasteAttributesProgramHoldsClip(RunningProgram& program) {
  const UINT data = EventClipboard_DataFormat();
  DWORD owner = 0;
  HWND window = GetClipboardOwner();
  if (window) GetWindowThreadProcessId(window, &owner);
  return IsClipboardFormatAvailable(data) && owner == GetProcessId(program.Process());
}

// Alt+0 until the timeline's strip has the keyboard focus.
void PasteClipFocusStrip(RunningProgram& program) {
  HWND strip = program.FindChild(kPasteAttributesTrackView);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  PASTE_ATTRIBUTES_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
}

// Starts the program on the project, the timeline's strip focused, and
// copies its selected events with Ctrl+C until the program holds the clip.
void PasteClipStartAndCopy(RunningProgram& program, const std::wstring& project) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  PASTE_ATTRIBUTES_STEP(program.Start(Quoted(project)), program);
  PASTE_ATTRIBUTES_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_NO_FATAL_FAILURE(PasteClipFocusStrip(program));
  PASTE_ATTRIBUTES_STEP(program.WaitUntil([&] {
    if (!PasteAttributesProgramHoldsClip(program)) program.PressKeys({VK_CONTROL, 'C'});
    return program.WaitUntil([&] { return PasteAttributesProgramHoldsClip(program); }, kInputStepMs);
  }),
                        program);
}

// The program's event clip read out (the program renders it on demand) and
// put back by this process, which then owns the clipboard.
bool PasteAttributesTakeOverClipboard() {
  return PutClipboardBlocks(ClipboardBlocks({EventClipboard_DataFormat(), EventClipboard_MetaFormat()}));
}

// The second event's fade-in, its curve and gain in the saved project.
bool PasteAttributesSecondIs(const std::wstring& path, int64_t fadeIn, int32_t curve, float gain) {
  const ProjectSeen seen = ReadProject(path);
  if (FAILED(seen.opened) || seen.events.size() != 2) return false;
  const EventSeen& second = seen.events[1];
  return second.fadeIn == fadeIn && (fadeIn == 0 || second.fadeInCurve == curve) && second.gain == gain;
}

TEST(PasteAttributesJourney, AnotherProgramsClipGivesTheSelectedEventsItsFadeAndGainAndUndoTakesThemBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PasteAttributesJourney");
  const std::wstring project = work + L"two tones.tav";
  ASSERT_NO_FATAL_FAILURE(PasteAttributesMakeProject(work, project));
  const ProjectSeen before = ReadProject(project);
  ASSERT_EQ(before.events.size(), 2u);
  ASSERT_EQ(before.events[0].fadeIn, kPasteAttributesFadeIn);
  ASSERT_EQ(before.events[1].fadeIn, 0);
  const float plainGain = before.events[1].gain;

  RunningProgram program;
  // The first event, selected in the file, copied; then the clip is this process's.
  ASSERT_NO_FATAL_FAILURE(PasteClipStartAndCopy(program, project));
  ASSERT_TRUE(PasteAttributesTakeOverClipboard()) << "the program's clip could not be read or put back";

  program.PressKeys({VK_CONTROL, 'A'});
  program.PressKeys({VK_MENU, 'E'});
  PASTE_ATTRIBUTES_STEP(program.WaitUntil([&] { return InMenu(program); }), program);
  program.PressKeysHere({'A'});
  PASTE_ATTRIBUTES_STEP(program.WaitUntil([&] { return !InMenu(program); }), program);
  EXPECT_TRUE(SaveUntilHolds(program, project, false, [&] {
    return PasteAttributesSecondIs(project, kPasteAttributesFadeIn, kPasteAttributesFastCurve, kPasteAttributesGain);
  })) << "the second event did not get the first one's fade and gain; " << program.Failure();
  const ProjectSeen pasted = ReadProject(project);
  ASSERT_EQ(pasted.events.size(), 2u);
  EXPECT_EQ(pasted.events[0].fadeIn, kPasteAttributesFadeIn) << "the first event keeps its own";
  EXPECT_EQ(pasted.events[1].start, before.events[1].start) << "attributes move no event";
  EXPECT_EQ(pasted.events[1].length, before.events[1].length);

  program.PressKeys({VK_CONTROL, 'Z'});
  EXPECT_TRUE(SaveUntilHolds(program, project, false, [&] { return PasteAttributesSecondIs(project, 0, 0, plainGain); }))
      << "Ctrl+Z did not take the pasted attributes back; " << program.Failure();

  // The same clip pasted at the end: the event comes with its file and fade.
  program.PressKeys({VK_END});
  program.PressKeys({VK_CONTROL, 'V'});
  ProjectSeen three;
  EXPECT_TRUE(SaveUntilHolds(program, project, false, [&] {
    three = ReadProject(project);
    return SUCCEEDED(three.opened) && three.events.size() == 3;
  })) << "Ctrl+V placed nothing of another program's clip; " << program.Failure();
  if (three.events.size() == 3) {
    EXPECT_EQ(three.events[2].mediaPath, before.events[0].mediaPath);
    EXPECT_EQ(three.events[2].fadeIn, kPasteAttributesFadeIn);
    EXPECT_GE(three.events[2].start, before.events[1].start + before.events[1].length) << "at the cursor, the end";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(PasteUntitledJourney, CtrlVIntoANewProjectPastesAnotherProgramsClipOnlyWithTheLegacyPathBehaviour) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr wchar_t kLegacyPaths[] = L"11110";
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"PasteUntitledJourney");
  const std::wstring project = work + L"two tones.tav", saved = work + L"new project.tav";
  ASSERT_NO_FATAL_FAILURE(PasteAttributesMakeProject(work, project));
  const struct {
    const char* what;
    bool anotherProgramsClip;  // the clip taken over by this process before File > New
    DWORD legacyPaths;
    size_t events;  // in the new project
    bool keepOwnClip = false;  // "Empty Clipboard when closing projects" typed off first
  } cases[] = {
      {"another program's clip, legacy path behaviour on: the event is pasted", true, 1, 1},
      {"another program's clip, legacy path behaviour off: an untitled project takes no paste", true, 0, 0},
      {"the program's own clip goes with the project that closes", false, 1, 0},
      {"the program's own clip stays with the preference typed off", false, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kLegacyPaths, c.legacyPaths);
    if (c.keepOwnClip) {
      ASSERT_NO_FATAL_FAILURE(EmptyClipboardTypeOff());
    } else {
      StoreNumber(kEmptyClipboardOnClose, 1);
    }
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(PasteClipStartAndCopy(program, project));
    if (c.keepOwnClip) {
      ASSERT_NO_FATAL_FAILURE(EmptyClipboardShownOff(program));
      ASSERT_TRUE(PasteAttributesProgramHoldsClip(program)) << "the copy is no longer on the clipboard";
    }
    if (c.anotherProgramsClip) {
      ASSERT_TRUE(PasteAttributesTakeOverClipboard()) << "the clip could not be taken over";
    }
    const auto title = [&] {
      wchar_t text[256] = {};
      GetWindowTextW(program.Frame(), text, 256);
      return std::wstring(text);
    };
    // File > New, its sheet taken as it opens.
    program.AllowBoxes(true);
    program.PressKeys({VK_CONTROL, 'N'});
    HWND sheet = nullptr;
    PASTE_ATTRIBUTES_STEP(program.WaitUntil([&] { return (sheet = program.OpenBox()) != nullptr; }), program)
        << "Ctrl+N showed no New Project sheet";
    program.PressKeysHere({VK_RETURN});
    PASTE_ATTRIBUTES_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.AllowBoxes(false);
    PASTE_ATTRIBUTES_STEP(program.WaitUntil([&] { return title().find(L"two tones") == std::wstring::npos; }), program)
        << "no new project: " << Narrow(title());
    PASTE_ATTRIBUTES_STEP(program.WaitForStatus(L"Idle"), program);
    if (!c.anotherProgramsClip) {
      EXPECT_EQ(PasteAttributesProgramHoldsClip(program), c.keepOwnClip) << "the clipboard after File > New";
    }
    ASSERT_NO_FATAL_FAILURE(PasteClipFocusStrip(program));
    // Ctrl+V, then a track inserted and taken back: once the undo has run,
    // the paste has had its turn.
    program.PressKeys({VK_CONTROL, 'V'});
    program.PressKeys({VK_CONTROL, 'Q'});
    PASTE_ATTRIBUTES_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
    DeleteFileW(saved.c_str());
    PASTE_ATTRIBUTES_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved)), program);
    const ProjectSeen seen = ReadProject(saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    EXPECT_EQ(seen.events.size(), c.events);
    EXPECT_EQ(seen.trackCount, static_cast<int>(c.events)) << "the inserted track taken back, the paste's kept";
    if (seen.events.size() == 1) {
      EXPECT_EQ(seen.events[0].fadeIn, kPasteAttributesFadeIn);
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// Two tones at the same time on two tracks, the two in one event group.
void PasteGroupsMakeProject(const std::wstring& work, const std::wstring& path) {
  QZPROJECT* project = nullptr;
  QZEVENT *first = nullptr, *second = nullptr;
  ASSERT_NO_FATAL_FAILURE(PasteClipOpenTwoTones(work, true, &project, &first, &second));
  if (!Project_GetEventGroupList(project)) {
    ASSERT_EQ(Project_CreateEventGroupList(project), S_OK);
  }
  QZEVENTGROUP* group = nullptr;
  int index = 0;
  ASSERT_EQ(Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, &index), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, first), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, second), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

struct GroupedEventSeen {
  int track;
  bool pasted;  // a copy, after the start
  int group;    // the index of its first group, -1 in none
  bool operator==(const GroupedEventSeen&) const = default;
};

// The saved project's events in track then time order with their groups;
// false until the file opens.
bool PasteGroupsSaved(const std::wstring& path, std::vector<GroupedEventSeen>* events, int* groups) {
  events->clear();
  return VisitSavedEvents(path, [&](QZPROJECT* project, int track, const QZEVENT* event) {
    int position = 0;
    const bool grouped = Project_FindGroupOfEvent(project, &position, event) != nullptr;
    events->push_back({track, event->start > 0, grouped ? position - 1 : -1});
    *groups = Project_CountEventGroups(project);
  });
}

TEST(PasteGroupsJourney, ACopiedGroupMemberBringsItsGroupAndThePasteMakesANewGroupOfTheCopies) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr wchar_t kDefeatGroupTimelock[] = L"10366";
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"PasteGroupsJourney");
  const std::wstring made = work + L"grouped.tav";
  ASSERT_NO_FATAL_FAILURE(PasteGroupsMakeProject(work, made));
  std::vector<GroupedEventSeen> first;
  int groups = 0;
  ASSERT_TRUE(PasteGroupsSaved(made, &first, &groups));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(groups, 1);
  const struct {
    const char* what;
    DWORD defeatTimelock;
    std::vector<GroupedEventSeen> events;
  } cases[] = {
      {"the group kept: both members copied, a new group of the copies", 0,
       {{0, false, 0}, {0, true, 1}, {1, false, 0}, {1, true, 1}}},
      {"Defeat Group Timelock: the selected event alone", 1, {{0, false, 0}, {0, true, 1}, {1, false, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kDefeatGroupTimelock, c.defeatTimelock);
    const std::wstring project = work + L"pasted.tav";
    ASSERT_TRUE(CopyFileW(made.c_str(), project.c_str(), FALSE));
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(PasteClipStartAndCopy(program, project));
    program.PressKeys({VK_END});
    program.PressKeys({VK_CONTROL, 'V'});
    std::vector<GroupedEventSeen> seen;
    EXPECT_TRUE(SaveUntilHolds(program, project, false, [&] {
      return PasteGroupsSaved(project, &seen, &groups) && seen.size() == c.events.size();
    })) << seen.size() << " events saved; " << program.Failure();
    EXPECT_EQ(seen, c.events);
    EXPECT_EQ(groups, 2) << "the first group and the copies' new one";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
