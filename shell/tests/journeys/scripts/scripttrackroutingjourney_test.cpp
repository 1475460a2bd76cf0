// A script routes a track and works its track group as a user runs it from
// the command line, on a project whose first two tracks the user grouped: it
// lays a tone on the group's first track and renders through the project's
// own template with the track on the master, then fed to a bus the script
// adds, then with that bus muted (its solo then unmutes it and a mute
// unsolos it again), then with the bus heard and the whole group muted. The
// first two renders hold the tone, the other two silence. It then names the
// group, hears it again, sets the track's surround centre trim and keeps a
// text item on it; the saved project keeps the output, the name, the trim
// and the item.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/metadataitems.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audioproperties.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/headers/trackgroup.h"

namespace journey {
namespace {

constexpr int kRoutingToneRate = 44100;
constexpr int kRoutingToneSeconds = 4;
constexpr int kRoutingRenderSeconds = 2;
constexpr int kRoutingRoundingSteps = 1;
constexpr float kRoutingCentreTrim = 0.5f;

constexpr const char* kRoutingScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var t = P.TrackId(0), other = P.TrackId(1);\r\n"
    "check(T.GroupMemberCount(t) == 2 && T.GroupMember(t, 1) == other, 'the group');\r\n"
    "M.Add(args[0]);\r\n"
    "E.AddTake(t, T.AddEvent(t, 0, 4 * S), args[0]);\r\n"
    "var own = R.Template(R.Find('.wav'), 0);\r\n"
    "check(T.OutputBus(t) == -1, 'the master first');\r\n"
    "own.Render(args[1], 0, 2 * S);\r\n"
    "var bus = P.AddBus(1);\r\n"
    "check(bus == P.BusCount(1) - 1, 'the new bus ' + bus);\r\n"
    "T.OutputBus(t) = bus;\r\n"
    "check(T.OutputBus(t) == bus, 'the bus');\r\n"
    "own.Render(args[2], 0, 2 * S);\r\n"
    "Tavro.Bus.Mute(bus) = true;\r\n"
    "own.Render(args[3], 0, 2 * S);\r\n"
    "Tavro.Bus.Solo(bus) = true;\r\n"
    "check(!Tavro.Bus.Mute(bus) && Tavro.Bus.Solo(bus), 'a solo unmutes the bus');\r\n"
    "Tavro.Bus.Mute(bus) = true;\r\n"
    "check(Tavro.Bus.Mute(bus) && !Tavro.Bus.Solo(bus), 'a mute unsolos the bus');\r\n"
    "Tavro.Bus.Mute(bus) = false;\r\n"
    "T.MuteGroup(t, true);\r\n"
    "check(T.GroupMuted(t) && T.Mute(other), 'the group muted');\r\n"
    "own.Render(args[4], 0, 2 * S);\r\n"
    "T.MuteGroup(t, false);\r\n"
    "T.GroupName(t) = 'Tones';\r\n"
    "T.Parameter8(t) = 0.5;\r\n"
    "T.Metadata(t, '{6B29FC40-CA47-1067-B31D-00DD010662DA}') = 'routed by a script';\r\n"
    "check(Tavro.SaveProjectAs(args[5]), 'saved');\r\n";

// The empty project as tavro.exe made it, given two audio tracks that the
// user grouped.
void AddGroup(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  for (int i = 0; i < 2; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, i, nullptr, FALSE)));
  }
  ASSERT_EQ(TrackGroup_MakeRange(project, 0, 1), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// Rendered samples against the tone's through `expected`; the count of those
// further off than the rounding (-1 when the render is short).
template <typename Expected>
int CountRoutedWrong(const std::vector<int16_t>& rendered, const std::vector<int16_t>& tone, Expected expected,
               const char* what) {
  const size_t count = static_cast<size_t>(kRoutingRenderSeconds) * kRoutingToneRate * 2;
  if (rendered.size() < count) {
    ADD_FAILURE() << what << ": " << rendered.size() << " samples";
    return -1;
  }
  int wrong = 0;
  for (size_t i = 0; i < count; ++i) {
    const int want = expected(tone[i]);
    if (std::abs(rendered[i] - want) > kRoutingRoundingSteps && wrong++ < 3)
      ADD_FAILURE() << what << " sample " << i << ": " << rendered[i] << " not " << want;
  }
  return wrong;
}

TEST(ScriptTrackRoutingJourney, AScriptFeedsATrackToABusAndMutesItsGroupAndTheRendersAndProjectShowIt) {
  const std::wstring work = WorkFolder(L"script track routing");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", grouped = work + L"grouped.tav";
  const std::wstring master = work + L"master.wav", bus = work + L"bus.wav", busMuted = work + L"bus muted.wav";
  const std::wstring groupMuted = work + L"group muted.wav", saved = work + L"routed.tav";
  for (const std::wstring& out : {master, bus, busMuted, groupMuted, saved}) DeleteFileW(out.c_str());
  const std::vector<int16_t> samples = WriteToneWav(tone, kRoutingToneRate, kRoutingToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(AddGroup(empty, grouped));
  const std::wstring script = work + L"routing.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kRoutingScript));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(
      grouped, script, tone + L"|" + master + L"|" + bus + L"|" + busMuted + L"|" + groupMuted + L"|" + saved, saved));

  EXPECT_EQ(CountRoutedWrong(ReadWavSamples(master), samples, [](int v) { return v; }, "master"), 0);
  EXPECT_EQ(CountRoutedWrong(ReadWavSamples(bus), samples, [](int v) { return v; }, "bus"), 0);
  EXPECT_EQ(CountRoutedWrong(ReadWavSamples(busMuted), samples, [](int) { return 0; }, "bus muted"), 0);
  EXPECT_EQ(CountRoutedWrong(ReadWavSamples(groupMuted), samples, [](int) { return 0; }, "group muted"), 0);

  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
  ASSERT_GE(project->tracks ? project->tracks->count : 0, 2);
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  const int32_t output = track->audio.outputSelection;
  const int32_t buses = Project_GetBusCount(project);
  const std::wstring groupName = Track_GetGroupName(track) ? Track_GetGroupName(track) : L"";
  const float trim = track->automation ? track->automation->GetValueAtCursor(kParamSurroundCenterTrim, 0) : -1.0f;
  const float mute = track->automation ? track->automation->GetValueAtCursor(kParamMuteTrim, 0) : -1.0f;
  GUID key{};
  IIDFromString(L"{6B29FC40-CA47-1067-B31D-00DD010662DA}", &key);
  const MetadataItem* item = track->metadata ? track->metadata->FindItem(key) : nullptr;
  const std::wstring note = item ? std::wstring(reinterpret_cast<const wchar_t*>(item->data), item->size / 2) : L"";
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_GE(buses, 1);
  EXPECT_EQ(output, buses) << "the bus the script added, the last";
  EXPECT_EQ(groupName, L"Tones");
  EXPECT_FLOAT_EQ(trim, kRoutingCentreTrim);
  EXPECT_EQ(mute, 0.0f);
  EXPECT_EQ(note, L"routed by a script") << "the track's text item";
}

}  // namespace
}  // namespace journey
