// The MIDI clock generator on the project's tempo map, driven block by block
// as the transport's clock hands the blocks over: every clock one interval of
// the tempo at its tick after the one before, a change less than a clock ahead
// taken early, and the song position of a start inside the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/transport/qztransportclock.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemin.h"
#include "kernel/midi/qzmidisystemout.h"
#include "midi/midiinput.h"
#include "midi/midisync.h"
#include "midi/midisyncports.h"
#include "midi/miditempo.h"
#include "midi/tests/midicapture.h"
#include "model/core/tempomap.h"

namespace {

constexpr uint32_t kTempo120 = 500000, kTempo60 = 1000000, kTempo240 = 250000;
constexpr int64_t kChangeTo60 = 4 * kMidiTicksPerQuarter;                       // clock 96, 2 s in
constexpr int64_t kChangeTo240 = kChangeTo60 + 24 * kMidiTicksPerClock + 512;  // half a clock after clock 120
constexpr int64_t kInterval120 = 208333, kInterval60 = 416666;
constexpr int64_t kMilliBpm120 = 120000, kMilliBpm60 = 60000, kMilliBpm240 = 240000;

// Where the clock `clocks` on from one at `from` lies at one tempo.
int64_t OnTheClockGrid(int64_t from, int64_t clocks, int64_t milliBpm) {
  return from + clocks * kMidiClockUnitsAtOneMilliBpm / milliBpm;
}

class MidiClockOnTheTempoMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, TempoMap_Init(&map_, kTempo120, 0, kMeter44));
    ASSERT_EQ(S_OK, TempoMap_SetPoint(&map_, kChangeTo60, kTempo60, kRampNone, 0, 0));
    ASSERT_EQ(S_OK, TempoMap_SetPoint(&map_, kChangeTo240, kTempo240, kRampNone, 0, 0));
    ASSERT_EQ(S_OK, TempoMap_Recompute(&map_, TRUE));
    MidiSync_SetTempoMap(&map_);
    ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncClock, &clock_));
    ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
  }
  void TearDown() override {
    MidiSync_Reset();
    TempoMap_Destroy(&map_);
  }
  // Runs the transport's blocks from a timeline sample for a while.
  void Play(int64_t from, int64_t samples) {
    for (int64_t at = from; at < from + samples; at += QZTRANSPORT_BLOCK)
      MidiSync_OnTransportBlock(nullptr, at, QZTRANSPORT_BLOCK, TRUE, 1.0);
  }
  std::vector<int64_t> ClockTimes() {
    std::vector<int64_t> times;
    for (const Sent& s : clock_.Messages())
      if (s.bytes[0] == kMidiClockTick) times.push_back(s.time);
    return times;
  }

  QZTEMPOMAP map_ = {};
  CaptureOutput clock_;
};

TEST_F(MidiClockOnTheTempoMap, ClocksFollowEveryTempoChangeAndTakeOneLessThanAClockAheadEarly) {
  Play(0, 4 * QZTRANSPORT_RATE);
  const std::vector<int64_t> times = ClockTimes();
  ASSERT_GE(times.size(), 130u);
  const std::vector<BYTE> opening = {kMidiSongPosition, 0, 0};
  EXPECT_EQ(opening, clock_.Messages().front().bytes) << "the song position, then continue";
  EXPECT_EQ(kMidiContinue, clock_.Messages()[1].bytes[0]);
  // Each clock an exact interval after the one before, down to a whole unit:
  // clock 96 on the change to 60 at 2 s, clock 120 at 3 s.
  const int64_t at96 = OnTheClockGrid(0, 96, kMilliBpm120), at120 = OnTheClockGrid(at96, 24, kMilliBpm60);
  EXPECT_EQ(20000000, at96);
  EXPECT_EQ(30000000, at120);
  for (int64_t k = 0; k < 130; ++k) {
    const int64_t expected = k <= 96    ? OnTheClockGrid(0, k, kMilliBpm120)
                             : k <= 120 ? OnTheClockGrid(at96, k - 96, kMilliBpm60)
                                        : OnTheClockGrid(at120, k - 120, kMilliBpm240);
    ASSERT_EQ(expected, times[size_t(k)]) << "clock " << k;
  }
}

// A play of ten seconds from bar 2 at 120 sends 480 clocks, a 24th of a beat
// each, none at the stop; and an hour's clocks stay on the tempo map's grid.
TEST(MidiClockRunLength, APlayCoversItsBeatsWithNoClockAtItsEndAndAnHourKeepsTheGrid) {
  const struct {
    const char* name;
    int64_t from, seconds;
  } cases[] = {
      {"ten seconds from bar 2", 2 * QZTRANSPORT_RATE, 10},
      {"an hour from the start", 0, 3600},
  };
  ASSERT_EQ(S_OK, MidiSync_SetTempo(120.0));
  CaptureOutput clock;
  ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncClock, &clock));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Clear();
    ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
    MidiSync_OnTransportBlock(nullptr, c.from, QZTRANSPORT_BLOCK, FALSE, 1.0);
    const int64_t end = c.from + c.seconds * QZTRANSPORT_RATE;
    for (int64_t at = c.from; at < end; at += QZTRANSPORT_BLOCK)
      MidiSync_OnTransportBlock(nullptr, at, uint32_t(std::min<int64_t>(QZTRANSPORT_BLOCK, end - at)), TRUE, 1.0);
    MidiSync_OnTransportBlock(nullptr, end, QZTRANSPORT_BLOCK, FALSE, 1.0);
    ASSERT_EQ(S_OK, MidiSync_Stop(kMidiSyncClock));
    std::vector<int64_t> times;
    int64_t stopAt = -1;
    for (const Sent& s : clock.Messages()) {
      if (s.bytes[0] == kMidiClockTick) times.push_back(s.time);
      if (s.bytes[0] == kMidiStop && stopAt < 0) stopAt = s.time;
    }
    EXPECT_EQ(c.seconds * 2 * kMidiClocksPerQuarter, int64_t(times.size())) << "two beats a second, 24 clocks a beat";
    EXPECT_EQ(Transport_SamplesToTime(end), stopAt) << "the stop where the play ended";
    const int64_t first = MidiTempo_TimeToTicks(Transport_SamplesToTime(c.from)) / kMidiTicksPerClock;
    for (size_t k = 0; k < times.size(); ++k)
      ASSERT_NEAR(double(MidiTempo_TicksToTime((first + int64_t(k)) * kMidiTicksPerClock)), double(times[k]), 1.0)
          << "clock " << k << " off the tempo map";
  }
  MidiSync_Reset();
}

// A start on a sixteenth sends the song position and the start message and
// clocks from there; a start after one holds the start back to the next
// sixteenth: its song position at once, the clocks up to it as a pre-roll,
// then the song position again and the start message on it.
TEST_F(MidiClockOnTheTempoMap, AStartInsideTheMapStartsOnTheFirstSixteenthAtOrAfterIt) {
  const struct {
    const char* name;
    int64_t start;  // timeline sample
    int64_t songPosition;
    int64_t startTime;   // of the start message: the sixteenth
    int64_t firstClock;  // the time of the first clock
    size_t preRoll;      // clocks before the start message
  } cases[] = {
      {"one bar at 120", 96000, 16, 20000000, 20000000, 0},
      {"half a beat after the change to 60", 120000, 18, 25000000, 25000000, 0},
      {"a sample after a sixteenth: the next one", 120001, 19, 27500000, 25000000 + kInterval60, 5},
      {"a millisecond after a sixteenth at 120", 6048, 2, 2500000, 7 * kInterval120, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSync_Stop(kMidiSyncClock);
    clock_.Clear();
    ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
    Play(c.start, QZTRANSPORT_BLOCK * 40);
    const std::vector<Sent> sent = clock_.Messages();
    ASSERT_GE(sent.size(), 4u + c.preRoll);
    const std::vector<BYTE> spp = {kMidiSongPosition, BYTE(c.songPosition & 0x7F), BYTE(c.songPosition >> 7)};
    EXPECT_EQ(spp, sent[0].bytes);
    EXPECT_EQ(Transport_SamplesToTime(c.start), sent[0].time);
    size_t at = 1;
    if (c.preRoll) {
      for (size_t k = 0; k < c.preRoll; ++k, ++at) ASSERT_EQ(kMidiClockTick, sent[at].bytes[0]) << "pre-roll clock " << k;
      EXPECT_NEAR(double(c.firstClock), double(sent[1].time), 40.0);
      EXPECT_EQ(spp, sent[at].bytes) << "the song position again before the start";
      EXPECT_EQ(c.startTime, sent[at].time);
      ++at;
    }
    EXPECT_EQ(kMidiContinue, sent[at].bytes[0]);
    EXPECT_NEAR(double(c.startTime), double(sent[at].time), 1.0);
    ASSERT_EQ(kMidiClockTick, sent[at + 1].bytes[0]);
    EXPECT_NEAR(double(c.startTime), double(sent[at + 1].time), 40.0) << "the clock on the sixteenth follows the start";
    if (!c.preRoll) EXPECT_NEAR(double(c.firstClock), double(sent[at + 1].time), 40.0);
  }
}

// What both generators send over one session, for a table of output settings:
// switched on while the transport stands at 1 s, playing from 10 s, a jump to
// 20 s while playing, the stop, the cursor moved to 5 s, switched off. Each
// message is written as a word: "FF hh:mm:ss:ff/rate", "QF" (a run of quarter
// frames, the first one's code time after "@"), "SPP n", "START", "CONT",
// "STOP", "CLK" (a run of clocks).
class MidiSyncSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { MidiSync_Reset(); }
  static void Idle(int64_t second, int blocks) {
    for (int i = 0; i < blocks; ++i)
      MidiSync_OnTransportBlock(nullptr, second * QZTRANSPORT_RATE, QZTRANSPORT_BLOCK, FALSE, 1.0);
  }
  static int64_t PlayBlocks(int64_t sample, int blocks) {
    for (int i = 0; i < blocks; ++i, sample += QZTRANSPORT_BLOCK)
      MidiSync_OnTransportBlock(nullptr, sample, QZTRANSPORT_BLOCK, TRUE, 1.0);
    return sample;
  }
  std::string Session(int32_t kind, const MidiSyncOutputSettings& settings) {
    CaptureOutput out;
    MidiSync_LoadSettings(settings);
    EXPECT_EQ(S_OK, MidiSync_SetOutput(kind, &out));
    EXPECT_EQ(S_OK, MidiSync_Start(kind));
    Idle(1, 2);
    PlayBlocks(10 * QZTRANSPORT_RATE, 5);
    const int64_t end = PlayBlocks(20 * QZTRANSPORT_RATE, 5);
    for (int i = 0; i < 2; ++i) MidiSync_OnTransportBlock(nullptr, end, QZTRANSPORT_BLOCK, FALSE, 1.0);
    Idle(5, 2);
    MidiSync_Stop(kind);
    MidiSync_SetOutput(kind, nullptr);
    std::string words;
    std::string last;
    for (const Sent& m : out.Messages()) {
      char word[64];
      const BYTE status = m.bytes[0];
      if (status == 0xF0) {
        std::snprintf(word, sizeof word, "FF %02d:%02d:%02d:%02d/%d", m.bytes[5] & 0x1F, m.bytes[6], m.bytes[7],
                      m.bytes[8], m.bytes[5] >> 5);
      } else if (status == kMidiQuarterFrame) {
        std::snprintf(word, sizeof word, "QF");
      } else if (status == kMidiSongPosition) {
        std::snprintf(word, sizeof word, "SPP %d", m.bytes[1] | m.bytes[2] << 7);
      } else if (status == kMidiClockTick) {
        std::snprintf(word, sizeof word, "CLK");
      } else {
        std::snprintf(word, sizeof word, "%s", status == kMidiStart ? "START" : status == kMidiContinue ? "CONT"
                                               : status == kMidiStop ? "STOP" : "?");
      }
      if ((last == "QF" || last == "CLK") && last == word) continue;
      if (status == kMidiQuarterFrame || status == kMidiClockTick) firstTimes_.push_back(m.time);
      last = word;
      words += (words.empty() ? "" : " ") + last;
    }
    return words;
  }
  std::vector<int64_t> firstTimes_;  // the time of the first message of every run of quarter frames or clocks
};

TEST_F(MidiSyncSettingsTest, TheTimeCodeSendsFullFramesAsItsSettingsAskAndItsCodeLessTheOffset) {
  const int64_t kSec = 10000000;
  const struct {
    const char* name;
    int32_t format;
    int64_t offset;
    BOOL fullFrames, alwaysOpen;
    const char* words;
    int64_t firstQuarterFrame;  // time of the first quarter frame after the start
  } cases[] = {
      {"the defaults: at starts and stops", 1, 0, TRUE, FALSE,
       "FF 00:00:10:00/3 QF FF 00:00:20:01/3", 10 * kSec},
      {"never", 1, 0, FALSE, FALSE, "QF", 10 * kSec},
      {"at every cursor change", 1, 0, TRUE, TRUE,
       "FF 00:00:01:00/3 FF 00:00:10:00/3 QF FF 00:00:20:00/3 QF FF 00:00:20:01/3 FF 00:00:05:00/3 "
       "FF 00:00:05:00/3",
       10 * kSec},
      {"an offset of 4 s at 25 fps", 3, 4 * kSec, TRUE, FALSE, "FF 00:00:06:00/1 QF FF 00:00:16:01/1", 10 * kSec},
      // Before code 0 nothing but the start's full frame of 0 is sent: the
      // first quarter frames come after the jump.
      {"an offset past the start at 24 fps", 4, 12 * kSec, TRUE, FALSE, "FF 00:00:00:00/0 QF FF 00:00:08:01/0",
       20 * kSec},
      {"29.97 without drop frames goes as 30", 5, 0, TRUE, FALSE, "FF 00:00:09:29/3 QF FF 00:00:20:00/3",
       10 * kSec},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSyncOutputSettings settings;
    settings.timeCodeFormat = c.format;
    settings.timeCodeOffset = c.offset;
    settings.timeCodeFullFrames = c.fullFrames;
    settings.timeCodeAlwaysOpen = c.alwaysOpen;
    firstTimes_.clear();
    EXPECT_EQ(c.words, Session(kMidiSyncTimeCode, settings));
    ASSERT_FALSE(firstTimes_.empty());
    EXPECT_NEAR(double(c.firstQuarterFrame), double(firstTimes_[0]), kSec / 30.0);
  }
}

// A device under a system MIDI output: every message as the bytes that reach the device.
class SinkDevice final : public IQzMidiOutDevice {
 public:
  explicit SinkDevice(std::vector<std::vector<BYTE>>* bytes, bool* closed) : bytes_(bytes), closed_(closed) {}
  HRESULT SendShort(DWORD message) override {
    const BYTE status = BYTE(message);
    const size_t length = QzMidi_ShortMessageLength(status);
    EXPECT_EQ(0u, length == 3 ? 0u : message >> (8 * length)) << "bytes past the message's own are cleared";
    const std::vector<BYTE> b = {status, BYTE(message >> 8), BYTE(message >> 16)};
    bytes_->emplace_back(b.begin(), b.begin() + std::ptrdiff_t(length));
    return S_OK;
  }
  HRESULT SendLong(const BYTE* data, DWORD size) override {
    bytes_->emplace_back(data, data + size);
    return S_OK;
  }
  void Close() override {
    *closed_ = true;
    delete this;
  }

 private:
  std::vector<std::vector<BYTE>>* bytes_;
  bool* closed_;
};

// The time code and the clock reach a system MIDI output's device byte for
// byte as the generators send them: a session through the device gives the
// same messages as the same session through a capturing output.
TEST_F(MidiSyncSettingsTest, TheGeneratorsMessagesReachASystemDeviceByteForByte) {
  MidiSync_SetTempo(120.0);
  for (int32_t kind : {kMidiSyncTimeCode, kMidiSyncClock}) {
    SCOPED_TRACE(kind);
    auto run = [&](IMIDIOut* out) {
      MidiSync_LoadSettings(MidiSyncOutputSettings{});
      EXPECT_EQ(S_OK, MidiSync_SetOutput(kind, out));
      EXPECT_EQ(S_OK, MidiSync_Start(kind));
      Idle(1, 2);
      const int64_t end = PlayBlocks(10 * QZTRANSPORT_RATE, 20);
      MidiSync_OnTransportBlock(nullptr, end, QZTRANSPORT_BLOCK, FALSE, 1.0);
      MidiSync_Stop(kind);
      MidiSync_SetOutput(kind, nullptr);
    };
    std::vector<std::vector<BYTE>> atDevice;
    bool closed = false;
    IMIDIOut* port = nullptr;
    ASSERT_EQ(S_OK, QzMidiSystemOut_Create(L"Sink", new SinkDevice(&atDevice, &closed), &port));
    run(port);
    port->Release();
    EXPECT_TRUE(closed) << "the device closes with the port's last reference";
    CaptureOutput captured;
    run(&captured);
    std::vector<std::vector<BYTE>> expected;
    for (const Sent& m : captured.Messages()) expected.push_back(m.bytes);
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(expected, atDevice);
    if (kind == kMidiSyncTimeCode) {
      ASSERT_EQ(size_t(kMidiFullFrameBytes), atDevice.front().size()) << "a full frame opens the run";
      EXPECT_EQ(0xF0, atDevice.front().front());
      EXPECT_EQ(0xF7, atDevice.front().back());
    }
  }
}

TEST_F(MidiSyncSettingsTest, TheClockSendsItsStartMessageAndSongPositionsAsItsSettingsAsk) {
  MidiSync_SetTempo(120.0);  // a sixteenth is 0.125 s
  const struct {
    const char* name;
    int32_t startMessage, startSongPosition;
    BOOL sendSongPosition;
    const char* words;
  } cases[] = {
      {"the defaults: continue, song positions at start and stop", kMidiContinue, kMidiSongPosition, FALSE,
       "SPP 80 CONT CLK STOP SPP 160 CONT CLK STOP SPP 160"},
      {"start instead of continue", kMidiStart, kMidiSongPosition, FALSE, "SPP 80 START CLK STOP SPP 160 START CLK STOP SPP 160"},
      {"no song positions", kMidiContinue, 0, FALSE, "CONT CLK STOP CONT CLK STOP"},
      {"song positions at every cursor change", kMidiContinue, kMidiSongPosition, TRUE,
       "SPP 8 SPP 80 CONT CLK STOP SPP 160 CONT CLK STOP SPP 160 SPP 40"},
      {"an unknown start message continues", 0x90, kMidiSongPosition, FALSE,
       "SPP 80 CONT CLK STOP SPP 160 CONT CLK STOP SPP 160"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSyncOutputSettings settings;
    settings.clockStartMessage = c.startMessage;
    settings.clockStartSongPosition = c.startSongPosition;
    settings.clockSendSongPosition = c.sendSongPosition;
    EXPECT_EQ(c.words, Session(kMidiSyncClock, settings));
  }
}

TEST(MidiSyncFormats, ThePreferencesTimeCodeFormatsNameTheGeneratorsFormats) {
  const int32_t expected[][2] = {{1, kMidiTimeCode30}, {2, kMidiTimeCode2997Drop}, {3, kMidiTimeCode25},
                                 {4, kMidiTimeCode24}, {5, kMidiTimeCode2997},     {0, kMidiTimeCode30},
                                 {9, kMidiTimeCode30}};
  for (const auto& e : expected) EXPECT_EQ(e[1], MidiSync_TimeCodeFormatOf(e[0])) << "preference " << e[0];
}

TEST(MidiTempoSnapshot, ConvertsTicksAndTimeAndNamesTheClockInterval) {
  ASSERT_TRUE(MidiTempo_SetConstant(120.0));
  EXPECT_EQ(kInterval120, MidiTempo_ClockInterval(0)) << "208,333 units at 120";
  EXPECT_EQ(10000000, MidiTempo_TicksToTime(2 * kMidiTicksPerQuarter));
  EXPECT_EQ(2 * kMidiTicksPerQuarter, MidiTempo_TimeToTicks(10000000));
  EXPECT_EQ(-1, MidiTempo_NextPointTick(0));
  EXPECT_FALSE(MidiTempo_SetConstant(0.0));
  EXPECT_FALSE(MidiTempo_SetConstant(-5.0));
  EXPECT_EQ(kInterval120, MidiTempo_ClockInterval(0)) << "a refused tempo changes nothing";
  MidiTempo_TakeMap(nullptr);
}

// The reload holds one reference to the port of each generator that names it
// and lets it go when the name no longer does.
TEST(MidiSyncPorts, EachGeneratorHoldsThePortItsNameFinds) {
  IMIDIOut* port = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Sync Port", &port));
  auto references = [&] {
    port->AddRef();
    return port->Release();
  };
  ASSERT_EQ(S_OK, MidiSync_LoadPorts(L"Sync Port", L"Sync Port"));
  EXPECT_EQ(S_OK, MidiSync_IsAvailable(kMidiSyncTimeCode));
  EXPECT_EQ(S_OK, MidiSync_IsAvailable(kMidiSyncClock));
  EXPECT_EQ(3u, references());
  ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
  ASSERT_EQ(S_OK, MidiSync_LoadPorts(L"Sync Port ", nullptr));
  EXPECT_EQ(QZ_S_SYNC_UNAVAILABLE, MidiSync_IsAvailable(kMidiSyncTimeCode));
  EXPECT_EQ(QZ_S_SYNC_UNAVAILABLE, MidiSync_IsAvailable(kMidiSyncClock));
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncClock)) << "a generator without a port stops";
  // Switched on without a port, a generator says why and stays off.
  for (int32_t kind : {kMidiSyncTimeCode, kMidiSyncClock}) {
    EXPECT_EQ(HRESULT(0x0004E005), MidiSync_Start(kind)) << kind;
    EXPECT_FALSE(MidiSync_IsSending(kind)) << kind;
  }
  EXPECT_EQ(1u, references());
  port->Release();
  IMIDIOut* gone = nullptr;
  EXPECT_EQ(S_FALSE, QzMidiOutput_FindByName(L"Sync Port", &gone)) << "a released port leaves the list";
  EXPECT_EQ(nullptr, gone);
  MidiSync_Reset();
}

// A port routed through from an input is a system device, which opens for
// one user at a time: loading the ports again (a second Apply, an OK after
// Apply) lets the route's hold go before it opens the device again, so the
// route and the metronome's clicks still reach it.
TEST(MidiSyncPorts, AThruRouteToADeviceOutlivesLoadingThePortsAgain) {
  constexpr wchar_t kDevice[] = L"Tavro Loopback 1";
  const std::vector<std::wstring> outputs = QzMidiSystemOut_DeviceNames();
  if (std::find(outputs.begin(), outputs.end(), kDevice) == outputs.end())
    GTEST_SKIP() << "no \"Tavro Loopback 1\" MIDI out device (scripts/lib.sh installs it)";
  wchar_t folder[MAX_PATH] = {};
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
  const std::wstring capture = std::wstring(folder) + L"midisync-route-capture.txt";
  DeleteFileW(capture.c_str());
  SetEnvironmentVariableW(L"TAVRO_MIDI_CAPTURE", capture.c_str());
  ASSERT_TRUE(SUCCEEDED(MidiInput_Start()));
  const std::vector<std::wstring> played = {kDevice};
  const std::vector<std::pair<std::wstring, std::wstring>> routes = {{kDevice, kDevice}};
  for (int load = 1; load <= 2; ++load)
    EXPECT_EQ(S_OK, MidiSync_LoadPorts(nullptr, nullptr, nullptr, nullptr, &played, &routes)) << "load " << load;
  const BYTE note[] = {0x90, 0x3C, 0x64};
  QzMidiInput_Deliver(QzMidiSystemIn_IdentityOf(kDevice), note, sizeof note);
  MidiSync_LoadPorts(nullptr, nullptr);  // closes the device, so the capture is whole
  MidiInput_Stop();
  SetEnvironmentVariableW(L"TAVRO_MIDI_CAPTURE", nullptr);
  std::ifstream file(capture.c_str());
  std::stringstream text;
  text << file.rdbuf();
  file.close();
  DeleteFileW(capture.c_str());
  EXPECT_NE(std::string::npos, text.str().find(" 90 3C 64")) << "the device got: " << text.str();
  MidiSync_Reset();
}

}  // namespace
