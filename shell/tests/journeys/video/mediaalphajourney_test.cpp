// A still's alpha type as the user gives it (Media Properties' alpha channel
// and background colour, kept in the project), end to end: a 1280 x 720 PNG
// of one colour (red 200, green 40, blue 20) whose left third is clear, its
// middle half clear and its right third opaque, opened by tavro.exe in its
// default NTSC project and saved; the saved project given the case's alpha
// type, rendered by tavro.exe to an uncompressed AVI. ffmpeg's composition of
// the PNG over black, the alpha read as the type says, scaled between the
// NTSC frame's bars, matches the render: "None" shows the colour everywhere
// (the alpha dropped), as does the type left undefined, "Straight" the colour times its alpha
// (as the PNG shows when its type is left as the program read it),
// "Premultiplied (dirty)" the colour held to its alpha, and "Premultiplied"
// against a red background colour the red's share taken out.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/streamsettings.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr double kMediaAlphaMinPsnr = 38.0;
// The frames of the rendered second compared (of 30 at 30000/1001).
const std::vector<int> kMediaAlphaFrames = {0, 17};
// The type left as the program read it from the file (Media Properties not used).
constexpr int32_t kMediaAlphaAsOpened = -2;
constexpr int32_t kMediaAlphaUndefined = -1, kMediaAlphaNone = 0, kMediaAlphaStraight = 1, kMediaAlphaPremultiplied = 2,
                  kMediaAlphaDirty = 3;
// The PNG: one colour, its alpha by thirds of its width.
constexpr char kMediaAlphaStill[] =
    "color=c=black:size=1280x720,format=rgba,geq=r=200:g=40:b=20:a='if(lt(X,427),0,if(lt(X,854),128,255))'";
// The 16:9 still in the 4:3 NTSC frame: 720 x 368 between bars of 56 rows.
constexpr char kMediaAlphaFit[] = "loop=loop=29:size=1,scale=720:368,pad=720:480:0:56";

struct MediaAlphaCase {
  const char* name;
  int32_t alphaType;
  float matte[4];     // red, green, blue, alpha; black takes nothing out
  const char* peer;   // ffmpeg's reading of the PNG's colour over black
};

constexpr char kMediaAlphaStraightPeer[] =
    "format=rgba,geq=r='r(X,Y)*alpha(X,Y)/255':g='g(X,Y)*alpha(X,Y)/255':b='b(X,Y)*alpha(X,Y)/255':a=255,"
    "format=rgb24";

const MediaAlphaCase kMediaAlphaCases[] = {
    {"None", kMediaAlphaNone, {0, 0, 0, 1}, "format=rgb24"},
    // A stream given no type has no alpha: it shows as "None" does.
    {"Undefined", kMediaAlphaUndefined, {0, 0, 0, 1}, "format=rgb24"},
    {"Straight", kMediaAlphaStraight, {0, 0, 0, 1}, kMediaAlphaStraightPeer},
    // A PNG with an alpha channel, as opened: its alpha is read as straight.
    {"AsOpened", kMediaAlphaAsOpened, {0, 0, 0, 1}, kMediaAlphaStraightPeer},
    {"PremultipliedDirty", kMediaAlphaDirty, {0, 0, 0, 1},
     "format=rgba,geq=r='min(r(X,Y),alpha(X,Y))':g='min(g(X,Y),alpha(X,Y))':b='min(b(X,Y),alpha(X,Y))':a=255,"
     "format=rgb24"},
    {"PremultipliedOverRed", kMediaAlphaPremultiplied, {1, 0, 0, 1},
     "format=rgba,geq=r='clip(r(X,Y)-(255-alpha(X,Y)),0,alpha(X,Y))':g='clip(g(X,Y),0,alpha(X,Y))':"
     "b='clip(b(X,Y),0,alpha(X,Y))':a=255,format=rgb24"},
};


struct MediaAlphaChoice {
  const MediaAlphaCase* c;
  int set = 0;
};

// What Media Properties' OK keeps for the still's picture stream.
void MediaAlphaSetStream(QZMEDIA* media, void* context) {
  auto* choice = static_cast<MediaAlphaChoice*>(context);
  for (int i = 0; i < media->streamCount; ++i) {
    MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamVideo) continue;
    if (choice->c->alphaType != kMediaAlphaAsOpened) {
      MediaStream_SetUserAlpha(&s, choice->c->alphaType);
      MediaStream_SetMatteColour(&s, choice->c->matte);
    }
    ++choice->set;
  }
}

class MediaAlphaJourney : public ::testing::TestWithParam<MediaAlphaCase> {};

TEST_P(MediaAlphaJourney, TheRenderReadsTheStillsAlphaAsItsTypeSays) {
  const MediaAlphaCase& c = GetParam();
  const std::wstring work = WorkFolder(L"media alpha " + std::wstring(c.name, c.name + std::strlen(c.name)));
  const std::wstring still = work + L"cutout.png", made = work + L"made.tav", typed = work + L"typed.tav",
                     out = work + L"typed.avi";
  for (const std::wstring& old : {made, typed, out}) DeleteFileW(old.c_str());
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", kMediaAlphaStill, "-frames:v", "1",
                                      UnixPath(still)},
                           work),
            0u);
  ASSERT_TRUE(FileExists(still));
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(still) + L" -SAVEAS:" + Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_TRUE(FileExists(made));
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
    ASSERT_NE(project, nullptr);
    MediaAlphaChoice choice{&c};
    project->mediaList.ForEach(&MediaAlphaSetStream, &choice);
    EXPECT_EQ(choice.set, 1) << "the still's one picture stream";
    EXPECT_EQ(Project_SaveToPath(project, typed.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  }
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(typed) + L" -TIMESELECT:0;1 -RENDERAS " +
                               Quoted(out + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    ASSERT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  std::string why;
  const std::vector<FramePsnr> measured =
      ComparedFrames(out, still, std::string(c.peer) + "," + kMediaAlphaFit, kMediaAlphaFrames, work, &why);
  ASSERT_EQ(measured.size(), kMediaAlphaFrames.size()) << why;
  for (const FramePsnr& m : measured) {
    std::printf("media alpha (%s), frame %d: %.2f dB\n", c.name, m.frame, m.psnr);
    EXPECT_GE(m.psnr, kMediaAlphaMinPsnr) << "frame " << m.frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, MediaAlphaJourney, ::testing::ValuesIn(kMediaAlphaCases),
                         [](const ::testing::TestParamInfo<MediaAlphaCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
