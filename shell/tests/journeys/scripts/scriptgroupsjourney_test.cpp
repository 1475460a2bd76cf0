// A script groups events through Tavro.Group, as a user runs it from the
// command line on the project tavro.exe made of a tone file: three events
// on two audio tracks, the first two grouped and the third in a second
// group. The second event is added to the second group and leaves the
// first (an event is in one group at a time); the first event is taken
// out, which leaves its group empty but there, and that group is deleted
// (deleting it again, or reading it, is refused). Each member names its
// track, its event and the event's type. The project the script saved
// holds the one group that is left, with the two events it holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_groups {

constexpr int kScriptGroupsSecond = 10000000;  // units of a second
// Where the script puts its events, in seconds.
constexpr int kScriptGroupsSecondEventAt = 3, kScriptGroupsThirdEventAt = 1;

constexpr const char* kScriptGroupsScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, G = Tavro.Group, S = 10000000;\r\n"
    "var a = Tavro.Arguments.split('|'), E_UNEXPECTED = 0x8000FFFF, AUDIO = 2;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "function fails(f, code, what) {\r\n"
    "  try { f(); } catch (e) { if ((e.number >>> 0) == code) return; throw new Error(what + ': ' + (e.number >>> 0)); }\r\n"
    "  throw new Error(what + ': no failure');\r\n"
    "}\r\n"
    "var t1 = P.AddTrack(AUDIO), t2 = P.AddTrack(AUDIO);\r\n"
    "var e1 = T.AddEvent(t1, 0, S), e2 = T.AddEvent(t1, 3 * S, S), e3 = T.AddEvent(t2, S, S);\r\n"
    "E.AddTake(t1, e1, a[0]); E.AddTake(t1, e2, a[0]); E.AddTake(t2, e3, a[0]);\r\n"
    "var g1 = G.Create(), g2 = G.Create();\r\n"
    "check(g1 != g2, 'two groups');\r\n"
    "check(G.AddEvent(g1, t1, e1) == 0 && G.AddEvent(g1, t1, e2) == 1 && G.AddEvent(g2, t2, e3) == 0, 'members');\r\n"
    "check(G.AddEvent(g2, t1, e2) == 1, 'moved to the second group');\r\n"
    "check(G.MemberCount(g1) == 1 && G.MemberCount(g2) == 2, 'it left the first: ' + G.MemberCount(g1));\r\n"
    "check(G.MemberTrackId(g2, 1) == t1 && G.MemberEventId(g2, 1) == e2 && G.MemberType(g2, 1) == AUDIO,\r\n"
    "      'the member names its track, event and type');\r\n"
    "check(G.MemberTrackId(g2, 0) == t2 && G.MemberEventId(g2, 0) == e3, 'the first member');\r\n"
    "fails(function () { G.MemberTrackId(g2, 2); }, 0x80070057, 'past the last member');\r\n"
    "G.RemoveEvent(g1, t1, e1);\r\n"
    "check(G.MemberCount(g1) == 0, 'an emptied group stays');\r\n"
    "G.Delete(g1);\r\n"
    "fails(function () { G.Delete(g1); }, E_UNEXPECTED, 'deleted twice');\r\n"
    "fails(function () { G.MemberCount(g1); }, E_UNEXPECTED, 'a deleted group');\r\n"
    "check(Tavro.SaveProjectAs(a[1]), 'saved');\r\n";

// Each group of the saved project as the (start, track id) of its members, sorted.
std::vector<std::vector<std::pair<int64_t, int64_t>>> ScriptGroupsRead(const std::wstring& path, HRESULT* opened) {
  std::vector<std::vector<std::pair<int64_t, int64_t>>> groups;
  QZPROJECT* project = nullptr;
  *opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(*opened) || !project) return groups;
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    const QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    std::vector<std::pair<int64_t, int64_t>> members;
    for (int m = 0; group->members && m < group->members->count; ++m) {
      const int64_t identity = QzList_Item<QZEVENTGROUPMEMBER>(group->members, m)->identity;
      const QZEVENT* event =
          Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
      members.push_back({event ? event->start : -1, event && event->track ? int64_t(event->track->id) : -1});
    }
    std::sort(members.begin(), members.end());
    groups.push_back(members);
  }
  Project_Destroy(project, TRUE, FALSE);
  return groups;
}

TEST(ScriptGroupsJourney, AnEventAddedToAnotherGroupLeavesItsOwnAndTheSavedProjectHoldsTheGroupLeft) {
  const std::wstring work = WorkFolder(L"script groups");
  const std::wstring tone = work + L"tone.wav";
  WriteToneWav(tone, 44100, 2);
  const std::wstring made = work + L"tone.tav", grouped = work + L"grouped.tav", script = work + L"groups.js";
  DeleteFileW(grouped.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kScriptGroupsScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, tone + L"|" + grouped, grouped));

  HRESULT opened = E_FAIL;
  const auto groups = ScriptGroupsRead(grouped, &opened);
  ASSERT_TRUE(SUCCEEDED(opened)) << "the saved project does not open: 0x" << std::hex << opened;
  ASSERT_EQ(groups.size(), 1u) << "the emptied group was deleted";
  ASSERT_EQ(groups[0].size(), 2u);
  // The third event (at 1 s, the second track) and the second (at 3 s, the first track).
  EXPECT_EQ(groups[0][0].first, int64_t(kScriptGroupsThirdEventAt) * kScriptGroupsSecond);
  EXPECT_EQ(groups[0][1].first, int64_t(kScriptGroupsSecondEventAt) * kScriptGroupsSecond);
  EXPECT_NE(groups[0][0].second, groups[0][1].second) << "the two events are on two tracks";
  EXPECT_GE(groups[0][0].second, 0);
}

}  // namespace script_groups
}  // namespace journey
