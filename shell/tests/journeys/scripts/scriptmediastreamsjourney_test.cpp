// A script reads and sets a clip's streams through the media object, run
// from the command line on the project tavro.exe made of a DV clip: it finds
// the clip's video and audio streams, checks their size, rate, sample rate
// and channels against what ffprobe says of the file (handed in as the run's
// arguments), turns the picture half round and saves; then sets the field
// order and pixel aspect, and saves a second project. tavro.exe renders the
// first, and its frames match ffmpeg's decode of the clip turned half round
// (PSNR); the second holds the stream's new field order, pixel aspect and
// the turn when it is read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// The journey media's DV clip carries 48 kHz stereo sound (make_journey_media.sh).
constexpr int kClipSampleRate = 48000;
constexpr int kClipChannels = 2;
constexpr int kSetFieldOrder = 1;            // upper field first
constexpr double kSetPixelAspect = 1.0;
constexpr int32_t kHalfTurnDegrees = 180;
const std::vector<int> kTurnedFrames = {3, 14, 25};
// Measured 36 dB turned.
constexpr double kTurnedMinPsnr = 32.0;

constexpr const char* kStreamsScript =
    "var M = Tavro.Media, a = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "check(M.Count == 1, 'one clip');\r\n"
    "var m = M.IdAt(0), v = -1, s = -1;\r\n"
    "for (var i = 0; i < M.StreamCount(m); ++i) { if (M.StreamType(m, i) == 3) v = i; else if (M.StreamType(m, i) == 2) s = i; }\r\n"
    "check(v >= 0 && s >= 0, 'a picture and a sound');\r\n"
    "check(M.VideoWidth(m, v) == +a[0] && M.VideoHeight(m, v) == +a[1], 'the size: ' + M.VideoWidth(m, v));\r\n"
    "check(Math.abs(M.FrameRate(m, v) - eval(a[2])) < 1e-3, 'the rate: ' + M.FrameRate(m, v));\r\n"
    "check(M.SampleRate(m, s) == +a[3] && M.ChannelCount(m, s) == +a[4], 'the sound: ' + M.SampleRate(m, s));\r\n"
    "check(M.StreamLength(m, v) > 0 && M.Rotation(m, v) == 0, 'not turned');\r\n"
    "var refused = false;\r\n"
    "try { M.Rotation(m, v) = 4; } catch (e) { refused = (e.number >>> 0) == 0x80070057; }\r\n"
    "check(refused && M.Rotation(m, v) == 0, 'a fifth quarter refused');\r\n"
    "M.Rotation(m, v) = 2;\r\n"
    "check(M.Rotation(m, v) == 2, 'turned half round');\r\n"
    "check(Tavro.SaveProjectAs(a[5]), 'the turned project');\r\n"
    "M.FieldOrder(m, v) = 1;\r\n"
    "M.PixelAspect(m, v) = 1.0;\r\n"
    "check(M.FieldOrder(m, v) == 1 && M.PixelAspect(m, v) == 1, 'set');\r\n"
    "check(Tavro.SaveProjectAs(a[6]), 'the set project');\r\n";

struct StreamSeen {
  bool found = false;
  int32_t rotation = -1, fieldOrder = -1;
  double pixelAspect = 0;
};

void FirstVideo(QZMEDIA* media, void* context) {
  auto* seen = static_cast<StreamSeen*>(context);
  for (int i = 0; !seen->found && i < media->streamCount; ++i) {
    const MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamVideo) continue;
    seen->found = true;
    seen->rotation = s.rotation;
    seen->fieldOrder = s.videoExtension.fieldWord;
    seen->pixelAspect = s.pixelAspect;
  }
}

StreamSeen ReadVideoStream(const std::wstring& path) {
  StreamSeen seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  project->mediaList.ForEach(&FirstVideo, &seen);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptMediaStreamsJourney, AScriptReadsAClipsStreamsAsFfprobeDoesAndTurnsAndSetsItsPicture) {
  const std::wstring work = WorkFolder(L"script media streams");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const ProbedVideo probed = ProbeVideo(clip, work);
  ASSERT_GT(probed.width, 0) << probed.Describe();
  const std::wstring made = work + L"clip.tav", turned = work + L"turned.tav", set = work + L"set.tav";
  const std::wstring script = work + L"streams.js";
  DeleteFileW(set.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kStreamsScript));
  const std::wstring arguments = std::to_wstring(probed.width) + L"|" + std::to_wstring(probed.height) + L"|" +
                                 std::wstring(probed.rate.begin(), probed.rate.end()) + L"|" + std::to_wstring(kClipSampleRate) + L"|" +
                                 std::to_wstring(kClipChannels) + L"|" + turned + L"|" + set;
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, arguments, set));

  const StreamSeen first = ReadVideoStream(turned);
  ASSERT_TRUE(first.found);
  EXPECT_EQ(first.rotation, kHalfTurnDegrees);
  const StreamSeen second = ReadVideoStream(set);
  ASSERT_TRUE(second.found);
  EXPECT_EQ(second.rotation, kHalfTurnDegrees);
  EXPECT_EQ(second.fieldOrder, kSetFieldOrder);
  EXPECT_EQ(second.pixelAspect, kSetPixelAspect);

  const std::wstring rendered = work + L"turned.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(turned, rendered));
  ASSERT_NO_FATAL_FAILURE(
      ExpectFramesMatch(rendered, clip, {{kTurnedFrames, "hflip,vflip", "the clip turned half round"}}, kTurnedMinPsnr, work));
}

}  // namespace
}  // namespace journey
