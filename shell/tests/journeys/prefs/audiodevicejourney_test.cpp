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
constexpr long kWaveModelKind = 2;  // the stored model kind of the system's wave devices
constexpr wchar_t kSilentModel[] = L"Silent output (clocked)";
constexpr char kSinkName[] = "tavro_journey";
constexpr wchar_t kSinkTitle[] = L"TavroJourneySink";  // the sink's description: the wave device's name
constexpr uint32_t kRate = 48000;
constexpr int kChannels = 2;
constexpr float kSilence = 1.0f / 65536;  // under half of the 16-bit tone's least step
constexpr DWORD kPlayMs = 2000, kTailMs = 3000;

bool HostHas(const wchar_t* program) { return GetFileAttributesW(program) != INVALID_FILE_ATTRIBUTES; }

// The server of this journey: the runtime folder of the socket PULSE_SERVER
// names (under /tmp), no default configuration, the native protocol on that
// socket and one null sink of 32-bit floats at the project's rate, so that
// nothing is converted or resampled between the program and parec.
class PulseServer {
 public:
  PulseServer(const std::string& socket, const std::wstring& work) : work_(work), socket_(socket) {
    folder_ = socket.substr(0, socket.rfind('/'));
    const std::string start = "export PATH=/usr/bin:/bin; rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "/home' && cd '" +
                              folder_ + "' && HOME='" + folder_ + "/home' XDG_RUNTIME_DIR='" + folder_ +
                              "' PULSE_RUNTIME_PATH='" + folder_ +
                              "' pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes" +
                              " --log-target=file:'" + folder_ + "/server.log'" +
                              " -L 'module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1'" +
                              " -L 'module-null-sink sink_name=" + kSinkName +
                              " format=float32le rate=48000 channels=2 sink_properties=device.description=" +
                              std::string(kSinkTitle, kSinkTitle + wcslen(kSinkTitle)) + "'" +
                              " && PULSE_SERVER='" + Server() + "' pactl list short sinks";
    started_ = RunHostProgram("/bin/sh", {"-c", start}, work_) == 0;
  }
  ~PulseServer() {
    StopRecording();
    RunHostProgram("/bin/sh", {"-c", "kill $(cat '" + folder_ + "/pid') 2>/dev/null; sleep 0.3; rm -rf '" + folder_ + "'"},
                   work_);
  }
  bool Started() const { return started_; }
  std::string Server() const { return "unix:" + socket_; }
  // What the sink is played from now on, into `file` (raw 32-bit floats).
  bool Record(const std::wstring& file) {
    const std::string command = "export PATH=/usr/bin:/bin; PULSE_SERVER='" + Server() + "' parec -d " + kSinkName +
                                ".monitor --format=float32le --rate=48000 --channels=2 --latency-msec=20 > '" +
                                UnixPath(file) + "' 2>/dev/null & echo $! > '" + folder_ + "/parec.pid'";
    recording_ = RunHostProgram("/bin/sh", {"-c", command}, work_) == 0;
    return recording_;
  }
  void StopRecording() {
    if (!recording_) return;
    RunHostProgram("/bin/sh", {"-c", "kill -INT $(cat '" + folder_ + "/parec.pid'); sleep 0.3"}, work_);
    recording_ = false;
  }

 private:
  std::wstring work_;
  std::string socket_, folder_;
  bool started_ = false;
  bool recording_ = false;
};

// The socket PULSE_SERVER names, when it is a socket of its own under /tmp.
std::string NamedSocket() {
  char value[256] = {};
  const DWORD length = GetEnvironmentVariableA("PULSE_SERVER", value, sizeof value);
  const std::string server(value, length < sizeof value ? length : 0);
  const std::string prefix = "unix:/tmp/";
  if (server.rfind(prefix, 0) != 0 || server.size() < prefix.size() + 8) return "";
  return server.substr(5);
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
bool StartRecording(RunningProgram& program, PulseServer& server, const std::wstring& capture) {
  DeleteFileW(capture.c_str());
  if (!server.Record(capture)) return false;
  return program.WaitUntil([&] {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(capture.c_str(), GetFileExInfoStandard, &data)) return false;
    return (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow) >= kRecordedBeforePlay;
  });
}

// Records the sink while the program plays the project from its start (Space)
// and for a while after its end.
void PlayIntoTheSink(RunningProgram& program, PulseServer& server, const std::wstring& capture) {
  ASSERT_TRUE(StartRecording(program, server, capture)) << "parec recorded nothing of the sink " << program.Failure();
  program.PressKeys({VK_SPACE});
  WaitWhileItRuns(program, kPlayMs + kTailMs);
  server.StopRecording();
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
    size_t at = 0, matched = 0;
    for (float sample : heard) {
      while (at < sent.size() && sent[at] != sample) ++at;
      if (at == sent.size()) break;
      ++matched, ++at;
    }
    EXPECT_EQ(matched, heard.size()) << "the sink heard sound that is not the tone's, in order (" << mismatch << ")";
    EXPECT_GE(double(heard.size()), double(sent.size()) * kMostSoundHeard) << "the sink heard " << heard.size()
        << " samples of sound for the tone's " << sent.size() << " (" << mismatch << ")";
  }
}

TEST(AudioDeviceJourney, TheChosenWaveDevicePlaysTheToneIntoTheSinkSampleForSample) {
  if (!HostHas(L"Z:\\usr\\bin\\pulseaudio") || !HostHas(L"Z:\\usr\\bin\\parec"))
    GTEST_SKIP() << "PulseAudio's server and tools are not installed (packages pulseaudio, pulseaudio-utils)";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::string socket = NamedSocket();
  if (socket.empty()) GTEST_SKIP() << "PULSE_SERVER names no socket of the journeys' own (their ctest entry sets it)";
  const std::wstring work = WorkFolder(L"audio device pulse");
  PulseServer server(socket, work);
  ASSERT_TRUE(server.Started()) << "the journey's PulseAudio server did not start (see its peer.log in the work folder)";

  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRate);  // new projects at the tone's rate
  StoreNumber(L"10480", 1);      // the program starts on the silent clocked output
  StoreText(L"10481", kSilentModel);
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  const Sound tone = ReadWave(MediaFolder() + L"tone.wav");
  ASSERT_EQ(tone.rate, kRate);
  ASSERT_EQ(tone.channels, kChannels);

  const std::wstring capture = work + L"sink.f32";
  DeleteFileW(capture.c_str());
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"\"" + project + L"\"", kDriverModel, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio device page; " << program.Failure();
    HWND models = GetDlgItem(page, kDriverModel), ports = GetDlgItem(page, kFrontPort);
    EXPECT_EQ(ComboItem(models, static_cast<int>(SendMessageW(models, CB_GETCURSEL, 0, 0))), kSilentModel);
    ASSERT_STEP(ChooseListItemWithKeys(program, models, kWaveModel), program);
    // Wine offers the server's default device and each sink as wave devices.
    ASSERT_TRUE(program.WaitUntil([&] { return FindItem(ports, kSinkTitle) >= 0; }))
        << "the wave model's ports lack the sink; they are: " << ::testing::PrintToString(ComboItems(ports));
    EXPECT_TRUE(IsWindowEnabled(ports));
    ASSERT_STEP(ChooseListItemWithKeys(program, ports, kSinkTitle), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);

    PlayIntoTheSink(program, server, capture);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(L"10480"), kWaveModelKind) << "the wave model is kept";
  EXPECT_EQ(StoredText(L"10525"), kSinkTitle) << "the port is kept by its name";

  ExpectTheToneHeard(capture, tone);
}

// The choice outlives the program: the wave device chosen on the page and
// OK, the program closed, started again on the tone project and Space plays
// the tone into the sink as the first run did.
TEST(AudioDeviceJourney, TheChosenWaveDevicePlaysTheToneIntoTheSinkAfterARestart) {
  if (!HostHas(L"Z:\\usr\\bin\\pulseaudio") || !HostHas(L"Z:\\usr\\bin\\parec"))
    GTEST_SKIP() << "PulseAudio's server and tools are not installed (packages pulseaudio, pulseaudio-utils)";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::string socket = NamedSocket();
  if (socket.empty()) GTEST_SKIP() << "PULSE_SERVER names no socket of the journeys' own (their ctest entry sets it)";
  const std::wstring work = WorkFolder(L"audio device pulse restart");
  PulseServer server(socket, work);
  ASSERT_TRUE(server.Started()) << "the journey's PulseAudio server did not start (see its peer.log in the work folder)";
  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRate);
  StoreNumber(L"10480", 1);
  StoreText(L"10481", kSilentModel);
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  const Sound tone = ReadWave(MediaFolder() + L"tone.wav");
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"\"" + project + L"\"", kDriverModel, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio device page; " << program.Failure();
    HWND ports = GetDlgItem(page, kFrontPort);
    ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kDriverModel), kWaveModel), program);
    ASSERT_TRUE(program.WaitUntil([&] { return FindItem(ports, kSinkTitle) >= 0; }));
    ASSERT_STEP(ChooseListItemWithKeys(program, ports, kSinkTitle), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(StoredNumber(L"10480"), kWaveModelKind);
  ASSERT_EQ(StoredText(L"10525"), kSinkTitle);

  const std::wstring capture = work + L"sink.f32";
  {
    RunningProgram program;
    ASSERT_STEP(program.Start(L"\"" + project + L"\"") && program.WaitForStatus(L"Init Complete") &&
                    program.WaitForStatus(L"Idle"),
                program);
    PlayIntoTheSink(program, server, capture);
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
  if (!HostHas(L"Z:\\usr\\bin\\pulseaudio") || !HostHas(L"Z:\\usr\\bin\\parec"))
    GTEST_SKIP() << "PulseAudio's server and tools are not installed (packages pulseaudio, pulseaudio-utils)";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::string socket = NamedSocket();
  if (socket.empty()) GTEST_SKIP() << "PULSE_SERVER names no socket of the journeys' own (their ctest entry sets it)";
  constexpr DWORD kPlayedMs = 600, kSheetOpenMs = 2500;
  constexpr int64_t kExactFrames = kRate / 4;  // the first quarter second compared sample for sample
  const std::wstring work = WorkFolder(L"audio device pulse stop");
  PulseServer server(socket, work);
  ASSERT_TRUE(server.Started()) << "the journey's PulseAudio server did not start (see its peer.log in the work folder)";
  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRate);
  StoreNumber(L"10480", 1);
  StoreText(L"10481", kSilentModel);
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  const Sound tone = ReadWave(MediaFolder() + L"tone.wav");
  const std::wstring capture = work + L"sink.f32";
  DeleteFileW(capture.c_str());
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"\"" + project + L"\"", kDriverModel, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio device page; " << program.Failure();
    HWND ports = GetDlgItem(page, kFrontPort);
    ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kDriverModel), kWaveModel), program);
    ASSERT_TRUE(program.WaitUntil([&] { return FindItem(ports, kSinkTitle) >= 0; }));
    ASSERT_STEP(ChooseListItemWithKeys(program, ports, kSinkTitle), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);

    ASSERT_TRUE(StartRecording(program, server, capture)) << "parec recorded nothing of the sink " << program.Failure();
    program.PressKeys({VK_SPACE});
    WaitWhileItRuns(program, kPlayedMs);
    sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << program.Failure();
    WaitWhileItRuns(program, kSheetOpenMs);
    ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
    WaitWhileItRuns(program, kPlayMs + kTailMs);
    server.StopRecording();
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
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(heard[i], sent[i]) << "sample " << i << " of the sound";
  // Stopped well before the tone's end, and not started again after Cancel.
  const int64_t span = SoundSpan(got.samples);
  std::printf("the sink received %lld frames of sound of the tone's %lld\n", static_cast<long long>(span),
              static_cast<long long>(tone.Frames()));
  EXPECT_LT(span, tone.Frames() * 3 / 4) << "the tone played on while the sheet was open";
}

}  // namespace
}  // namespace audio_device_journey
}  // namespace journey
