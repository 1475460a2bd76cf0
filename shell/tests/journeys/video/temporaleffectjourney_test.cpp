// An OpenFX filter that reads its source at other times, as a user meets
// it: the program's project of a moving NTSC DV clip (opened from the
// command line) gets the lag filter (the source one frame late, a test
// plug-in of the host) on its event from a script, which saves the project
// before and after. Both are rendered by tavro.exe to uncompressed AVIs, and
// ffmpeg's decode of the filtered render matches, frame for frame, ffmpeg's
// decode of the plain one delayed by a frame (its first frame held once):
// the plug-in was handed the event's earlier frames.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr double kTemporalSameAboveDb = 40.0;     // the filtered frame against the plain one a frame earlier
// Against the plain frame itself: not the same picture (the same measures
// 100 dB); the clip's pattern moves a little from frame to frame.
constexpr double kTemporalMovedBelowDb = 60.0;
const std::vector<int> kTemporalFrames = {1, 9, 30, 52};
// ffmpeg's own lag: the first frame held once, every later one a frame late.
constexpr char kOneFrameLate[] = "loop=loop=1:size=1:start=0";

std::wstring TemporalPlugInsFolder() {
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  return programFolder + L"..\\plumeengine\\OFX Temporal Plug-Ins";
}

struct TemporalPlugInPath {
  TemporalPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", TemporalPlugInsFolder().c_str()); }
  ~TemporalPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
};

// The plain project saved, then the lag filter on the video event, saved again.
const char kTemporalScript[] =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var video = -1;\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
    "check(video != -1 && T.EventCount(video) == 1, 'the video event');\r\n"
    "check(Tavro.SaveProjectAs(args[0]), 'the plain project');\r\n"
    "var lag = Tavro.PlugIns(9).FindByIdString('{Plume:net.tavro.test.lag}');\r\n"
    "check(lag != null, 'the lag filter in the plug-in tree');\r\n"
    "E.Effects(video, T.EventId(video, 0)).Add(lag);\r\n"
    "check(Tavro.SaveProjectAs(args[1]), 'the project with the filter');\r\n";

void ExpectFrames(const std::wstring& filtered, const std::wstring& plain, const char* chain, bool same,
                  const std::wstring& work) {
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(filtered, plain, chain, kTemporalFrames, work, &why);
  ASSERT_EQ(measured.size(), kTemporalFrames.size()) << why;
  for (const FramePsnr& m : measured) {
    if (same) EXPECT_GE(m.psnr, kTemporalSameAboveDb) << "frame " << m.frame << " is not the plain frame before it";
    else EXPECT_LT(m.psnr, kTemporalMovedBelowDb) << "frame " << m.frame << " is the plain frame itself";
    std::printf("lag at frame %d against the plain render%s: %.1f dB\n", m.frame, same ? " a frame late" : "", m.psnr);
  }
}

TEST(TemporalEffectJourney, ALagFilterOnAnEventRendersTheEventsFramesOneFrameLate) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_TRUE(FileExists(TemporalPlugInsFolder() + L"\\lag.ofx"));
  const TemporalPlugInPath plugInPath;
  const std::wstring work = WorkFolder(L"temporal effect");
  const std::wstring project = work + L"clip.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(MediaFolder() + L"clip.dv"), project));

  const std::wstring script = work + L"lag.js", plain = work + L"plain.tav", filtered = work + L"filtered.tav";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kTemporalScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(project, script, plain + L"|" + filtered, filtered));
  ASSERT_TRUE(FileExists(plain));

  const std::wstring plainOut = work + L"plain.avi", filteredOut = work + L"filtered.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(plain, plainOut));
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(filtered, filteredOut));
  const ProbedVideo probed = ProbeVideo(filteredOut, work);
  ASSERT_EQ(probed.codec, "rawvideo") << probed.Describe();
  ASSERT_GT(probed.frames, kTemporalFrames.back()) << probed.Describe();

  ExpectFrames(filteredOut, plainOut, kOneFrameLate, true, work);
  ExpectFrames(filteredOut, plainOut, "", false, work);
}

}  // namespace
}  // namespace journey
