// A script that builds a timeline, as a user runs it from the command line:
// ten WAV files go into the media pool, onto three audio tracks with fades,
// a second take and a group, and every event is split at 5 s. The saved
// project holds each half where the split put it, playing its file from the
// right place with the fades on the outer edges; one Ctrl+Z takes the whole
// run back; and the first 8 s rendered equal sox's mix of the three files
// that play there. A second script puts a volume envelope on a track that
// drops the tone to half at 2 s: the render holds sox's "vol 0.5" of the
// file from there on and the file itself before, and the marker the script
// put there is in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kFiles = 10;
constexpr int kTracks = 3;
constexpr int kRate = 44100;     // the project's own rate: no conversion between us and sox
constexpr int kFileSeconds = 8;
constexpr double kAmplitude = 0.2;
constexpr DWORD kRenderTimeoutMs = 180000;


void ScriptObjectsJourneyWriteBytes(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, size);
}

// File i: a stereo 16-bit tone of its own pitch, the same on both channels.
double Frequency(int i) { return 220.0 + 97.0 * i; }

void WriteTone(const std::wstring& path, int i) {
  const uint32_t frames = kRate * kFileSeconds;
  std::vector<int16_t> samples(frames * 2);
  for (uint32_t f = 0; f < frames; ++f) {
    const double v = kAmplitude * std::sin(2 * 3.14159265358979323846 * Frequency(i) * f / kRate);
    samples[2 * f] = samples[2 * f + 1] = static_cast<int16_t>(std::lround(v * 32767));
  }
  const uint32_t dataBytes = frames * 4;
  std::vector<uint8_t> file(44 + dataBytes);
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&file[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { memcpy(&file[at], &v, 2); };
  memcpy(&file[0], "RIFF", 4);
  put32(4, 36 + dataBytes);
  memcpy(&file[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, kRate);
  put32(28, kRate * 4);
  put16(32, 4);
  put16(34, 16);
  memcpy(&file[36], "data", 4);
  put32(40, dataBytes);
  memcpy(&file[44], samples.data(), dataBytes);
  ScriptObjectsJourneyWriteBytes(path, file.data(), file.size());
}

std::wstring TonePath(const std::wstring& work, int i) { return work + L"tone" + std::to_wstring(i) + L".wav"; }

// The media go in through the media object, the events and takes through
// the track and event objects, the group through the group object; the
// script saves under the path its arguments end with.
constexpr const char* kScriptObjectsJourneyTimelineScript =
    "var P = Tavro.Project, M = Tavro.Media, T = Tavro.Track, E = Tavro.Event, G = Tavro.Group, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), folder = args[0], saveAs = args[1], paths = [];\r\n"
    "for (var i = 0; i < 10; ++i) {\r\n"
    "  paths.push(folder + 'tone' + i + '.wav');\r\n"
    "  if (M.Length(M.Add(paths[i])) != 8 * S) throw new Error('media ' + i + ' not read');\r\n"
    "}\r\n"
    "var tracks = [P.AddTrack(2), P.AddTrack(2), P.AddTrack(2)];\r\n"
    "var g = G.Create();\r\n"
    "for (var i = 0; i < paths.length; ++i) {\r\n"
    "  var t = tracks[i % 3];\r\n"
    "  var e = T.AddEvent(t, Math.floor(i / 3) * 10 * S, 8 * S);\r\n"
    "  E.AddTake(t, e, paths[i]);\r\n"
    "  E.FadeLength(t, e, 7) = S;\r\n"
    "  E.FadeLength(t, e, 8) = S / 2;\r\n"
    "  if (i < 3) G.AddEvent(g, t, e);\r\n"
    "  if (i == 0) E.AddTake(t, e, paths[9], 0, false);\r\n"
    "}\r\n"
    "for (var k = 0; k < 3; ++k) {\r\n"
    "  var ids = [];\r\n"
    "  for (var j = 0; j < T.EventCount(tracks[k]); ++j) ids.push(T.EventId(tracks[k], j));\r\n"
    "  for (var j = 0; j < ids.length; ++j) if (E.Split(tracks[k], ids[j], 5 * S) == -1) throw new Error('no split');\r\n"
    "}\r\n"
    "if (G.MemberCount(g) != 6) throw new Error('group holds ' + G.MemberCount(g));\r\n"
    "if (!Tavro.SaveProjectAs(saveAs)) throw new Error('not saved');\r\n";

// The project rendered from the command line to the file, the program
// ended: once the file is whole, a progress window left open at the end
// (a render that took a while under load) is closed as a user would.
void RenderToTheEnd(const std::wstring& openArguments, const std::wstring& rendered) {
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(openArguments + L" -RENDERAS " + Quoted(rendered) + L" -EXIT")) << program.Failure();
  auto box = [&] { return Narrow(program.BoxText(program.OpenBox())); };
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(rendered) && !FileExists(rendered + L".rendering~"); },
                                kRenderTimeoutMs),
              program)
      << "; box: " << box();
  const bool ended = program.WaitUntil([&] {
    if (WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0) return true;
    if (HWND progress = program.OpenBox())
      if (HWND close = GetDlgItem(progress, IDCANCEL); close && WindowText(close) == L"Close")
        program.ClickBoxButton(progress, IDCANCEL);
    return false;
  }, kRenderTimeoutMs);
  ASSERT_TRUE(ended) << program.Failure() << "; box: " << box();
  EXPECT_EQ(program.WaitForExit(), 0u);
}

std::string ScriptObjectsJourneyDescribe(const ProjectSeen& seen) {
  std::string out = "tracks " + std::to_string(seen.trackCount) + ", events " + std::to_string(seen.events.size());
  for (const EventSeen& e : seen.events) {
    out += "\n  " + Narrow(e.mediaPath) + " at " + std::to_string(e.start) + " for " + std::to_string(e.length) +
           " from " + std::to_string(e.mediaOffset) + " fades " + std::to_string(e.fadeIn) + "/" +
           std::to_string(e.fadeOut);
  }
  return out;
}

const EventSeen* Find(const ProjectSeen& seen, const std::wstring& path, int64_t start) {
  for (const EventSeen& e : seen.events)
    if (e.start == start && _wcsicmp(e.mediaPath.c_str(), path.c_str()) == 0) return &e;
  return nullptr;
}

std::vector<float> ReadFloats(const std::wstring& path) {
  std::vector<float> samples;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return samples;
  float block[16384];
  for (size_t n; (n = fread(block, sizeof(float), 16384, f)) > 0;) samples.insert(samples.end(), block, block + n);
  fclose(f);
  return samples;
}

double Rms(const std::vector<float>& samples, int64_t fromFrame, int64_t toFrame) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t i = fromFrame * 2; i < toFrame * 2 && i < int64_t(samples.size()); ++i, ++n) sum += samples[i] * samples[i];
  return n ? std::sqrt(sum / n) : 0;
}

TEST(ScriptObjectsJourney, AScriptBuildsATimelineFromTenFilesSplitsItAndTheRenderIsSoxsMix) {
  const std::wstring work = WorkFolder(L"script timeline");
  for (int i = 0; i < kFiles; ++i) ASSERT_NO_FATAL_FAILURE(WriteTone(TonePath(work, i), i));
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"build timeline.js";
  const std::wstring saved = work + L"timeline.tav";
  const std::wstring undone = work + L"undone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(ScriptObjectsJourneyWriteBytes(script, kScriptObjectsJourneyTimelineScript, strlen(kScriptObjectsJourneyTimelineScript)));

  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(work + L"|" + saved) + L" -SCRIPT:" +
                              Quoted(script)))
        << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
    // The whole run is one step: one Ctrl+Z and the timeline is empty again.
    program.PressKeys({VK_CONTROL, 'Z'});
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(undone)), 0u);
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(undone); }), program);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const ProjectSeen back = ReadProject(undone);
  ASSERT_TRUE(SUCCEEDED(back.opened)) << ScriptObjectsJourneyDescribe(back);
  EXPECT_EQ(back.events.size(), 0u) << ScriptObjectsJourneyDescribe(back);
  EXPECT_EQ(back.trackCount, ReadProject(empty).trackCount) << ScriptObjectsJourneyDescribe(back);

  // Every event split in two at 5 s: the left half plays its file from the
  // start with the fade-in, the right half from 5 s on with the fade-out.
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << ScriptObjectsJourneyDescribe(seen);
  EXPECT_EQ(seen.trackCount, back.trackCount + kTracks) << ScriptObjectsJourneyDescribe(seen);
  EXPECT_EQ(seen.events.size(), size_t(2 * kFiles)) << ScriptObjectsJourneyDescribe(seen);
  for (int i = 0; i < kFiles; ++i) {
    const int64_t start = (i / kTracks) * 10 * kSecond;
    const EventSeen* left = Find(seen, TonePath(work, i), start);
    const EventSeen* right = Find(seen, TonePath(work, i), start + 5 * kSecond);
    ASSERT_TRUE(left && right) << "file " << i << ": " << ScriptObjectsJourneyDescribe(seen);
    EXPECT_EQ(left->trackType, 2);
    EXPECT_EQ(left->length, 5 * kSecond) << "file " << i;
    EXPECT_EQ(left->mediaOffset, 0) << "file " << i;
    EXPECT_EQ(left->fadeIn, kSecond) << "file " << i;
    EXPECT_EQ(right->length, 3 * kSecond) << "file " << i;
    EXPECT_EQ(right->mediaOffset, 5 * kSecond) << "file " << i;
    EXPECT_EQ(right->fadeOut, kSecond / 2) << "file " << i;
  }

  // The first 8 s rendered: files 0, 1 and 2 play there at once; between
  // the fades and away from the split the render is sox's mix of them.
  const std::wstring rendered = work + L"first8.wav";
  const std::wstring reference = work + L"sox_mix.f32";
  std::vector<std::string> mix = {"-m"};
  for (int i = 0; i < kTracks; ++i) mix.insert(mix.end(), {"-v", "1", UnixPath(TonePath(work, i))});
  mix.insert(mix.end(), {"-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference)});
  ASSERT_EQ(RunHostProgram("sox", mix, work), 0u);
  ASSERT_NO_FATAL_FAILURE(RenderToTheEnd(Quoted(saved) + L" -TIMESELECT:0;8", rendered));
  const Sound ours = ReadWave(rendered);
  const std::vector<float> theirs = ReadFloats(reference);
  ASSERT_EQ(ours.rate, uint32_t(kRate));
  ASSERT_EQ(ours.channels, 2);
  ASSERT_GE(ours.samples.size(), size_t(2 * 8 * kRate - 2 * kRate / 10));
  ASSERT_GE(theirs.size(), size_t(2 * 8 * kRate));
  const int64_t ms = kRate / 1000;
  // Between the fade-in's end and the split, and between the split and the
  // fade-out: the same samples (16-bit sources, both sides exact to a few LSB).
  const int64_t spans[][2] = {{1100 * ms, 4900 * ms}, {5100 * ms, 7400 * ms}};
  for (const auto& span : spans) {
    double worst = 0;
    for (int64_t i = span[0] * 2; i < span[1] * 2; ++i) worst = std::max(worst, double(std::fabs(ours.samples[i] - theirs[i])));
    EXPECT_LT(worst, 0.002) << "from " << span[0] / ms << " ms to " << span[1] / ms << " ms";
  }
  // The fades: silence rising over the first second, falling over the last half.
  const double full = Rms(theirs, 2000 * ms, 4000 * ms);
  EXPECT_LT(Rms(ours.samples, 0, 50 * ms), 0.1 * full);
  EXPECT_GT(Rms(ours.samples, 900 * ms, 1000 * ms), 0.5 * full);
  EXPECT_LT(Rms(ours.samples, 7950 * ms, 8000 * ms), 0.2 * full);
}

// One tone on a track; its volume envelope holds unity, then half from 2 s,
// where a marker says so.
constexpr const char* kEnvelopeScript =
    "var P = Tavro.Project, M = Tavro.Media, T = Tavro.Track, E = Tavro.Event, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), tone = args[0], saveAs = args[1];\r\n"
    "M.Add(tone);\r\n"
    "var t = P.AddTrack(2), e = T.AddEvent(t, 0, 8 * S);\r\n"
    "E.AddTake(t, e, tone);\r\n"
    "var V = T.Envelopes(t);\r\n"
    "V.Add(0);\r\n"
    "V.PointCurve(0, 0) = 0;\r\n"
    "var half = V.AddPoint(0, 2 * S, 0.5, 0);\r\n"
    "var MK = P.Markers(1), m = MK.Add(2 * S, 0, 'Half');\r\n"
    "if (MK.Number(m) != 1 || MK.Name(m) != 'Half') throw new Error('marker');\r\n"
    "if (V.PointCount(0) != 2 || V.ValueAt(0, 3 * S) != 0.5) throw new Error('envelope ' + V.PointCount(0));\r\n"
    "if (!Tavro.SaveProjectAs(saveAs)) throw new Error('not saved');\r\n";

TEST(ScriptObjectsJourney, AVolumeEnvelopeAScriptDrawsHalvesTheRenderedToneAsSoxDoes) {
  const std::wstring work = WorkFolder(L"script envelope");
  const std::wstring tone = TonePath(work, 3);
  ASSERT_NO_FATAL_FAILURE(WriteTone(tone, 3));
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"halve.js";
  const std::wstring saved = work + L"halved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(ScriptObjectsJourneyWriteBytes(script, kEnvelopeScript, strlen(kEnvelopeScript)));
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(tone + L"|" + saved) + L" -SCRIPT:" +
                              Quoted(script) + L" -EXIT"))
        << program.Failure();
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
    program.WaitForExit();
  }
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.markers, std::vector<int64_t>{2 * kSecond});
  const std::wstring rendered = work + L"halved.wav";
  const std::wstring whole = work + L"sox_whole.f32";
  const std::wstring halved = work + L"sox_half.f32";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(whole)},
                           work),
            0u);
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(halved),
                                   "vol", "0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(RenderToTheEnd(Quoted(saved) + L" -TIMESELECT:0;4", rendered));
  const Sound ours = ReadWave(rendered);
  const std::vector<float> before = ReadFloats(whole), after = ReadFloats(halved);
  ASSERT_EQ(ours.rate, uint32_t(kRate));
  ASSERT_EQ(ours.channels, 2);
  const int64_t ms = kRate / 1000;
  ASSERT_GE(ours.samples.size(), size_t(2 * 3900 * ms));
  ASSERT_GE(before.size(), size_t(2 * 4000 * ms));
  ASSERT_GE(after.size(), size_t(2 * 4000 * ms));
  struct Span {
    int64_t from, to;
    const std::vector<float>* peer;
    const char* what;
  };
  const Span spans[] = {{100 * ms, 1900 * ms, &before, "before the drop"}, {2100 * ms, 3900 * ms, &after, "after it"}};
  for (const Span& span : spans) {
    double worst = 0;
    for (int64_t i = span.from * 2; i < span.to * 2; ++i)
      worst = std::max(worst, double(std::fabs(ours.samples[i] - (*span.peer)[i])));
    EXPECT_LT(worst, 0.002) << span.what;
  }
  EXPECT_NEAR(Rms(ours.samples, 2500 * ms, 3500 * ms) / Rms(ours.samples, 500 * ms, 1500 * ms), 0.5, 0.01);
}

}  // namespace
}  // namespace journey
