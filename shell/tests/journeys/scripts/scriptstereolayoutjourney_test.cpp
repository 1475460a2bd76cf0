// A script gives a clip's picture a stereoscopic 3-D layout and swaps its
// views through the media object, run from the command line on the project
// tavro.exe made of a DV clip: a layout the media properties dialog does not
// offer is refused and changes nothing; the set layout and swap read back in
// the run, and the project the script saves holds them when it is read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int32_t kTopBottomFull = 5;

constexpr const char* kStereoScript =
    "var M = Tavro.Media, a = Tavro.Arguments;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var m = M.IdAt(0), v = -1, s = -1;\r\n"
    "for (var i = 0; i < M.StreamCount(m); ++i) { if (M.StreamType(m, i) == 3) v = i; else if (M.StreamType(m, i) == 2) s = i; }\r\n"
    "check(v >= 0 && s >= 0, 'a picture and a sound');\r\n"
    "check(M.Stereo3DLayout(m, v) == 0 && M.Stereo3DSwap(m, v) == false, 'a plain picture');\r\n"
    "var refused = 0;\r\n"
    "try { M.Stereo3DLayout(m, v) = 7; } catch (e) { refused = e.number >>> 0; }\r\n"
    "check(refused == 0x80070057 && M.Stereo3DLayout(m, v) == 0, 'an eighth layout refused: ' + refused);\r\n"
    "refused = 0;\r\n"
    "try { M.Stereo3DSwap(m, s); } catch (e) { refused = e.number >>> 0; }\r\n"
    "check(refused == 0x80070057, 'the sound has no views: ' + refused);\r\n"
    "M.Stereo3DLayout(m, v) = 5;\r\n"
    "M.Stereo3DSwap(m, v) = true;\r\n"
    "check(M.Stereo3DLayout(m, v) == 5 && M.Stereo3DSwap(m, v) == true, 'set');\r\n"
    "check(Tavro.SaveProjectAs(a), 'the 3-D project');\r\n";

struct StereoSeen {
  bool found = false;
  int32_t layout = -1, swap = -1;
};

void FirstVideo(QZMEDIA* media, void* context) {
  auto* seen = static_cast<StereoSeen*>(context);
  for (int i = 0; !seen->found && i < media->streamCount; ++i) {
    const MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamVideo) continue;
    seen->found = true;
    seen->layout = s.stereoLayout;
    seen->swap = s.stereoSwap;
  }
}

StereoSeen ReadVideoStream(const std::wstring& path) {
  StereoSeen seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  project->mediaList.ForEach(&FirstVideo, &seen);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptStereoLayoutJourney, AScriptGivesAClipsPictureATopBottomLayoutWithItsViewsSwappedAndTheSavedProjectKeepsThem) {
  const std::wstring work = WorkFolder(L"script stereo layout");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::wstring made = work + L"clip.tav", stereo = work + L"stereo.tav", script = work + L"stereo.js";
  DeleteFileW(stereo.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  const StereoSeen plain = ReadVideoStream(made);
  ASSERT_TRUE(plain.found);
  EXPECT_EQ(plain.layout, 0);
  EXPECT_EQ(plain.swap, 0);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kStereoScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, stereo, stereo));

  const StereoSeen seen = ReadVideoStream(stereo);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.layout, kTopBottomFull);
  EXPECT_EQ(seen.swap, 1);
}

}  // namespace
}  // namespace journey
