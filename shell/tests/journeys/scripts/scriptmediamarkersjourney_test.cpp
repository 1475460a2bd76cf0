// A script reads the markers stored in a media file, run from the command
// line on an empty project: it lays sox's tone on a track, marks the
// project (a marker and a region), renders it through the project's own
// wave template (the render stores the marks in the file), adds the
// rendered file as media and reads its markers and regions back through
// Tavro.Media.Markers, writing what it read into the summary's title. The
// saved project's title holds the marks as the script set them, and the
// file's markers refuse a change.
#include <gtest/gtest.h>

#include <string>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_media_markers {

constexpr long kMarkersToneRate = 44100;
constexpr int kMarkersToneSeconds = 2;
constexpr int kMarkersToneHertz = 440;

constexpr const char* kMarkersScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "var t = P.AddTrack(2);\r\n"
    "M.Add(args[0]);\r\n"
    "E.AddTake(t, T.AddEvent(t, 0, 2 * S), args[0]);\r\n"
    "P.Markers(1).Add(S / 2, 0, 'Verse');\r\n"
    "P.Markers(2).Add(S, S / 2, 'Chorus');\r\n"
    "R.Template(R.Find('.wav'), 0).Render(args[1], 0, 2 * S);\r\n"
    "var m = M.Add(args[1]), marks = M.Markers(m, 6), regions = M.Markers(m, 7), seen = [];\r\n"
    "for (var i = 0; i < marks.Count; ++i) { var k = marks.IdAt(i); seen.push('m:' + marks.Position(k) + ':' + marks.Name(k)); }\r\n"
    "for (var i = 0; i < regions.Count; ++i) {\r\n"
    "  var k = regions.IdAt(i);\r\n"
    "  seen.push('r:' + regions.Position(k) + ':' + regions.Length(k) + ':' + regions.Name(k));\r\n"
    "}\r\n"
    "var refused = 0;\r\n"
    "try { marks.Add(0, 0, 'x'); } catch (x) { refused = x.number >>> 0; }\r\n"
    "seen.push(refused.toString(16));\r\n"
    "P.Summary(0) = seen.join(' ');\r\n"
    "if (!Tavro.SaveProjectAs(args[2])) throw new Error('not saved');\r\n";

TEST(ScriptMediaMarkersJourney, AScriptReadsTheMarkersARenderStoredInItsFile) {
  const std::wstring work = WorkFolder(L"script media markers");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", script = work + L"markers.js";
  const std::wstring rendered = work + L"marked.wav", saved = work + L"marked.tav";
  for (const std::wstring& out : {rendered, saved}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kMarkersToneRate, kMarkersToneSeconds, kMarkersToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kMarkersScript));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(empty, script, tone + L"|" + rendered + L"|" + saved, saved));
  // E_NOTIMPL for the added marker.
  EXPECT_EQ(ReadProject(saved).title, L"m:5000000:Verse r:10000000:5000000:Chorus 80004001");
}

}  // namespace script_media_markers
}  // namespace journey
