// A loop previewed with "Preview loops at project tempo" stored on plays at
// the project's tempo: a sox tone made a loop of 16 beats over 4 seconds
// (240 BPM), played in the Trimmer on the journey's own PulseAudio sink at
// the project's 120 BPM, is heard in beat slices, each beat's sound followed
// by a quarter second of silence, where the file as it stands sounds without
// a break.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "media/tests/wavfile.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/pulsesink.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr wchar_t kLoopTempoPreference[] = L"11373";  // "Preview loops at project tempo"
constexpr int kLoopToneHz = 1000, kLoopSeconds = 4;
constexpr uint32_t kLoopBeats = 16;        // 240 BPM over the tone's length
constexpr uint32_t kLoopRootNoteSet = 0x2;  // a loop, neither one-shot nor of a stored tempo
constexpr uint8_t kLoopRootNote = 60;
// What the sink records: the preview's whole length with room for its start.
constexpr int64_t kLoopHeardFrames = int64_t(kPulseSinkRate) * (kLoopSeconds + 6);
constexpr DWORD kLoopHeardTimeoutMs = 60000;
constexpr int64_t kLoopWindow = kPulseSinkRate / 100;  // 10 ms
constexpr float kLoopSilent = 1e-3f;                   // the loudest sample of a silent window (the tone is at 0.25)
// At 120 BPM a beat lasts half a second, its 240 BPM slice a quarter of one.
constexpr int kLoopGapShortest = 15, kLoopGapLongest = 35;  // windows
constexpr int kLoopGapsAtLeast = 3;
constexpr int kLoopSpanShortest = 250;  // windows: the preview heard on past its first beats

struct Heard {
  int gaps = 0;  // silent runs of a beat slice's rest inside what sounds
  int span = 0;  // windows from the first sounding one to the last
};

Heard GapsOf(const Sound& sound) {
  std::vector<bool> silent;
  for (int64_t at = 0; at + kLoopWindow <= sound.Frames(); at += kLoopWindow) {
    float loudest = 0;
    for (int64_t i = at; i < at + kLoopWindow; ++i) loudest = std::max(loudest, std::fabs(sound.samples[size_t(i * 2)]));
    silent.push_back(loudest < kLoopSilent);
  }
  const auto first = std::find(silent.begin(), silent.end(), false);
  const auto last = std::find(silent.rbegin(), silent.rend(), false).base();
  Heard heard;
  if (first >= last) return heard;
  heard.span = int(last - first);
  int run = 0;
  for (auto it = first; it != last; ++it) {
    if (*it) {
      ++run;
      continue;
    }
    if (run >= kLoopGapShortest && run <= kLoopGapLongest) ++heard.gaps;
    run = 0;
  }
  return heard;
}

bool MakeLoop(const std::wstring& tone, const std::wstring& loop) {
  const std::vector<uint8_t> bytes = FileBytes(tone);
  if (bytes.size() < 44) return false;
  return test_wav::WriteBytes(
      loop, test_wav::WithChunk(bytes, "acid", test_wav::LoopChunk(kLoopRootNoteSet, kLoopRootNote, kLoopBeats, 0)));
}

// What the sink hears of the Trimmer's preview of `file` from its start.
Sound LoopHeard(PulseSink& sink, const std::wstring& file, const std::wstring& capture) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  if (!program.Start(L"") || !program.WaitForStatus(L"Idle")) {
    ADD_FAILURE() << program.Failure();
    return {};
  }
  HWND strip = ShowTrimmerWithFile(program, file);
  if (!strip) {
    ADD_FAILURE() << "the loop is not in the Trimmer; " << program.Failure();
    return {};
  }
  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, POINT{r.right / 8, r.bottom / 2});  // gives the strip the keys
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) {
    ADD_FAILURE() << "the Trimmer's strip has no focus; " << program.Failure();
    return {};
  }
  program.PressKeysHere({VK_HOME});
  DeleteFileW(capture.c_str());
  if (!sink.Record(capture)) {
    ADD_FAILURE() << "the sink does not record";
    return {};
  }
  program.PressKeysHere({'L'});
  const int64_t bytes = kLoopHeardFrames * kPulseSinkChannels * int64_t(sizeof(float));
  const bool heard = program.WaitUntil(
      [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExW(capture.c_str(), GetFileExInfoStandard, &data) &&
               (int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow) >= bytes;
      },
      kLoopHeardTimeoutMs);
  sink.StopRecording();
  program.PressKeysHere({VK_SPACE});
  EXPECT_TRUE(heard) << "the sink recorded too little";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return ReadRawFloats(capture, kPulseSinkRate, kPulseSinkChannels);
}

TEST(PreviewLoopTempoJourney, ALoopPreviewedAtTheProjectsTempoIsHeardInBeatSlices) {
  if (!PulseSink_ToolsInstalled())
    GTEST_SKIP() << "PulseAudio's server and tools are not installed (packages pulseaudio, pulseaudio-utils)";
  const std::string socket = PulseSink_NamedSocket();
  if (socket.empty()) GTEST_SKIP() << "PULSE_SERVER names no socket of the journeys' own (their ctest entry sets it)";
  const std::wstring work = WorkFolder(L"preview loop tempo journey");
  PulseSink sink(socket, work);
  ASSERT_TRUE(sink.Started()) << "the journey's PulseAudio server did not start: " << sink.StartFailure();
  const std::wstring tone = work + L"tone.wav", loop = work + L"loop.wav";
  ASSERT_EQ(MakeSoxTone(tone, kPulseSinkRate, kLoopSeconds, kLoopToneHz, work), 0u);
  ASSERT_TRUE(MakeLoop(tone, loop));

  StoreSnapshot snapshot;
  StoreNumber(L"10480", kPulseWaveModelKind);  // the system's wave devices ...
  StoreText(L"10525", kPulseSinkTitle);        // ... the sink among them
  const struct {
    const char* name;
    DWORD atProjectTempo;
    bool slices;
  } cases[] = {{"as it stands", 0, false}, {"at the project's tempo", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreNumber(kLoopTempoPreference, c.atProjectTempo);
    const Heard heard = GapsOf(LoopHeard(sink, loop, work + L"heard.f32"));
    std::printf("%s: %d windows sounding, %d beat gaps\n", c.name, heard.span, heard.gaps);
    EXPECT_GE(heard.span, kLoopSpanShortest) << "the preview was not heard through";
    if (c.slices) {
      EXPECT_GE(heard.gaps, kLoopGapsAtLeast) << "the loop is not played at the project's tempo";
      EXPECT_EQ(long(c.atProjectTempo), StoredNumber(kLoopTempoPreference)) << "the preference is kept";
    } else {
      EXPECT_EQ(heard.gaps, 0) << "the file as it stands sounds without a break";
    }
  }
}

}  // namespace
}  // namespace journey
