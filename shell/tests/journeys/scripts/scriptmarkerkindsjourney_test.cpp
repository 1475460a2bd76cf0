// A script marks the project through the project's marker objects, as a
// user runs it from the command line on the project tavro.exe made of a
// tone file: markers (kind 1) kept in position order as they are added and
// moved, a region (kind 2) renamed and lengthened, a CD track region (kind
// 4) and a command marker (kind 5) whose command and parameter read back as
// set, a colon in the parameter included; a marker added and removed again.
// What a kind does not hold is refused (a plain marker's command, a removed
// marker). The project the script saved holds each list as it left it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_marker_kinds {

constexpr int64_t kMarkerKindsSecond = 10000000;  // units of a second

constexpr const char* kMarkerKindsScript =
    "var P = Tavro.Project, S = 10000000, a = Tavro.Arguments.split('|'), E_FAIL = 0x80004005;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "function fails(f, code, what) {\r\n"
    "  try { f(); } catch (e) { if ((e.number >>> 0) == code) return; throw new Error(what + ': ' + (e.number >>> 0)); }\r\n"
    "  throw new Error(what + ': no failure');\r\n"
    "}\r\n"
    "var MK = P.Markers(1), RG = P.Markers(2), CD = P.Markers(4), CM = P.Markers(5);\r\n"
    "check(MK.Kind == 1 && RG.Kind == 2 && CD.Kind == 4 && CM.Kind == 5, 'the kinds');\r\n"
    "var late = MK.Add(3 * S, 0, 'Late'), early = MK.Add(S, 0, 'Early');\r\n"
    "check(MK.IndexOf(early) == 0 && MK.IndexOf(late) == 1 && MK.IdAt(0) == early, 'in position order');\r\n"
    "MK.Position(late) = S / 2;\r\n"
    "check(MK.IndexOf(late) == 0 && MK.Position(late) == S / 2, 'moved before');\r\n"
    "check(MK.Number(late) > 0 && MK.Number(late) != MK.Number(early), 'numbered');\r\n"
    "var r = RG.Add(2 * S, S, 'Chorus');\r\n"
    "check(RG.Count == 1 && MK.Count == 2, 'a region is no marker');\r\n"
    "RG.Name(r) = 'Verse'; RG.Length(r) = 2 * S;\r\n"
    "check(RG.Name(r) == 'Verse' && RG.Length(r) == 2 * S, 'the region changed');\r\n"
    "var cd = CD.Add(0, 4 * S, 'Track 1');\r\n"
    "check(CD.Count == 1 && CD.Length(cd) == 4 * S, 'a CD track region');\r\n"
    "var c = CM.Add(S, 0, '');\r\n"
    "CM.SetCommand(c, 'URL', 'http://example.com/a:b');\r\n"
    "check(CM.Command(c) == 'URL' && CM.Parameter(c) == 'http://example.com/a:b',\r\n"
    "      'the command: ' + CM.Command(c) + ' ' + CM.Parameter(c));\r\n"
    "fails(function () { MK.Command(early); }, E_FAIL, 'a marker has no command');\r\n"
    "fails(function () { MK.SetCommand(early, 'URL', 'x'); }, E_FAIL, 'nor takes one');\r\n"
    "var gone = MK.Add(5 * S, 0, 'Gone');\r\n"
    "MK.Remove(gone);\r\n"
    "fails(function () { MK.Position(gone); }, E_FAIL, 'removed');\r\n"
    "check(MK.Count == 2, 'two markers');\r\n"
    "fails(function () { MK.Add(-1, 0, 'before the start'); }, 0x80070057, 'a negative position');\r\n"
    "check(Tavro.SaveProjectAs(a[0]), 'saved');\r\n";

struct MarkerKindsSeen {
  int64_t position, length;
  std::wstring name, command;
  bool operator==(const MarkerKindsSeen&) const = default;
};

std::vector<MarkerKindsSeen> MarkerKindsList(const tQZLIST* list) {
  std::vector<MarkerKindsSeen> seen;
  for (int32_t i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(const_cast<tQZLIST*>(list), i);
    seen.push_back({m->position, m->length, m->name ? m->name : L"", m->comment ? m->comment : L""});
  }
  return seen;
}

std::string MarkerKindsDescribe(const std::vector<MarkerKindsSeen>& list) {
  std::string out;
  for (const MarkerKindsSeen& m : list)
    out += "(" + std::to_string(m.position) + ", " + std::to_string(m.length) + ", " + Narrow(m.name) + ", " +
           Narrow(m.command) + ") ";
  return out;
}

TEST(ScriptMarkerKindsJourney, AScriptsMarkersRegionsCdTracksAndCommandsAreSavedAsItLeftThem) {
  const StoreSnapshot store;  // the command bar it shows is kept at the exit
  const std::wstring work = WorkFolder(L"script marker kinds");
  const std::wstring tone = work + L"tone.wav";
  WriteToneWav(tone, 44100, 2);
  const std::wstring made = work + L"tone.tav", marked = work + L"marked.tav", script = work + L"markers.js";
  DeleteFileW(marked.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kMarkerKindsScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, marked, marked));

  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(marked.c_str(), &project, FALSE)) && project);
  const auto markers = MarkerKindsList(Project_GetMarkerList(project));
  const auto cdTracks = MarkerKindsList(Project_GetCDTrackList(project));
  const auto commands = MarkerKindsList(Project_GetCommandMarkerList(project));
  Project_Destroy(project, TRUE, FALSE);
  const int64_t s = kMarkerKindsSecond;
  const std::vector<MarkerKindsSeen> wantedMarkers = {
      {s / 2, 0, L"Late", L""}, {s, 0, L"Early", L""}, {2 * s, 2 * s, L"Verse", L""}};
  EXPECT_EQ(markers, wantedMarkers) << MarkerKindsDescribe(markers);
  const std::vector<MarkerKindsSeen> wantedCd = {{0, 4 * s, L"Track 1", L""}};
  EXPECT_EQ(cdTracks, wantedCd) << MarkerKindsDescribe(cdTracks);
  ASSERT_EQ(commands.size(), 1u) << MarkerKindsDescribe(commands);
  EXPECT_EQ(commands[0].position, s);
  EXPECT_EQ(commands[0].command.rfind(L"URL", 0), 0u) << Narrow(commands[0].command);
}

}  // namespace script_marker_kinds
}  // namespace journey
