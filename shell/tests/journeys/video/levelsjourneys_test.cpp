// The one levels rule end to end: the same grey ramp as NTSC DV, H.264,
// Motion JPEG and a PNG still (make_levels_media.sh) opened together on the
// command line, so that they follow one another on the timeline, and
// rendered by tavro.exe. ffmpeg's decode of the uncompressed render gives
// back the ramp's own computer RGB within one code for every kind of source;
// a DV render of the H.264 clip keeps luma inside 16-235 (black at 16, white
// at 235) and the time after the clip, where nothing is, is luma 16, as is
// the black a fade-out ends at. The same sources in a floating-point
// full-range project give the ramp back too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr DWORD kLevelsJourneysRenderTimeoutMs = 180000;
constexpr int kWidth = 720, kHeight = 480;
constexpr int kBars = 8, kBarWidth = kWidth / kBars;
// A window at each bar's middle that stays inside the bar however the engine
// fits a square-pixel source into the DV project's frame (a tenth either way).
constexpr int kWindowHalfWidth = 8, kWindowTop = 200, kWindowBottom = 280;
constexpr int kFramesPerSource = 30;  // one second each at 30000/1001
constexpr double kLevelTolerance = 1.0;
constexpr int kStudioBlack = 16, kStudioWhite = 235;


// The ramp's bar k in computer RGB, as make_levels_media.sh draws it.
int BarLevel(int k) { return static_cast<int>(std::lround(255.0 * k / (kBars - 1))); }

DWORD RunToTheEnd(const std::wstring& arguments, std::string* failure) {
  RunningProgram program;
  program.AllowBoxes(true);
  if (!program.Start(arguments)) {
    *failure = program.Failure();
    return 0xDEAD;
  }
  if (!program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                         kLevelsJourneysRenderTimeoutMs)) {
    *failure = program.Failure();
    if (HWND box = program.OpenBox()) *failure += "; box: " + Narrow(program.BoxText(box));
    return 0xDEAD;
  }
  return program.WaitForExit();
}

std::vector<uint8_t> LevelsJourneysReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffmpeg's decode of the chosen frames of `file` as raw frames of `pixelFormat`.
std::vector<uint8_t> PeerFrames(const std::wstring& file, const std::vector<int>& frames, const char* pixelFormat,
                                const std::wstring& work) {
  std::string pick = "select='";
  for (size_t i = 0; i < frames.size(); ++i) pick += (i ? "+eq(n," : "eq(n,") + std::to_string(frames[i]) + ")";
  pick += "'";
  const std::wstring raw = work + L"frames.raw";
  DeleteFileW(raw.c_str());
  RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf", pick,
                            "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", pixelFormat, UnixPath(raw)},
                 work);
  return LevelsJourneysReadBytes(raw);
}

// The mean of one channel over bar k's window in a frame of `bytesPerPixel`
// interleaved channels (1 for a luma plane).
double BarMean(const uint8_t* frame, int bytesPerPixel, int channel, int k) {
  const int middle = k * kBarWidth + kBarWidth / 2;
  double sum = 0;
  int count = 0;
  for (int y = kWindowTop; y < kWindowBottom; ++y)
    for (int x = middle - kWindowHalfWidth; x < middle + kWindowHalfWidth; ++x, ++count)
      sum += frame[(size_t(y) * kWidth + x) * bytesPerPixel + channel];
  return sum / count;
}

// Renders the media on one command line into `out` with the template; the
// file `written` (`out` when empty) must be there afterwards.
void Render(const std::vector<std::wstring>& media, const std::wstring& range, const std::wstring& out,
            const wchar_t* templ, const std::wstring& written = std::wstring()) {
  std::wstring line;
  for (const std::wstring& m : media) line += Quoted(MediaFolder() + m) + L" ";
  line += L"-TIMESELECT:" + range + L" -RENDERAS " + Quoted(out + L"|" + templ) + L" -EXIT";
  std::string failure;
  ASSERT_EQ(RunToTheEnd(line, &failure), 0u) << failure;
  ASSERT_TRUE(FileExists(written.empty() ? out : written)) << failure;
}

const wchar_t* const kSources[] = {L"ramp.dv", L"ramp.mp4", L"ramp_mjpeg.avi", L"ramp.png"};

// ffmpeg's decode of the middle frame of each source's second in `out` gives
// back the ramp within one code, every bar and channel.
void ExpectTheRampBack(const std::wstring& out, const std::wstring& work, const char* what) {
  std::vector<int> frames;  // the middle of each source's second
  for (size_t s = 0; s < std::size(kSources); ++s) frames.push_back(int(s) * kFramesPerSource + kFramesPerSource / 2);
  const std::vector<uint8_t> rgb = PeerFrames(out, frames, "rgb24", work);
  const size_t frameBytes = size_t(kWidth) * kHeight * 3;
  ASSERT_EQ(rgb.size(), frameBytes * frames.size()) << "ffmpeg's decode of " << Narrow(out);
  for (size_t s = 0; s < frames.size(); ++s) {
    for (int k = 0; k < kBars; ++k) {
      for (int c = 0; c < 3; ++c) {
        const double got = BarMean(rgb.data() + s * frameBytes, 3, c, k);
        std::printf("%s: %s bar %d channel %d: %.2f (ramp %d)\n", what, Narrow(kSources[s]).c_str(), k, c, got,
                    BarLevel(k));
        EXPECT_NEAR(got, BarLevel(k), kLevelTolerance) << Narrow(kSources[s]) << " bar " << k << " channel " << c;
      }
    }
  }
}

TEST(LevelsJourney, EveryKindOfSourceGivesTheRampBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"levels every source");
  const std::wstring out = work + L"ramp.avi";
  ASSERT_NO_FATAL_FAILURE(
      Render(std::vector<std::wstring>(std::begin(kSources), std::end(kSources)), L"0;4", out, L"NTSC Uncompressed"));
  ExpectTheRampBack(out, work, "8-bit");
}

// Every writer of pictures stores the same computer RGB: the ramp's still
// rendered by tavro.exe through each kind of template (the project's frame
// fitted into the template's) and read back by ffmpeg holds each bar's level
// in a run of columns across the middle rows: black at 0 and white at 255,
// within one code (two for the JPEG coders).
struct WriterCase {
  const char* name;
  const wchar_t* templ;
  const wchar_t* file;       // what the render is asked to write
  const wchar_t* readBack;   // the file ffmpeg reads (an image sequence's first picture)
  double tolerance;
};
const WriterCase kWriters[] = {
    {"NtscUncompressed", L"NTSC Uncompressed", L"ramp.avi", L"ramp.avi", kLevelTolerance},
    {"PalUncompressed", L"PAL Uncompressed", L"ramp.avi", L"ramp.avi", kLevelTolerance},
    {"PalMotionJpeg", L"PAL Motion JPEG", L"ramp.avi", L"ramp.avi", 2.0},
    {"HdMotionJpeg", L"HD 1080-25p Motion JPEG", L"ramp.avi", L"ramp.avi", 2.0},
    {"PngSequence", L"PNG Sequence 1080-25p", L"ramp.png", L"ramp0000.png", kLevelTolerance},
    {"JpegSequence", L"JPEG Sequence 1080-25p", L"ramp.jpg", L"ramp0000.jpg", 2.0},
};

class LevelsWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(LevelsWriters, StoreTheRampsComputerRgb) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const WriterCase& c = GetParam();
  const std::wstring work = WorkFolder(L"levels writer " + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring readBack = work + c.readBack;
  ASSERT_NO_FATAL_FAILURE(Render({L"ramp.png"}, L"0;0.2", work + c.file, c.templ, readBack));
  const ProbedVideo probed = ProbeVideo(readBack, work);
  ASSERT_GT(probed.width, 0) << probed.Describe();
  const std::vector<uint8_t> rgb = PeerFrames(readBack, {0}, "rgb24", work);
  ASSERT_EQ(rgb.size(), size_t(probed.width) * probed.height * 3) << probed.Describe();
  // Each column's mean over the middle fifth of the rows, per channel.
  const int top = probed.height * 2 / 5, bottom = probed.height * 3 / 5;
  std::vector<double> columns(size_t(probed.width) * 3, 0.0);
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < probed.width; ++x)
      for (int ch = 0; ch < 3; ++ch)
        columns[size_t(x) * 3 + ch] += rgb[(size_t(y) * probed.width + x) * 3 + ch] / double(bottom - top);
  // A bar shows as a run of a fortieth of the width whose every channel lies at its level.
  const int run = probed.width / 40;
  for (int k = 0; k < kBars; ++k) {
    int longest = 0, current = 0;
    for (int x = 0; x < probed.width; ++x) {
      bool at = true;
      for (int ch = 0; ch < 3; ++ch) at = at && std::fabs(columns[size_t(x) * 3 + ch] - BarLevel(k)) <= c.tolerance;
      current = at ? current + 1 : 0;
      longest = std::max(longest, current);
    }
    std::printf("%s: bar %d (level %d) holds %d columns\n", c.name, k, BarLevel(k), longest);
    EXPECT_GE(longest, run) << c.name << ": bar " << k << " at level " << BarLevel(k);
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, LevelsWriters, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// The same sources in a project of 32-bit floating point, full range (Project
// Properties' third pixel format: a compositing gamma), whose pictures hold
// computer RGB: each kind enters expanded and leaves compressed, so the
// render still gives the ramp back, at the video gamma and in linear light.
TEST(LevelsJourney, AFloatingPointFullRangeProjectGivesTheRampBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  for (double gamma : {2.222, 1.0}) {
    const std::string what = "float, gamma " + std::to_string(gamma).substr(0, 5);
    SCOPED_TRACE(what);
    const std::wstring work = WorkFolder(L"levels float " + std::to_wstring(int(gamma * 1000)));
    const std::wstring made = work + L"made.tav", floats = work + L"float.tav", out = work + L"ramp.avi";
    std::wstring line;
    for (const wchar_t* m : kSources) line += Quoted(MediaFolder() + m) + L" ";
    std::string failure;
    ASSERT_EQ(RunToTheEnd(line + L"-SAVEAS:" + Quoted(made) + L" -EXIT", &failure), 0u) << failure;
    QZPROJECT* project = nullptr;
    // This process reads no media: the open succeeds with its media offline.
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
    ASSERT_NE(project, nullptr);
    const int context = Project_GetActiveVideoContext(project, FALSE);
    tQZVIDEOEXTENSION format{};
    Project_GetVideoFormat(project, context, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
    VideoExtension_SetGamma(format, gamma);
    EXPECT_EQ(Project_SetVideoFormat(project, context, kQzPixelFormatFloat, &format, nullptr, nullptr, nullptr, nullptr,
                                     0.0),
              S_OK);
    EXPECT_EQ(Project_SaveToPath(project, floats.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
    ASSERT_EQ(RunToTheEnd(Quoted(floats) + L" -TIMESELECT:0;4 -RENDERAS " + Quoted(out + L"|NTSC Uncompressed") +
                              L" -EXIT",
                          &failure),
              0u)
        << failure;
    ASSERT_TRUE(FileExists(out)) << failure;
    ExpectTheRampBack(out, work, what.c_str());
    DeleteFileW(out.c_str());
    DeleteFileW(floats.c_str());
    DeleteFileW(made.c_str());
  }
}

TEST(LevelsJourney, ADvRenderOfH264KeepsStudioLuma) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"levels dv of h264");
  const std::wstring out = work + L"ramp_dv.avi";
  // The clip's second, then a second with nothing on the timeline.
  ASSERT_NO_FATAL_FAILURE(Render({L"ramp.mp4"}, L"0;2", out, L"NTSC DV"));
  const std::vector<int> frames = {kFramesPerSource / 2, kFramesPerSource + kFramesPerSource / 2};
  const std::vector<uint8_t> yuv = PeerFrames(out, frames, "yuv411p", work);
  const size_t lumaBytes = size_t(kWidth) * kHeight, frameBytes = lumaBytes * 3 / 2;
  ASSERT_EQ(yuv.size(), frameBytes * frames.size()) << "ffmpeg's decode of " << Narrow(out);
  const uint8_t* clip = yuv.data();
  for (int k = 0; k < kBars; ++k) {
    const double expected = kStudioBlack + (kStudioWhite - kStudioBlack) * BarLevel(k) / 255.0;
    const double got = BarMean(clip, 1, 0, k);
    std::printf("DV of H.264 bar %d: luma %.2f (studio %.2f)\n", k, got, expected);
    EXPECT_NEAR(got, expected, kLevelTolerance + 0.5) << "bar " << k;
  }
  // Almost every luma sample of the clip's frame lies inside 16-235 (the
  // coding's ringing at the bars' edges aside).
  std::vector<uint8_t> luma(clip, clip + lumaBytes);
  std::sort(luma.begin(), luma.end());
  EXPECT_GE(luma[lumaBytes / 200], kStudioBlack - 1) << "the darkest half percent";
  EXPECT_LE(luma[lumaBytes - 1 - lumaBytes / 200], kStudioWhite + 1) << "the brightest half percent";
  // Nothing on the timeline is studio black.
  const uint8_t* gap = yuv.data() + frameBytes;
  for (size_t i = 0; i < lumaBytes; ++i) ASSERT_EQ(gap[i], kStudioBlack) << "luma sample " << i << " of the gap";
}

// A fade-out to black of the H.264 clip over its last half second, rendered
// to DV: the black bar stays at luma 16 in every frame of the fade (a fade
// towards luma 0 would take it below legal black), the white bar falls
// towards 16 frame by frame, and every bar of the last frame lies within a
// tenth of the ramp's studio range above 16; the frame after the fade is
// luma 16 in every sample.
TEST(LevelsJourney, AFadeToBlackEndsAtStudioBlack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"levels fade to black");
  const std::wstring made = work + L"made.tav", faded = work + L"faded.tav", out = work + L"fade_dv.avi";
  std::string failure;
  ASSERT_EQ(RunToTheEnd(Quoted(MediaFolder() + L"ramp.mp4") + L" -SAVEAS:" + Quoted(made) + L" -EXIT", &failure), 0u)
      << failure;
  constexpr int kFadeFrames = kFramesPerSource / 2;
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
    int fadedEvents = 0;
    for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      if (track->type != QZTRACK_VIDEO || !track->events) continue;
      for (int e = 0; e < track->events->count; ++e) {
        QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
        QZFADERECORD fade = event->fade;
        fade.fadeOut = event->length / 2;  // as the event's fade handle drawn back half the clip
        ASSERT_TRUE(SUCCEEDED(Event_SetFadeRecord(event, &fade)));
        ++fadedEvents;
      }
    }
    ASSERT_EQ(fadedEvents, 1) << "the clip's video event";
    ASSERT_EQ(Project_SaveToPath(project, faded.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  }
  ASSERT_EQ(RunToTheEnd(Quoted(faded) + L" -TIMESELECT:0;1.2 -RENDERAS " + Quoted(out + L"|NTSC DV") + L" -EXIT",
                        &failure),
            0u)
      << failure;
  ASSERT_TRUE(FileExists(out)) << failure;
  std::vector<int> frames;
  for (int f = kFramesPerSource - kFadeFrames; f < kFramesPerSource; ++f) frames.push_back(f);
  frames.push_back(kFramesPerSource);  // the first frame after the fade
  const std::vector<uint8_t> yuv = PeerFrames(out, frames, "yuv411p", work);
  const size_t lumaBytes = size_t(kWidth) * kHeight, frameBytes = lumaBytes * 3 / 2;
  ASSERT_EQ(yuv.size(), frameBytes * frames.size()) << "ffmpeg's decode of " << Narrow(out);
  const uint8_t* after = yuv.data() + (frames.size() - 1) * frameBytes;
  for (size_t i = 0; i < lumaBytes; ++i) ASSERT_EQ(after[i], kStudioBlack) << "luma sample " << i << " after the fade";
  frames.pop_back();
  double previousWhite = kStudioWhite + kLevelTolerance;
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint8_t* frame = yuv.data() + i * frameBytes;
    const double black = BarMean(frame, 1, 0, 0), white = BarMean(frame, 1, 0, kBars - 1);
    std::printf("fade frame %d: black bar %.2f, white bar %.2f\n", frames[i], black, white);
    EXPECT_NEAR(black, kStudioBlack, kLevelTolerance) << "frame " << frames[i];
    EXPECT_LE(white, previousWhite) << "frame " << frames[i];
    previousWhite = white;
  }
  const uint8_t* last = yuv.data() + (frames.size() - 1) * frameBytes;
  for (int k = 0; k < kBars; ++k)
    EXPECT_NEAR(BarMean(last, 1, 0, k), kStudioBlack + (kStudioWhite - kStudioBlack) * 0.05,
                (kStudioWhite - kStudioBlack) * 0.05 + kLevelTolerance)
        << "bar " << k << " of the fade's last frame";
}

}  // namespace
}  // namespace journey
