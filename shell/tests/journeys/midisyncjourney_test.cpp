// The MIDI sync outputs to outside gear, as a user meets them: the clock and
// the time code outputs named in the stored preferences ("MCLK Output Device
// Name", "MTC Output Device Name": the test prefix's MIDI device "Tavro
// Loopback 1", whose driver writes what it receives to the capture file
// named by TAVRO_MIDI_CAPTURE), switched on with Options > Timecode's two
// items, then playback with the space bar until the transport stops by
// itself after the project. What the device received is read back: the song
// position and the start message, 24 clocks a beat at 120 bpm at 20.833 ms
// apart, the stop; full frames at start and stop with 25 fps quarter frames
// between, each cycle naming the code two frames after the one before.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/midicapture.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kTimeCodePort[] = L"10327", kTimeCodeFormat[] = L"10328";
constexpr wchar_t kClockPort[] = L"10336", kClockStartMessage[] = L"10338";
constexpr DWORD kFormat25 = 3, kStartMessage = 0xFA;
constexpr double kClockMicros = 60e6 / 120.0 / 24.0;  // 20,833.3 us at 120 bpm

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

bool HasLoopbackDevice() { return HasMidiOutDevice(kLoopbackDevice); }

// The stored preferences of the sync outputs, set before the program starts
// and taken away after it.
class StoredSyncPrefs {
 public:
  StoredSyncPrefs() {
    RegCreateKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
    SetText(kClockPort, kLoopbackDevice);
    SetText(kTimeCodePort, kLoopbackDevice);
    SetNumber(kTimeCodeFormat, kFormat25);
    SetNumber(kClockStartMessage, kStartMessage);
  }
  ~StoredSyncPrefs() {
    for (const wchar_t* name : {kClockPort, kTimeCodePort, kTimeCodeFormat, kClockStartMessage})
      RegDeleteValueW(key_, name);
    RegCloseKey(key_);
  }

 private:
  void SetText(const wchar_t* name, const wchar_t* text) {
    RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD((wcslen(text) + 1) * 2));
  }
  void SetNumber(const wchar_t* name, DWORD value) {
    RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  HKEY key_ = nullptr;
};

std::string Describe(const std::vector<Received>& messages, size_t upTo = 12) {
  std::string text;
  for (size_t i = 0; i < messages.size() && i < upTo; ++i) {
    char one[64];
    snprintf(one, sizeof one, "%lld:%02X%s ", messages[i].micros, messages[i].bytes[0],
             messages[i].bytes.size() > 1 ? "..." : "");
    text += one;
  }
  return text + "(" + std::to_string(messages.size()) + " messages)";
}

TEST(MidiSyncOut, ClockAndTimeCodeReachTheDeviceWhilePlaying) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi sync out");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  StoredSyncPrefs prefs;
  CaptureNamed named(capture);  // the device's driver writes there until the journey ends
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);

  // The program opened the device its preferences name (the driver made the capture file).
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(capture); }), program) << "the device was not opened";
  // Options > Timecode > Generate MIDI Clock and Generate MIDI Timecode, then play.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MTC, 0), 0);
  program.PressKeys({VK_SPACE});
  // The transport stops by itself two seconds after the two-second project.
  ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xFC) > 0; }), program)
      << Describe(ReadCapture(capture));
  Sleep(300);  // the closing full frame follows the stop
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const std::vector<Received> got = ReadCapture(capture);
  std::vector<Received> clock, timeCode;
  for (const Received& r : got) (r.bytes[0] == 0xF1 || r.bytes[0] == 0xF0 ? timeCode : clock).push_back(r);

  // The clock: the song position of the start (0), the start message, clocks, the stop.
  ASSERT_GE(clock.size(), 4u) << Describe(got);
  const auto start = std::find_if(clock.begin(), clock.end(), [](const Received& r) { return r.bytes[0] == 0xFA; });
  ASSERT_NE(start, clock.end()) << Describe(clock);
  ASSERT_NE(start, clock.begin());
  EXPECT_EQ((std::vector<int>{0xF2, 0, 0}), (start - 1)->bytes);
  std::vector<long long> ticks;
  long long stopAt = -1;
  for (auto it = start + 1; it != clock.end(); ++it) {
    if (it->bytes[0] == 0xF8 && stopAt < 0) ticks.push_back(it->micros);
    if (it->bytes[0] == 0xFC) stopAt = it->micros;
  }
  ASSERT_GT(stopAt, 0);
  ASSERT_GE(ticks.size(), 48u * 3) << "fewer clocks than three seconds of 120 bpm";
  // 24 a beat over the run, one a clock interval apart on average.
  const double run = double(stopAt - start->micros);
  EXPECT_NEAR(run / kClockMicros, double(ticks.size()), 2.0) << "run of " << run / 1000 << " ms";
  const double mean = double(ticks.back() - ticks.front()) / double(ticks.size() - 1);
  EXPECT_NEAR(kClockMicros, mean, kClockMicros * 0.01) << "mean clock interval";
  // Lateness against the grid the earliest clock sets (reported; the timer's own bound is checked by the bench).
  double earliest = 1e300;
  for (size_t k = 0; k < ticks.size(); ++k) earliest = std::min(earliest, double(ticks[k]) - double(k) * kClockMicros);
  std::vector<double> late;
  for (size_t k = 0; k < ticks.size(); ++k) late.push_back(double(ticks[k]) - double(k) * kClockMicros - earliest);
  std::sort(late.begin(), late.end());
  const double p99 = late[size_t(double(late.size() - 1) * 0.99)];
  printf("clock: %zu clocks, mean interval %.1f us, p99 lateness %.2f ms\n", ticks.size(), mean, p99 / 1000);
  EXPECT_LT(p99, 50000.0) << "clocks bunched instead of paced";

  // The time code: a full frame at the start (00:00:00:00 at 25 fps), quarter frames, a full frame at the stop.
  ASSERT_GE(timeCode.size(), 10u) << Describe(timeCode);
  ASSERT_EQ(0xF0, timeCode.front().bytes[0]);
  EXPECT_EQ((std::vector<int>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 0, 0, 0xF7}), timeCode.front().bytes);
  ASSERT_EQ(0xF0, timeCode.back().bytes[0]) << "no full frame at the stop";
  int cycle[8] = {}, pieces = 0, previous = -2, cycles = 0;
  for (size_t i = 1; i + 1 < timeCode.size(); ++i) {
    ASSERT_EQ(0xF1, timeCode[i].bytes[0]) << "message " << i;
    const int piece = timeCode[i].bytes[1] >> 4;
    ASSERT_EQ(pieces, piece) << "quarter frame " << i << " out of turn";
    cycle[piece] = timeCode[i].bytes[1] & 0xF;
    if (++pieces < 8) continue;
    pieces = 0;
    EXPECT_EQ(1, (cycle[7] >> 1) & 3) << "rate bits of 25 fps";
    const int frame = ((((cycle[6] | ((cycle[7] & 1) << 4)) * 60 + (cycle[4] | cycle[5] << 4)) * 60 +
                        (cycle[2] | cycle[3] << 4)) * 25) + (cycle[0] | cycle[1] << 4);
    EXPECT_EQ(previous + 2, frame) << "cycle " << cycles;
    previous = frame;
    ++cycles;
  }
  EXPECT_GE(cycles, 3 * 25 / 2) << "fewer cycles than three seconds of 25 fps";
  const std::vector<int>& closing = timeCode.back().bytes;
  const int closingFrame = ((closing[5] & 0x1F) * 3600 + closing[6] * 60 + closing[7]) * 25 + closing[8];
  EXPECT_NEAR(double(previous + 2), double(closingFrame), 2.0) << "the closing full frame";
}

}  // namespace
}  // namespace journey
