// Files a script opens as the user opens them (Tavro.FileOpen), run from the
// command line: a wave file and a still picture only join the current
// project, and the script's sink hears of each with its open type and
// status, and what the script selected before gives way to what the open
// made, as the user's open does; a project file replaces the current
// project, and what the script does after it lands in the new project, as
// one undo step there. Without a sink the files open all the same.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/vocabulary/opentypes.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// Arguments "first|second|save as"; the sink writes what it heard into the
// project's title: "name:type:status" for each file, in order, then whether
// an event the script selected before the open and the picture's new event
// (the last the open made) are selected after it.
constexpr const char* kOpenMediaScript =
    "var F = Tavro.FileOpen, P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), heard = [];\r\n"
    "var t = P.AddTrack(2), old = T.AddEvent(t, 100 * S, S);\r\n"
    "E.Selected(t, old) = true;\r\n"
    "F.Sink = { FileOpened: function (path, type, status) {\r\n"
    "  heard.push(path.substr(path.lastIndexOf('\\\\') + 1) + ':' + type + ':' + status); } };\r\n"
    "F.AddFile(args[0]);\r\n"
    "F.AddFile(args[1]);\r\n"
    "if (!F.HasMediaFiles || F.HasProjectFiles) throw new Error('classified as ' + F.HasMediaFiles);\r\n"
    "if (!F.OpenFiles()) throw new Error('nothing opened');\r\n"
    "var v = -1;\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) if (T.Type(P.TrackId(i)) == 3) v = P.TrackId(i);\r\n"
    "P.Summary(0) = heard.join(';') + '|' + E.Selected(t, old) + ':' + E.Selected(v, T.EventId(v, 0));\r\n"
    "if (!Tavro.SaveProjectAs(args[2])) throw new Error('not saved');\r\n";

TEST(ScriptFileOpenJourney, AWaveAndAPictureOnlyJoinTheProjectAndTheSinkHearsOfEach) {
  const std::wstring work = WorkFolder(L"script file open");
  const std::wstring empty = work + L"empty.tav", saved = work + L"opened.tav", script = work + L"open media.js";
  const std::wstring wave = MediaFolder() + L"tone.wav", still = MediaFolder() + L"render_still.png";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const ProjectSeen before = ReadProject(empty);
  ASSERT_TRUE(SUCCEEDED(before.opened));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kOpenMediaScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, wave + L"|" + still + L"|" + saved, saved));

  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.title, L"tone.wav:" + std::to_wstring(OPENTYPE_AUDIO) + L":0;render_still.png:" +
                            std::to_wstring(OPENTYPE_VIDEO) + L":0|false:true")
      << "as after the user's open, only what the open made is selected";
  // Opened as the user opens them: onto the timeline of the project that was there.
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, wave), 1);
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, still), 1);
  EXPECT_EQ(seen.events.size(), before.events.size() + 3) << "the wave, the picture and the script's own event";
}

// Arguments "project|save as": the project replaces the current one, and
// the audio track the script adds after it is the new project's.
constexpr const char* kOpenProjectScript =
    "var F = Tavro.FileOpen, args = Tavro.Arguments.split('|');\r\n"
    "F.AddFile(args[0]);\r\n"
    "if (!F.HasProjectFiles || F.HasMediaFiles) throw new Error('classified');\r\n"
    "F.OpenFiles(0, 0);\r\n"
    "var P = Tavro.Project;\r\n"
    "P.AddTrack(2);\r\n"
    "P.Summary(0) = 'after the open';\r\n"
    "if (!Tavro.SaveProjectAs(args[1])) throw new Error('not saved');\r\n";

TEST(ScriptFileOpenJourney, AProjectWithoutASinkReplacesTheCurrentOneAndTheScriptGoesOnInIt) {
  const std::wstring work = WorkFolder(L"script open project");
  const std::wstring empty = work + L"empty.tav", other = work + L"other.tav", saved = work + L"after.tav";
  const std::wstring script = work + L"open project.js";
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), other));
  const ProjectSeen first = ReadProject(empty), second = ReadProject(other);
  ASSERT_TRUE(SUCCEEDED(first.opened) && SUCCEEDED(second.opened));
  ASSERT_EQ(second.CountEvents(QZTRACK_VIDEO, clip), 1);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kOpenProjectScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, other + L"|" + saved, saved));

  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.title, L"after the open");
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, clip), 1) << "the other project's event";
  EXPECT_EQ(seen.trackCount, second.trackCount + 1);
}

}  // namespace
}  // namespace journey
