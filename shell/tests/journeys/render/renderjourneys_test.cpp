// Renders as a user asks for them from the command line and from File >
// Render As: tavro.exe opens a clip (the default 525/60 project) or the
// project of the clip's own format the user saved after Match Media Settings,
// renders it to the file named and, from the command line, ends by itself. The rendered file's
// pictures are compared with ffmpeg's decode of the source at seeded frames
// (frame N of the render against frame N of the source, through ffmpeg's own
// scaling and rate conversion where the render changes the format), and every
// run's exit code is checked: 0 when the file is complete, the job manager's
// 2 when the render failed, whatever media were opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kernel/dib/qzvideoextension.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/threaddump.h"
#include "shell/tests/journeys/render/storedtemplate.h"

namespace journey {
namespace {

// A render of a second of 1080p through Wine takes a while; every wait is
// still bounded.
constexpr DWORD kRenderTimeoutMs = 180000;
constexpr int kComparedFrames = 5;
constexpr unsigned kSeeds[] = {84u, 87u};
// A lower-field-first source in an upper-field-first render: each field of
// the output is made from the source's fields at its own time (measured 32.0
// to 32.8 dB against the source's frames; ffmpeg's fieldorder filter, which
// moves the picture a line, gives 33.6).
constexpr double kUpperFieldFirstPsnr = 30.0;
constexpr DWORD kFailedJobExitCode = 2;


// The program started with the arguments, waited for until it ends by itself;
// its exit code (0xDEAD when it did not end in time).
DWORD RunToTheEnd(const std::wstring& arguments, std::string* failure) {
  RunningProgram program;
  // Nobody answers anything: the progress window comes and goes by itself,
  // and a box that stops the headless run is named when the wait ends.
  program.AllowBoxes(true);
  if (!program.Start(arguments)) {
    *failure = program.Failure();
    return 0xDEAD;
  }
  if (!program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                         kRenderTimeoutMs)) {
    *failure = program.Failure();
    if (HWND box = program.OpenBox()) *failure += "; box: " + Narrow(program.BoxText(box));
    *failure += ThreadDumpNote(program.Process());
    return 0xDEAD;
  }
  return program.WaitForExit();
}

struct RenderCase {
  const char* name;
  const wchar_t* source;      // in the journey media
  const wchar_t* templ;       // empty: the project's own settings
  const char* sourceChain;    // ffmpeg's conversion of the source to the render's format
  const char* codec;          // ffprobe's name of the rendered video
  int width, height;
  const char* rate;           // ffprobe's ratio
  double minPsnr;
  // A fault not mended yet that keeps the pictures below the bar (NOT-DONE.md
  // names it): the figures are measured and printed, the case is reported as
  // skipped with the reason instead of passing; null when the bar holds.
  const char* knownFault;
  // A template of the user's that `templ` names, made in the template editor
  // from the built-in `madeFrom` with `change`; null when `templ` is built in.
  const wchar_t* madeFrom = nullptr;
  void (*change)(QZTEMPLATE*) = nullptr;
  // Rendered from a saved project of the clip's own format (Match Media
  // Settings), not from the default project the command line makes.
  bool ownProject = false;
};

// The clip's frame size, for the project matched to it.
struct ClipSize {
  int width, height;
};
ClipSize SizeOfClip(const std::wstring& source) {
  if (source.find(L"render_pal") != std::wstring::npos) return {720, 576};
  if (source.find(L"render_hd") != std::wstring::npos) return {1920, 1080};
  if (source.find(L"render_still") != std::wstring::npos) return {1280, 720};
  return {720, 480};
}

bool IsStill(const std::wstring& source) { return source.find(L".png") != std::wstring::npos; }
// A still lasts longer than a clip on the timeline: its first second is rendered.
constexpr wchar_t kFirstSecond[] = L"-TIMESELECT:0;1";

// What the command line or the program opens: the clip itself (the default
// project), or the saved project matched to it (empty, with `failure` said,
// when it could not be made).
std::wstring OpenedFor(const std::wstring& source, bool ownProject, std::string* failure) {
  if (!ownProject) return source;
  const ClipSize size = SizeOfClip(source);
  return MatchedProject(source, size.width, size.height, failure);
}

// Motion JPEG at 525/60: the user's copy of the PAL template given the NTSC
// frame, rate and pixel (no built-in template has it).
void ToNtscFrame(QZTEMPLATE* t) {
  t->height = 480;
  t->videoExtension.frameRate = 30000.0 / 1001.0;
  t->videoExtension.pixelAspect = kQzPixelAspect525;
}

// 625/50 DV carries its 4:2:0 chroma per field (the rows of one field share a
// sample): against an uncompressed render, which keeps the decoder's chroma
// per field, ffmpeg's conversion of the source reads it field by field
// (kDvFieldChain). A Motion JPEG render codes the whole frame's chroma
// (4:4:4) and is held against ffmpeg's plain reading of the source.
constexpr const char* kDvFields = kDvFieldChain;

// The still's project: its 1280 x 720 frame at the rate the project kept
// (a still has none), the user's copy of an HD template (no built-in template
// has it).
void To720p(QZTEMPLATE* t) {
  t->width = 1280;
  t->height = 720;
  t->videoExtension.frameRate = 30000.0 / 1001.0;
}

// The project a command line makes from media is the default 525/60 one; the
// cases marked so render the saved project of the clip's own format.
const RenderCase kRenderCases[] = {
    {"NtscDvToDv", L"render_ntsc.dv", L"", "", "dvvideo", 720, 480, "30000/1001", 35.0, nullptr},
    {"NtscDvToMotionJpeg", L"render_ntsc.dv", L"Journey NTSC Motion JPEG", "", "mjpeg", 720, 480, "30000/1001", 35.0,
     nullptr, L"PAL Motion JPEG", &ToNtscFrame},
    {"NtscDvToUncompressed", L"render_ntsc.dv", L"NTSC Uncompressed", "", "rawvideo", 720, 480, "30000/1001", 38.0,
     nullptr},
    {"PalDvIntoTheNtscProject", L"render_pal.dv", L"", "scale=720:480,fps=30000/1001", "dvvideo", 720, 480,
     "30000/1001", 25.0, nullptr},
    {"PalDvToPalDv", L"render_pal.dv", L"PAL DV", "", "dvvideo", 720, 576, "25/1", 40.0, nullptr, nullptr, nullptr, true},
    {"PalDvToMotionJpeg", L"render_pal.dv", L"PAL Motion JPEG", "", "mjpeg", 720, 576, "25/1", 35.0, nullptr,
     nullptr, nullptr, true},
    {"PalDvToUncompressed", L"render_pal.dv", L"PAL Uncompressed", kDvFields, "rawvideo", 720, 576, "25/1", 38.0,
     nullptr, nullptr, nullptr, true},
    // The same templates from the default 525/60 project the clip alone makes.
    {"PalDvToPalDvFromTheNtscProject", L"render_pal.dv", L"PAL DV", "", "dvvideo", 720, 576, "25/1", 40.0, nullptr},
    {"H264ToMotionJpeg", L"render_hd.mp4", L"HD 1080-25p Motion JPEG", "", "mjpeg", 1920, 1080, "25/1", 35.0,
     nullptr, nullptr, nullptr, true},
    // The system decoder's 4:2:0 chroma interpolated as ffmpeg's default
    // decode interpolates it (measured 47.3 dB).
    {"H264ToUncompressed", L"render_hd.mp4", L"HD 1080-25p Uncompressed", "", "rawvideo", 1920, 1080, "25/1",
     40.0, nullptr, nullptr, nullptr, true},
    // The still's own 1280 x 720 project, through the user's 720p copies of
    // the HD templates.
    {"StillToMotionJpeg", L"render_still.png", L"Journey 720p Motion JPEG", "loop=loop=59:size=1", "mjpeg", 1280,
     720, "30000/1001", 35.0, nullptr, L"HD 1080-25p Motion JPEG", &To720p, true},
    {"StillToUncompressed", L"render_still.png", L"Journey 720p Uncompressed", "loop=loop=59:size=1", "rawvideo",
     1280, 720, "30000/1001", 38.0, nullptr, L"HD 1080-25p Uncompressed", &To720p, true},
    {"StillScaledToHdUncompressed", L"render_still.png", L"HD 1080-25p Uncompressed",
     "loop=loop=49:size=1,scale=1920:1080", "rawvideo", 1920, 1080, "25/1", 38.0, nullptr},
    // Wide media in the default 4:3 project keep their shape: the 16:9
    // picture spans the width (720 x 368.2 of the 10:11 pixels) between black
    // bars, as ffmpeg's scale and pad make it.
    {"H264IntoTheNtscProject", L"render_hd.mp4", L"", "scale=720:368,pad=720:480:0:56,fps=30000/1001", "dvvideo",
     720, 480, "30000/1001", 25.0, nullptr},
    {"StillIntoTheNtscProject", L"render_still.png", L"NTSC Uncompressed",
     "loop=loop=29:size=1,scale=720:368,pad=720:480:0:56", "rawvideo", 720, 480, "30000/1001", 36.0, nullptr},
    // A 2.35:1 H.264 clip in a 16:9 frame: scaled to the width (1920 x 816)
    // between bars of 132 rows, rendered ahead on the render threads.
    {"WideH264BetweenBarsToUncompressed", L"render_wide.mp4", L"HD 1080-25p Uncompressed",
     "scale=1920:816,pad=1920:1080:0:132", "rawvideo", 1920, 1080, "25/1", 38.0, nullptr},
    // The 1080p clip in a 625-line frame: 720 x 442.5 of the 59:54 pixels
    // between bars (ffmpeg's nearest whole rows: 442 from row 67).
    {"H264BetweenBarsToPalUncompressed", L"render_hd.mp4", L"PAL Uncompressed",
     "scale=720:442,pad=720:576:0:67", "rawvideo", 720, 576, "25/1", 38.0, nullptr},
};

class CommandLineRender : public ::testing::TestWithParam<RenderCase> {};

// "clip /RENDERAS out.avi|template /EXIT": the program renders and ends with
// 0; the file has the format asked for and the source's pictures.
TEST_P(CommandLineRender, HasTheSourcesPictures) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const RenderCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"render ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring source = MediaFolder() + c.source;
  const std::wstring out = work + L"out.avi";
  std::optional<StoredTemplate> made;
  if (c.madeFrom) {
    made.emplace(c.madeFrom, c.templ, c.change);
    ASSERT_TRUE(made->Stored());
  }
  std::wstring target = out;
  if (c.templ[0]) target += std::wstring(L"|") + c.templ;
  std::string failure;
  const std::wstring opened = OpenedFor(source, c.ownProject, &failure);
  ASSERT_FALSE(opened.empty()) << "the matched project: " << failure;
  const std::wstring range = IsStill(source) ? std::wstring(L" ") + kFirstSecond : L"";
  EXPECT_EQ(RunToTheEnd(Quoted(opened) + range + L" -RENDERAS " + Quoted(target) + L" -EXIT", &failure), 0u)
      << failure;
  ASSERT_TRUE(FileExists(out)) << failure;
  EXPECT_FALSE(FileExists(out + L".rendering~"));
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, c.codec) << probed.Describe();
  EXPECT_EQ(probed.width, c.width) << probed.Describe();
  EXPECT_EQ(probed.height, c.height) << probed.Describe();
  EXPECT_EQ(probed.rate, c.rate) << probed.Describe();
  if (probed.codec == "dvvideo") {  // DV is written lower field first, as it is read
    EXPECT_EQ(probed.interlaced, 1) << probed.Describe();
    EXPECT_EQ(probed.topFieldFirst, 0) << probed.Describe();
  }
  const int frames = probed.frames;
  ASSERT_GT(frames, kComparedFrames) << probed.Describe();
  double worst = 1e9;
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
      out, source, c.sourceChain, {std::begin(kSeeds), std::end(kSeeds)}, frames, kComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), std::size(kSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s) {
    const unsigned seed = kSeeds[s];
    for (const FramePsnr& m : bySeed[s]) {
      if (!c.knownFault) {
        EXPECT_GE(m.psnr, c.minPsnr) << c.name << " seed " << seed << " frame " << m.frame;
      }
      worst = std::min(worst, m.psnr);
      std::printf("%s seed %u frame %d: %.2f dB\n", c.name, seed, m.frame, m.psnr);
    }
  }
  if (c.knownFault && worst < c.minPsnr)
    GTEST_SKIP() << "worst frame " << worst << " dB, below " << c.minPsnr << " dB: " << c.knownFault;
  EXPECT_GE(worst, c.minPsnr) << "a case marked with a fault now passes: take the mark off";
}

INSTANTIATE_TEST_SUITE_P(Journeys, CommandLineRender, ::testing::ValuesIn(kRenderCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// A PAL DV template of the user's set to upper field first, as the template
// editor sets it: "clip -RENDERAS out.avi|template -EXIT" writes DV frames
// that ffprobe reads as top field first (the built-in template's read bottom
// first, above), with the source's pictures.
TEST(CommandLineRenderFields, AnUpperFieldFirstDvTemplateWritesFramesReadTopFieldFirst) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr wchar_t kName[] = L"Journey PAL DV Upper Field First";
  const StoredTemplate upper(L"PAL DV", kName,
                             [](QZTEMPLATE* t) { t->videoExtension.fieldWord = QZFIELDWORD_UPPER_FIRST; });
  ASSERT_TRUE(upper.Stored());
  const std::wstring work = WorkFolder(L"render upper field first");
  const std::wstring source = MediaFolder() + L"render_pal.dv";
  const std::wstring out = work + L"out.avi";
  std::string failure;
  EXPECT_EQ(RunToTheEnd(Quoted(source) + L" -RENDERAS " + Quoted(out + L"|" + kName) + L" -EXIT", &failure), 0u)
      << failure;
  ASSERT_TRUE(FileExists(out)) << failure;
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, "dvvideo") << probed.Describe();
  EXPECT_EQ(probed.height, 576) << probed.Describe();
  EXPECT_EQ(probed.interlaced, 1) << probed.Describe();
  EXPECT_EQ(probed.topFieldFirst, 1) << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  const std::vector<int> chosen = SeededFrames(kSeeds[0], probed.frames, kComparedFrames);
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(out, source, "", chosen, work, &why);
  ASSERT_EQ(measured.size(), chosen.size()) << why;
  for (const FramePsnr& m : measured) {
    std::printf("upper field first DV frame %d: %.2f dB\n", m.frame, m.psnr);
    EXPECT_GE(m.psnr, kUpperFieldFirstPsnr) << "frame " << m.frame;
  }
}

// File > Render As with a template: a clip's project of its own format (the
// saved project matched to it; the 525/60 DV clip's is the default project)
// opened in the program and rendered through the dialog with the template has
// the source's pictures frame by frame (DV carries its lower field first both ways).
struct DialogCase {
  const char* name;
  const wchar_t* source;
  const wchar_t* templateName;
  const char* sourceChain;  // ffmpeg's conversion of the source to the render's format
  const char* codec;
  int height;
  const char* rate;
  double minPsnr;
  bool ownProject;
  // A template of the user's that `templateName` names, made from the built-in `madeFrom`.
  const wchar_t* madeFrom = nullptr;
  void (*change)(QZTEMPLATE*) = nullptr;
};
const DialogCase kDialogCases[] = {
    {"PalDv", L"render_pal.dv", L"PAL DV", "", "dvvideo", 576, "25/1", 40.0, true},
    {"PalDvToMotionJpeg", L"render_pal.dv", L"PAL Motion JPEG", "", "mjpeg", 576, "25/1", 35.0, true},
    {"PalDvToUncompressed", L"render_pal.dv", L"PAL Uncompressed", kDvFields, "rawvideo", 576, "25/1", 38.0, true},
    // The clip, the project and the template share the 525/60 pixel: the
    // picture fills the frame as it stands.
    {"NtscDv", L"render_ntsc.dv", L"NTSC DV", "", "dvvideo", 480, "30000/1001", 35.0, false},
    {"NtscDvToMotionJpeg", L"render_ntsc.dv", L"Journey NTSC Motion JPEG", "", "mjpeg", 480, "30000/1001", 35.0,
     false, L"PAL Motion JPEG", &ToNtscFrame},
    {"NtscDvToUncompressed", L"render_ntsc.dv", L"NTSC Uncompressed", "", "rawvideo", 480, "30000/1001", 38.0, false},
    {"H264ToMotionJpeg", L"render_hd.mp4", L"HD 1080-25p Motion JPEG", "", "mjpeg", 1080, "25/1", 35.0, true},
    {"H264ToUncompressed", L"render_hd.mp4", L"HD 1080-25p Uncompressed", "", "rawvideo", 1080, "25/1", 40.0, true},
    // The still's first second selected on the command line that opens its
    // project: the dialog renders the loop region alone.
    {"StillToMotionJpeg", L"render_still.png", L"Journey 720p Motion JPEG", "loop=loop=59:size=1", "mjpeg", 720,
     "30000/1001", 35.0, true, L"HD 1080-25p Motion JPEG", &To720p},
    {"StillToUncompressed", L"render_still.png", L"Journey 720p Uncompressed", "loop=loop=59:size=1", "rawvideo",
     720, "30000/1001", 38.0, true, L"HD 1080-25p Uncompressed", &To720p},
};

class RenderAsDialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(RenderAsDialog, RendersWithATemplate) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const DialogCase& c = GetParam();
  const std::wstring work = WorkFolder(L"render as dialog " + std::wstring(c.templateName));
  const std::wstring source = MediaFolder() + c.source;
  const std::wstring typed = work + L"dialog.avi";
  std::optional<StoredTemplate> made;
  if (c.madeFrom) {
    made.emplace(c.madeFrom, c.templateName, c.change);
    ASSERT_TRUE(made->Stored());
  }
  std::string failure;
  const std::wstring opened = OpenedFor(source, c.ownProject, &failure);
  ASSERT_FALSE(opened.empty()) << "the matched project: " << failure;
  RunningProgram program;
  const std::wstring range = IsStill(source) ? std::wstring(L" ") + kFirstSecond : L"";
  ASSERT_TRUE(program.StartIdle(Quoted(opened) + range)) << program.Failure();
  std::wstring out;
  ASSERT_EQ(RenderThroughTheDialog(program, L"avi", c.templateName, typed, &out), "");
  EXPECT_EQ(out, typed);

  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, c.codec) << probed.Describe();
  EXPECT_EQ(probed.height, c.height) << probed.Describe();
  EXPECT_EQ(probed.rate, c.rate) << probed.Describe();
  if (std::string(c.codec) == "dvvideo") EXPECT_EQ(probed.topFieldFirst, 0) << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  for (unsigned seed : kSeeds) {
    const std::vector<int> chosen = SeededFrames(seed, probed.frames, kComparedFrames);
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(out, source, c.sourceChain, chosen, work, &why);
    ASSERT_EQ(measured.size(), chosen.size()) << "seed " << seed << ": " << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, c.minPsnr) << "seed " << seed << " frame " << m.frame;
      std::printf("RenderAsDialog %s seed %u frame %d: %.2f dB\n", c.name, seed, m.frame, m.psnr);
    }
  }
  DeleteFileW(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Templates, RenderAsDialog, ::testing::ValuesIn(kDialogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A format whose encoder this computer lacks (MP4 here): File > Render As
// with its template ends in the error box, which says why in words, and no
// file is left under the name; the project is still there to render another way.
TEST(RenderAsDialogFailure, AMissingEncoderIsNamedInTheErrorBox) {
  const StoreSnapshot store;  // the render keeps the last format chosen
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"render as missing encoder");
  const std::wstring typed = work + L"phone.mp4";
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"render_ntsc.dv"))) << program.Failure();
  std::wstring out;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"MP4", L"Handheld", typed, &out), "");
  HWND box = nullptr;
  std::wstring text;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    text = box ? program.BoxText(box) : L"";
    return text.find(L"An error occurred while rendering") != std::wstring::npos;
  }, kRenderTimeoutMs)) << "no error box; last box: " << Narrow(text) << "; " << program.Failure();
  EXPECT_NE(text.find(L"is not installed on this computer"), std::wstring::npos) << Narrow(text);
  EXPECT_EQ(text.find(L"Error 0x"), std::wstring::npos) << "a bare number: " << Narrow(text);
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  EXPECT_FALSE(FileExists(out)) << Narrow(out);
  EXPECT_FALSE(FileExists(out + L".rendering~"));
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Each kind of media opened and the program told to exit: it ends by itself
// with 0 and asks nothing about the project the line made. (A fault of the
// process's teardown after the program has ended, which the Wine process's
// own status shows, is out of this test's sight: NOT-DONE.md, "shutdown".)
TEST(CommandLineExit, EndsCleanlyAfterEveryKindOfMedia) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  for (const wchar_t* name : {L"tone.wav", L"render_ntsc.dv", L"render_hd.mp4", L"clip.mp4", L"render_still.png"}) {
    SCOPED_TRACE(Narrow(name));
    std::string failure;
    EXPECT_EQ(RunToTheEnd(Quoted(MediaFolder() + name) + L" -EXIT", &failure), 0u) << failure;
  }
}

// A render that cannot be written (its folder does not exist) ends the
// program with the job manager's failure code and leaves no file under the
// name; the same line with a project file and a render that works ends with 0.
TEST(CommandLineExit, AFailedRenderEndsWithTheFailureCode) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"render fails");
  const std::wstring source = MediaFolder() + L"render_ntsc.dv";
  const std::wstring missing = work + L"no such folder\\out.avi";
  std::string failure;
  EXPECT_EQ(RunToTheEnd(Quoted(source) + L" -RENDERAS " + Quoted(missing) + L" -EXIT", &failure),
            kFailedJobExitCode)
      << failure;
  EXPECT_FALSE(FileExists(missing));
  const std::wstring unknown = work + L"out.avi";
  EXPECT_EQ(RunToTheEnd(Quoted(source) + L" -RENDERAS " + Quoted(unknown + L"|No Such Template") + L" -EXIT", &failure),
            kFailedJobExitCode)
      << failure;
  EXPECT_FALSE(FileExists(unknown));
  // A saved project rendered from the command line ends with 0 once its file is there.
  const std::wstring project = work + L"clip.tav";
  EXPECT_EQ(RunToTheEnd(Quoted(source) + L" -SAVEAS " + Quoted(project) + L" -EXIT", &failure), 0u) << failure;
  ASSERT_TRUE(FileExists(project));
  const std::wstring again = work + L"again.avi";
  EXPECT_EQ(RunToTheEnd(Quoted(project) + L" -RENDERAS " + Quoted(again) + L" -EXIT", &failure), 0u) << failure;
  EXPECT_TRUE(FileExists(again));
}

}  // namespace
}  // namespace journey
