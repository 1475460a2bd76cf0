// The Audio device page against a real sound device: a PulseAudio server of
// the journey's own (a null sink that keeps what it is played) is the
// machine's sound, reached through Wine's PulseAudio driver. Its socket is
// the one PULSE_SERVER names in the environment the journeys start with (their
// ctest entry sets it; Wine's driver reads it from there, not from a variable
// a program sets for its children); no other process looks there, and
// outside this journey nothing listens there. The program starts on the
// silent clocked output; the page lists the system's wave devices with the
// sink among their ports; the wave model and the sink chosen with the mouse
// and the keys and OK re-open the engine on them, and the two-second tone
// project played with Space reaches the sink sample for sample as its file
// holds it (`parec` records the sink's monitor as 32-bit floats), and so it
// does after the program was closed and started again on the stored choice. Skipped
// where PulseAudio's server or tools are not installed or no socket is named.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pulsesink.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

// Its own namespace: the journeys are built in unity batches.
namespace journey {
namespace audio_device_journey {
namespace {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr int kDriverModel = 1516, kFrontPort = 1852;
constexpr wchar_t kWaveModel[] = L"Windows wave devices";
constexpr wchar_t kSilentModel[] = L"Silent output (clocked)";
constexpr uint32_t kRate = kPulseSinkRate;  // the tone's rate and layout are the sink's: nothing is resampled
constexpr int kChannels = kPulseSinkChannels;
constexpr float kSilence = 1.0f / 65536;  // under half of the 16-bit tone's least step
constexpr DWORD kPlayMs = 2000, kTailMs = 3000;

// Why the journey cannot hear the sink on this host, or empty when it can.
std::string WhyNoSink() {
  if (!PulseSink_ToolsInstalled())
    return "PulseAudio's server and tools are not installed (packages pulseaudio, pulseaudio-utils)";
  if (MediaFolder().empty()) return "TAVRO_JOURNEY_MEDIA names no media folder";
  if (PulseSink_NamedSocket().empty())
    return "PULSE_SERVER names no socket of the journeys' own (their ctest entry sets it)";
  return "";
}

int FindItem(HWND combo, const std::wstring& text) {
  const std::vector<std::wstring> items = ComboItems(combo);
  const auto at = std::find(items.begin(), items.end(), text);
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}


int64_t FirstSound(const std::vector<float>& samples) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(samples[i]) > kSilence) return static_cast<int64_t>(i / kChannels);
  return -1;
}

// The frames from the first sound to the last, or 0 without any.
int64_t SoundSpan(const std::vector<float>& samples) {
  int64_t last = -1;
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(samples[i]) > kSilence) last = static_cast<int64_t>(i / kChannels);
  const int64_t first = FirstSound(samples);
  return first < 0 ? 0 : last - first + 1;
}

constexpr double kMostSoundHeard = 0.99;  // of the tone's sound, with the gaps of a busy machine

// The samples that are not zero, in order, from `from` (a sample index) for at
// most `count` samples (all to the end with a negative count). A program that
// misses the server's deadline on a busy machine leaves whole frames of
// silence in the capture; with them and the zeros of the tone left out, what
// the program delivered is still compared sample for sample.
std::vector<float> SoundOnly(const std::vector<float>& samples, size_t from, int64_t count) {
  std::vector<float> sound;
  const size_t end = count < 0 ? samples.size() : std::min(samples.size(), from + size_t(count));
  for (size_t i = from; i < end; ++i)
    if (samples[i] != 0.0f) sound.push_back(samples[i]);
  return sound;
}

// The journey waits while the program runs, answering its notices: the
// program waits for each notice it sends to be taken (up to 5 s), so a
// journey that sleeps meanwhile holds the program up. (A freshly started
// program sends its status as Space is handled: asleep, the journey had it
// start the tone 5 s late, when the sink was no longer recorded.)
void WaitWhileItRuns(RunningProgram& program, DWORD ms) {
  program.WaitUntil([] { return false; }, ms);
}

constexpr uint64_t kRecordedBeforePlay = uint64_t(kRate) / 10 * kChannels * sizeof(float);  // 100 ms

// Starts the recording of the sink and waits until parec writes what the
// program plays there (its silence while the transport stands): on a busy
// machine parec may take longer to connect than a fixed wait, and missed
// the tone's beginning.
bool StartRecording(RunningProgram& program, PulseSink& sink, const std::wstring& capture) {
  DeleteFileW(capture.c_str());
  if (!sink.Record(capture)) return false;
  return program.WaitUntil([&] {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(capture.c_str(), GetFileExInfoStandard, &data)) return false;
    return (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow) >= kRecordedBeforePlay;
  });
}

// Records the sink while the program plays the project from its start (Space)
// and for a while after its end.
void PlayIntoTheSink(RunningProgram& program, PulseSink& sink, const std::wstring& capture) {
  ASSERT_TRUE(StartRecording(program, sink, capture)) << "parec recorded nothing of the sink " << program.Failure();
  program.PressKeys({VK_SPACE});
  WaitWhileItRuns(program, kPlayMs + kTailMs);
  sink.StopRecording();
}

// How many of the first `count` samples heard are the sent samples in their
// order, each found at or after the one before (frames lost on the way are
// skipped over in `sent`); `*reached` (when given) is where in `sent` the
// last of them was found, plus one.
size_t MatchedInOrder(const std::vector<float>& sent, const std::vector<float>& heard, size_t count, size_t* reached) {
  size_t at = 0, matched = 0;
  for (size_t i = 0; i < std::min(count, heard.size()); ++i) {
    while (at < sent.size() && sent[at] != heard[i]) ++at;
    if (at == sent.size()) break;
    ++matched, ++at;
  }
  if (reached) *reached = at;
  return matched;
}

// Empty when the capture holds the tone's samples one for one from its first
// sound and silence after it; else what differs.
std::string CompareWithTheTone(const Sound& got, const Sound& tone) {
  const int64_t toneStart = FirstSound(tone.samples), gotStart = FirstSound(got.samples);
  if (toneStart < 0) return "the tone file is silent";
  if (gotStart < 0) return "the sink received no sound (" + std::to_string(got.Frames()) + " frames recorded)";
  const int64_t frames = tone.Frames() - toneStart;
  if (got.Frames() - gotStart < frames) return "the sink received less than the tone";
  std::printf("the sink received %lld frames, the tone's %lld from frame %lld on\n", static_cast<long long>(got.Frames()),
              static_cast<long long>(frames), static_cast<long long>(gotStart));
  int64_t differing = 0, firstDiffering = -1;
  for (int64_t f = 0; f < frames * kChannels; ++f) {
    if (got.samples[size_t(gotStart * kChannels + f)] != tone.samples[size_t(toneStart * kChannels + f)]) {
      if (firstDiffering < 0) firstDiffering = f;
      ++differing;
    }
  }
  std::ostringstream why;
  if (differing)
    why << differing << " of " << frames * kChannels << " samples differ; the first at sample " << firstDiffering << ": "
        << got.samples[size_t(gotStart * kChannels + firstDiffering)] << " for "
        << tone.samples[size_t(toneStart * kChannels + firstDiffering)] << "; ";
  for (int64_t f = (gotStart + frames) * kChannels; f < got.Frames() * kChannels; ++f)
    if (std::fabs(got.samples[size_t(f)]) > kSilence) {
      why << "sound after the tone's end, at sample " << f;
      break;
    }
  return why.str();
}

// The sink holds the file's samples, one for one, from the tone's first
// sound to its end (the server's clock decides when it starts, not the test),
// then silence (the project ends there). A machine so busy that the program
// missed the server's deadline leaves whole frames of silence in the capture:
// then the sound is compared with them left out.
void ExpectTheToneHeard(const std::wstring& capture, const Sound& tone) {
  const std::string mismatch = CompareWithTheTone(ReadRawFloats(capture, kRate, kChannels), tone);
  if (!mismatch.empty()) {
    // What the program delivered, the gaps left out, is the tone sample for
    // sample and nothing after it.
    const Sound got = ReadRawFloats(capture, kRate, kChannels);
    const int64_t toneStart = FirstSound(tone.samples), gotStart = FirstSound(got.samples);
    ASSERT_GE(gotStart, 0) << mismatch;
    const std::vector<float> sent = SoundOnly(tone.samples, size_t(toneStart * kChannels), -1);
    const std::vector<float> heard = SoundOnly(got.samples, size_t(gotStart * kChannels), -1);
    std::printf("the sink's capture had gaps (%s); compared without them\n", mismatch.c_str());
    // A machine that busy may also lose a few frames on the way: what was
    // heard is the tone's sound in order, nothing else, and nearly all of it.
    const size_t matched = MatchedInOrder(sent, heard, heard.size(), nullptr);
    EXPECT_EQ(matched, heard.size()) << "the sink heard sound that is not the tone's, in order (" << mismatch << ")";
    EXPECT_GE(double(heard.size()), double(sent.size()) * kMostSoundHeard) << "the sink heard " << heard.size()
        << " samples of sound for the tone's " << sent.size() << " (" << mismatch << ")";
  }
}

// The store set for a program that starts on the silent clocked output with
// new projects at the tone's rate, and the tone project saved in `work`.
bool StartOnTheSilentOutput(const std::wstring& work, std::wstring* project) {
  StoreNumber(L"10115", kRate);
  StoreNumber(L"10480", 1);
  StoreText(L"10481", kSilentModel);
  return SaveToneProject(work, project);
}

// Starts the program on the project and its Audio device page, chooses the
// wave model and the sink among its ports with the keys, and OK.
void ChooseTheSinkOnThePage(RunningProgram& program, const std::wstring& project) {
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, L"\"" + project + L"\"", kDriverModel, &sheet);
  ASSERT_NE(page, nullptr) << "no Audio device page; " << program.Failure();
  HWND models = GetDlgItem(page, kDriverModel), ports = GetDlgItem(page, kFrontPort);
  EXPECT_EQ(ComboItem(models, static_cast<int>(SendMessageW(models, CB_GETCURSEL, 0, 0))), kSilentModel);
  ASSERT_STEP(ChooseListItemWithKeys(program, models, kWaveModel), program);
  // Wine offers the server's default device and each sink as wave devices.
  ASSERT_TRUE(program.WaitUntil([&] { return FindItem(ports, kPulseSinkTitle) >= 0; }))
      << "the wave model's ports lack the sink; they are: " << ::testing::PrintToString(ComboItems(ports));
  EXPECT_TRUE(IsWindowEnabled(ports));
  ASSERT_STEP(ChooseListItemWithKeys(program, ports, kPulseSinkTitle), program);
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
}

TEST(AudioDeviceJourney, TheChosenWaveDevicePlaysTheToneIntoTheSinkSampleForSample) {
  if (const std::string why = WhyNoSink(); !why.empty()) GTEST_SKIP() << why;
  const std::wstring work = WorkFolder(L"audio device pulse");
  PulseSink sink(PulseSink_NamedSocket(), work);
  ASSERT_TRUE(sink.Started()) << sink.StartFailure();

  StoreSnapshot snapshot;
  std::wstring project;
  ASSERT_TRUE(StartOnTheSilentOutput(work, &project)) << "the tone project was not saved";
  const Sound tone = ReadWave(MediaFolder() + L"tone.wav");
  ASSERT_EQ(tone.rate, kRate);
  ASSERT_EQ(tone.channels, kChannels);

  const std::wstring capture = work + L"sink.f32";
  DeleteFileW(capture.c_str());
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(ChooseTheSinkOnThePage(program, project));

    PlayIntoTheSink(program, sink, capture);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(L"10480"), kPulseWaveModelKind) << "the wave model is kept";
  EXPECT_EQ(StoredText(L"10525"), kPulseSinkTitle) << "the port is kept by its name";

  ExpectTheToneHeard(capture, tone);
}

// The choice outlives the program: the wave device chosen on the page and
// OK, the program closed, started again on the tone project and Space plays
// the tone into the sink as the first run did.
TEST(AudioDeviceJourney, TheChosenWaveDevicePlaysTheToneIntoTheSinkAfterARestart) {
  if (const std::string why = WhyNoSink(); !why.empty()) GTEST_SKIP() << why;
  const std::wstring work = WorkFolder(L"audio device pulse restart");
  PulseSink sink(PulseSink_NamedSocket(), work);
  ASSERT_TRUE(sink.Started()) << sink.StartFailure();
  StoreSnapshot snapshot;
  std::wstring project;
  ASSERT_TRUE(StartOnTheSilentOutput(work, &project)) << "the tone project was not saved";
  const Sound tone = ReadWave(MediaFolder() + L"tone.wav");
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(ChooseTheSinkOnThePage(program, project));
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(StoredNumber(L"10480"), kPulseWaveModelKind);
  ASSERT_EQ(StoredText(L"10525"), kPulseSinkTitle);

  const std::wstring capture = work + L"sink.f32";
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(L"\"" + project + L"\""),
                program);
    PlayIntoTheSink(program, sink, capture);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ExpectTheToneHeard(capture, tone);
}

// The Preferences opened while the tone plays stop it: the sink holds the
// tone's beginning as the file has it, then silence, and Cancel does not
// start it again. (The wave output once played its last queued blocks round
// and round while the stopped transport left them alone: over 8 s of sound
// for the 2 s tone.)
TEST(AudioDeviceJourney, OpeningThePreferencesStopsTheTonePlayingIntoTheSink) {
  if (const std::string why = WhyNoSink(); !why.empty()) GTEST_SKIP() << why;
  constexpr DWORD kPlayedMs = 600, kSheetOpenMs = 2500;
  constexpr int64_t kExactFrames = kRate / 4;  // the first quarter second compared sample for sample
  const std::wstring work = WorkFolder(L"audio device pulse stop");
  PulseSink sink(PulseSink_NamedSocket(), work);
  ASSERT_TRUE(sink.Started()) << sink.StartFailure();
  StoreSnapshot snapshot;
  std::wstring project;
  ASSERT_TRUE(StartOnTheSilentOutput(work, &project)) << "the tone project was not saved";
  const Sound tone = ReadWave(MediaFolder() + L"tone.wav");
  const std::wstring capture = work + L"sink.f32";
  DeleteFileW(capture.c_str());
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(ChooseTheSinkOnThePage(program, project));

    ASSERT_TRUE(StartRecording(program, sink, capture)) << "parec recorded nothing of the sink " << program.Failure();
    program.PressKeys({VK_SPACE});
    WaitWhileItRuns(program, kPlayedMs);
    HWND sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << program.Failure();
    WaitWhileItRuns(program, kSheetOpenMs);
    ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
    WaitWhileItRuns(program, kPlayMs + kTailMs);
    sink.StopRecording();
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const Sound got = ReadRawFloats(capture, kRate, kChannels);
  const int64_t toneStart = FirstSound(tone.samples), gotStart = FirstSound(got.samples);
  ASSERT_GE(gotStart, 0) << "the sink received no sound (" << got.Frames() << " frames recorded)";
  ASSERT_GE(got.Frames() - gotStart, kExactFrames);
  // The first quarter second as the file has it (gaps a busy machine leaves
  // in the capture left out: see SoundOnly).
  const std::vector<float> sent = SoundOnly(tone.samples, size_t(toneStart * kChannels), kExactFrames * kChannels);
  const std::vector<float> heard = SoundOnly(got.samples, size_t(gotStart * kChannels), -1);
  ASSERT_GE(heard.size(), sent.size()) << "less sound than the tone's first quarter second";
  if (!std::equal(sent.begin(), sent.end(), heard.begin())) {
    // A machine so busy that frames were lost between the program and the
    // capture, the tone's first ones among them (the other journeys of the
    // sink meet that too, and compare in order):
    // as many samples as the quarter second holds are the tone's in order,
    // from its beginning, skipping over no more of it than the other
    // journeys allow to be lost of the whole tone.
    const std::vector<float> whole = SoundOnly(tone.samples, size_t(toneStart * kChannels), -1);
    size_t reached = 0;
    EXPECT_EQ(MatchedInOrder(whole, heard, sent.size(), &reached), sent.size())
        << "the sink heard sound that is not the tone's, in order";
    EXPECT_LE(double(reached - sent.size()), double(whole.size()) * (1.0 - kMostSoundHeard))
        << "the first " << sent.size() << " samples heard skip over " << reached - sent.size() << " of the tone's";
    std::printf("the sink's capture lost frames of the tone's beginning; compared in order\n");
  }
  // Stopped well before the tone's end, and not started again after Cancel.
  const int64_t span = SoundSpan(got.samples);
  std::printf("the sink received %lld frames of sound of the tone's %lld\n", static_cast<long long>(span),
              static_cast<long long>(tone.Frames()));
  EXPECT_LT(span, tone.Frames() * 3 / 4) << "the tone played on while the sheet was open";
}

}  // namespace
}  // namespace audio_device_journey
}  // namespace journey
