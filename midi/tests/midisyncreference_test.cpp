// The clock and the time code the generators send, checked against plain
// references computed here from the tempo and the frame rate: clock k of a
// run at k / 24 of a beat, the song position and start message before the
// first one; each cycle of eight quarter frames naming the code two frames
// after the one before, the code numbered by counting labels (drop-frame
// labels skipped as the numbering rules say), full frames at start and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/transport/qztransportclock.h"
#include "midi/midisync.h"
#include "midi/tests/midicapture.h"

namespace {

constexpr double kUnits = 1e7;  // 100-ns units a second

int64_t Samples(double seconds) { return int64_t(std::llround(seconds * QZTRANSPORT_RATE)); }

// The transport's blocks: idle where the run starts, then running.
void PlayRun(int64_t from, int64_t samples) {
  MidiSync_OnTransportBlock(nullptr, from, QZTRANSPORT_BLOCK, FALSE, 1.0);
  for (int64_t at = from; at < from + samples; at += QZTRANSPORT_BLOCK)
    MidiSync_OnTransportBlock(nullptr, at, QZTRANSPORT_BLOCK, TRUE, 1.0);
  MidiSync_OnTransportBlock(nullptr, from + samples, QZTRANSPORT_BLOCK, FALSE, 1.0);
}

struct ClockCase {
  double tempo;
  double startBeats;
  int32_t startMessage;
};

class MidiClockReference : public ::testing::TestWithParam<ClockCase> {
 protected:
  void TearDown() override { MidiSync_Reset(); }
};

TEST_P(MidiClockReference, ClocksSongPositionAndStartMatchTheTempo) {
  const ClockCase c = GetParam();
  const double secondsPerBeat = 60.0 / c.tempo;
  MidiSyncOutputSettings settings;
  settings.clockStartMessage = c.startMessage;
  MidiSync_LoadSettings(settings);
  ASSERT_EQ(S_OK, MidiSync_SetTempo(c.tempo));
  CaptureOutput port;
  ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncClock, &port));
  ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
  const int64_t from = Samples(c.startBeats * secondsPerBeat);
  const int64_t length = Samples(10.0);
  PlayRun(from, length);
  const double start = Transport_SamplesToTime(from), end = Transport_SamplesToTime(from + length);

  const std::vector<Sent> sent = port.Messages();
  ASSERT_GE(sent.size(), 3u);
  // The song position (sixteenths) of the start, then the start message.
  const int64_t sixteenths = int64_t(std::floor(c.startBeats * 4 + 1e-9));
  EXPECT_EQ((std::vector<BYTE>{kMidiSongPosition, BYTE(sixteenths & 0x7F), BYTE(sixteenths >> 7)}), sent[0].bytes);
  EXPECT_EQ(c.startMessage, sent[1].bytes[0]);
  // Clock k of the song at k * (beat / 24), every one inside the run, none
  // missing; the beat is held as whole microseconds, as MIDI tempos are.
  const double interval = std::round(secondsPerBeat * 1e6) * 10.0 / kMidiClocksPerQuarter;
  // The clock interval is held in whole 100-ns units: each clock may lose at most one unit to it.
  const int64_t first = int64_t(std::ceil(start / interval - 1e-6));
  int64_t k = first;
  size_t clocks = 0;
  for (size_t i = 2; i < sent.size(); ++i) {
    if (sent[i].bytes[0] != kMidiClockTick) continue;
    const double reference = double(k) * interval;
    ASSERT_NEAR(reference, double(sent[i].time), 2.0 + double(k - first)) << "clock " << k << " at " << c.tempo << " bpm";
    ++k, ++clocks;
  }
  const size_t expected = size_t(std::ceil(end / interval - 1e-6) - std::ceil(start / interval - 1e-6));
  EXPECT_NEAR(double(expected), double(clocks), 1.0);  // the last one may fall either side of the end
  EXPECT_NEAR(10.0 * c.tempo / 60.0 * kMidiClocksPerQuarter, double(clocks), 1.0);
  // The stop at the end of the run, then the song position where it stopped.
  ASSERT_GE(sent.size(), 2u);
  const Sent& stop = sent[sent.size() - 2];
  EXPECT_EQ(kMidiStop, stop.bytes[0]);
  EXPECT_EQ(int64_t(end), stop.time);
  EXPECT_EQ(kMidiSongPosition, sent.back().bytes[0]);
}

INSTANTIATE_TEST_SUITE_P(Tempos, MidiClockReference,
                         ::testing::Values(ClockCase{120.0, 4.0, kMidiContinue},  // bar 2 of 4/4
                                           ClockCase{120.0, 0.0, kMidiStart}, ClockCase{90.0, 6.5, kMidiContinue},
                                           ClockCase{137.5, 1.25, kMidiStart}, ClockCase{60.0, 8.0, kMidiContinue}));

// Time code labels in order from 00:00:00:00, counted one by one.
struct Label {
  int h, m, s, f;
  bool operator==(const Label& o) const { return h == o.h && m == o.m && s == o.s && f == o.f; }
};
std::string Text(const Label& l) {
  char text[16];
  snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", l.h, l.m, l.s, l.f);
  return text;
}
Label NextLabel(Label l, int nominal, bool drop) {
  if (++l.f < nominal) return l;
  l.f = 0;
  if (++l.s == 60) {
    l.s = 0;
    if (++l.m == 60) l.m = 0, ++l.h;
  }
  // Drop-frame numbering skips frames 0 and 1 at each minute but every tenth.
  if (drop && l.s == 0 && l.m % 10 != 0) l.f = 2;
  return l;
}
std::vector<Label> Labels(int64_t count, int nominal, bool drop) {
  std::vector<Label> labels{{0, 0, 0, 0}};
  while (int64_t(labels.size()) < count) labels.push_back(NextLabel(labels.back(), nominal, drop));
  return labels;
}

struct TimeCodeCase {
  int32_t preference;  // "MTC Output SMPTE Format"
  double fps;
  int nominal;
  bool drop;
  double startSeconds, seconds;
  const char* step;  // a cycle after the one before that the run must hold, or null
};

class MidiTimeCodeReference : public ::testing::TestWithParam<TimeCodeCase> {
 protected:
  void TearDown() override { MidiSync_Reset(); }
};

Label FullFrameLabel(const Sent& s) {
  return Label{s.bytes[5] & 0x1F, s.bytes[6], s.bytes[7], s.bytes[8]};
}

TEST_P(MidiTimeCodeReference, EveryCycleNamesTheCodeTwoFramesOnAndFullFramesOpenAndClose) {
  const TimeCodeCase c = GetParam();
  MidiSyncOutputSettings settings;
  settings.timeCodeFormat = c.preference;
  MidiSync_LoadSettings(settings);
  CaptureOutput port;
  ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncTimeCode, &port));
  ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncTimeCode));
  const int64_t from = Samples(c.startSeconds), length = Samples(c.seconds);
  PlayRun(from, length);
  const double start = Transport_SamplesToTime(from) / kUnits, end = Transport_SamplesToTime(from + length) / kUnits;
  const std::vector<Label> labels = Labels(int64_t((end + 1) * c.fps), c.nominal, c.drop);
  auto labelAt = [&](double seconds) { return labels[size_t(std::floor(seconds * c.fps + 1e-9))]; };

  const std::vector<Sent> sent = port.Messages();
  ASSERT_GE(sent.size(), 2u);
  ASSERT_EQ(size_t(kMidiFullFrameBytes), sent.front().bytes.size());
  EXPECT_EQ(Text(labelAt(start)), Text(FullFrameLabel(sent.front())));
  ASSERT_EQ(size_t(kMidiFullFrameBytes), sent.back().bytes.size());
  EXPECT_EQ(Text(labelAt(end)), Text(FullFrameLabel(sent.back())));

  // Quarter frame q at q / (4 fps); the cycles begin on the first frame at or
  // after the start, and each cycle of eight carries the label of its first frame.
  const double quarter = 1.0 / (4.0 * c.fps);
  int64_t q = int64_t(std::ceil(start / quarter - 1e-6));
  q = (q + 3) / 4 * 4;
  const int64_t first = q;
  std::vector<std::string> steps;  // "label -> label" of each cycle after the one before
  std::string previousLabel;
  int cycle[8] = {};
  int pieces = 0;
  size_t cycles = 0;
  int64_t previousFrame = -2;
  for (size_t i = 1; i + 1 < sent.size(); ++i) {
    const Sent& s = sent[i];
    ASSERT_EQ(kMidiQuarterFrame, s.bytes[0]);
    const int piece = s.bytes[1] >> 4;
    ASSERT_EQ(int((q - first) % 8), piece) << "quarter frame " << q;
    ASSERT_NEAR(double(q) * quarter * kUnits, double(s.time), 2.0) << "quarter frame " << q;
    cycle[piece] = s.bytes[1] & 0xF;
    ++pieces;
    if (piece == 7) {
      ASSERT_EQ(8, pieces) << "a cycle is missing a piece before quarter frame " << q;
      const Label decoded{cycle[6] | ((cycle[7] & 1) << 4), cycle[4] | (cycle[5] << 4), cycle[2] | (cycle[3] << 4),
                          cycle[0] | (cycle[1] << 4)};
      const int64_t frame = (q - 7) / 4;
      EXPECT_EQ(Text(labels[size_t(frame)]), Text(decoded)) << "cycle at quarter frame " << q - 7;
      if (!previousLabel.empty()) steps.push_back(previousLabel + " -> " + Text(decoded));
      previousLabel = Text(decoded);
      if (previousFrame >= 0) EXPECT_EQ(previousFrame + 2, frame);
      previousFrame = frame;
      const int rate = (cycle[7] >> 1) & 3;
      EXPECT_EQ(c.nominal == 24 ? 0 : c.nominal == 25 ? 1 : c.drop ? 2 : 3, rate);
      pieces = 0;
      ++cycles;
    }
    ++q;
  }
  EXPECT_NEAR((end - start) * c.fps / 2.0, double(cycles), 1.0);
  if (c.step)
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), std::string(c.step)))
        << c.step << " not among " << ::testing::PrintToString(steps);
}

INSTANTIATE_TEST_SUITE_P(Rates, MidiTimeCodeReference,
                         ::testing::Values(TimeCodeCase{3, 25.0, 25, false, 0.0, 60.0, "00:00:00:24 -> 00:00:01:01"},
                                           TimeCodeCase{3, 25.0, 25, false, 1.0, 3.0, "00:00:01:24 -> 00:00:02:01"},
                                           TimeCodeCase{4, 24.0, 24, false, 3.3, 20.0, nullptr},
                                           TimeCodeCase{1, 30.0, 30, false, 59.0, 5.0, "00:00:59:28 -> 00:01:00:00"},
                                           TimeCodeCase{2, 30000.0 / 1001.0, 30, true, 0.0, 62.0,
                                                        "00:00:59:28 -> 00:01:00:02"},
                                           TimeCodeCase{2, 30000.0 / 1001.0, 30, true, 598.05, 4.0,
                                                        "00:09:59:28 -> 00:10:00:00"},
                                           TimeCodeCase{2, 30000.0 / 1001.0, 30, true, 598.0, 4.0,
                                                        "00:09:59:29 -> 00:10:00:01"}));

// The drop-frame labels the numbering rules give at the first minute and at ten minutes.
TEST(MidiTimeCodeDropFrame, TheLabelsAfterEachMinuteSkipTwoFramesButAtTenMinutes) {
  const std::vector<Label> labels = Labels(18000, 30, true);
  auto after = [&](const Label& l) {
    for (size_t i = 0; i + 1 < labels.size(); ++i)
      if (labels[i] == l) return Text(labels[i + 1]);
    return std::string("missing");
  };
  EXPECT_EQ("00:01:00:02", after({0, 0, 59, 29}));
  EXPECT_EQ("00:10:00:00", after({0, 9, 59, 29}));
  // What the generator names the same frames.
  for (size_t frame : {size_t(1799), size_t(1800), size_t(17981), size_t(17982)}) {
    const int64_t time = int64_t(std::ceil(double(frame) * 1001.0 / 30000.0 * kUnits));
    const MidiTimeCode code = MidiSync_TimeToCode(time, kMidiTimeCode2997Drop);
    EXPECT_EQ(Text(labels[frame]), Text(Label{code.hours, code.minutes, code.seconds, code.frames})) << frame;
  }
}

// Drop-frame labels as the smpte-timecode library (npm, 1.3.6) numbers them:
// the frame before each of the first 21 minutes, its first frame and the one
// after, made with
//   for minute in 1..21: first = Timecode('00:MM:00;FF', 29.97, true).frameCount
//     (FF 02, or 00 at every tenth minute); print first - 1, first, first + 1
//     with Timecode(frame, 29.97, true).toString().
// The test's own numbering and the generator's code of each frame agree with it.
TEST(MidiTimeCodeDropFrame, TheLabelsAroundEachMinuteAreThoseOfThePeer) {
  const struct {
    int64_t frame;
    const char* label;
  } peer[] = {
      {1799, "00:00:59:29"}, {1800, "00:01:00:02"}, {1801, "00:01:00:03"},
      {3597, "00:01:59:29"}, {3598, "00:02:00:02"}, {3599, "00:02:00:03"},
      {5395, "00:02:59:29"}, {5396, "00:03:00:02"}, {5397, "00:03:00:03"},
      {7193, "00:03:59:29"}, {7194, "00:04:00:02"}, {7195, "00:04:00:03"},
      {8991, "00:04:59:29"}, {8992, "00:05:00:02"}, {8993, "00:05:00:03"},
      {10789, "00:05:59:29"}, {10790, "00:06:00:02"}, {10791, "00:06:00:03"},
      {12587, "00:06:59:29"}, {12588, "00:07:00:02"}, {12589, "00:07:00:03"},
      {14385, "00:07:59:29"}, {14386, "00:08:00:02"}, {14387, "00:08:00:03"},
      {16183, "00:08:59:29"}, {16184, "00:09:00:02"}, {16185, "00:09:00:03"},
      {17981, "00:09:59:29"}, {17982, "00:10:00:00"}, {17983, "00:10:00:01"},
      {19781, "00:10:59:29"}, {19782, "00:11:00:02"}, {19783, "00:11:00:03"},
      {21579, "00:11:59:29"}, {21580, "00:12:00:02"}, {21581, "00:12:00:03"},
      {23377, "00:12:59:29"}, {23378, "00:13:00:02"}, {23379, "00:13:00:03"},
      {25175, "00:13:59:29"}, {25176, "00:14:00:02"}, {25177, "00:14:00:03"},
      {26973, "00:14:59:29"}, {26974, "00:15:00:02"}, {26975, "00:15:00:03"},
      {28771, "00:15:59:29"}, {28772, "00:16:00:02"}, {28773, "00:16:00:03"},
      {30569, "00:16:59:29"}, {30570, "00:17:00:02"}, {30571, "00:17:00:03"},
      {32367, "00:17:59:29"}, {32368, "00:18:00:02"}, {32369, "00:18:00:03"},
      {34165, "00:18:59:29"}, {34166, "00:19:00:02"}, {34167, "00:19:00:03"},
      {35963, "00:19:59:29"}, {35964, "00:20:00:00"}, {35965, "00:20:00:01"},
      {37763, "00:20:59:29"}, {37764, "00:21:00:02"}, {37765, "00:21:00:03"}
  };
  const std::vector<Label> labels = Labels(peer[std::size(peer) - 1].frame + 1, 30, true);
  for (const auto& p : peer) {
    EXPECT_EQ(p.label, Text(labels[size_t(p.frame)])) << "frame " << p.frame << " as the test numbers it";
    const int64_t time = int64_t(std::ceil(double(p.frame) * 1001.0 / 30000.0 * kUnits));
    const MidiTimeCode code = MidiSync_TimeToCode(time, kMidiTimeCode2997Drop);
    EXPECT_EQ(p.label, Text(Label{code.hours, code.minutes, code.seconds, code.frames})) << "frame " << p.frame;
  }
}

}  // namespace
