// A script that cuts video, as a user runs it from the command line, in
// JScript and in VBScript: it adds a video track, puts a DV clip into the
// media pool and onto the track as an event, sets a marker at the half
// second and draws the track's composite level down to nothing from there
// (a held point), and saves. The saved project, opened again, holds the
// event, the marker and the envelope's points, the same from either
// language; tavro.exe renders it, and ffmpeg's decode of the clip matches
// the frames before the marker while the frames after it are black (PSNR).
//
// Scripts that fail, in both languages: a call the objects refuse or a text
// that does not compile brings up the error box with the script's name and
// the line (and the HRESULT of a refused call, the JScript engine's text of
// a syntax error), a C# or VB.NET script the box that says it cannot run
// here, and the project keeps what it had.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int32_t kCompositeLevel = 29;  // the envelope key of a video track's composite level
constexpr int32_t kCurveHold = 0;
constexpr double kScriptLanguagesJourneyMinPsnr = 38.0;        // the plain render of the clip (renderjourneys)
const std::vector<int> kBrightFrames = {2, 9};  // before the half second: the clip as it is
const std::vector<int> kDarkFrames = {19, 26};    // after it: nothing composited over the black background
constexpr char kBlackChain[] = "lutyuv=y=16:u=128:v=128";

// Both languages' scripts read "clip|save as" from their arguments.
constexpr const char* kJScriptCut =
    "var P = Tavro.Project, M = Tavro.Media, T = Tavro.Track, E = Tavro.Event, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), clip = args[0], saveAs = args[1];\r\n"
    "M.Add(clip);\r\n"
    "var t = P.AddTrack(3), e = T.AddEvent(t, 0, S);\r\n"
    "E.AddTake(t, e, clip);\r\n"
    "var V = T.Envelopes(t);\r\n"
    "V.Add(29);\r\n"
    "V.PointCurve(29, 0) = 0;\r\n"
    "V.AddPoint(29, S / 2, 0, 0);\r\n"
    "P.Markers(1).Add(S / 2, 0, 'Dark');\r\n"
    "if (V.ValueAt(29, S / 4) != 1 || V.ValueAt(29, S * 3 / 4) != 0) throw new Error('composite level');\r\n"
    "if (!Tavro.SaveProjectAs(saveAs)) throw new Error('not saved');\r\n";

constexpr const char* kVBScriptCut =
    "Dim P, M, T, E, S, args, clip, t1, e1, V\r\n"
    "Set P = Tavro.Project : Set M = Tavro.Media : Set T = Tavro.Track : Set E = Tavro.Event\r\n"
    "S = 10000000\r\n"
    "args = Split(Tavro.Arguments, \"|\")\r\n"
    "clip = args(0)\r\n"
    "M.Add clip\r\n"
    "t1 = P.AddTrack(3)\r\n"
    "e1 = T.AddEvent(t1, 0, S)\r\n"
    "E.AddTake t1, e1, clip\r\n"
    "Set V = T.Envelopes(t1)\r\n"
    "V.Add 29\r\n"
    "V.PointCurve(29, 0) = 0\r\n"
    "V.AddPoint 29, S \\ 2, 0, 0\r\n"
    "P.Markers(1).Add S \\ 2, 0, \"Dark\"\r\n"
    "If V.ValueAt(29, S \\ 4) <> 1 Or V.ValueAt(29, (S \\ 4) * 3) <> 0 Then Err.Raise 5\r\n"
    "If Not Tavro.SaveProjectAs(args(1)) Then Err.Raise 5\r\n";

std::string ScriptLanguagesJourneyDescribe(const ProjectSeen& seen) {
  std::string out = "tracks " + std::to_string(seen.trackCount) + ", events " + std::to_string(seen.events.size()) +
                    ", markers " + std::to_string(seen.markers.size()) + ", envelopes " +
                    std::to_string(seen.trackEnvelopes.size());
  for (const EnvelopeSeen& e : seen.trackEnvelopes) {
    out += "\n  track " + std::to_string(e.trackIndex) + " key " + std::to_string(e.key) + ":";
    for (const PointSeen& p : e.points)
      out += " (" + std::to_string(p.time) + ", " + std::to_string(p.value) + ", " + std::to_string(p.curve) + ")";
  }
  return out;
}

// What the cut puts into the saved project, checked field by field.
void ExpectTheCut(const ProjectSeen& seen, const std::wstring& clip) {
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << std::hex << seen.opened;
  ASSERT_EQ(seen.CountEvents(QZTRACK_VIDEO, clip), 1) << ScriptLanguagesJourneyDescribe(seen);
  for (const EventSeen& e : seen.events) {
    if (e.trackType != QZTRACK_VIDEO) continue;
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.length, kSecond);
    EXPECT_EQ(e.mediaOffset, 0);
  }
  ASSERT_EQ(seen.markers.size(), 1u) << ScriptLanguagesJourneyDescribe(seen);
  EXPECT_EQ(seen.markers[0], kSecond / 2);
  EXPECT_EQ(seen.markerNames[0], L"Dark");
  const EnvelopeSeen* level = nullptr;
  for (const EnvelopeSeen& e : seen.trackEnvelopes)
    if (e.key == kCompositeLevel) level = &e;
  ASSERT_NE(level, nullptr) << ScriptLanguagesJourneyDescribe(seen);
  ASSERT_EQ(level->points.size(), 2u) << ScriptLanguagesJourneyDescribe(seen);
  EXPECT_EQ(level->points[0].time, 0);
  EXPECT_EQ(level->points[0].value, 1.0f);
  EXPECT_EQ(level->points[0].curve, kCurveHold);
  EXPECT_EQ(level->points[1].time, kSecond / 2);
  EXPECT_EQ(level->points[1].value, 0.0f);
}

TEST(ScriptLanguagesJourney, AScriptCutsAClipWithAMarkerAndACompositeLevelAndTheRenderIsTheClipThenBlack) {
  const std::wstring work = WorkFolder(L"script languages");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::wstring empty = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));

  struct Language {
    const char* name;
    const wchar_t* file;
    const char* text;
  };
  const Language languages[] = {{"JScript", L"cut.js", kJScriptCut}, {"VBScript", L"cut.vbs", kVBScriptCut}};
  std::vector<ProjectSeen> cuts;
  for (const Language& language : languages) {
    SCOPED_TRACE(language.name);
    const std::wstring script = work + language.file;
    const std::wstring saved = work + language.file + L".tav";
    ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, language.text));
    ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, clip + L"|" + saved, saved));
    cuts.push_back(ReadProject(saved));
    ASSERT_NO_FATAL_FAILURE(ExpectTheCut(cuts.back(), clip));
  }
  // The two languages made the same project.
  ASSERT_EQ(cuts[0].trackEnvelopes.size(), cuts[1].trackEnvelopes.size());
  EXPECT_EQ(cuts[0].trackCount, cuts[1].trackCount);
  EXPECT_EQ(cuts[0].markers, cuts[1].markers);

  const std::wstring rendered = work + L"cut.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(work + L"cut.js.tav", rendered));
  ASSERT_NO_FATAL_FAILURE(ExpectFramesMatch(
      rendered, clip, {{kBrightFrames, "", "the clip"}, {kDarkFrames, kBlackChain, "black"}}, kScriptLanguagesJourneyMinPsnr, work));
}

// A script that fails, as the error box shows it.
struct FailingScript {
  const char* name;
  const wchar_t* file;
  const char* text;
  const wchar_t* where;  // the script's name and the line, as the box says them
  const wchar_t* said;   // what else the box says: the HRESULT or the engine's text; null for nothing
};

// The refused call (a track that does not exist) comes before the script's
// only change; the texts that do not compile would add a track first (a
// script that does not compile runs no line).
const FailingScript kFailingScripts[] = {
    {"JScript syntax error", L"broken.js", "Tavro.Project.AddTrack(2);\r\n\r\nvar width = ;\r\n", L"broken.js, line 3:",
     L"Syntax error"},
    {"JScript refused call", L"refused.js",
     "var n = Tavro.Project.TrackCount;\r\nvar T = Tavro.Track;\r\nT.Name(987654321) = 'gone';\r\n"
     "Tavro.Project.AddTrack(2);\r\n",
     L"refused.js, line 3:", L"0x80004005"},
    {"VBScript refused call", L"refused.vbs",
     "n = Tavro.Project.TrackCount\r\nSet T = Tavro.Track\r\nT.Name(987654321) = \"gone\"\r\n"
     "Tavro.Project.AddTrack 2\r\n",
     L"refused.vbs, line 3:", L"0x80004005"},
    // The engine here gives no text for a VBScript syntax error: only the line.
    {"VBScript syntax error", L"broken.vbs", "Tavro.Project.AddTrack 2\r\n\r\nDim width = \r\n", L"broken.vbs, line 3:",
     nullptr},
    // The .NET languages: refused before anything runs.
    {"C# script", L"tool.cs", "public class EntryPoint { public void FromTavro(object t) { } }\r\n",
     L"C# scripts are not available here", nullptr},
    {"VB.NET script", L"tool.vb", "Public Class EntryPoint\r\nEnd Class\r\n", L"VB.NET scripts are not available here",
     nullptr},
};

TEST(ScriptLanguagesJourney, AFailingScriptShowsItsLineInTheErrorBoxAndChangesNothing) {
  const std::wstring work = WorkFolder(L"script failures");
  const std::wstring empty = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const ProjectSeen before = ReadProject(empty);
  ASSERT_TRUE(SUCCEEDED(before.opened));
  for (const FailingScript& failing : kFailingScripts) {
    SCOPED_TRACE(failing.name);
    const std::wstring script = work + failing.file;
    const std::wstring kept = work + failing.file + L".tav";
    ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, failing.text));
    RunningProgram program;
    program.AllowBoxes(true);
    // The command line's other spelling of its switches.
    ASSERT_TRUE(program.Start(Quoted(empty) + L" /SCRIPT:" + Quoted(script))) << program.Failure();
    HWND box = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
    const std::wstring text = program.BoxText(box);
    EXPECT_NE(text.find(failing.where), std::wstring::npos) << Narrow(text);
    if (failing.said) EXPECT_NE(text.find(failing.said), std::wstring::npos) << Narrow(text);
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !program.OpenBox(); }), program);
    program.AllowBoxes(false);
    // Saved once the handed-over line and its save have run.
    ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(kept)), program);
    ASSERT_TRUE(FileExists(kept));
    const ProjectSeen after = ReadProject(kept);
    EXPECT_EQ(after.trackCount, before.trackCount);
    EXPECT_EQ(after.events.size(), before.events.size());
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
