// What the external sync follower asks of the transport for the MIDI a master
// sends: time code with offset, quarter-frame adjustment, the synchronisation
// delay before a start and chase, MIDI clock as the master, and the slack and
// free-wheel time after the master falls silent. Every time is the fed code's or the clock time handed in.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/transport/qzexternalsync.h"
#include "kernel/transport/qztransport.h"

namespace {

// Times are in units of 100 ns, so a second is 10,000,000 of them.
constexpr int64_t kSecond = 10000000;
constexpr int32_t kFormat30 = 3, kFormat25 = 1;
// A frame is really 333,333.33 units, so sums of it run short: two frames are 666,667, which is
// why the expected times below add 1 or 2 and are compared with a tolerance of 2.
constexpr int64_t kFrame30 = 333333;  // one frame at 30 fps, rounded

QzSmpteRecord Code(int32_t format, int32_t h, int32_t m, int32_t s, int32_t f) { return {format, h, m, s, f, 0}; }

// The baseline each case changes by a field or two: no offset, no delay before a start
// (`frameOffset` stays zero), time code as the master, chase on. A silent master is given up after
// 0.2 s of slack plus 2 s of free-wheel, 2.2 s in all.
QzSyncSettings Settings(int32_t format = kFormat30) {
  QzSyncSettings s = {};
  s.smpteFormat = format;
  s.offset = Code(format, 0, 0, 0, 0);
  s.freeWheel = 1;
  s.freeWheelTime = 2 * kSecond;
  s.freeWheelSlack = kSecond / 5;
  s.chase = 1;
  s.quarterFramesToLock = 8;
  return s;
}

// Feeds the eight quarter frames of the code of frame `frame` (in whole frames since 0).
QzSyncDecision FeedCode(QzExternalSync& sync, int32_t format, int64_t frame, bool driven, int64_t timeline,
                        int64_t clockTime = 0) {
  // Counts whole frames without dropping any, so the code comes out right for 24, 25 and 30 fps
  // but not for the drop-frame format 2.
  const int32_t nominal = format == 0 ? 24 : format == 1 ? 25 : 30;
  const int32_t f = int32_t(frame % nominal), sec = int32_t(frame / nominal % 60);
  const int32_t min = int32_t(frame / nominal / 60 % 60), hour = int32_t(frame / nominal / 3600);
  // Low nibble before high nibble for each field; the last piece carries the format above the
  // hour's top bit. Frame 600 at 30 fps is 00:00:20:00 and gives 0, 0, 4, 1, 0, 0, 0, 6.
  const int32_t nibbles[8] = {f & 0xF, f >> 4, sec & 0xF, sec >> 4, min & 0xF, min >> 4, hour & 0xF,
                              (format << 1) | (hour >> 4)};
  QzSyncDecision last;
  // The pieces go out in ascending order, all at the same timeline and clock time. Only the answer
  // to the eighth is returned, since that piece completes the code; what the first seven brought
  // is dropped.
  for (int32_t piece = 0; piece < 8; ++piece) {
    const BYTE message[2] = {0xF1, BYTE((piece << 4) | nibbles[piece])};
    last = sync.OnMessage(message, 2, driven, timeline, clockTime);
  }
  return last;
}

// Hands over the bytes as one whole message, for the clock, song position and full-frame messages
// that FeedCode cannot make.
QzSyncDecision Feed(QzExternalSync& sync, std::vector<BYTE> bytes, bool driven, int64_t timeline,
                    int64_t clockTime = 0) {
  return sync.OnMessage(bytes.data(), DWORD(bytes.size()), driven, timeline, clockTime);
}

// Eight quarter frames take two frames to send, so the master is already two frames past a code
// when its last piece arrives. Frame 600 is 20 s, and the start is expected at 20 s plus two
// frames.
TEST(ExternalSyncFollower, TheMastersCodeLessTheOffsetAndTheAdjustmentIsWhereTheTransportStarts) {
  const struct {
    const char* name;
    QzSmpteRecord offset;
    // Four quarter frames make one frame: 4 moves the start from two frames past the code to
    // three, -8 takes both frames away, and 40 is held to 16, which adds four frames for six in
    // all.
    int32_t adjust;     // quarter frames
    int64_t frame;      // the master's even frame (30 fps)
    bool starts;
    int64_t start;      // the timeline time the transport starts at
  } cases[] = {
      {"no offset", Code(kFormat30, 0, 0, 0, 0), 0, 600, true, 20 * kSecond + 2 * kFrame30 + 1},
      {"an hour's offset", Code(kFormat30, 1, 0, 0, 0), 0, 108000 + 300, true, 10 * kSecond + 2 * kFrame30 + 1},
      {"four quarter frames later", Code(kFormat30, 0, 0, 0, 0), 4, 600, true, 20 * kSecond + 3 * kFrame30 + 1},
      {"eight quarter frames earlier", Code(kFormat30, 0, 0, 0, 0), -8, 600, true, 20 * kSecond},
      {"an adjustment past the limit counts as 16", Code(kFormat30, 0, 0, 0, 0), 40, 600, true,
       20 * kSecond + 6 * kFrame30 + 2},
      {"a master before the offset waits", Code(kFormat30, 1, 0, 0, 0), 0, 107000, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QzSyncSettings settings = Settings();
    settings.offset = c.offset;
    settings.quarterFrameAdjust = c.adjust;
    QzExternalSync sync;
    sync.Configure(settings);
    sync.Listen(true);
    EXPECT_EQ(QZTS_SYNC_WAITING, sync.StatusBits());
    const QzSyncDecision d = FeedCode(sync, kFormat30, c.frame, false, 0);
    // The lock tells that the master is heard, not that the transport may start: frame 107000 is
    // about 59 min 27 s, before the one-hour offset, so it locks and yet asks for nothing.
    EXPECT_EQ(QZTS_SYNC_LOCKED, sync.StatusBits());
    if (!c.starts) {
      EXPECT_EQ(QzSyncDecision::kNone, d.kind);
      continue;
    }
    ASSERT_EQ(QzSyncDecision::kStart, d.kind);
    EXPECT_NEAR(double(c.start), double(d.time), 2.0);
  }
}

// The master's codes (30 fps) fed one cycle after another, two frames on each;
// kBreak feeds pieces out of turn instead of a code.
constexpr int64_t kBreak = -1;
// Steps by two because a code takes two frames to send, so consecutive codes of a steady master
// are two frames apart.
std::vector<int64_t> Codes(int64_t from, int64_t to) {
  std::vector<int64_t> codes;
  for (int64_t frame = from; frame <= to; frame += 2) codes.push_back(frame);
  return codes;
}
std::vector<int64_t> Then(std::vector<int64_t> a, const std::vector<int64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The delay is measured in the master's own code from the first code of an unbroken run, not by
// the clock time, which stays 0 here. With one second of delay a run from 600 starts at 630; going
// back, leaping ahead or a broken code begins a new run, so the break before 622 puts the start at
// 652.
TEST(ExternalSyncFollower, AStoppedTransportStartsOnceTheMasterRanTheSynchronisationDelay) {
  const struct {
    const char* name;
    QzSmpteRecord delay;
    std::vector<int64_t> codes;
    // Codes come on even frames only, so a delay of 15 frames after 600 is first reached at 616,
    // not 615.
    int64_t startsOn;  // the code the transport starts on (-1: none)
  } cases[] = {
      {"no delay: the lock starts it", Code(kFormat30, 0, 0, 0, 0), Codes(600, 640), 600},
      {"a second after the run's first code", Code(kFormat30, 0, 0, 1, 0), Codes(600, 700), 630},
      {"a delay longer than the run", Code(kFormat30, 0, 0, 5, 0), Codes(600, 700), -1},
      {"the delay is a record in the input's format", Code(kFormat30, 0, 0, 0, 15), Codes(600, 700), 616},
      {"a master that went back waits again", Code(kFormat30, 0, 0, 1, 0), Then(Codes(600, 620), Codes(300, 400)),
       330},
      {"a leap on waits again", Code(kFormat30, 0, 0, 1, 0), Then(Codes(600, 620), Codes(900, 1000)), 930},
      {"pieces out of turn wait again", Code(kFormat30, 0, 0, 1, 0),
       Then(Then(Codes(600, 620), {kBreak}), Codes(622, 700)), 652},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QzSyncSettings settings = Settings();
    settings.frameOffset = c.delay;
    QzExternalSync sync;
    sync.Configure(settings);
    sync.Listen(true);
    int64_t started = -1;
    for (int64_t frame : c.codes) {
      if (frame == kBreak) {
        // Piece 2 is left out, which breaks the sequence without completing a code.
        for (int piece : {0, 1, 3}) {
          const BYTE m[2] = {0xF1, BYTE(piece << 4)};
          sync.OnMessage(m, 2, false, 0, 0);
        }
        continue;
      }
      const QzSyncDecision d = FeedCode(sync, kFormat30, frame, false, 0);
      if (d.kind != QzSyncDecision::kStart) continue;
      started = frame;
      // The start lies two frames past the code that released it, whatever the delay was: the
      // delay only holds the start back and does not shift its time. The whole frame count goes in
      // as the frames field, with hours, minutes and seconds at zero.
      EXPECT_NEAR(double(QzTimeCode_ToTime(kFormat30, 0, 0, 0, int32_t(frame + 2))), double(d.time), 2.0);
      break;
    }
    EXPECT_EQ(c.startsOn, started);
    // Holds for the case that never starts too: waiting out the delay does not take the lock away.
    EXPECT_EQ(QZTS_SYNC_LOCKED, sync.StatusBits()) << "locked while it waits";
  }
}

// The code of frame 600 ends at 20 s plus two frames, and the driven timeline is compared with
// that. Three frames behind is 0.1 s, inside the 0.2 s slack, so nothing moves; 0.25 s behind is
// past it, and the transport is moved to the master's place.
TEST(ExternalSyncFollower, ADrivenTransportChasesTheMasterOnlyWithChaseOnAndBeyondTheSlack) {
  const struct {
    const char* name;
    int32_t chase;
    int32_t ignoreFullFrames;
    int64_t timeline;             // where the driven transport stands when the code ends
    bool fullFrame;               // a full frame at 00:01:00:00 instead of the code of frame 600
    QzSyncDecision::Kind kind;
    int64_t to;
  } cases[] = {
      {"in step", 1, 0, 20 * kSecond + 2 * kFrame30, false, QzSyncDecision::kNone, 0},
      {"half a frame behind", 1, 0, 20 * kSecond + kFrame30 + kFrame30 / 2, false, QzSyncDecision::kNone, 0},
      // A busy machine's transport stands blocks off the master's code: within the slack (0.2 s) it is not moved.
      {"three frames behind: a busy machine", 1, 0, 20 * kSecond - kFrame30, false, QzSyncDecision::kNone, 0},
      {"past the slack", 1, 0, 20 * kSecond + 2 * kFrame30 - kSecond / 4, false, QzSyncDecision::kMove,
       20 * kSecond + 2 * kFrame30 + 1},
      {"the master jumped", 1, 0, 5 * kSecond, false, QzSyncDecision::kMove, 20 * kSecond + 2 * kFrame30 + 1},
      {"trigger only: no chase", 0, 0, 5 * kSecond, false, QzSyncDecision::kNone, 0},
      {"a full frame locates", 1, 0, 5 * kSecond, true, QzSyncDecision::kMove, 60 * kSecond},
      {"full frames ignored", 1, 1, 5 * kSecond, true, QzSyncDecision::kNone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QzSyncSettings settings = Settings();
    settings.chase = c.chase;
    settings.ignoreFullFrames = c.ignoreFullFrames;
    QzExternalSync sync;
    sync.Configure(settings);
    sync.Listen(true);
    // Locks the follower and has it start first, so that the next message meets a transport
    // already driven by the master.
    ASSERT_EQ(QzSyncDecision::kStart, FeedCode(sync, kFormat30, 590, false, 0).kind);
    // The byte 0x60 is format 3 shifted left by five with hour 0, followed by minute 1, second 0
    // and frame 0. A full frame arrives whole, so its target is exactly 60 s, without the two
    // frames added for quarter frames.
    const QzSyncDecision d = c.fullFrame ? Feed(sync, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 1, 0, 0, 0xF7}, true, c.timeline)
                                         : FeedCode(sync, kFormat30, 600, true, c.timeline);
    EXPECT_EQ(c.kind, d.kind);
    if (c.kind == QzSyncDecision::kMove) EXPECT_NEAR(double(c.to), double(d.time), 2.0);
  }
}

// A code in another format than the set one is reported in the status but starts nothing, and a
// later code in the right format still locks without configuring or listening again.
TEST(ExternalSyncFollower, AWrongFormatOrABrokenCodeDoesNotLock) {
  QzExternalSync sync;
  sync.Configure(Settings(kFormat30));
  sync.Listen(true);
  EXPECT_EQ(QzSyncDecision::kNone, FeedCode(sync, kFormat25, 500, false, 0).kind);
  EXPECT_EQ(QZTS_SYNC_WRONG_FORMAT, sync.StatusBits());
  // Pieces out of turn start the count again: piece 3 after piece 1.
  for (int piece : {0, 1, 3, 4, 5, 6, 7}) {
    const BYTE m[2] = {0xF1, BYTE(piece << 4)};
    EXPECT_EQ(QzSyncDecision::kNone, sync.OnMessage(m, 2, false, 0, 0).kind);
  }
  // Pieces 3 to 7 do follow each other, but without a fresh 0, 1 and 2 they must not pass for a
  // whole code.
  EXPECT_NE(QZTS_SYNC_LOCKED, sync.StatusBits());
  EXPECT_EQ(QzSyncDecision::kStart, FeedCode(sync, kFormat30, 300, false, 0).kind);
  sync.Listen(false);
  // Turning listening off clears the status bits at once, and a complete, well-formed code is then
  // ignored.
  EXPECT_EQ(0u, sync.StatusBits());
  EXPECT_EQ(QzSyncDecision::kNone, FeedCode(sync, kFormat30, 300, false, 0).kind) << "not listening";
}

// The silence allowed is the slack, plus the free-wheel time when free-wheel is on: 0.2 s and 2 s
// give 2.2 s. A slack under four frames is raised to four, so 1000 units (0.1 ms) become about
// 0.13 s.
TEST(ExternalSyncFollower, SilenceStopsAfterTheSlackAndTheFreeWheelTime) {
  const struct {
    const char* name;
    int32_t freeWheel;
    int64_t slack, freeWheelTime;
    int64_t stopsAfter;  // the silence after which the transport stops
  } cases[] = {
      {"free-wheel on", 1, kSecond / 5, 2 * kSecond, kSecond / 5 + 2 * kSecond},
      {"free-wheel off: the slack", 0, kSecond / 5, 2 * kSecond, kSecond / 5},
      {"a slack below four frames is four frames", 0, 1000, 2 * kSecond, 4 * kFrame30 + 1},
      {"no free-wheel time", 1, kSecond / 2, 0, kSecond / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QzSyncSettings settings = Settings();
    settings.freeWheel = c.freeWheel;
    settings.freeWheelSlack = c.slack;
    settings.freeWheelTime = c.freeWheelTime;
    QzExternalSync sync;
    sync.Configure(settings);
    sync.Listen(true);
    // This is the clock time the code arrived at, and silence is counted from it; it has nothing
    // to do with the 20 s the code itself names.
    const int64_t heard = 7 * kSecond;
    ASSERT_EQ(QzSyncDecision::kStart, FeedCode(sync, kFormat30, 600, false, 0, heard).kind);
    EXPECT_NEAR(double(c.stopsAfter), double(sync.StopAfter()), 2.0);
    // Silence means nothing while the master does not drive the transport, however long it lasts;
    // this also leaves the lock in place for the checks that follow.
    EXPECT_EQ(QzSyncDecision::kNone, sync.OnBlock(false, heard + 100 * kSecond).kind) << "not driven";
    // The limit itself still counts as in time; the stop comes one unit (100 ns) later.
    EXPECT_EQ(QzSyncDecision::kNone, sync.OnBlock(true, heard + sync.StopAfter()).kind);
    EXPECT_EQ(QzSyncDecision::kStop, sync.OnBlock(true, heard + sync.StopAfter() + 1).kind);
    EXPECT_EQ(QZTS_SYNC_WAITING, sync.StatusBits()) << "listening again";
  }
}

// The clock master's ticks at 60 beats per minute: a quarter note a second.
struct Sixty final : IQzSyncTicksToTime {
  // There are 24,576 ticks to a quarter note, so one MIDI clock, a 24th of it, is 1024 ticks or
  // 416,666 units. The division truncates just as the expected times below do, which lets them be
  // compared exactly.
  int64_t TicksToTime(int64_t ticks) override { return ticks * kSecond / 24576; }
} g_sixty;

TEST(ExternalSyncFollower, AMidiClockMasterStartsContinuesChasesAndStopsTheTransport) {
  QzSyncSettings settings = Settings();
  settings.useAsMasterClock = 1;
  QzExternalSync sync;
  sync.Configure(settings);
  sync.SetTicksToTime(&g_sixty);
  sync.Listen(true);
  // The steps are one conversation with a single follower, so their order matters: each expects
  // the position and lock the earlier ones left. A song position counts sixteenth notes, low seven
  // bits first, so 64 is 16 quarter notes or 16 s and 8 is 2 s. The first clock after a continue
  // stands for the position itself, so the fifth, which moves the transport, stands for 16 s and
  // four 24ths.
  const struct {
    const char* name;
    std::vector<BYTE> message;
    bool driven;
    int64_t timeline;
    QzSyncDecision::Kind kind;
    int64_t time;
    uint32_t status;
  } steps[] = {
      {"clocks before a start are not followed", {0xF8}, false, 0, QzSyncDecision::kNone, 0, QZTS_SYNC_WAITING},
      {"time code is not the master now", {0xF1, 0x00}, false, 0, QzSyncDecision::kNone, 0, QZTS_SYNC_WAITING},
      {"song position: four bars of 4/4", {0xF2, 64, 0}, false, 0, QzSyncDecision::kNone, 0, QZTS_SYNC_WAITING},
      {"continue starts there", {0xFB}, false, 0, QzSyncDecision::kStart, 16 * kSecond, QZTS_SYNC_LOCKED},
      {"the first clock marks the position", {0xF8}, true, 16 * kSecond, QzSyncDecision::kNone, 0, QZTS_SYNC_LOCKED},
      {"the next a 24th of a beat later", {0xF8}, true, 16 * kSecond + kSecond / 24, QzSyncDecision::kNone, 0,
       QZTS_SYNC_LOCKED},
      // A busy machine's transport a few clocks off the master, within the slack (0.2 s): left where it is.
      {"a few clocks behind is no jump", {0xF8}, true, 16 * kSecond + 2 * kSecond / 24 - kSecond / 8,
       QzSyncDecision::kNone, 0, QZTS_SYNC_LOCKED},
      {"ahead within the slack", {0xF8}, true, 16 * kSecond + 3 * kSecond / 24 + kSecond / 8, QzSyncDecision::kNone,
       0, QZTS_SYNC_LOCKED},
      {"a transport far behind is moved", {0xF8}, true, 3 * kSecond, QzSyncDecision::kMove,
       16 * kSecond + 4 * kSecond / 24, QZTS_SYNC_LOCKED},
      {"a song position while running locates", {0xF2, 8, 0}, true, 17 * kSecond, QzSyncDecision::kMove, 2 * kSecond,
       QZTS_SYNC_LOCKED},
      {"stop", {0xFC}, true, 2 * kSecond, QzSyncDecision::kStop, 0, QZTS_SYNC_WAITING},
      {"start begins at zero", {0xFA}, false, 2 * kSecond, QzSyncDecision::kStart, 0, QZTS_SYNC_LOCKED},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    const QzSyncDecision d = Feed(sync, s.message, s.driven, s.timeline);
    EXPECT_EQ(s.kind, d.kind);
    // The time carries meaning only for a start or a move; the other rows hold 0 as a filler.
    if (s.kind == QzSyncDecision::kStart || s.kind == QzSyncDecision::kMove) EXPECT_EQ(s.time, d.time);
    EXPECT_EQ(s.status, sync.StatusBits());
  }
}

// Without a tempo map a clock master's beats are counted at the transport's tempo.
TEST(ExternalSyncFollower, WithoutATempoMapTheClockMastersBeatsTakeTheTransportsTempo) {
  // The tempo belongs to the transport and not to the follower, so it outlives this test and is
  // put back at the end.
  const uint32_t before = Transport_GetTempo();
  const struct {
    uint32_t tempo;    // microseconds per quarter note
    // Sixteen sixteenth notes are four quarter notes: at 428,571 microseconds each that is
    // 1,714,284 microseconds, or 17,142,840 units. No tick converter is installed here, which is
    // what makes the tempo count.
    int64_t start;     // where a continue after song position 16 (four quarter notes) starts
  } cases[] = {{QZT_DEFAULT_TEMPO, 2 * kSecond}, {1000000, 4 * kSecond}, {250000, kSecond}, {428571, 17142840}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    QzSyncSettings settings = Settings();
    settings.useAsMasterClock = 1;
    QzExternalSync sync;
    sync.Configure(settings);
    sync.Listen(true);
    ASSERT_EQ(S_OK, Transport_SetTempo(c.tempo));
    Feed(sync, {0xF2, 16, 0}, false, 0);
    const QzSyncDecision d = Feed(sync, {0xFB}, false, 0);
    EXPECT_EQ(QzSyncDecision::kStart, d.kind);
    EXPECT_EQ(c.start, d.time);
  }
  Transport_SetTempo(before);
}

// The last whole code heard, in its own format, whether or not it locks.
TEST(ExternalSyncFollower, TheLastCodeHeardIsKeptInItsOwnFormat) {
  QzExternalSync sync;
  sync.Configure(Settings(kFormat25));
  sync.Listen(true);
  QzSmpteRecord code = {};
  EXPECT_FALSE(sync.LastTimeCode(&code));
  // Even without a code heard the record is filled in: the input's set format with zero fields.
  EXPECT_EQ(kFormat25, code.format);
  EXPECT_EQ(0, code.hours + code.minutes + code.seconds + code.frames);
  // The steps build on each other: the lone piece 0 in the second must leave the code of the first
  // standing. Frame 30 * 3661 + 7 is 01:01:01:07, kept as 30 fps although the input is set to 25.
  const struct {
    const char* name;
    std::vector<BYTE> message;  // empty: the code of `frame` at 30 fps as quarter frames
    int64_t frame;
    QzSmpteRecord heard;
  } steps[] = {
      {"quarter frames of another format", {}, 30 * 3661 + 7, Code(kFormat30, 1, 1, 1, 7)},
      {"half a code keeps the last whole one", {0xF1, 0x02}, 0, Code(kFormat30, 1, 1, 1, 7)},
      {"a full frame", {0xF0, 0x7F, 0x7F, 0x01, 0x01, BYTE((kFormat25 << 5) | 2), 3, 4, 5, 0xF7}, 0,
       Code(kFormat25, 2, 3, 4, 5)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.message.empty()) FeedCode(sync, kFormat30, s.frame, false, 0);
    else Feed(sync, s.message, false, 0);
    ASSERT_TRUE(sync.LastTimeCode(&code));
    // The record is six 32-bit integers without padding, so comparing bytes compares each field,
    // the format and the zero subframes included.
    EXPECT_EQ(0, memcmp(&s.heard, &code, sizeof code));
  }
  sync.Listen(false);
  sync.Listen(true);
  EXPECT_FALSE(sync.LastTimeCode(&code)) << "listening again forgets the code";
}

TEST(ExternalSyncFollower, TimeCodeRecordsCountDropFrames) {
  const struct {
    QzSmpteRecord code;
    // Drop-frame code skips frame numbers 0 and 1 at each minute except every tenth. So
    // 00:01:00:02 is 1802 less 2, or 1800, and ten minutes are 18000 less nine times 2, or 17982.
    int64_t frames;  // frames since 0 as the format counts them
  } cases[] = {
      {Code(3, 0, 0, 1, 0), 30}, {Code(1, 0, 0, 1, 5), 30}, {Code(0, 1, 0, 0, 0), 86400},
      {Code(2, 0, 1, 0, 2), 1800}, {Code(2, 0, 10, 0, 0), 17982},
  };
  for (const auto& c : cases) {
    const double rate = QzTimeCode_Rate(c.code.format);
    // The table gives the count and the format gives the rate: 30 frames are 10,000,000 units at
    // 30 fps but 12,000,000 at 25.
    EXPECT_EQ(std::llround(double(c.frames) * 1e7 / rate), QzTimeCode_RecordToTime(c.code)) << c.frames;
  }
}

}  // namespace
