// The MIDI metronome's clicks as a port receives them: the beats of each meter
// with their velocities at the tempo map's times, the volume before the first
// click of a run, the count-in's own grid and the block it splits, the
// settings' ranges and the port its name finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/midimetronome.h"
#include "midi/midisyncports.h"
#include "midi/miditempo.h"
#include "midi/tests/midicapture.h"
#include "model/core/tempomap.h"

namespace {

// Times are in units of 100 ns, so a beat at 120 bpm is 5000000.
constexpr int64_t kSecond = 10000000;
// Ticks in a quarter note; an eighth is half of it, 12288.
constexpr int64_t kQuarter = 24576;

// A note-on or controller as it was sent: status, two data bytes, time.
struct Event {
  int status, data1, data2;
  int64_t time;
};

// The channel messages the port was given.
class ChannelCapture {
 public:
  // Hands out the pointer without adding a reference; the capture must outlive whoever keeps it.
  IMIDIOut* Port() { return &port_; }
  // Keeps three-byte messages with a status below 0xF0. A program change drops out for its two
  // bytes, and a song position, though three bytes long, for its system status.
  std::vector<Event> Events() {
    std::vector<Event> events;
    for (const Sent& s : port_.Messages())
      if (s.bytes.size() == 3 && s.bytes[0] < 0xF0) events.push_back({s.bytes[0], s.bytes[1], s.bytes[2], s.time});
    return events;
  }
  // Goes by the status alone, so a note-on of velocity 0 would count as a click too.
  std::vector<Event> NoteOns() {
    std::vector<Event> notes;
    for (const Event& e : Events())
      if ((e.status & 0xF0) == kMidiNoteOn) notes.push_back(e);
    return notes;
  }
  void Clear() { port_.Clear(); }

 private:
  CaptureOutput port_;
};

// The metronome and the tempo are global state, so each test begins and ends by resetting them;
// otherwise settings or a tempo map would carry over into the next one.
class MidiMetronomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MidiMetronome_Reset();
    MidiTempo_SetConstant(120.0);
  }
  void TearDown() override {
    MidiMetronome_Reset();
    MidiTempo_TakeMap(nullptr);
  }
  // The transport's blocks from a timeline sample: idle there, then running.
  static void Play(int64_t from, int64_t samples) {
    // The idle block ends any run still going, so the first running block starts a new one and the
    // volume is due again. Blocks are whole: the last may reach past from + samples.
    MidiMetronome_OnTransportBlock(from, QZTRANSPORT_BLOCK, FALSE, 1.0);
    for (int64_t at = from; at < from + samples; at += QZTRANSPORT_BLOCK)
      MidiMetronome_OnTransportBlock(at, QZTRANSPORT_BLOCK, TRUE, 1.0);
  }
  // A failed ASSERT here leaves only this helper, not the test that called it.
  void SwitchOn(ChannelCapture* port) {
    ASSERT_EQ(S_OK, MidiMetronome_SetOutput(port->Port()));
    ASSERT_EQ(S_OK, MidiMetronome_Enable(TRUE));
  }
  ChannelCapture port;  // outlives the metronome's reference to it
};

TEST_F(MidiMetronomeTest, EachMeterClicksItsBeatsWithTheAccentAndHalfBarVelocities) {
  // The ticks are the expected clicks, ending on a beat after at least one full bar. A 6/8 beat is
  // an eighth, so its half bar is at 3 * 12288 = 36864; in 4/4 it is at 2 * 24576 = 49152.
  const struct {
    const char* name;
    double tempo;
    uint32_t meter;
    std::vector<int64_t> ticks;
    std::vector<int> velocities;
  } cases[] = {
      {"4/4", 120.0, Meter_Make(4, 4), {0, kQuarter, 2 * kQuarter, 3 * kQuarter, 4 * kQuarter}, {127, 48, 64, 48, 127}},
      {"6/8: the half bar is the fourth eighth", 120.0, Meter_Make(6, 8),
       {0, 12288, 24576, 36864, 49152, 61440, 73728}, {127, 48, 48, 64, 48, 48, 127}},
      {"3/4 has no half bar", 120.0, Meter_Make(3, 4), {0, kQuarter, 2 * kQuarter, 3 * kQuarter, 4 * kQuarter},
       {127, 48, 48, 127, 48}},
      {"2/4 has no half bar", 90.0, Meter_Make(2, 4), {0, kQuarter, 2 * kQuarter}, {127, 48, 127}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiMetronome_Reset();
    port.Clear();
    ASSERT_TRUE(MidiTempo_SetConstant(c.tempo, c.meter));
    SwitchOn(&port);
    const int64_t last = c.ticks.back();
    // The extra sample makes the range include the last click. In 4/4 at 120 that click is at 2 s:
    // were this a multiple of the block size, playing exactly 2 s would stop before the block that
    // begins with it.
    Play(0, Transport_TimeToSamples(MidiTempo_TicksToTime(last)) + 1);
    ASSERT_FALSE(port.Events().empty());
    // The volume (controller 7, 127) on channel 10 first, at the run's start.
    EXPECT_EQ(kMidiControlChange | 9, port.Events()[0].status);
    EXPECT_EQ(kMidiVolumeController, port.Events()[0].data1);
    EXPECT_EQ(127, port.Events()[0].data2);
    // The first click has time 0 as well, so it is the place in the list that shows the volume
    // going out before it.
    EXPECT_EQ(0, port.Events()[0].time);
    const std::vector<Event> notes = port.NoteOns();
    ASSERT_EQ(c.ticks.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(kMidiNoteOn | 9, notes[i].status) << "click " << i;
      EXPECT_EQ(77, notes[i].data1) << "click " << i;
      EXPECT_EQ(c.velocities[i], notes[i].data2) << "click " << i;
      // The expected time comes from the tempo conversion and not from a literal, because at 90
      // bpm a quarter lasts 6666666.67 units and has to be rounded.
      EXPECT_EQ(MidiTempo_TicksToTime(c.ticks[i]), notes[i].time) << "click " << i;
    }
  }
}

// A meter change starts a bar: 4/4 for one bar, then 3/4 at 120 and 60 bpm.
TEST_F(MidiMetronomeTest, AMeterChangeStartsABarWhoseFirstBeatIsAccented) {
  // The tempos are microseconds per quarter note: 500000 is 120 bpm and 1000000 is 60 bpm. The
  // second point lies at the end of the first 4/4 bar.
  QZTEMPOMAP map = {};
  ASSERT_EQ(S_OK, TempoMap_Init(&map, 500000, 0, Meter_Make(4, 4)));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 4 * kQuarter, 1000000, kRampNone, 0, Meter_Make(3, 4)));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&map, TRUE));
  MidiTempo_TakeMap(&map);
  // Bars count from 0, and a change belongs to the bar it starts: the tick before it is still in
  // bar 0. Bar 2 comes three quarters later, at 7. Tick -1 is in bar -1, so the division rounds
  // down and not towards zero, and it takes the first meter.
  const struct {
    int64_t tick;
    int64_t bar;
    uint32_t meter;
  } bars[] = {{0, 0, Meter_Make(4, 4)},           {4 * kQuarter - 1, 0, Meter_Make(4, 4)},
              {4 * kQuarter, 1, Meter_Make(3, 4)}, {7 * kQuarter, 2, Meter_Make(3, 4)},
              {-1, -1, Meter_Make(4, 4)}};
  for (const auto& b : bars) {
    EXPECT_EQ(b.bar, MidiTempo_TickToBar(b.tick)) << "tick " << b.tick;
    EXPECT_EQ(b.meter, MidiTempo_MeterAtTick(b.tick)) << "tick " << b.tick;
  }
  SwitchOn(&port);
  Play(0, Transport_TimeToSamples(MidiTempo_TicksToTime(10 * kQuarter)) + 1);
  const std::vector<Event> notes = port.NoteOns();
  ASSERT_EQ(11u, notes.size());
  // Beat 4 would be accented in 4/4 too; the accents on beats 7 and 10 are what prove the 3/4
  // bars, since 4/4 would have its next one on beat 8.
  const int velocities[11] = {127, 48, 64, 48, 127, 48, 48, 127, 48, 48, 127};
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(velocities[i], notes[i].data2) << "click " << i;
    EXPECT_EQ(MidiTempo_TicksToTime(int64_t(i) * kQuarter), notes[i].time) << "click " << i;
  }
  EXPECT_EQ(2 * kSecond + 6 * kSecond, notes[10].time) << "two seconds of 4/4 at 120, six beats at 60";
  TempoMap_Destroy(&map);
}

TEST_F(MidiMetronomeTest, ABlockOnABeatClicksAtItsStartAndNoClickComesTwice) {
  SwitchOn(&port);
  // Blocks of a tenth of a beat from beat 1: a click at the first block's start, one a beat after.
  const int64_t beat = kSecond / 2;
  // Thirty blocks of 500000 units, from 5000000 up to 20000000. Nine in ten hold no beat, yet they
  // return the same code, which therefore does not tell whether a click went out. Beat 4 falls on
  // the end of the last block and is not part of it.
  for (int64_t t = beat; t < 4 * beat; t += beat / 10) ASSERT_EQ(QZ_S_MIDICLICKSSENT, MidiMetronome_ClickBlock(port.Port(), t, beat / 10));
  const std::vector<Event> notes = port.NoteOns();
  ASSERT_EQ(3u, notes.size());
  for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(beat * int64_t(i + 1), notes[i].time);
  // Beats 1 to 3 of a 4/4 bar, the middle one being the half bar; the accented beat 0 lies before
  // the first block.
  EXPECT_EQ((std::vector<int>{48, 64, 48}), (std::vector<int>{notes[0].data2, notes[1].data2, notes[2].data2}));
}

TEST_F(MidiMetronomeTest, TheVolumeGoesOutOncePerRunAndAgainWhenAskedFor) {
  SwitchOn(&port);
  // Counts over everything captured since the test began, as nothing is cleared in between; the
  // expected numbers are therefore running totals.
  auto volumes = [&] {
    int n = 0;
    for (const Event& e : port.Events()) n += (e.status & 0xF0) == kMidiControlChange;
    return n;
  };
  Play(0, QZTRANSPORT_RATE);
  EXPECT_EQ(1, volumes());
  // The jump from 1 s to 3 s does not start a new run: only an idle transport block does that, and
  // this call goes around the transport.
  MidiMetronome_ClickBlock(port.Port(), 3 * kSecond, kSecond / 10);
  EXPECT_EQ(1, volumes()) << "the run goes on";
  MidiMetronome_SendVolumeNext();
  MidiMetronome_ClickBlock(port.Port(), 4 * kSecond, kSecond / 10);
  EXPECT_EQ(2, volumes());
  // Play's idle block ends the run, so the volume is due without being asked for.
  Play(10 * QZTRANSPORT_RATE, QZTRANSPORT_BLOCK);  // a new run
  EXPECT_EQ(3, volumes());
}

TEST_F(MidiMetronomeTest, OffItSendsNothingAndItsSwitchSetsBothBits) {
  ASSERT_EQ(S_OK, MidiMetronome_SetOutput(port.Port()));
  EXPECT_FALSE(MidiMetronome_IsOn());
  EXPECT_EQ(QZ_S_MIDINOCLICKS, MidiMetronome_ClickBlock(port.Port(), 0, kSecond));
  Play(0, QZTRANSPORT_RATE);
  // Looks at Events and not NoteOns, so that a volume sent while off would fail the test as well.
  EXPECT_TRUE(port.Events().empty());
  MidiMetronome_Enable(TRUE);
  // The switch touches only its own bits: the default flags 0x2300 are there both after switching
  // on and after switching off.
  EXPECT_EQ(0x2300u | kMetronomeMidiOn, MidiMetronome_Settings().flags);
  MidiMetronome_Enable(FALSE);
  EXPECT_EQ(0x2300u, MidiMetronome_Settings().flags);
}

TEST_F(MidiMetronomeTest, ASettingOutsideItsRangeBecomesItsDefault) {
  // A bad value is replaced by that field's default, not clamped to the nearest limit: note 128
  // becomes 77 and half-bar velocity 300 becomes 64. Each field is judged alone, so channel 15
  // stays in the last case while everything beside it is replaced.
  const struct {
    const char* name;
    MidiMetronomeSettings given;
    int channel, note, accent, halfBar, beat;
  } cases[] = {
      {"in range", {0x3, 0, 60, 100, 90, 80}, 0, 60, 100, 90, 80},
      {"channel 16", {0x3, 16, 77, 127, 64, 48}, 9, 77, 127, 64, 48},
      {"negative channel", {0x3, -1, 77, 127, 64, 48}, 9, 77, 127, 64, 48},
      {"note and velocities past 127", {0x3, 15, 128, 200, 300, -5}, 15, 77, 127, 64, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiMetronome_LoadSettings(c.given);
    const MidiMetronomeSettings s = MidiMetronome_Settings();
    EXPECT_EQ(c.channel, s.channel);
    EXPECT_EQ(c.note, s.note);
    EXPECT_EQ(c.accent, s.accent);
    EXPECT_EQ(c.halfBar, s.halfBar);
    EXPECT_EQ(c.beat, s.beat);
  }
}

// A count-in of one bar of 4/4 at 120 before bar 2 (2 s): the block from 0 to
// 3 s clicks the count-in's four beats, then, split at the count-in's end,
// the volume and the project's bar 2.
TEST_F(MidiMetronomeTest, TheCountInClicksItsOwnGridAndSplitsTheBlockAtItsEnd) {
  ASSERT_EQ(S_OK, MidiMetronome_SetOutput(port.Port()));
  MidiMetronomeSettings settings;
  settings.flags = kMetronomeCountInOn | kMetronomeCountInPlayback;  // the metronome itself off
  MidiMetronome_LoadSettings(settings);
  MidiCountIn countIn;
  // The length is given twice and has to agree: four quarters at 120 bpm are 2 s. The base is the
  // tick where bar 2 begins.
  countIn.base = 4 * kQuarter;
  countIn.ticks = 4 * kQuarter;
  countIn.origin = 2 * kSecond;
  countIn.time = 2 * kSecond;
  countIn.tempo = 120.0;
  countIn.meter = Meter_Make(4, 4);
  ASSERT_EQ(S_OK, MidiMetronome_SetCountIn(countIn));
  EXPECT_TRUE(MidiMetronome_IsCountInActive());
  // One call covers both parts: the count-in up to 2 s and the project from there to 3 s. Passing
  // the end also makes the count-in inactive.
  EXPECT_EQ(QZ_S_MIDICLICKSSENT, MidiMetronome_ClickBlock(port.Port(), 0, 3 * kSecond));
  EXPECT_FALSE(MidiMetronome_IsCountInActive());
  const std::vector<Event> notes = port.NoteOns();
  ASSERT_EQ(4u, notes.size()) << "the metronome is off: only the count-in clicks";
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(int64_t(i) * kSecond / 2, notes[i].time) << "count-in click " << i;
  EXPECT_EQ((std::vector<int>{127, 48, 64, 48}),
            (std::vector<int>{notes[0].data2, notes[1].data2, notes[2].data2, notes[3].data2}));
  // The volume waits for the count-in's end.
  ASSERT_EQ(kMidiControlChange | 9, port.Events().back().status);
  // The volume comes after the four clicks, so it is the last event; it goes out even though the
  // metronome itself is off.
  EXPECT_EQ(2 * kSecond, port.Events().back().time);

  // With the metronome on the rest of the block clicks the project's beats.
  port.Clear();
  settings.flags |= kMetronomeMidiOn;
  MidiMetronome_LoadSettings(settings);
  // The count-in has to be set again, because the first block used it up.
  MidiMetronome_SetCountIn(countIn);
  MidiMetronome_ClickBlock(port.Port(), 0, 3 * kSecond);
  const std::vector<Event> all = port.NoteOns();
  // Four count-in clicks, then the project's beats at 2 s and 2.5 s. The beat at 3 s is the
  // block's end and belongs to the next block.
  ASSERT_EQ(6u, all.size());
  EXPECT_EQ(2 * kSecond, all[4].time);
  EXPECT_EQ(127, all[4].data2) << "bar 2's first beat";
  EXPECT_EQ(5 * kSecond / 2, all[5].time);
  EXPECT_EQ(48, all[5].data2);
}

TEST_F(MidiMetronomeTest, TheCountInWantsItsSwitchAPurposeAMeterATempoAndTimeLeft) {
  MidiCountIn full;
  full.base = 0, full.ticks = 4 * kQuarter, full.origin = 2 * kSecond, full.time = 2 * kSecond;
  full.tempo = 120.0, full.meter = Meter_Make(4, 4);
  const struct {
    const char* name;
    uint32_t flags;
    void (*change)(MidiCountIn*);
    bool active;
  } cases[] = {
      {"on, before playback", kMetronomeCountInOn | kMetronomeCountInPlayback, nullptr, true},
      {"on, before recording", kMetronomeCountInOn | kMetronomeCountInRecording, nullptr, true},
      {"the default flags", 0x2300, nullptr, false},
      {"no purpose", kMetronomeCountInOn, nullptr, false},
      {"no tempo", 0x2308, [](MidiCountIn* c) { c->tempo = 0; }, false},
      {"no meter", 0x2308, [](MidiCountIn* c) { c->meter = Meter_Make(0, 4); }, false},
      {"no time", 0x2308, [](MidiCountIn* c) { c->time = 0; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiMetronomeSettings settings;
    settings.flags = c.flags;
    MidiMetronome_LoadSettings(settings);
    // Each case starts from a fresh copy, so a field spoiled by one does not reach the next. The
    // flags are loaded before it is set, since they decide whether it becomes active.
    MidiCountIn countIn = full;
    if (c.change) c.change(&countIn);
    MidiMetronome_SetCountIn(countIn);
    EXPECT_EQ(c.active, MidiMetronome_IsCountInActive() != FALSE);
  }
}

TEST_F(MidiMetronomeTest, ItsPortIsTheOneItsNameFindsSharedWithTheTimeCode) {
  IMIDIOut* loopback = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Click Port", &loopback));
  ASSERT_EQ(S_OK, MidiSync_LoadPorts(L"Click Port", nullptr, L"Click Port"));
  // S_OK and S_FALSE are both success codes, so availability has to be compared exactly; SUCCEEDED
  // would accept either.
  EXPECT_EQ(S_OK, MidiMetronome_IsAvailable());
  EXPECT_EQ(S_OK, MidiSync_IsAvailable(kMidiSyncTimeCode));
  ASSERT_EQ(S_OK, MidiSync_LoadPorts(nullptr, nullptr, L"click port"));
  EXPECT_EQ(S_FALSE, MidiMetronome_IsAvailable()) << "names differing in case do not match";
  ASSERT_EQ(S_OK, MidiSync_LoadPorts(nullptr, nullptr, nullptr));
  EXPECT_EQ(S_FALSE, MidiMetronome_IsAvailable());
  MidiSync_Reset();
  QzMidiLoopback_Remove(loopback);
  loopback->Release();
}

// The clicks also go to every port played to: the named port and each of
// them once (a name given twice is one port), in one call; without a name
// the played ports alone.
TEST_F(MidiMetronomeTest, ItClicksOnEveryPortPlayedToBesideTheNamedOne) {
  // Hears what the loopback ports bring back at their inputs and notes which port each click came
  // from. 0x99 is a note-on on channel 10; the volume also has three bytes but another status, so
  // it is left out.
  struct Heard final : IQzMidiInputListener {
    void MidiInput(const GUID& port, const BYTE* data, DWORD size) override {
      if (size == 3 && data[0] == 0x99) ports.push_back(port);
    }
    std::vector<GUID> ports;
  } heard;
  IMIDIOut* named = nullptr;
  IMIDIOut* played = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Click Port", &named));
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Played Port", &played));
  GUID namedId = {}, playedId = {};
  ASSERT_EQ(S_OK, QzMidiInput_FindByName(L"Click Port", &namedId));
  ASSERT_EQ(S_OK, QzMidiInput_FindByName(L"Played Port", &playedId));
  IQzMidiInputListener* before = QzMidiInput_InstallListener(&heard);
  auto clicksOnce = [&](const wchar_t* name, const std::vector<std::wstring>& ports) {
    heard.ports.clear();
    EXPECT_EQ(S_OK, MidiSync_LoadPorts(nullptr, nullptr, name, nullptr, &ports));
    EXPECT_EQ(S_OK, MidiMetronome_Enable(TRUE));
    Play(0, QZTRANSPORT_BLOCK);  // the click at 0
    // The idle block ends the run after its single click, so a later call starts from 0 again.
    MidiMetronome_OnTransportBlock(QZTRANSPORT_BLOCK, QZTRANSPORT_BLOCK, FALSE, 1.0);
    return heard.ports;
  };
  // Click Port is both the named port and in the list, yet it clicks once; the named port comes
  // first, then the played ones.
  const std::vector<GUID> both = clicksOnce(L"Click Port", {L"Played Port", L"Click Port"});
  ASSERT_EQ(2u, both.size()) << "one click on each port";
  EXPECT_TRUE(IsEqualGUID(namedId, both[0]));
  EXPECT_TRUE(IsEqualGUID(playedId, both[1]));
  // A name that finds no port is passed over: loading still succeeds and the other port clicks.
  const std::vector<GUID> playedOnly = clicksOnce(nullptr, {L"Played Port", L"No Such Port"});
  ASSERT_EQ(1u, playedOnly.size());
  EXPECT_TRUE(IsEqualGUID(playedId, playedOnly[0]));
  // The listener lives on this test's stack, so the one before it must be back in place before the
  // test returns.
  QzMidiInput_InstallListener(before);
  MidiSync_LoadPorts(nullptr, nullptr, nullptr);
  MidiSync_Reset();
  QzMidiLoopback_Remove(named);
  QzMidiLoopback_Remove(played);
  named->Release();
  played->Release();
}

}  // namespace
