// Renders route the buses they mix through the mixer's mixdown and give the
// mixer back afterwards, render after render, as a user runs a script from
// the command line with "Enable Multi Stream Render" on: a 440 Hz tone on a
// track fed to a first bus, a 1000 Hz tone on a track fed to a second, both
// buses into the master. A file per part (the master, each bus), the whole
// mix, an AVI of a stream per bus (the buses it holds routed), then a file
// per part again, in one run: every file and stream holds its part as sox
// makes it (the mix of the two tones, each tone alone; the AVI's streams as
// ffmpeg decodes them), the second set the same as the first; the project
// saved after them, rendered again from the command line, is the same mix,
// its buses still playing into the master.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace mixdown_routing {

constexpr long kRate = 48000;  // the per-part template's rate
constexpr int kSeconds = 2;
constexpr int kFirstHertz = 440;
constexpr int kSecondHertz = 1000;

constexpr const char* kRendersScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer;\r\n"
    "var S = 10000000, args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var c = R.Find('.wav'), parts = null;\r\n"
    "for (var i = 1; i < R.TemplateCount(c); ++i)\r\n"
    "  if (R.Template(c, i).Name == '48,000 Hz, 16 Bit, Stereo, One File per Part') parts = R.Template(c, i);\r\n"
    "check(parts, 'the per-part template');\r\n"
    "var avi = R.Find('.avi'), streams = null;\r\n"
    "for (var i = 1; i < R.TemplateCount(avi); ++i)\r\n"
    "  if (R.Template(avi, i).Name == 'PAL Motion JPEG') streams = R.Template(avi, i);\r\n"
    "check(streams, 'the Motion JPEG template');\r\n"
    "P.SetAudioFormat(48000, 16);\r\n"
    "var whole = R.Template(c, 0);\r\n"
    "var first = P.AddTrack(2), second = P.AddTrack(2);\r\n"
    "M.Add(args[0]); M.Add(args[1]);\r\n"
    "E.AddTake(first, T.AddEvent(first, 0, 2 * S), args[0]);\r\n"
    "E.AddTake(second, T.AddEvent(second, 0, 2 * S), args[1]);\r\n"
    "var a = P.AddBus(1), b = P.AddBus(1);\r\n"
    "T.OutputBus(first) = a; T.OutputBus(second) = b;\r\n"
    "parts.Render(args[2], 0, 2 * S);\r\n"
    "whole.Render(args[3], 0, 2 * S);\r\n"
    "streams.Render(args[4], 0, 2 * S);\r\n"
    "parts.Render(args[5], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[6]), 'saved');\r\n";

// Every sample of the file within a 16-bit step of sox's, at the per-part
// template's rate.
void ExpectSamplesOfSox(const std::wstring& file, const Sound& theirs) {
  const Sound ours = ReadWave(file);
  const std::string what(file.begin(), file.end());
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kRate)) << what;
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(ours, theirs, what.c_str()));
}

TEST(MixdownRoutingJourney, RenderAfterRenderEachFileHoldsItsPartAsSoxMakesIt) {
  StoreSnapshot store;
  StoreNumber(L"10927", 1);  // "Enable Multi Stream Render"
  const std::wstring work = WorkFolder(L"mixdown routing");
  const std::wstring low = work + L"low.wav", high = work + L"high.wav", empty = work + L"empty.tav";
  const std::wstring parts = work + L"parts.wav", whole = work + L"whole.wav", again = work + L"again.wav";
  const std::wstring avi = work + L"streams.avi";
  const std::wstring saved = work + L"routed.tav", reread = work + L"reread.wav", script = work + L"renders.js";
  const std::wstring mixed = work + L"sox mixed.f32", lowRaw = work + L"sox low.f32", highRaw = work + L"sox high.f32";
  const wchar_t* partNames[] = {L" Master.wav", L" Bus A.wav", L" Bus B.wav"};
  for (const std::wstring& out : {whole, avi, saved, reread, mixed, lowRaw, highRaw}) DeleteFileW(out.c_str());
  for (const std::wstring& set : {parts, again})
    for (const wchar_t* part : partNames) DeleteFileW((set.substr(0, set.size() - 4) + part).c_str());
  ASSERT_EQ(MakeSoxTone(low, kRate, kSeconds, kFirstHertz, work), 0u);
  ASSERT_EQ(MakeSoxTone(high, kRate, kSeconds, kSecondHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kRendersScript));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(
      empty, script, low + L"|" + high + L"|" + parts + L"|" + whole + L"|" + avi + L"|" + again + L"|" + saved, saved));

  // The peers: the two tones mixed (the master), and each alone (its bus).
  ASSERT_EQ(RunHostProgram("sox",
                           {"-m", "-v", "1", UnixPath(low), "-v", "1", UnixPath(high), "-t", "raw", "-e",
                            "floating-point", "-b", "32", UnixPath(mixed)},
                           work),
            0u);
  for (const auto& [tone, raw] : {std::pair{low, lowRaw}, std::pair{high, highRaw}})
    ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(raw)},
                             work),
              0u);
  const Sound theirs[] = {ReadRawFloats(mixed, kRate, 2), ReadRawFloats(lowRaw, kRate, 2),
                          ReadRawFloats(highRaw, kRate, 2)};

  for (const std::wstring& set : {parts, again})
    for (size_t part = 0; part < 3; ++part) {
      SCOPED_TRACE(part);
      ASSERT_NO_FATAL_FAILURE(ExpectSamplesOfSox(set.substr(0, set.size() - 4) + partNames[part], theirs[part]));
    }
  ASSERT_NO_FATAL_FAILURE(ExpectSamplesOfSox(whole, theirs[0]));
  for (int stream = 0; stream < 3; ++stream) {
    SCOPED_TRACE(stream);
    const std::wstring decoded = work + L"ffmpeg stream " + std::to_wstring(stream) + L".wav";
    DeleteFileW(decoded.c_str());
    ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-i", UnixPath(avi), "-map", "0:a:" + std::to_string(stream),
                                        "-c:a", "pcm_s16le", UnixPath(decoded)},
                             work),
              0u);
    ASSERT_NO_FATAL_FAILURE(ExpectSamplesOfSox(decoded, theirs[stream]));
  }

  ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(saved, reread));
  ASSERT_NO_FATAL_FAILURE(ExpectSamplesOfSox(reread, theirs[0]));
}

}  // namespace mixdown_routing
}  // namespace journey
