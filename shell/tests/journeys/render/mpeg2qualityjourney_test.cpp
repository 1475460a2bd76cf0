// The pictures of an MPEG-2 render against those of ffmpeg's own intra-only
// encoder at the same rate: tavro.exe renders a second of detailed pictures
// (moving test pictures under fresh noise in every sample, as a camera's
// grain) with the DVD PAL, DVD NTSC, Blu-ray and HDV templates from the
// command line, and ffmpeg codes the same pictures (the clip decoded and
// scaled to the template's size, 4:2:0) with mpeg2video -g 1 at the
// template's rate and decoder's buffer. Both streams' pictures are measured
// against those pictures: ours may fall at most 1 dB short of ffmpeg's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr DWORD kMpeg2QualityRenderTimeoutMs = 180000;
constexpr double kMpeg2QualityAllowedShortfallDb = 1.0;
constexpr char kMpeg2QualityDetail[] = "noise=alls=8:allf=t";

struct Mpeg2QualityCase {
  const char* name;
  const char* clip;        // the source's file name: its extension chooses the container
  const char* clipCoding;  // ffmpeg's coding of the source
  const char* clipSize;
  const char* rate;
  const wchar_t* file;     // the render's name
  const wchar_t* templ;
  const char* size;        // the template's picture
  const char* bitRate;     // the template's video rate, and its decoder's buffer in bits
  const char* buffer;
};

const Mpeg2QualityCase kMpeg2QualityCases[] = {
    {"DvdPal", "pal.avi", "-c:v dvvideo -pix_fmt yuv420p", "720x576", "25", L"dvd.mpg", L"DVD PAL", "720x576",
     "8000000", "1835008"},
    {"DvdNtsc", "ntsc.avi", "-c:v dvvideo -pix_fmt yuv411p", "720x480", "30000/1001", L"dvd_ntsc.mpg", L"DVD NTSC",
     "720x480", "8000000", "1835008"},
    {"BluRay", "hd.mp4", "-c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p", "1920x1080", "25",
     L"bluray.m2v", L"Blu-ray 1920 x 1080-50i", "1920x1080", "25000000", "9781248"},
    {"Hdv", "hd.mp4", "-c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p", "1920x1080", "25", L"hdv.m2t",
     L"HDV 1080-50i", "1440x1080", "25000000", "9781248"},
};

// gtest names a failing case by its template.
void PrintTo(const Mpeg2QualityCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Mpeg2QualityWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Mpeg2QualityPeerLog(const std::wstring& work) {
  std::ifstream in(UnixPath(work + L"peer.log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

DWORD Mpeg2QualityFfmpeg(std::vector<std::string> arguments, const std::wstring& work) {
  arguments.insert(arguments.begin(), {"-hide_banner", "-nostdin", "-y"});
  return RunHostProgram("ffmpeg", arguments, work);
}

// The PSNR (ffmpeg's average over Y, U and V) of a stream's first `frames`
// pictures against the raw 4:2:0 pictures `reference`; below 0 on failure.
double Mpeg2QualityStreamPsnr(const std::wstring& stream, const std::wstring& reference, const std::string& size, int frames,
                  const std::wstring& work) {
  const std::wstring decoded = work + L"decoded.yuv";
  if (Mpeg2QualityFfmpeg({"-loglevel", "error", "-i", UnixPath(stream), "-frames:v", std::to_string(frames), "-f", "rawvideo",
              "-pix_fmt", "yuv420p", UnixPath(decoded)},
             work) != 0)
    return -1;
  if (Mpeg2QualityFfmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-i", UnixPath(decoded), "-f", "rawvideo",
              "-pix_fmt", "yuv420p", "-s", size, "-i", UnixPath(reference), "-lavfi", "[0:v][1:v]psnr", "-f", "null",
              "-"},
             work) != 0)
    return -1;
  const std::string log = Mpeg2QualityPeerLog(work);
  const size_t at = log.rfind("average:");
  return at == std::string::npos ? -1 : std::atof(log.c_str() + at + 8);
}

class Mpeg2Quality : public ::testing::TestWithParam<Mpeg2QualityCase> {};

TEST_P(Mpeg2Quality, RendersWithinADecibelOfFfmpegsIntraEncoderAtTheSameRate) {
  const Mpeg2QualityCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"mpeg2 quality ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring clip = work + std::wstring(c.clip, c.clip + strlen(c.clip));
  std::vector<std::string> make = {"-loglevel", "error", "-f", "lavfi", "-i",
                                   std::string("testsrc2=size=") + c.clipSize + ":rate=" + c.rate + "," +
                                       kMpeg2QualityDetail,
                                   "-t", "1"};
  for (const std::string& w : Mpeg2QualityWords(c.clipCoding)) make.push_back(w);
  make.push_back(UnixPath(clip));
  ASSERT_EQ(Mpeg2QualityFfmpeg(make, work), 0u) << Mpeg2QualityPeerLog(work);

  const std::wstring out = work + c.file;
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(L"\"" + clip + L"\" -RENDERAS \"" + out + L"|" + c.templ + L"\" -EXIT"))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                                kMpeg2QualityRenderTimeoutMs))
      << program.Failure() << (program.OpenBox() ? "; box: " + Narrow(program.BoxText(program.OpenBox())) : "");
  EXPECT_EQ(program.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(out));
  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_GT(probed.frames, 0) << probed.Describe();

  // The clip's pictures at the template's size, as ffmpeg's encoder takes them.
  const std::wstring reference = work + L"reference.yuv", theirs = work + L"theirs.m2v";
  ASSERT_EQ(Mpeg2QualityFfmpeg({"-loglevel", "error", "-i", UnixPath(clip), "-vf", std::string("scale=s=") + c.size + ":flags=bicubic",
                    "-pix_fmt", "yuv420p", "-f", "rawvideo", UnixPath(reference)},
                   work),
            0u)
      << Mpeg2QualityPeerLog(work);
  ASSERT_EQ(Mpeg2QualityFfmpeg({"-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", c.size, "-r", c.rate, "-i",
                    UnixPath(reference), "-c:v", "mpeg2video", "-g", "1", "-b:v", c.bitRate, "-maxrate", c.bitRate,
                    "-bufsize", c.buffer, "-flags", "+ildct+ilme", UnixPath(theirs)},
                   work),
            0u)
      << Mpeg2QualityPeerLog(work);

  const double ours = Mpeg2QualityStreamPsnr(out, reference, c.size, probed.frames, work);
  const double ffmpegs = Mpeg2QualityStreamPsnr(theirs, reference, c.size, probed.frames, work);
  ASSERT_GT(ours, 0.0) << Mpeg2QualityPeerLog(work);
  ASSERT_GT(ffmpegs, 0.0) << Mpeg2QualityPeerLog(work);
  std::printf("%s: %d pictures at %.2f dB, ffmpeg's mpeg2video -g 1 at %.2f dB\n", c.name, probed.frames, ours,
              ffmpegs);
  EXPECT_GE(ours, ffmpegs - kMpeg2QualityAllowedShortfallDb) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Journeys, Mpeg2Quality, ::testing::ValuesIn(kMpeg2QualityCases),
                         [](const ::testing::TestParamInfo<Mpeg2QualityCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace journey
