// A script cuts a sub-clip out of a clip through the media object and puts
// it on the timeline, run from the command line on the project tavro.exe
// made of a DV clip: the sub-clip reads back its source, span and direction;
// a sub-clip of the sub-clip is refused. tavro.exe renders the saved
// project, and its frames match ffmpeg's decode of the clip's span (PSNR).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// The span, in frames of the clip's 30000/1001 rate: frames 10 to 24.
constexpr int kFirstFrame = 10, kFrames = 15;
const std::vector<int> kCheckedFrames = {0, 7, 14};
// Measured 43.5 dB; the same frame of the whole clip (no span) gives 22 dB.
constexpr double kSpanMinPsnr = 32.0;

constexpr const char* kSubclipScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, S = 10000000;\r\n"
    "var a = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var frame = 1001 * S / 30000, start = Math.round(+a[0] * frame), length = Math.round(+a[1] * frame);\r\n"
    "var clip = M.IdAt(0), path = M.Path(clip);\r\n"
    "var part = M.AddSubclip(path, start, length, false, 'the middle');\r\n"
    "check(part > 0 && part != clip && M.Count == 2, 'a sub-clip: ' + part);\r\n"
    "check(M.SourceMedia(part) == clip && M.SourceStart(part) == start && M.SourceLength(part) == length, 'its span');\r\n"
    "check(!M.SourceReversed(part), 'played forward');\r\n"
    "var refused = 0;\r\n"
    "try { M.AddSubclip(M.Path(part), 0, length); } catch (e) { refused = e.number >>> 0; }\r\n"
    "check(refused == 0x80070057 && M.Count == 2, 'no sub-clip of a sub-clip: ' + refused);\r\n"
    "var video = -1;\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
    "check(video != -1, 'a video track');\r\n"
    "T.DeleteEvent(video, T.EventId(video, 0));\r\n"
    "var e = T.AddEvent(video, 0, length);\r\n"
    "E.AddTake(video, e, M.Path(part));\r\n"
    "check(Tavro.SaveProjectAs(a[2]), 'the project of the sub-clip');\r\n";

TEST(ScriptSubclipJourney, AScriptCutsAClipsSpanAsASubclipAndItsRenderShowsThatSpan) {
  const std::wstring work = WorkFolder(L"script subclip");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::wstring made = work + L"clip.tav", cut = work + L"cut.tav", script = work + L"subclip.js";
  DeleteFileW(cut.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSubclipScript));
  const std::wstring arguments = std::to_wstring(kFirstFrame) + L"|" + std::to_wstring(kFrames) + L"|" + cut;
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, arguments, cut));

  const std::wstring rendered = work + L"cut.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(cut, rendered));
  const std::string span = "trim=start_frame=" + std::to_string(kFirstFrame) + ",setpts=PTS-STARTPTS";
  ASSERT_NO_FATAL_FAILURE(
      ExpectFramesMatch(rendered, clip, {{kCheckedFrames, span, "the clip's span"}}, kSpanMinPsnr, work));
}

}  // namespace
}  // namespace journey
