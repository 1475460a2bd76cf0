// The MIDI sync outputs following the transport's clock on the clocked silent
// output: the time code generator's full frame and quarter frames, the clock
// generator's start, song position, continue, clocks and stop, each stamped
// with its timeline time; and the toggles, queries and menu states around them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "audio/tests/transportfixture.h"
#include "audio/transportoperations.h"
#include "audio/transportsync.h"
#include "framework/appstate.h"
#include "midi/tests/midicapture.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/transport/qztransport.h"
#include "midi/midiengineobject.h"
#include "midi/midisync.h"
#include "midi/miditempo.h"
#include "model/core/tempomap.h"

namespace {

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
  // The run's quarter frames, up to the full frame the stop may send (how
  // many come before the stop depends on how fast the machine is).
  size_t end = 1;
  while (end < sent.size() && sent[end].bytes[0] == kMidiQuarterFrame) ++end;
  ASSERT_GE(end, 49u);
  for (size_t k = end; k < sent.size(); ++k) EXPECT_EQ(0xF0, sent[k].bytes[0]) << "after the run, message " << k;
  for (size_t i = 1; i + 8 <= end; i += 8) {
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
      {"from the start", 0, {kMidiSongPosition, 0, 0, kMidiContinue}, 0},
      {"from three beats in", 15000000, {kMidiSongPosition, 12, 0, kMidiContinue}, 72},
  };
  ASSERT_EQ(S_OK, TransportClient_ToggleMIDIClockOutput());
  constexpr int64_t kMilliBpm120 = 120000;  // each clock an exact 208,333 1/3 units after the one before
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = clock_.Messages().size();
    PlayFrom(c.start);
    ASSERT_TRUE(WaitUntil([&] { return clock_.Count(kMidiClockTick) >= size_t(30 + (c.start ? 60 : 0)); }));
    StopPlayback();
    ASSERT_TRUE(WaitBlocks(0));
    ASSERT_TRUE(WaitUntil([&] { return clock_.Count(kMidiStop) >= (c.start ? 2u : 1u); }));
    ASSERT_TRUE(WaitUntil([&] {  // the song position of where the stop left the transport follows it
      const std::vector<Sent> m = clock_.Messages();
      return !m.empty() && m.back().bytes[0] == kMidiSongPosition;
    }));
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
      ASSERT_EQ(c.start + (tick - c.firstTick) * kMidiClockUnitsAtOneMilliBpm / kMilliBpm120, sent[i].time)
          << "clock " << tick;
    ASSERT_LT(i, sent.size());
    EXPECT_EQ(kMidiStop, sent[i].bytes[0]) << "the stop follows the last clock";
    EXPECT_GE(sent[i].time, sent[i - 1].time);
  }
}

TEST_F(TransportSyncTest, TheClockPlaysTheTempoMapAsItIsWhenPlaybackStarts) {
  ASSERT_EQ(S_OK, TransportClient_ToggleMIDIClockOutput());  // at the project's 120 beats per minute
  // The tempo changes to 60 after the clock was switched on.
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project_->tempoMap, 0, 1000000, kRampNone, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&project_->tempoMap, TRUE));
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return clock_.Count(kMidiClockTick) >= 4; }));
  StopPlayback();
  std::vector<int64_t> ticks;
  for (const Sent& s : clock_.Messages())
    if (s.bytes[0] == kMidiClockTick) ticks.push_back(s.time);
  ASSERT_GE(ticks.size(), 4u);
  constexpr int64_t kMilliBpm60 = 60000;
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(int64_t(i) * kMidiClockUnitsAtOneMilliBpm / kMilliBpm60, ticks[i]) << "clock " << i << " at 60 beats per minute";
  MidiTempo_TakeMap(nullptr);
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

  // Stopping everything stops the generators only when it resets the outputs.
  ASSERT_EQ(S_OK, TransportClient_ToggleMIDIClockOutput());
  ASSERT_EQ(S_OK, TransportClient_ToggleMTCOutput());
  TransportClient_StopAll(FALSE, FALSE, FALSE);
  EXPECT_TRUE(MidiSync_IsSending(kMidiSyncClock));
  EXPECT_TRUE(MidiSync_IsSending(kMidiSyncTimeCode));
  TransportClient_StopAll(TRUE, FALSE, FALSE);
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncClock));
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncTimeCode));

  // A generator without an output is unavailable; without a MIDI engine nothing is.
  MidiSync_SetOutput(kMidiSyncTimeCode, nullptr);
  EXPECT_EQ(kTransportNoMidiEngine, TransportClient_IsSyncOutputAvailable(kMidiSyncTimeCode));
  EXPECT_EQ(kTransportNoMidiEngine, TransportClient_ToggleMTCOutput());
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncTimeCode));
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
    AppMidiSyncPrefs prefs;
    ~Restore() {
      port->Release();
      g_appPrefs.midiSync = prefs;
      TransportClient_ApplySyncSettings();
    }
  } restore{port, g_appPrefs.midiSync};
  wcscpy_s(g_appPrefs.midiSync.timeCodeInputName, L"Loopback MTC");
  g_appPrefs.midiSync.timeCodeInputFormat = 1;  // 30 fps
  g_appPrefs.midiSync.syncDelay = kSecond;       // the shortest synchronisation delay

  const LONG busyBefore = App_GetBusyCount();
  EXPECT_EQ(kTransportNotDone, TransportClient_ToggleExternalSync()) << "no input port yet";
  EXPECT_EQ(busyBefore, App_GetBusyCount()) << "a refused switch is no busy operation";
  ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
  QzSyncSettings record = {};
  ASSERT_EQ(S_OK, Transport_GetSyncSettings(&record));
  GUID identity = {};
  ASSERT_EQ(S_OK, port->GetIdentity(&identity));
  EXPECT_TRUE(IsEqualGUID(identity, record.inputPort));
  EXPECT_STREQ(L"Loopback MTC", record.inputDeviceName);
  EXPECT_EQ(8, record.quarterFramesToLock);
  EXPECT_EQ(1, record.frameOffset.seconds) << "the delay as a time code record";
  EXPECT_EQ(0, record.frameOffset.frames);
  EXPECT_EQ(record.smpteFormat, record.frameOffset.format);
  ASSERT_EQ(S_OK, TransportClient_CanEnableExternalSync(kMidiSyncTimeCode));

  ASSERT_EQ(S_OK, TransportClient_ToggleExternalSync());
  EXPECT_EQ(QZTS_SYNC_WAITING, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_EQ(S_OK, TransportClient_QuerySync(kMidiSyncTimeCode, FALSE));
  EXPECT_EQ(busyBefore + 1, App_GetBusyCount()) << "listening is a busy operation";

  // A master in another format is not followed.
  Master wrong(port, kMidiTimeCode25);
  wrong.SendCode(500);
  EXPECT_EQ(QZTS_SYNC_WRONG_FORMAT, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_FALSE(Playing());

  // The code from 00:00:20:00 locks at once but starts nothing for the
  // delay's second; 00:00:21:00 complete starts the transport two frames
  // later, where the master is by then.
  Master master(port, kMidiTimeCode30);
  for (int64_t frame = 600; frame < 630; frame += 2) master.SendCode(frame);
  EXPECT_EQ(QZTS_SYNC_LOCKED, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_FALSE(Playing()) << "started before the master ran the delay";
  master.SendCode(630);
  ASSERT_TRUE(WaitStarted());
  EXPECT_TRUE(Playing());
  EXPECT_EQ(QZTS_SYNC_LOCKED, Transport_GetStatus() & QZTS_SYNC_BITS);
  // The start is reported before its first block is rendered.
  ASSERT_TRUE(WaitUntil([&] { return !Blocks().empty(); }));
  const std::vector<BlockSeen> blocks = Blocks();
  EXPECT_EQ(Transport_TimeToSamples(21 * kSecond + std::llround(2e7 / 30)), blocks.front().timeline);
  EXPECT_EQ(0, blocks.front().stream);
  master.SendCode(632);
  EXPECT_TRUE(Playing());

  // Silence from the master ends the run; the transport listens again.
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(QZTS_SYNC_WAITING, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_TRUE(TransportClient_IsExternalSyncListening());

  EXPECT_EQ(busyBefore + 1, App_GetBusyCount()) << "a stop by the master leaves it listening";
  ASSERT_EQ(S_OK, TransportClient_ToggleExternalSync());
  EXPECT_EQ(0u, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_EQ(kTransportNotDone, TransportClient_QuerySync(kMidiSyncTimeCode, FALSE));
  EXPECT_EQ(busyBefore, App_GetBusyCount()) << "switched off, the busy operation ends";

  // Stopping everything (a new project, a render) ends the listening and its busy operation.
  ASSERT_EQ(S_OK, TransportClient_ToggleExternalSync());
  EXPECT_EQ(busyBefore + 1, App_GetBusyCount());
  EXPECT_EQ(S_OK, TransportClient_StopAll(FALSE, FALSE, TRUE));
  EXPECT_EQ(0u, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_EQ(busyBefore, App_GetBusyCount()) << "stopping everything leaves the program busy";
  EXPECT_EQ(S_FALSE, TransportClient_StopExternalSync()) << "nothing listens";
  EXPECT_EQ(busyBefore, App_GetBusyCount());
}

// The sync preferences, the port and the tempo map go back however a test ends.
struct SyncPrefsRestore {
  IMIDIOut* port;
  AppMidiSyncPrefs prefs = g_appPrefs.midiSync;
  ~SyncPrefsRestore() {
    if (Transport_GetStatus() & QZTS_SYNC_BITS) TransportClient_ToggleExternalSync();
    port->Release();
    g_appPrefs.midiSync = prefs;
    TransportClient_ApplySyncSettings();
    MidiTempo_TakeMap(nullptr);
  }
};

TEST_F(TransportSyncTest, AMidiClockMasterStartsAtItsSongPositionOnTheTempoMapLocatesAndStops) {
  IMIDIOut* port = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Loopback Clock", &port));
  SyncPrefsRestore restore{port};
  wcscpy_s(g_appPrefs.midiSync.timeCodeInputName, L"Loopback Clock");
  g_appPrefs.midiSync.useAsMasterClock = 1;
  // 60 beats per minute: a quarter note (four song-position units) a second.
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project_->tempoMap, 0, 1000000, kRampNone, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&project_->tempoMap, TRUE));
  ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
  QzSyncSettings record = {};
  ASSERT_EQ(S_OK, Transport_GetSyncSettings(&record));
  EXPECT_EQ(1, record.useAsMasterClock);
  EXPECT_EQ(2000000, record.freeWheelSlack);
  ASSERT_EQ(S_OK, TransportClient_ToggleExternalSync());
  EXPECT_EQ(BYTE(TBSTATE_ENABLED | TBSTATE_CHECKED), TransportClient_GetSyncButtonState(kSyncButtonExternal))
      << "listening while stopped";

  auto send = [&](std::initializer_list<BYTE> bytes) {
    const std::vector<BYTE> b(bytes);
    port->SendShortNow(QzMidi_ShortMessage(b[0], b.size() > 1 ? b[1] : 0, b.size() > 2 ? b[2] : 0), 0);
  };
  auto clocks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const int64_t block = Transport_GetClockBlocks();
      send({kMidiClockTick});
      while (Transport_GetClockBlocks() == block) Sleep(1);
    }
  };
  ClearSeen();
  send({kMidiSongPosition, 16, 0});  // four beats: 4 s
  EXPECT_FALSE(Playing()) << "a song position alone starts nothing";
  send({kMidiContinue});
  ASSERT_TRUE(WaitStarted());
  EXPECT_EQ(QZTS_SYNC_LOCKED, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_EQ(BYTE(TBSTATE_ENABLED | TBSTATE_CHECKED), TransportClient_GetSyncButtonState(kSyncButtonExternal))
      << "locked while running";
  clocks(3);
  ASSERT_TRUE(WaitUntil([&] { return !Blocks().empty(); }));
  EXPECT_EQ(Transport_TimeToSamples(4 * kSecond), Blocks().front().timeline);
  EXPECT_EQ(0, Blocks().front().stream);

  // The master locates to eight beats: the next block starts there.
  send({kMidiSongPosition, 32, 0});
  clocks(2);
  bool located = false;
  for (const BlockSeen& b : Blocks()) located = located || b.timeline == Transport_TimeToSamples(8 * kSecond);
  EXPECT_TRUE(located);

  // The master's stop stops the transport, which listens again.
  send({kMidiStop});
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(QZTS_SYNC_WAITING, Transport_GetStatus() & QZTS_SYNC_BITS);
  EXPECT_TRUE(TransportClient_IsExternalSyncListening());
}

// A play the user started while external sync listens: with "MTC Input
// Always Listen" the master's code takes it over (it moves to where the
// master is and stops once the master falls silent); without, or when the
// play runs at another rate, the play goes on where it was and the master's
// silence is nothing to it.
TEST_F(TransportSyncTest, WithAlwaysListenTheMasterTakesOverAPlayTheUserStarted) {
  const struct {
    const char* name;
    int32_t alwaysListen;
    double rate;
    bool takenOver;
  } cases[] = {
      {"always listen", 1, 1.0, true},
      {"listen only while stopped", 0, 1.0, false},
      {"always listen, a play at twice the rate", 1, 2.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IMIDIOut* port = nullptr;
    ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Loopback MTC", &port));
    SyncPrefsRestore restore{port};
    wcscpy_s(g_appPrefs.midiSync.timeCodeInputName, L"Loopback MTC");
    g_appPrefs.midiSync.timeCodeInputFormat = 1;  // 30 fps
    g_appPrefs.midiSync.syncDelay = 0;
    g_appPrefs.midiSync.freeWheel = 0;
    g_appPrefs.midiSync.alwaysListen = c.alwaysListen;
    ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
    ASSERT_EQ(S_OK, TransportClient_ToggleExternalSync());
    PlayFrom(5 * kSecond);
    struct RateBack {
      ~RateBack() { TransportClient_SetRate(1.0); }
    } rateBack;
    ASSERT_EQ(S_OK, TransportClient_SetRate(c.rate));
    Master master(port, kMidiTimeCode30);
    for (int64_t frame = 600; frame <= 610; frame += 2) master.SendCode(frame);
    ASSERT_TRUE(WaitBlocks(4));
    const int64_t at = Blocks().back().timeline;
    if (c.takenOver) {
      EXPECT_GE(at, Transport_TimeToSamples(20 * kSecond)) << "the play did not move to the master";
      EXPECT_LT(at, Transport_TimeToSamples(25 * kSecond));
      ASSERT_TRUE(WaitStopped()) << "the master's silence did not stop the play it took over";
      EXPECT_EQ(QZTS_SYNC_WAITING, Transport_GetStatus() & QZTS_SYNC_BITS) << "listening again";
    } else {
      EXPECT_LT(at, Transport_TimeToSamples(10 * kSecond)) << "the master moved a play it did not start";
      // Longer than the four frames of slack the master's silence may last.
      const size_t seen = Blocks().size();
      ASSERT_TRUE(WaitUntil([&] { return Blocks().size() > seen + 50; }));
      EXPECT_TRUE(Playing()) << "the master's silence stopped a play it did not start";
      EXPECT_LT(Blocks().back().timeline, Transport_TimeToSamples(20 * kSecond));
      StopPlayback();
    }
  }
}

TEST_F(TransportSyncTest, ToolbarButtonsShowTheGeneratorsAndExternalSyncAndKeepTheirPressedBit) {
  INITCOMMONCONTROLSEX init = {sizeof init, ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 40, nullptr, nullptr, nullptr, nullptr);
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | TBSTYLE_FLAT, 0, 0, 300, 30, parent, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(nullptr, toolbar);
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[3] = {};
  for (int i = 0; i < 3; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = 100 + i;
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_CHECK;
  }
  ASSERT_TRUE(SendMessageW(toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons)));
  auto state = [&](UINT id) { return LRESULT(SendMessageW(toolbar, TB_GETSTATE, id, 0)) & ~LRESULT(TBSTATE_PRESSED); };
  constexpr LRESULT kOn = TBSTATE_ENABLED | TBSTATE_CHECKED, kEnabled = TBSTATE_ENABLED;

  const struct {
    const char* name;
    bool clockOn, timeCodeOn, playing;
    LRESULT mtc, clock, sync;
  } cases[] = {
      {"stopped, nothing on", false, false, false, kEnabled, kEnabled, kEnabled},
      {"the clock on", true, false, false, kEnabled, kOn, kEnabled},
      {"both on", true, true, false, kOn, kOn, kEnabled},
      // Unlike the menu's items the generators' buttons stay enabled while playing;
      // external sync without a locked master is not.
      {"playing with the clock on", true, false, true, kEnabled, kOn, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.clockOn != bool(MidiSync_IsSending(kMidiSyncClock))) {
      ASSERT_EQ(S_OK, TransportClient_ToggleMIDIClockOutput());
    }
    if (c.timeCodeOn != bool(MidiSync_IsSending(kMidiSyncTimeCode))) {
      ASSERT_EQ(S_OK, TransportClient_ToggleMTCOutput());
    }
    if (c.playing) PlayFrom(0);
    SendMessageW(toolbar, TB_SETSTATE, 101, MAKELPARAM(TBSTATE_PRESSED, 0));
    TransportClient_UpdateSyncButtons(toolbar, 100, 101, 102);
    EXPECT_EQ(c.mtc, state(100));
    EXPECT_EQ(c.clock, state(101));
    EXPECT_EQ(c.sync, state(102));
    EXPECT_TRUE(SendMessageW(toolbar, TB_GETSTATE, 101, 0) & TBSTATE_PRESSED) << "the pressed bit stays";
    if (c.playing) StopPlayback();
  }
  // Absent ids and buttons the toolbar lacks are left alone.
  SendMessageW(toolbar, TB_SETSTATE, 100, MAKELPARAM(0, 0));
  TransportClient_UpdateSyncButtons(toolbar, 0, 555, 0);
  EXPECT_EQ(0, state(100));
  TransportClient_UpdateSyncButtons(nullptr, 100, 101, 102);
  DestroyWindow(parent);
}

// What arrives at the loopback inputs while a test listens; the listener
// before it (the transport's external sync) comes back at the end.
class LoopbackListener final : public IQzMidiInputListener {
 public:
  LoopbackListener() { previous_ = QzMidiInput_InstallListener(this); }
  ~LoopbackListener() { QzMidiInput_InstallListener(previous_); }
  size_t Count(const GUID& port, BYTE status) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t n = 0;
    for (const auto& m : heard_) n += IsEqualGUID(m.first, port) && m.second == status;
    return n;
  }

 private:
  void MidiInput(const GUID& port, const BYTE* data, DWORD size) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (size) heard_.push_back({port, data[0]});
  }
  IQzMidiInputListener* previous_ = nullptr;
  std::mutex lock_;
  std::vector<std::pair<GUID, BYTE>> heard_;
};

TEST_F(TransportSyncTest, TheOutputDeviceNamesGiveTheGeneratorsTheirPortsOrLeaveThemWithout) {
  IMIDIOut* port = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Loopback Sync Out", &port));
  SyncPrefsRestore restore{port};
  GUID identity = {};
  ASSERT_EQ(S_OK, port->GetIdentity(&identity));
  const struct {
    const wchar_t* timeCodeName;
    const wchar_t* clockName;
    bool timeCode, clock;
  } cases[] = {
      {L"Loopback Sync Out", L"Loopback Sync Out", true, true},
      {L"Loopback Sync Out", L"", true, false},
      {L"", L"Loopback Sync Out", false, true},
      {L"No Such Port", L"loopback sync out", false, false},  // names match exactly, case too
      {L"", L"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.timeCodeName << "\", \"" << c.clockName << "\"");
    wcscpy_s(g_appPrefs.midiSync.timeCodePortName, c.timeCodeName);
    wcscpy_s(g_appPrefs.midiSync.clockPortName, c.clockName);
    ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
    EXPECT_EQ(c.timeCode ? S_OK : kTransportNoMidiEngine, TransportClient_IsSyncOutputAvailable(kMidiSyncTimeCode));
    EXPECT_EQ(c.clock ? S_OK : kTransportNoMidiEngine, TransportClient_IsSyncOutputAvailable(kMidiSyncClock));
    // Without its port a generator stays off and says it is unavailable.
    EXPECT_EQ(c.timeCode ? S_OK : kTransportNoMidiEngine, TransportClient_ToggleMTCOutput());
    EXPECT_EQ(c.clock ? S_OK : kTransportNoMidiEngine, TransportClient_ToggleMIDIClockOutput());
    EXPECT_EQ(c.timeCode, bool(MidiSync_IsSending(kMidiSyncTimeCode)));
    EXPECT_EQ(c.clock, bool(MidiSync_IsSending(kMidiSyncClock)));
    if (!c.timeCode && !c.clock) continue;

    // What the switched-on generators send arrives at the port's input.
    {
      LoopbackListener listener;
      PlayFrom(0);
      EXPECT_TRUE(WaitUntil([&] {
        return (!c.timeCode || listener.Count(identity, kMidiQuarterFrame) >= 8) &&
               (!c.clock || listener.Count(identity, kMidiClockTick) >= 2);
      }));
      StopPlayback();
      TransportClient_StopSyncOutputs();  // nothing is sent after this, so the listener may go
      EXPECT_EQ(c.timeCode, listener.Count(identity, kMidiQuarterFrame) > 0);
      EXPECT_EQ(c.clock, listener.Count(identity, kMidiContinue) > 0);
      EXPECT_EQ(c.clock, listener.Count(identity, kMidiStop) > 0);
    }
  }
  // A reload without the name takes the port back: the generator stops.
  wcscpy_s(g_appPrefs.midiSync.timeCodePortName, L"Loopback Sync Out");
  ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
  ASSERT_EQ(S_OK, TransportClient_ToggleMTCOutput());
  g_appPrefs.midiSync.timeCodePortName[0] = 0;
  ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncTimeCode));
  EXPECT_EQ(kTransportNoMidiEngine, TransportClient_ToggleMTCOutput());
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncTimeCode));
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
