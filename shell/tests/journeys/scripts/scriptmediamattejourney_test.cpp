// A script gives a clip's picture the matte colour its alpha is shown over
// and the clip its time code out, run from the command line on the project
// tavro.exe made of a DV clip: it marks the picture's alpha straight, sets
// the colour (a packed 0xAARRGGBB) and the time code out, and saves. The
// saved project, read as the program opens it, holds the colour, component
// by component, the alpha type and the time code; a second run of the
// program on it reads the same packed colour and time code back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/streamsettings.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_media_matte {

constexpr int32_t kStraightAlpha = 1;
// 0x80FF3300: half opaque, full red, a fifth of green, no blue.
constexpr const char* kMatteText = "0x80FF3300";
constexpr float kMatteRgba[4] = {1.0f, 51 / 255.0f, 0.0f, 128 / 255.0f};
// One hour, two seconds (100 ns units).
constexpr const char* kTimeCodeOutText = "36020000000";
constexpr int64_t kTimeCodeOut = 36020000000;

std::string SetScript() {
  return std::string(
             "var M = Tavro.Media, v = -1;\r\n"
             "var m = M.IdAt(0);\r\n"
             "for (var i = 0; i < M.StreamCount(m); ++i) if (M.StreamType(m, i) == 3) v = i;\r\n"
             "if (v < 0) throw new Error('no picture');\r\n"
             "if (M.AlphaBackground(m, v) != 0xFF000000) throw new Error('not opaque black at first');\r\n"
             "M.AlphaType(m, v) = 1;\r\n"
             "M.AlphaBackground(m, v) = ") +
         kMatteText + ";\r\nM.TimeCodeOut(m) = " + kTimeCodeOutText +
         ";\r\n"
         "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
}

std::string CheckScript() {
  return std::string(
             "var M = Tavro.Media, m = M.IdAt(0), v = -1;\r\n"
             "for (var i = 0; i < M.StreamCount(m); ++i) if (M.StreamType(m, i) == 3) v = i;\r\n"
             "if (M.AlphaBackground(m, v) != ") +
         kMatteText +
         ") throw new Error('the colour read back: ' + M.AlphaBackground(m, v).toString(16));\r\n"
         "if (M.TimeCodeOut(m) != " + kTimeCodeOutText + ") throw new Error('the time code out: ' + M.TimeCodeOut(m));\r\n"
         "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
}

struct MatteSeen {
  bool found = false;
  int32_t alphaType = -2;
  float rgba[4] = {};
  int64_t timeCodeOut = -1;
};

void FirstVideoMatte(QZMEDIA* media, void* context) {
  auto* seen = static_cast<MatteSeen*>(context);
  for (int i = 0; !seen->found && i < media->streamCount; ++i) {
    const MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamVideo) continue;
    seen->found = true;
    seen->timeCodeOut = media->alternateTimeCode;
    seen->alphaType = MediaStream_AlphaType(&s);
    MediaStream_MatteColour(&s, seen->rgba);
  }
}

MatteSeen ReadMatte(const std::wstring& path) {
  MatteSeen seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  project->mediaList.ForEach(&FirstVideoMatte, &seen);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptMediaMatteJourney, AScriptSetsAClipsMatteColourAndTimeCodeOutAndTheSavedProjectKeepsThem) {
  const std::wstring work = WorkFolder(L"script media matte");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::wstring made = work + L"clip.tav", saved = work + L"matte.tav", again = work + L"again.tav";
  const std::wstring setScript = work + L"matte.js", checkScript = work + L"check matte.js";
  for (const std::wstring& out : {saved, again}) DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(setScript, SetScript()));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, setScript, saved, saved));

  const MatteSeen seen = ReadMatte(saved);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.alphaType, kStraightAlpha);
  EXPECT_EQ(seen.timeCodeOut, kTimeCodeOut);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(seen.rgba[c], kMatteRgba[c]) << "component " << c;

  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(checkScript, CheckScript()));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(saved, checkScript, again, again));
}

}  // namespace script_media_matte
}  // namespace journey
