// The MIDI sync outputs following the transport's clock on the clocked silent
// output: the time code generator's full frame and quarter frames, the clock
// generator's start, song position, continue, clocks and stop, each stamped
// with its timeline time; and the toggles, queries and menu states around them.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "audio/tests/transportfixture.h"
#include "audio/transportsync.h"
#include "kernel/qzmidiloopback.h"
#include "kernel/qzmidiout.h"
#include "kernel/qztransport.h"
#include "midi/midiengineobject.h"
#include "midi/midisync.h"

namespace {

struct Sent {
  std::vector<BYTE> bytes;
  int64_t time;
};

// A MIDI output that keeps every message with its time.
class CaptureOutput final : public QzMidiOutBase {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t time) override {
    const BYTE status = BYTE(message & 0xFF);
    std::vector<BYTE> bytes = {status};
    if (status == kMidiQuarterFrame) bytes.push_back(BYTE((message >> 8) & 0x7F));
    if (status == kMidiSongPosition) bytes.insert(bytes.end(), {BYTE((message >> 8) & 0x7F), BYTE((message >> 16) & 0x7F)});
    std::lock_guard<std::mutex> guard(lock_);
    sent_.push_back({bytes, time});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t time) override {
    std::lock_guard<std::mutex> guard(lock_);
    sent_.push_back({std::vector<BYTE>(data, data + size), time});
    return S_OK;
  }
  std::vector<Sent> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return sent_;
  }
  size_t Count(BYTE status) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t n = 0;
    for (const Sent& s : sent_) n += s.bytes[0] == status;
    return n;
  }
  ULONG refs() const { return refs_; }

 private:
  std::mutex lock_;
  std::vector<Sent> sent_;
  ULONG refs_ = 1;
};

class TransportSyncTest : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    ASSERT_EQ(S_OK, MIDIEngine_Create(&engine_));
    MIDIEngine_SetGlobal(engine_);
    ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncTimeCode, &timeCode_));
    ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncClock, &clock_));
    savedCurrent_ = App_CurrentProject;
    App_CurrentProject = project_;
    project_->time.tempo = 120.0;
  }
  void TearDown() override {
    TransportFixture::TearDown();
    MidiSync_Reset();
    MIDIEngine_SetGlobal(nullptr);
    if (engine_) engine_->Release();
    App_CurrentProject = savedCurrent_;
  }
  void PlayFrom(int64_t start) {
    ClearSeen();
    ASSERT_EQ(S_OK, TransportClient_Play(project_, start, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
  }
  void StopPlayback() {
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());
  }

  CMIDIEngine* engine_ = nullptr;
  CaptureOutput timeCode_, clock_;

 private:
  QZPROJECT* savedCurrent_ = nullptr;
};

TEST_F(TransportSyncTest, TimeCodeSendsAFullFrameThenQuarterFramesCarryingTheFramesTheyStartOn) {
  TransportClient_SetCursor(10 * kSecond);
  ASSERT_EQ(S_OK, TransportClient_ToggleMTCOutput());
  EXPECT_EQ(S_OK, TransportClient_QuerySync(kMidiSyncTimeCode, TRUE));
  EXPECT_TRUE(TransportClient_GetSyncStatus() & kStatusTimeCodeSending);
  EXPECT_TRUE(WaitBlocks(0));
  EXPECT_EQ(0u, timeCode_.Messages().size()) << "nothing is sent while the transport stands";
  PlayFrom(10 * kSecond);
  ASSERT_TRUE(WaitUntil([&] { return timeCode_.Count(kMidiQuarterFrame) >= 48; }));
  StopPlayback();

  const std::vector<Sent> sent = timeCode_.Messages();
  ASSERT_GE(sent.size(), 49u);
  const std::vector<BYTE> full = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0, 10, 0, 0xF7};
  EXPECT_EQ(full, sent[0].bytes) << "30 fps, 00:00:10:00";
  EXPECT_EQ(10 * kSecond, sent[0].time);
  // Quarter frames: a quarter of a frame apart, pieces 0 to 7 in turn, each
  // group of eight naming the even frame it starts on.
  const double quarter = double(kSecond) / 120;
  for (size_t i = 1; i + 8 <= sent.size(); i += 8) {
    MidiTimeCode code = {};
    int32_t nibbles[8] = {};
    for (size_t k = 0; k < 8; ++k) {
      const Sent& m = sent[i + k];
      ASSERT_EQ(kMidiQuarterFrame, m.bytes[0]);
      ASSERT_EQ(int32_t(k), m.bytes[1] >> 4) << "message " << i + k;
      nibbles[k] = m.bytes[1] & 0xF;
      const int64_t expected = std::llround(double(1200 + i - 1 + k) * quarter);
      ASSERT_EQ(expected, m.time) << "message " << i + k;
    }
    code.frames = nibbles[0] | (nibbles[1] << 4);
    code.seconds = nibbles[2] | (nibbles[3] << 4);
    code.minutes = nibbles[4] | (nibbles[5] << 4);
    code.hours = nibbles[6] | ((nibbles[7] & 1) << 4);
    EXPECT_EQ(kMidiTimeCode30, nibbles[7] >> 1);
    const int32_t frame = int32_t((i - 1) / 4);  // frames since 10 s
    EXPECT_EQ(10 + frame / 30, code.seconds) << "group at message " << i;
    EXPECT_EQ(frame % 30, code.frames) << "group at message " << i;
    EXPECT_EQ(0, code.minutes);
    EXPECT_EQ(0, code.hours);
  }
}

TEST_F(TransportSyncTest, TheClockStartsOrContinuesFromTheSongPositionTicksAtTheTempoAndStops) {
  const struct {
    const char* name;
    int64_t start;
    std::vector<BYTE> opening;  // the first messages' bytes
    int64_t firstTick;          // index of the first clock
  } cases[] = {
      {"from the start", 0, {kMidiStart}, 0},
      {"from three beats in", 15000000, {kMidiSongPosition, 12, 0, kMidiContinue}, 72},
  };
  ASSERT_EQ(S_OK, TransportClient_ToggleMIDIClockOutput());
  const double period = 6e8 / (120.0 * 24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = clock_.Messages().size();
    PlayFrom(c.start);
    ASSERT_TRUE(WaitUntil([&] { return clock_.Count(kMidiClockTick) >= size_t(30 + (c.start ? 60 : 0)); }));
    StopPlayback();
    ASSERT_TRUE(WaitBlocks(0));
    ASSERT_TRUE(WaitUntil([&] { return clock_.Count(kMidiStop) >= (c.start ? 2u : 1u); }));
    std::vector<Sent> sent = clock_.Messages();
    sent.erase(sent.begin(), sent.begin() + long(before));
    std::vector<BYTE> opening;
    size_t i = 0;
    for (; i < sent.size() && sent[i].bytes[0] != kMidiClockTick; ++i) {
      opening.insert(opening.end(), sent[i].bytes.begin(), sent[i].bytes.end());
      EXPECT_EQ(c.start, sent[i].time);
    }
    EXPECT_EQ(c.opening, opening);
    int64_t tick = c.firstTick;
    for (; i < sent.size() && sent[i].bytes[0] == kMidiClockTick; ++i, ++tick)
      ASSERT_EQ(std::llround(double(tick) * period), sent[i].time) << "clock " << tick;
    ASSERT_LT(i, sent.size());
    EXPECT_EQ(kMidiStop, sent[i].bytes[0]) << "the stop follows the last clock";
    EXPECT_GE(sent[i].time, sent[i - 1].time);
  }
}

TEST_F(TransportSyncTest, TogglesQueriesAndTheMenuFollowTheTransportAndTheGenerators) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 100, L"MTC");
  AppendMenuW(menu, MF_STRING, 101, L"Clock");
  AppendMenuW(menu, MF_STRING, 102, L"External");
  auto state = [&](UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); };

  EXPECT_EQ(kTransportNotDone, TransportClient_QuerySync(kMidiSyncTimeCode, TRUE));
  EXPECT_EQ(kTransportNotDone, TransportClient_QuerySync(kMidiSyncTimeCode, FALSE)) << "no external sync listens";
  ASSERT_EQ(S_OK, TransportClient_ToggleMIDIClockOutput());
  EXPECT_EQ(S_OK, TransportClient_QuerySync(kMidiSyncClock, TRUE));
  TransportClient_UpdateSyncMenu(menu, 100, 101, 102);
  EXPECT_EQ(UINT(MF_CHECKED), state(101) & (MF_CHECKED | MF_GRAYED));
  EXPECT_EQ(0u, state(100) & (MF_CHECKED | MF_GRAYED));
  EXPECT_EQ(0u, state(102) & (MF_CHECKED | MF_GRAYED)) << "stopped: external sync can be switched on";

  PlayFrom(0);
  EXPECT_EQ(kTransportNotDone, TransportClient_ToggleMTCOutput()) << "not while the timeline runs";
  EXPECT_EQ(kTransportNotDone, TransportClient_ToggleMIDIClockOutput());
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncTimeCode));
  EXPECT_TRUE(MidiSync_IsSending(kMidiSyncClock));
  TransportClient_UpdateSyncMenu(menu, 100, 101, 102);
  EXPECT_TRUE(state(100) & MF_GRAYED);
  EXPECT_EQ(UINT(MF_CHECKED | MF_GRAYED), state(101) & (MF_CHECKED | MF_GRAYED));
  EXPECT_TRUE(state(102) & MF_GRAYED) << "playing without a locked master";
  StopPlayback();

  ASSERT_EQ(S_OK, TransportClient_ToggleMIDIClockOutput());
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncClock));
  EXPECT_FALSE(TransportClient_GetSyncStatus() & kStatusClockSending);

  // A generator without an output is unavailable; without a MIDI engine nothing is.
  MidiSync_SetOutput(kMidiSyncTimeCode, nullptr);
  EXPECT_EQ(kTransportNoMidiEngine, TransportClient_IsSyncOutputAvailable(kMidiSyncTimeCode));
  EXPECT_EQ(kTransportNotDone, TransportClient_ToggleMTCOutput());
  EXPECT_EQ(S_OK, TransportClient_IsSyncOutputAvailable(kMidiSyncClock));
  MIDIEngine_SetGlobal(nullptr);
  EXPECT_EQ(kTransportNoMidiEngine, TransportClient_IsSyncOutputAvailable(kMidiSyncClock));
  EXPECT_EQ(kTransportNoMidiEngine, TransportClient_ToggleMIDIClockOutput());
  EXPECT_EQ(kTransportNotDone, TransportClient_QuerySync(kMidiSyncClock, TRUE));
  MIDIEngine_SetGlobal(engine_);
  DestroyMenu(menu);
}

// A simulated master: quarter frames of a 30 fps (or other) code sent through
// a loopback port, one per clock block of the transport.
class Master {
 public:
  Master(IMIDIOut* port, int32_t format) : port_(port), format_(format) {}
  // The eight pieces of the code of even frame `frame`, paced by the transport's clock.
  void SendCode(int64_t frame) {
    const int32_t nominal = format_ == kMidiTimeCode24 ? 24 : format_ == kMidiTimeCode25 ? 25 : 30;
    const int32_t f = int32_t(frame % nominal), sec = int32_t(frame / nominal % 60), min = int32_t(frame / nominal / 60 % 60);
    const int32_t nibbles[8] = {f & 0xF, f >> 4, sec & 0xF, sec >> 4, min & 0xF, min >> 4, 0, format_ << 1};
    for (int32_t piece = 0; piece < 8; ++piece) {
      const int64_t block = Transport_GetClockBlocks();
      port_->SendShortNow(QzMidi_ShortMessage(kMidiQuarterFrame, uint32_t((piece << 4) | nibbles[piece]), 0), 0);
      while (Transport_GetClockBlocks() == block) Sleep(1);
    }
  }

 private:
  IMIDIOut* port_;
  int32_t format_;
};

TEST_F(TransportSyncTest, ExternalSyncStartsAtTheMastersTimeAndListensAgainWhenItFallsSilent) {
  IMIDIOut* port = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Loopback MTC", &port));
  // The port and the preferences go back however the test ends.
  struct Restore {
    IMIDIOut* port;
    TransportSyncPrefs prefs;
    ~Restore() {
      port->Release();
      g_transportSyncPrefs = prefs;
      TransportClient_ApplySyncSettings();
    }
  } restore{port, g_transportSyncPrefs};
  wcscpy_s(g_transportSyncPrefs.inputDeviceName, L"Loopback MTC");
  g_transportSyncPrefs.smpteFormat = kMidiTimeCode30;

  EXPECT_EQ(kTransportNotDone, TransportClient_ToggleExternalSync()) << "no input port yet";
  ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
  QzSyncSettings record = {};
  ASSERT_EQ(S_OK, Transport_GetSyncSettings(&record));
  GUID identity = {};
  ASSERT_EQ(S_OK, port->GetIdentity(&identity));
  EXPECT_TRUE(IsEqualGUID(identity, record.inputPort));
  EXPECT_STREQ(L"Loopback MTC", record.inputDeviceName);
  EXPECT_EQ(8, record.quarterFramesToLock);
  ASSERT_EQ(S_OK, TransportClient_CanEnableExternalSync(kMidiSyncTimeCode));

  ASSERT_EQ(S_OK, TransportClient_ToggleExternalSync());
  EXPECT_EQ(QZTS_SYNC_WAITING, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_EQ(S_OK, TransportClient_QuerySync(kMidiSyncTimeCode, FALSE));

  // A master in another format is not followed.
  Master wrong(port, kMidiTimeCode25);
  wrong.SendCode(500);
  EXPECT_EQ(QZTS_SYNC_WRONG_FORMAT, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_FALSE(Playing());

  // 00:00:20:00 complete: the transport starts two frames later, where the master is by then.
  Master master(port, kMidiTimeCode30);
  master.SendCode(600);
  ASSERT_TRUE(WaitStarted());
  EXPECT_TRUE(Playing());
  EXPECT_EQ(QZTS_SYNC_LOCKED, Transport_GetStatus() & QZTS_SYNC_BITS);
  // The start is reported before its first block is rendered.
  ASSERT_TRUE(WaitUntil([&] { return !Blocks().empty(); }));
  const std::vector<BlockSeen> blocks = Blocks();
  EXPECT_EQ(Transport_TimeToSamples(20 * kSecond + std::llround(2e7 / 30)), blocks.front().timeline);
  EXPECT_EQ(0, blocks.front().stream);
  master.SendCode(602);
  EXPECT_TRUE(Playing());

  // Silence from the master ends the run; the transport listens again.
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(QZTS_SYNC_WAITING, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_TRUE(TransportClient_IsExternalSyncListening());

  ASSERT_EQ(S_OK, TransportClient_ToggleExternalSync());
  EXPECT_EQ(0u, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_EQ(kTransportNotDone, TransportClient_QuerySync(kMidiSyncTimeCode, FALSE));
}

TEST(MidiTimeCode, FramesAreNumberedInEachFormat) {
  const struct {
    int64_t time;
    int32_t format;
    MidiTimeCode code;
  } cases[] = {
      {0, kMidiTimeCode30, {0, 0, 0, 0}},
      {10 * 10000000LL + 5000000, kMidiTimeCode25, {0, 0, 10, 12}},
      {3600LL * 10000000 + 1000000, kMidiTimeCode24, {1, 0, 0, 2}},
      // 29.97 drop frame: frame 1800 (one minute of 29.97 frames, nearly) is 00:01:00;02.
      {int64_t(1800 * 1001.0 / 30000.0 * 1e7) + 1, kMidiTimeCode2997Drop, {0, 1, 0, 2}},
      {int64_t(17982 * 1001.0 / 30000.0 * 1e7) + 1, kMidiTimeCode2997Drop, {0, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    const MidiTimeCode got = MidiSync_TimeToCode(c.time, c.format);
    EXPECT_EQ(c.code.hours, got.hours) << c.time;
    EXPECT_EQ(c.code.minutes, got.minutes) << c.time;
    EXPECT_EQ(c.code.seconds, got.seconds) << c.time;
    EXPECT_EQ(c.code.frames, got.frames) << c.time;
  }
}

}  // namespace
