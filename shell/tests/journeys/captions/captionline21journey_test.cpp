// Line 21 of a render, both fields, as the user gets them: a project made
// from NTSC DV, captions on CC1 and CC3 imported by File > Import Closed
// Captioning, rendered by "-RENDERAS out.avi|<template> -EXIT" through the
// user's own AVI template of the 720 x 486 frame that carries line 21 (made
// from "NTSC Uncompressed", kept in the settings as the template editor
// keeps it).
// ffmpeg's readeia608 reads both line-21 rows of every rendered frame: field
// 1 carries the caption text stream's CC1 pairs, field 2 its CC3 pairs. The
// side file "out.avi.scc" the render writes from the text stream is the one
// made from ffmpeg's pairs, with the CC3 caption on a line of its own, and
// ttconv reads it into the same captions, shown within a frame of ours. The
// AVI opened again without its side file: the program reads its line-21 rows
// back into the same side file.
#include <gtest/gtest.h>

#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "captions/files/captionformats.h"
#include "captions/files/captionsidefile.h"
#include "captions/files/timecodes.h"
#include "framework/rounding.h"
#include "kernel/fileio/qzrenderformat.h"
#include "captions/streams/captiontags.h"
#include "captions/streams/captiontext.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "render/captions/rendercaptions.h"
#include "shell/tests/journeys/captions/captionsteps.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/render/storedtemplate.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int32_t kLine21Width = 720, kLine21Height = 486;
constexpr uint16_t kNullPair = 0x8080;
// The frame rate of the template the render takes ("NTSC Uncompressed").
constexpr double kTemplateRate = 30000.0 / 1001.0;
constexpr DWORD kExtractionMs = 120000;

// "Hi" on CC1 loaded from frame 2, "Lo" on CC3 from frame 5, "Yo" on CC1 from
// frame 14; CC3 erased at frame 20, CC1 at 26.
const char kBothFieldsScc[] =
    "Scenarist_SCC V1.0\r\n\r\n"
    "00:00:00:02\t9420 9420 94ae 9452 c8e9 942f 942f\r\n\r\n"
    "00:00:00:05\t1520 1520 15ae 1552 4cef 152f 152f\r\n\r\n"
    "00:00:00:14\t9420 9420 94ae 9452 d9ef 942f 942f\r\n\r\n"
    "00:00:00:20\t152c 152c\r\n\r\n"
    "00:00:00:26\t942c 942c\r\n";

// A frame's line-21 pairs: field 1 always, field 2 when the frame has one.
struct Line21Frame {
  uint16_t field1 = kNullPair;
  bool hasField2 = false;
  uint16_t field2 = kNullPair;
};

std::string Contents(const std::wstring& path) {
  bool found = false;
  return ReadBytes(path, &found);
}

std::string Hex(uint16_t pair) {
  char text[8];
  std::snprintf(text, sizeof(text), "%04x", pair);
  return text;
}

// ffmpeg's readeia608 of every frame: the rows it found, upper row first.
std::vector<Line21Frame> PeerLine21(const std::wstring& file, const std::wstring& work) {
  const std::wstring found = work + L"eia608.txt";
  DeleteFileW(found.c_str());
  std::vector<Line21Frame> frames;
  // In the work folder: the filter's option syntax takes no ":" in its file
  // name, and the folder's path through the Wine drive has one.
  if (RunHostProgram("sh",
                     {"-c",
                      "cd \"$0\" && exec ffmpeg -hide_banner -nostdin -v error -i \"$1\" -vf "
                      "format=gray,readeia608,metadata=mode=print:file=eia608.txt -f null -",
                      UnixPath(work), UnixPath(file)},
                     work) != 0)
    return frames;
  std::map<int, std::map<int, uint16_t>> rows;  // frame -> line -> pair
  std::map<int, uint16_t> pairOfIndex;
  int frame = -1;
  FILE* in = _wfopen(found.c_str(), L"r");
  if (!in) return frames;
  char line[256];
  while (std::fgets(line, sizeof(line), in)) {
    int index = 0, value = 0;
    unsigned pair = 0;
    if (std::sscanf(line, "frame:%d", &value) == 1) {
      frame = value;
      rows[frame];
    } else if (std::sscanf(line, "lavfi.readeia608.%d.cc=0x%x", &index, &pair) == 2) {
      pairOfIndex[index] = static_cast<uint16_t>(pair);
    } else if (std::sscanf(line, "lavfi.readeia608.%d.line=%d", &index, &value) == 2 && frame >= 0) {
      rows[frame][value] = pairOfIndex[index];
    }
  }
  std::fclose(in);
  for (const auto& [number, found_rows] : rows) {
    if (number != static_cast<int>(frames.size())) break;  // frames in order only
    Line21Frame f;
    auto row = found_rows.begin();
    if (row != found_rows.end()) f.field1 = (row++)->second;
    if (row != found_rows.end()) {
      f.hasField2 = true;
      f.field2 = row->second;
    }
    frames.push_back(f);
  }
  return frames;
}

// The render's caption text stream over the saved project: each frame's
// pairs as line 21 carries them (the null pair on field 1 when the frame has
// none, on field 2 once field 2 carried data).
std::vector<Line21Frame> TextStreamLine21(const std::wstring& project, int frames, double rate) {
  std::vector<Line21Frame> out;
  QZPROJECT* opened = nullptr;
  if (FAILED(Project_OpenFromPath(project.c_str(), &opened, FALSE)) || !opened) return out;
  IUnknown* stream = nullptr;
  IQzReadTextStream* data = nullptr;
  if (SUCCEEDED(RenderCaptions_CreateStream(opened, 0, rate, &stream)) &&
      SUCCEEDED(stream->QueryInterface(IID_IQzReadTextStream, reinterpret_cast<void**>(&data)))) {
    bool field2Seen = false;
    for (int frame = 0; frame < frames; ++frame) {
      Line21Frame f;
      IStream* packets = nullptr;
      if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &packets))) break;
      if (data->ReadCaptionBytes(packets, frame, kCaptionReadBudget, nullptr, nullptr) == S_OK) {
        LARGE_INTEGER start{};
        packets->Seek(start, STREAM_SEEK_SET, nullptr);
        CaptionPacketHeader header{};
        uint8_t pair[2];
        ULONG read = 0;
        while (SUCCEEDED(packets->Read(&header, sizeof(header), &read)) && read == sizeof(header) &&
               header.size == sizeof(pair) && SUCCEEDED(packets->Read(pair, sizeof(pair), &read)) &&
               read == sizeof(pair)) {
          const uint16_t word = static_cast<uint16_t>(pair[0] << 8 | pair[1]);
          if (header.tag == kCaptionTagField1) f.field1 = word;
          if (header.tag == kCaptionTagField2) {
            field2Seen = true;
            f.field2 = word;
          }
        }
      }
      packets->Release();
      f.hasField2 = field2Seen;
      out.push_back(f);
    }
  }
  if (data) data->Release();
  if (stream) stream->Release();
  Project_Destroy(opened, TRUE, FALSE);
  return out;
}

// Frames whose line-21 pairs differ, the first three described.
int Mismatches(const std::vector<Line21Frame>& peer, const std::vector<Line21Frame>& stream, std::string* first) {
  int mismatches = 0;
  for (size_t i = 0; i < peer.size() && i < stream.size(); ++i) {
    const bool same = peer[i].field1 == stream[i].field1 && peer[i].hasField2 == stream[i].hasField2 &&
                      (!peer[i].hasField2 || peer[i].field2 == stream[i].field2);
    if (same) continue;
    if (++mismatches <= 3)
      *first += " frame " + std::to_string(i) + ": ffmpeg " + Hex(peer[i].field1) + "/" +
                (peer[i].hasField2 ? Hex(peer[i].field2) : "-") + ", stream " + Hex(stream[i].field1) + "/" +
                (stream[i].hasField2 ? Hex(stream[i].field2) : "-");
  }
  return mismatches + static_cast<int>(peer.size() > stream.size() ? peer.size() - stream.size()
                                                                   : stream.size() - peer.size());
}

// The project's frame size set as Project Properties sets it.
void SetFrameSize(const std::wstring& project, int32_t width, int32_t height) {
  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(project.c_str(), &opened, FALSE)));
  ASSERT_NE(opened, nullptr);
  const int32_t size[2] = {width, height};
  EXPECT_EQ(Project_SetVideoFormat(opened, Project_GetActiveVideoContext(opened, FALSE), 0, nullptr, size, nullptr,
                                   nullptr, nullptr, 0.0),
            S_OK);
  EXPECT_EQ(Project_SaveToPath(opened, project.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(opened, TRUE, FALSE);
}

// The side file our segmenter and writer make of ffmpeg's pairs.
std::string SideFileOfPairs(const std::vector<Line21Frame>& frames, double rate, const std::wstring& path) {
  CCLib::CaptionSideFile side;
  if (FAILED(side.Open(path.c_str(), rate))) return {};
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint8_t one[2] = {uint8_t(frames[i].field1 >> 8), uint8_t(frames[i].field1)};
    if (FAILED(side.AddFrame(int64_t(i), CCLib::kTagCea608Field1, one, 2))) return {};
    if (!frames[i].hasField2) continue;
    const uint8_t two[2] = {uint8_t(frames[i].field2 >> 8), uint8_t(frames[i].field2)};
    if (FAILED(side.AddFrame(int64_t(i), CCLib::kTagCea608Field2, two, 2))) return {};
  }
  if (side.Commit() != S_OK) return {};
  std::string bytes = Contents(path);
  DeleteFileW(path.c_str());
  return bytes;
}

// The rows ffmpeg's readeia608 last read line 21 from (its file in the work
// folder, left by PeerLine21).
std::vector<int> PeerLine21Rows(const std::wstring& work) {
  std::vector<int> rows;
  FILE* in = _wfopen((work + L"eia608.txt").c_str(), L"r");
  if (!in) return rows;
  char line[256];
  int index = 0, value = 0;
  while (std::fgets(line, sizeof(line), in))
    if (std::sscanf(line, "lavfi.readeia608.%d.line=%d", &index, &value) == 2 &&
        std::find(rows.begin(), rows.end(), value) == rows.end())
      rows.push_back(value);
  std::fclose(in);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The luma samples of one frame's rows as the file holds them: ffmpeg
// decodes the frame into its decoder's own layout (no conversion), and the
// luma is taken from it at the file's depth.
struct LumaLayout {
  const char* pixelFormat;  // the decoder's
  int sampleBytes;          // 1, or 2 for 10-bit samples
  int step, first;          // bytes from one luma sample to the next, and to the first
};
std::vector<std::vector<int>> FrameLumaRows(const std::wstring& file, const std::wstring& work, int frame,
                                            const std::vector<int>& rows, const LumaLayout& layout, int width) {
  std::vector<std::vector<int>> luma;
  const std::wstring raw = work + L"frame.raw";
  DeleteFileW(raw.c_str());
  if (RunHostProgram("ffmpeg",
                     {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf",
                      "trim=start_frame=" + std::to_string(frame), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                      layout.pixelFormat, UnixPath(raw)},
                     work) != 0)
    return luma;
  const std::string bytes = Contents(raw);
  DeleteFileW(raw.c_str());
  const size_t rowBytes = static_cast<size_t>(width) * layout.step;
  for (int row : rows) {
    std::vector<int> samples;
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(row) * rowBytes + static_cast<size_t>(x) * layout.step + layout.first;
      if (at + layout.sampleBytes > bytes.size()) return {};
      int sample = static_cast<uint8_t>(bytes[at]);
      if (layout.sampleBytes == 2) sample |= static_cast<uint8_t>(bytes[at + 1]) << 8;
      samples.push_back(sample);
    }
    luma.push_back(samples);
  }
  return luma;
}

// The user's AVI template of the 720 x 486 frame, made from the built-in
// uncompressed NTSC one.
constexpr wchar_t kD1TemplateName[] = L"Journey NTSC D1 Uncompressed";

TEST(CaptionLine21Journey, BothFieldsOfARenderCarryTheirCaptionsAndReadBackIntoTheSameSideFile) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CaptionLine21");
  const std::wstring project = work + L"captions.tav", scc = work + L"both fields.scc", out = work + L"out.avi";
  const std::wstring side = out + CCLib::CaptionFormats_WrittenSideFileSuffix();
  DeleteFileW(out.c_str());
  DeleteFileW(side.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(MediaFolder() + L"render_ntsc.dv"), project));
  ASSERT_TRUE(WriteBytes(scc, kBothFieldsScc));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(project, scc, 5));
  const StoredTemplate d1(L"NTSC Uncompressed", kD1TemplateName, [](QZTEMPLATE* t) { t->height = kLine21Height; });
  ASSERT_TRUE(d1.Stored());
  const CaptionsSeen markers = ReadCommands(project);
  const double rate = markers.frameRate > 0.0001 ? markers.frameRate : 30000.0 / 1001.0;
  ASSERT_NO_FATAL_FAILURE(RenderByTheCommandLine(project, out + L"|" + kD1TemplateName));
  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_EQ(probed.width, kLine21Width) << probed.Describe();
  ASSERT_EQ(probed.height, kLine21Height) << probed.Describe();
  ASSERT_TRUE(FileExists(side)) << "no caption side file beside the render";
  const std::string rendered = Contents(side);

  // Every frame's rows against the text stream's pairs.
  const std::vector<Line21Frame> peer = PeerLine21(out, work);
  ASSERT_EQ(static_cast<int>(peer.size()), probed.frames) << "ffmpeg's readeia608 read " << peer.size() << " frames";
  const std::vector<Line21Frame> stream = TextStreamLine21(project, probed.frames, kTemplateRate);
  ASSERT_EQ(stream.size(), peer.size());
  std::string first;
  EXPECT_EQ(Mismatches(peer, stream, &first), 0) << first;
  const int field2Pairs = static_cast<int>(std::count_if(stream.begin(), stream.end(), [](const Line21Frame& f) {
    return f.hasField2 && f.field2 != kNullPair;
  }));
  EXPECT_GE(field2Pairs, 6) << "the CC3 caption's five pairs and its erasure on field 2";

  // The render's side file is the one ffmpeg's pairs make, CC3 on its own lines.
  EXPECT_EQ(rendered, SideFileOfPairs(peer, rate, work + L"peer.scc"));
  EXPECT_NE(rendered.find("\t1520 15ae 1552 4cef 152f\r\n"), std::string::npos) << rendered;
  std::vector<SideCaption> ours;
  ASSERT_EQ(ReadSideCaptions(side, rate, &ours), S_OK);
  ASSERT_EQ(ours.size(), 3u) << rendered;
  const int64_t frame = FrameToTime(1, rate);
  const struct {
    const wchar_t* text;
    uint32_t channel;
    const wchar_t* command;
  } expected[] = {{L"Hi", 0, L"608CC1"}, {L"Lo", 2, L"608CC3"}, {L"Yo", 0, L"608CC1"}};
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].text, expected[i].text) << i;
    EXPECT_EQ(ours[i].channel, expected[i].channel) << i;
    const auto marker = std::find_if(markers.commands.begin(), markers.commands.end(),
                                     [&](const CommandSeen& c) { return c.name == expected[i].text; });
    ASSERT_NE(marker, markers.commands.end()) << Describe(markers);
    EXPECT_EQ(marker->command, expected[i].command);
    EXPECT_LT(std::llabs(ours[i].display - marker->position), frame / 2)
        << i << ": shown at " << ours[i].display << ", marker at " << marker->position;
  }
  // ttconv reads the side file into the same captions, each shown within a
  // frame of where ours shows it (the side file doubles no control pair).
  const std::vector<SideCaption> ttconv = TtconvCaptions(side, work);
  ASSERT_EQ(ttconv.size(), ours.size()) << "ttconv read " << ttconv.size() << " captions";
  constexpr int64_t kSrtStep = 10000;  // SubRip's milliseconds
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ttconv[i].text, ours[i].text) << i;
    EXPECT_LE(std::llabs(ttconv[i].start - ours[i].display), frame + kSrtStep)
        << i << ": ttconv shows it at " << ttconv[i].start << ", ours at " << ours[i].display;
  }

  // The AVI opened again without its side file: its line-21 rows give it back.
  ASSERT_TRUE(DeleteFileW(side.c_str()));
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(out))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(side); }, kExtractionMs), program);
    EXPECT_EQ(Contents(side), rendered);
    // The clip's new project is not the journey's to keep.
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteFileW(out.c_str());
  DeleteFileW(side.c_str());
}

// A project of the 720 x 486 frame (Project Properties' "NTSC standard"
// size) rendered to AVI with its own settings: the picture is uncompressed
// (DV holds no such frame) and line 21 of every frame carries the caption
// text stream's pairs, as ffmpeg's readeia608 reads them.
TEST(CaptionLine21Journey, AProjectOfTheLine21FrameRendersToAviWithItsOwnSettings) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CaptionLine21Project");
  const std::wstring project = work + L"d1.tav", scc = work + L"both fields.scc", out = work + L"d1.avi";
  DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(MediaFolder() + L"render_ntsc.dv"), project));
  ASSERT_TRUE(WriteBytes(scc, kBothFieldsScc));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(project, scc, 5));
  ASSERT_NO_FATAL_FAILURE(SetFrameSize(project, kLine21Width, kLine21Height));
  ASSERT_NO_FATAL_FAILURE(RenderByTheCommandLine(project, out));
  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_EQ(probed.codec, "rawvideo") << probed.Describe();
  ASSERT_EQ(probed.width, kLine21Width) << probed.Describe();
  ASSERT_EQ(probed.height, kLine21Height) << probed.Describe();
  const double rate = ReadCommands(project).frameRate;
  const std::vector<Line21Frame> peer = PeerLine21(out, work);
  ASSERT_EQ(static_cast<int>(peer.size()), probed.frames);
  std::string first;
  EXPECT_EQ(Mismatches(peer, TextStreamLine21(project, probed.frames, rate), &first), 0) << first;
  DeleteFileW(out.c_str());
  DeleteFileW((out + CCLib::CaptionFormats_WrittenSideFileSuffix()).c_str());
}

// The same project rendered to the user's 720 x 486 copies of the YUV
// templates: the writer takes the frames in its layout (UYVY, v210, I420)
// made from the engine's, with line 21 drawn into the 4:2:2 layouts' own rows
// after, into the engine's frame first for I420 (whose chroma rows it shares
// with the picture); readeia608 reads every frame's line 21 as the text
// stream's pairs, the line-21 rows hold the UYVY render's luma samples (at
// ten bits in v210), and ffmpeg reads each file as the picture of the
// project's RGB render within what the halved chroma of the test picture's
// sharp colour edges and the engine's unit-gain colour differences (ffmpeg
// reads them at the standard's 224/219) take: measured 36.3 to 36.5 dB at
// 4:2:2 in 8 and 10 bits, 35.0 to 35.2 at 4:2:0 (a layout read wrong, or
// the colour differences exchanged, falls below 20 dB).
TEST(CaptionLine21Journey, YuvRendersCarryLine21AndTheProjectsPicture) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CaptionLine21Yuv");
  const std::wstring project = work + L"d1.tav", scc = work + L"both fields.scc", rgb = work + L"rgb.avi";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(MediaFolder() + L"render_ntsc.dv"), project));
  ASSERT_TRUE(WriteBytes(scc, kBothFieldsScc));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(project, scc, 5));
  ASSERT_NO_FATAL_FAILURE(SetFrameSize(project, kLine21Width, kLine21Height));
  ASSERT_NO_FATAL_FAILURE(RenderByTheCommandLine(project, rgb));
  const double rate = ReadCommands(project).frameRate;
  constexpr unsigned kSeed = 96u;
  constexpr int kCompared = 5;
  const struct {
    const wchar_t* from;
    const wchar_t* name;
    const char* codec;
    double minPsnr;
    LumaLayout layout;
    int shift;  // the file's luma samples against 8-bit ones
  } cases[] = {{L"NTSC Uncompressed YUV 4:2:2", L"Journey D1 UYVY", "rawvideo", 34.0, {"uyvy422", 1, 2, 1}, 0},
               {L"NTSC Uncompressed 10-bit YUV", L"Journey D1 v210", "v210", 34.0, {"yuv422p10le", 2, 2, 0}, 2},
               {L"NTSC Uncompressed YUV 4:2:0", L"Journey D1 I420", "rawvideo", 33.0, {"yuv420p", 1, 1, 0}, 0}};
  // The UYVY render's line-21 luma (the first case's), which every layout
  // carries sample for sample: the waveform's levels and edges as the encoder
  // draws them, whichever way they reach the writer's frame.
  constexpr int kLumaFrame = 8;
  std::vector<std::vector<int>> uyvyLine21;
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    const StoredTemplate d1(c.from, c.name, [](QZTEMPLATE* t) { t->height = kLine21Height; });
    ASSERT_TRUE(d1.Stored());
    const std::wstring out = work + c.name + L".avi";
    ASSERT_NO_FATAL_FAILURE(RenderByTheCommandLine(project, out + L"|" + c.name));
    const ProbedVideo probed = ProbeVideo(out, work);
    EXPECT_EQ(probed.codec, c.codec) << probed.Describe();
    ASSERT_EQ(probed.width, kLine21Width) << probed.Describe();
    ASSERT_EQ(probed.height, kLine21Height) << probed.Describe();
    const std::vector<Line21Frame> peer = PeerLine21(out, work);
    ASSERT_EQ(static_cast<int>(peer.size()), probed.frames);
    std::string first;
    EXPECT_EQ(Mismatches(peer, TextStreamLine21(project, probed.frames, rate), &first), 0) << first;
    const std::vector<int> rows = PeerLine21Rows(work);
    ASSERT_EQ(rows.size(), 2u) << "readeia608 read line 21 from " << rows.size() << " rows";
    const std::vector<std::vector<int>> line21 = FrameLumaRows(out, work, kLumaFrame, rows, c.layout, kLine21Width);
    ASSERT_EQ(line21.size(), rows.size()) << "ffmpeg gave no frame " << kLumaFrame;
    if (uyvyLine21.empty()) {
      uyvyLine21 = line21;
    } else {
      int differing = 0;
      std::string firstDiffering;
      for (size_t r = 0; r < rows.size(); ++r)
        for (int x = 0; x < kLine21Width; ++x)
          if (line21[r][x] != uyvyLine21[r][x] << c.shift && differing++ == 0)
            firstDiffering = "row " + std::to_string(rows[r]) + " pixel " + std::to_string(x) + ": " +
                             std::to_string(line21[r][x]) + ", UYVY's " + std::to_string(uyvyLine21[r][x]);
      EXPECT_EQ(differing, 0) << "line-21 samples unlike the UYVY render's, first at " << firstDiffering;
    }
    std::string why;
    const std::vector<FramePsnr> measured =
        ComparedFrames(out, rgb, "", SeededFrames(kSeed, probed.frames, kCompared), work, &why);
    ASSERT_EQ(measured.size(), size_t(kCompared)) << why;
    for (const FramePsnr& m : measured) {
      std::printf("%s frame %d: %.2f dB against the RGB render\n", Narrow(c.name).c_str(), m.frame, m.psnr);
      EXPECT_GE(m.psnr, c.minPsnr) << "frame " << m.frame;
    }
    DeleteFileW(out.c_str());
    DeleteFileW((out + CCLib::CaptionFormats_WrittenSideFileSuffix()).c_str());
  }
  DeleteFileW(rgb.c_str());
  DeleteFileW((rgb + CCLib::CaptionFormats_WrittenSideFileSuffix()).c_str());
}

// Twenty pop-on captions, "Caption 1" to "Caption 20", loaded every three
// seconds from frame 10 (each replaces the one before).
std::string TwentyCaptionsScc() {
  auto parity = [](unsigned byte) {
    unsigned ones = 0;
    for (unsigned b = byte; b; b >>= 1) ones += b & 1;
    return ones % 2 ? byte : byte | 0x80;
  };
  std::string scc = "Scenarist_SCC V1.0\r\n";
  constexpr int kFramesApart = 90;
  for (int i = 0; i < 20; ++i) {
    const int frame = 10 + kFramesApart * i;
    char line[160];
    int n = std::snprintf(line, sizeof(line), "\r\n00:00:%02d:%02d\t9420 9420 94ae 94ae 9452 9452", frame / 30,
                          frame % 30);
    std::string text = "Caption " + std::to_string(i + 1);
    if (text.size() % 2) text += '\0';
    for (size_t k = 0; k < text.size(); k += 2)
      n += std::snprintf(line + n, sizeof(line) - n, " %02x%02x", text[k] ? parity(uint8_t(text[k])) : 0x80u,
                         text[k + 1] ? parity(uint8_t(text[k + 1])) : 0x80u);
    n += std::snprintf(line + n, sizeof(line) - n, " 942f 942f\r\n");
    scc += std::string(line, n);
  }
  return scc;
}

// A minute of a still with twenty captions, rendered to the 720 x 486 AVI:
// ffmpeg's readeia608 reads every frame's line 21 as the text stream's pairs,
// and the side file gives the twenty captions to ffmpeg (starting within a
// frame of the time code ours starts at) and to ttconv (shown within a frame
// of ours). Its
// render and reads take a minute and more than a gigabyte: it runs only when
// TAVRO_LONG_JOURNEYS is set (the Long ctest configuration sets it).
TEST(CaptionLine21Journey, AMinuteOfTwentyCaptionsRendersEveryFramesLine21AndItsSideFile) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  if (!std::getenv("TAVRO_LONG_JOURNEYS")) GTEST_SKIP() << "a long journey: TAVRO_LONG_JOURNEYS is not set";
  const std::wstring work = WorkFolder(L"CaptionLine21Minute");
  const std::wstring project = work + L"minute.tav", scc = work + L"twenty.scc", out = work + L"minute.avi";
  const std::wstring side = out + CCLib::CaptionFormats_WrittenSideFileSuffix();
  // The render's gigabyte goes however the journey ends.
  struct Removed {
    std::vector<std::wstring> paths;
    ~Removed() {
      for (const std::wstring& path : paths) DeleteFileW(path.c_str());
    }
  } removed{{out, side}};
  DeleteFileW(out.c_str());
  DeleteFileW(side.c_str());
  // The still lasts a minute on the timeline (the stored still length, taken
  // away again when the journey ends).
  constexpr int64_t kMinute = 600000000;
  StoreTime(L"11303", kMinute);
  struct StillLengthCleared {
    ~StillLengthCleared() { DeleteStored(L"11303"); }
  } cleared;
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(MediaFolder() + L"render_still.png"), project));
  ASSERT_TRUE(WriteBytes(scc, TwentyCaptionsScc()));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(project, scc, 20));
  const StoredTemplate d1(L"NTSC Uncompressed", kD1TemplateName, [](QZTEMPLATE* t) { t->height = kLine21Height; });
  ASSERT_TRUE(d1.Stored());
  const CaptionsSeen markers = ReadCommands(project);
  const double rate = markers.frameRate > 0.0001 ? markers.frameRate : kTemplateRate;
  ASSERT_NO_FATAL_FAILURE(RenderByTheCommandLine(project, out + L"|" + kD1TemplateName));
  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_EQ(probed.width, kLine21Width) << probed.Describe();
  ASSERT_EQ(probed.height, kLine21Height) << probed.Describe();
  const int minute = static_cast<int>(std::ceil(60.0 * kTemplateRate));  // 1,799: the last one partly
  EXPECT_EQ(probed.frames, minute) << probed.Describe();
  ASSERT_TRUE(FileExists(side)) << "no caption side file beside the render";

  const std::vector<Line21Frame> peer = PeerLine21(out, work);
  ASSERT_EQ(static_cast<int>(peer.size()), probed.frames) << "ffmpeg's readeia608 read " << peer.size() << " frames";
  const std::vector<Line21Frame> stream = TextStreamLine21(project, probed.frames, kTemplateRate);
  std::string first;
  const int mismatches = Mismatches(peer, stream, &first);
  EXPECT_EQ(mismatches, 0) << first;

  std::vector<SideCaption> ours;
  ASSERT_EQ(ReadSideCaptions(side, rate, &ours), S_OK);
  const std::vector<SideCaption> ffmpeg = PeerCaptions(side, work), ttconv = TtconvCaptions(side, work);
  ASSERT_EQ(ours.size(), 20u);
  ASSERT_EQ(ffmpeg.size(), ours.size());
  ASSERT_EQ(ttconv.size(), ours.size());
  const int64_t frame = FrameToTime(1, rate);
  constexpr int64_t kSrtStep = 10000;  // SubRip's milliseconds
  int64_t worstStart = 0, worstShown = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].text, L"Caption " + std::to_wstring(i + 1)) << i;
    EXPECT_EQ(ffmpeg[i].text, ours[i].text) << i;
    EXPECT_EQ(ttconv[i].text, ours[i].text) << i;
    // ffmpeg counts a time code's seconds as seconds and 33 ms a frame, not
    // the 29.97 frames its drop-frame code counts (0.1 % slower): its start
    // is compared as the time code it read.
    const int64_t ms = ffmpeg[i].start / kSrtStep;
    const int64_t ffmpegCode = ms / 1000 * 30 + ms % 1000 / 33;
    const CCLib::CaptionTimecode t = CCLib::CaptionTimecode_FromTime(ours[i].start, rate);
    const int64_t ourCode = ((int64_t(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 30 + t.frames;
    worstStart = std::max(worstStart, std::llabs(ffmpegCode - ourCode));
    worstShown = std::max(worstShown, std::llabs(ttconv[i].start - ours[i].display));
    EXPECT_LE(std::llabs(ffmpegCode - ourCode), 1) << i << ": ffmpeg's time code frame " << ffmpegCode << ", ours " << ourCode;
    EXPECT_LE(std::llabs(ttconv[i].start - ours[i].display), frame + kSrtStep) << i;
    EXPECT_LT(std::llabs(ours[i].display - markers.commands[i].position), frame / 2) << i;
  }
  std::printf("a minute of captions: %d frames, %d line-21 mismatches; 20 captions, start off ffmpeg's by at most %lld "
              "time code frames, shown off ttconv's by at most %lld ms\n",
              probed.frames, mismatches, static_cast<long long>(worstStart),
              static_cast<long long>(worstShown / kSrtStep));
}

}  // namespace
}  // namespace journey
