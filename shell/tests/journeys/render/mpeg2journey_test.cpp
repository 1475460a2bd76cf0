// MPEG-2 renders as a user asks for them from the command line: tavro.exe
// opens a clip, renders it with a DVD, HDV or Blu-ray template to the file
// named and ends by itself. ffprobe reads the file's stream (size, rate,
// display aspect, field order, profile and level), ffmpeg and mpeg2dec decode
// it without a complaint to the same pictures, and its pictures are compared
// with ffmpeg's decode of the source at seeded frames. The program and transport streams carry the
// clip's sound: ffprobe finds the DVD's LPCM or HDV's Layer II stream
// starting with the pictures, and ffmpeg's decode of it matches ffmpeg's
// decode of the clip's own sound sample for sample, also when the HDV
// template is chosen in File > Render As. The DVD's program streams read
// back through the disc library's program-stream reader give ffprobe's
// pictures and packet times, seeks land on the frames asked for, and its
// LPCM reader gives ffmpeg's decode of the sound byte for byte. They are
// DVD video objects: a navigation pack heads each group of pictures, with
// the addresses, times and pointers of its unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/tests/journeys/peers/dvdvideoobject.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/mpeg2decpeer.h"
#include "shell/tests/journeys/peers/mpeg2stream.h"
#include "shell/tests/journeys/peers/programstreamindex.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/threaddump.h"

namespace journey {
namespace {

constexpr DWORD kMpeg2JourneyRenderTimeoutMs = 180000;
constexpr int kMpeg2JourneyComparedFrames = 5;
constexpr unsigned kMpeg2JourneySeeds[] = {116u, 2116u};
// mpeg2dec's pictures against ffmpeg's: the two decoders' inverse transforms
// round a few samples apart, nothing more (measured 71.8 to 73.6 dB for the
// four templates' lowest pictures; a misread macroblock would take a picture
// under 40).
constexpr double kMpeg2JourneyTwoDecodersPsnr = 60.0;


DWORD Mpeg2JourneyRunToTheEnd(const std::wstring& arguments, std::string* failure) {
  RunningProgram program;
  program.AllowBoxes(true);
  if (!program.Start(arguments)) {
    *failure = program.Failure();
    return 0xDEAD;
  }
  if (!program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                         kMpeg2JourneyRenderTimeoutMs)) {
    *failure = program.Failure();
    if (HWND box = program.OpenBox()) *failure += "; box: " + Narrow(program.BoxText(box));
    *failure += ThreadDumpNote(program.Process());
    return 0xDEAD;
  }
  return program.WaitForExit();
}

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(UnixPath(path));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ffprobe's word for a key of the first video stream ("" when it has none).
std::string Probed(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 1;
  return text.substr(start, text.find('\n', start) - start);
}

struct Mpeg2Case {
  const char* name;
  const wchar_t* source;     // in the journey media
  const wchar_t* file;       // the output's name: its extension chooses the container
  const wchar_t* templ;
  const char* sourceChain;   // ffmpeg's conversion of the source to the render's format
  const char* formatName;    // ffprobe's name of the container
  int width, height;
  const char* rate;
  const char* displayAspect;
  const char* fieldOrder;    // ffprobe's: tt (top first), bb (bottom first), progressive
  const char* level;         // ffprobe's level number: 8 Main, 6 High-1440, 4 High
  double minPsnr;
};

// The bars: at these rates the coding costs little (ffmpeg's own intra-only
// encode, mpeg2video -g 1, of the same sources at the same rates measures 49
// to 50 dB against them), so the pictures are bounded by the engine's decode
// to RGB and the encoder's 4:2:0 planes of it, which give back the sources'
// chroma. Measured: 46.3 dB or more for DVD PAL, 43.5 for the 4:3 NTSC clip
// between bars in the wide frame, 50.5 for the Blu-ray stream, 44.3 for HDV
// (whose source goes through ffmpeg's scaling as well); the bars leave 1.5
// to 2 dB for another machine's rounding.
const Mpeg2Case kCases[] = {
    {"DvdPal", L"render_pal.dv", L"dvd.mpg", L"DVD PAL", "", "mpeg", 720, 576, "25/1", "4:3", "bb", "8", 44.5},
    // The 4:3 clip keeps its aspect in the 16:9 frame: 540 pixels of 40:33 wide, between black bars.
    {"DvdNtscWide", L"render_ntsc.dv", L"dvd_ntsc.mpg", L"DVD NTSC Widescreen", "scale=540:480,pad=720:480:90:0",
     "mpeg", 720, 480, "30000/1001", "16:9", "bb", "8", 42.0},
    {"BluRay1080i", L"render_hd.mp4", L"bluray.m2v", L"Blu-ray 1920 x 1080-50i", "", "mpegvideo", 1920, 1080,
     "25/1", "16:9", "tt", "4", 48.5},
    {"Hdv", L"render_hd.mp4", L"hdv.m2t", L"HDV 1080-50i", "scale=1440:1080", "mpegts", 1440, 1080, "25/1", "16:9",
     "tt", "6", 42.5},
};

class Mpeg2Render : public ::testing::TestWithParam<Mpeg2Case> {};

TEST_P(Mpeg2Render, HasTheTemplatesStreamAndTheSourcesPictures) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const Mpeg2Case& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"mpeg2 ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring source = MediaFolder() + c.source;
  const std::wstring out = work + c.file;
  std::string failure;
  EXPECT_EQ(Mpeg2JourneyRunToTheEnd(Quoted(source) + L" -RENDERAS " + Quoted(out + L"|" + c.templ) + L" -EXIT", &failure), 0u)
      << failure;
  ASSERT_TRUE(FileExists(out)) << failure;
  EXPECT_FALSE(FileExists(out + L".rendering~"));

  EXPECT_EQ(CheckMpeg2Stream(out, {c.formatName, c.width, c.height, c.rate, c.displayAspect, c.fieldOrder, c.level},
                             work),
            "")
      << c.name;

  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_GT(probed.frames, kMpeg2JourneyComparedFrames) << probed.Describe();
  // mpeg2dec decodes it as well, without a word, to ffmpeg's pictures.
  Mpeg2decDecode second;
  EXPECT_EQ(CheckMpeg2decDecode(out, c.formatName, c.width, c.height, probed.frames, kMpeg2JourneyTwoDecodersPsnr,
                                work, &second),
            "")
      << c.name;
  std::printf("%s: mpeg2dec's %d pictures at %.2f dB or more against ffmpeg's\n", c.name, second.pictures,
              second.lowestPsnr);
  // A DVD's program stream as the disc library's reader indexes it.
  if (std::string(c.formatName) == "mpeg") {
    EXPECT_EQ(CheckProgramStreamIndex(out, work, probed.frames), "") << c.name;
    // A DVD's video object: a unit of navigation pack and group for every 12 (PAL) or 15 (NTSC) pictures.
    const bool pal = std::string(c.rate) == "25/1";
    EXPECT_EQ(CheckDvdVideoObject(out, probed.frames, pal ? 12 : 15, pal ? 25.0 : 30000.0 / 1001.0), "") << c.name;
  }
  for (unsigned seed : kMpeg2JourneySeeds) {
    const std::vector<int> chosen = SeededFrames(seed, probed.frames, kMpeg2JourneyComparedFrames);
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(out, source, c.sourceChain, chosen, work, &why);
    ASSERT_EQ(measured.size(), chosen.size()) << "seed " << seed << ": " << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, c.minPsnr) << c.name << " seed " << seed << " frame " << m.frame;
      std::printf("%s seed %u frame %d: %.2f dB\n", c.name, seed, m.frame, m.psnr);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, Mpeg2Render, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Mpeg2Case>& info) { return std::string(info.param.name); });

// ffmpeg's decode of a file's first sound stream as 48 kHz stereo floats.
std::vector<float> DecodedSound(const std::wstring& file, const std::wstring& work, const std::wstring& name) {
  const std::wstring raw = work + name;
  DeleteFileW(raw.c_str());
  RunHostProgram("ffmpeg",
                 {"-hide_banner", "-nostdin", "-v", "warning", "-i", UnixPath(file), "-map", "0:a:0", "-ac", "2", "-ar",
                  "48000", "-f", "f32le", "-c:a", "pcm_f32le", "-y", UnixPath(raw)},
                 work);
  std::vector<float> samples;
  FILE* f = _wfopen(raw.c_str(), L"rb");
  if (!f) return samples;
  float block[4096];
  for (size_t n; (n = fread(block, sizeof(float), 4096, f)) > 0;) samples.insert(samples.end(), block, block + n);
  fclose(f);
  return samples;
}

struct SoundCase {
  const char* name;
  const wchar_t* file;
  const wchar_t* templ;
  const char* codec;  // ffprobe's name of the sound stream's coding
  double minSnrDb;    // of ours against the clip's sound
  size_t lead;        // sample frames of silence the sound starts with before the pictures
};
// The LPCM is the clip's 16-bit sound within the last bit of the engine's
// mix (measured 87.2 dB); Layer II at 384 kbit/s codes the clip's 600 Hz
// tone at 55 dB, its stream one frame ahead of the pictures (the decoder's
// delay made up with silence).
const SoundCase kSoundCases[] = {
    {"DvdPal", L"dvd_sound.mpg", L"DVD PAL", "pcm_dvd", 80.0, 0},
    {"Hdv", L"hdv_sound.m2t", L"HDV 1080-50i", "mp2", 45.0, 1152},
};

// The rendered file's sound against the clip's: its stream as ffprobe sees
// it, a decode without a word, and ffmpeg's decode of it sample for sample.
void CheckSound(const std::wstring& out, const std::wstring& source, const std::wstring& work, const SoundCase& c) {
  const std::wstring probe = work + L"soundprobe.txt";
  auto probed = [&](const char* stream) {
    DeleteFileW(probe.c_str());
    RunHostProgram("ffprobe",
                   {"-v", "error", "-select_streams", stream, "-show_entries",
                    "stream=codec_name,sample_rate,channels,start_time", "-of", "default=noprint_wrappers=1", "-o",
                    UnixPath(probe), UnixPath(out)},
                   work);
    return ReadAll(probe);
  };
  const std::string sound = probed("a:0"), pictures = probed("v:0");
  EXPECT_EQ(Probed(sound, "codec_name"), c.codec) << sound;
  EXPECT_EQ(Probed(sound, "sample_rate"), "48000") << sound;
  EXPECT_EQ(Probed(sound, "channels"), "2") << sound;
  ASSERT_FALSE(Probed(sound, "start_time").empty()) << sound;
  ASSERT_FALSE(Probed(pictures, "start_time").empty()) << pictures;
  EXPECT_NEAR(std::stod(Probed(pictures, "start_time")) - std::stod(Probed(sound, "start_time")),
              double(c.lead) / 48000.0, 1e-4)
      << sound << pictures;

  // The whole file decodes without a word from the decoder.
  EXPECT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "warning", "-i", UnixPath(out), "-f", "null",
                                      "-"},
                           work),
            0u);
  EXPECT_EQ(ReadAll(work + L"peer.log"), "") << "ffmpeg's decode of " << c.name;

  const std::vector<float> theirs = DecodedSound(source, work, L"clip.f32");
  const std::vector<float> ours = DecodedSound(out, work, L"ours.f32");
  ASSERT_GT(theirs.size(), 2u * 40000u) << "the clip's sound";
  // At least the clip's length (a last Layer II frame runs on in silence).
  ASSERT_GE(ours.size(), theirs.size() + 2 * c.lead) << "samples";
  double signal = 0, noise = 0, before = 0;
  for (size_t i = 0; i < 2 * c.lead; ++i) before += double(ours[i]) * ours[i];
  // Silent to -60 dB: the filter bank's ringing runs a little ahead of the sound's start.
  if (c.lead) EXPECT_LT(before / double(2 * c.lead), 1e-6) << "the lead is silent";
  for (size_t i = 0; i < theirs.size(); ++i) {
    const double mine = ours[i + 2 * c.lead];
    signal += double(theirs[i]) * theirs[i];
    noise += (mine - theirs[i]) * (mine - theirs[i]);
  }
  ASSERT_GT(signal, 0.0);
  const double snr = noise > 0 ? 10.0 * std::log10(signal / noise) : 200.0;
  std::printf("%s: the sound at %.2f dB against the clip's\n", c.name, snr);
  EXPECT_GE(snr, c.minSnrDb) << c.name;
}

class Mpeg2Sound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(Mpeg2Sound, CarriesTheClipsSoundFromThePicturesStart) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const SoundCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"mpeg2 sound ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring source = MediaFolder() + L"render_pal.dv";
  const std::wstring out = work + c.file;
  std::string failure;
  EXPECT_EQ(Mpeg2JourneyRunToTheEnd(Quoted(source) + L" -RENDERAS " + Quoted(out + L"|" + c.templ) + L" -EXIT", &failure), 0u)
      << failure;
  ASSERT_TRUE(FileExists(out)) << failure;
  CheckSound(out, source, work, c);
  // A DVD's sound as the disc library's LPCM reader takes it out of the program stream.
  if (std::string(c.codec) == "pcm_dvd") EXPECT_EQ(CheckProgramStreamLpcm(out, work), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Journeys, Mpeg2Sound, ::testing::ValuesIn(kSoundCases),
                         [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

// File > Render As with the HDV template: choosing it turns the typed .mpg
// into .m2t, and the file is a transport stream with the clip's sound.
TEST(Mpeg2Sound, RenderAsHdvWritesATransportStreamWithTheSound) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"mpeg2 sound render as hdv");
  const std::wstring source = MediaFolder() + L"render_pal.dv";
  const std::wstring typed = work + L"dialog.mpg";
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(source))) << program.Failure();
  std::wstring out;
  ASSERT_EQ(RenderThroughTheDialog(program, L"m2t", L"HDV 1080-50i", typed, &out), "");
  EXPECT_EQ(out, work + L"dialog.m2t");
  EXPECT_FALSE(FileExists(typed));
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, "mpeg2video") << probed.Describe();
  EXPECT_EQ(probed.width, 1440) << probed.Describe();
  CheckSound(out, source, work, kSoundCases[1]);
}

}  // namespace
}  // namespace journey
