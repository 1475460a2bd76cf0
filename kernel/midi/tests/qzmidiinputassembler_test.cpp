// The assembly of MIDI input bytes into whole messages: running status,
// real-time bytes inside other messages, system-exclusive messages across
// pieces, and byte streams of random messages (exact) and damaged ones (no
// crash, only well-formed messages, everything before the damage intact).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernel/midi/qzmidiinputassembler.h"

namespace {

using Bytes = std::vector<BYTE>;
using Messages = std::vector<Bytes>;

// Collects what an assembler hands on. Sink copies the bytes into a vector of its own, so nothing
// here depends on how long the assembler keeps its buffer; `self` must be the address of this
// object.
struct QzMidiInputAssemblerHeard {
  Messages messages;
  static void Sink(void* self, const BYTE* data, DWORD size) {
    static_cast<QzMidiInputAssemblerHeard*>(self)->messages.emplace_back(data, data + size);
  }
};

// All pieces go through one assembler, so running status and half-finished messages carry over
// from piece to piece, while each call starts afresh. Nothing is flushed at the end: a message
// whose last byte never came is simply absent from the result.
Messages Assemble(const std::vector<Bytes>& pieces) {
  QzMidiInputAssemblerHeard heard;
  QzMidiInputAssembler assembler(&QzMidiInputAssemblerHeard::Sink, &heard);
  for (const Bytes& piece : pieces) assembler.Feed(piece.data(), piece.size());
  return heard.messages;
}

TEST(MidiInputAssembler, CablesByteRulesGiveTheseMessages) {
  // In the row of stray bytes, 5 and 6 have no status to belong to, F4 and FD are undefined, and
  // F7 ends nothing. Only F6 comes out, and the 7 after it finds no running status either.
  const struct {
    const char* name;
    std::vector<Bytes> pieces;
    Messages expected;
  } cases[] = {
      {"running status", {{0x90, 60, 100, 62, 101, 0xB0, 7, 90, 10, 64}},
       {{0x90, 60, 100}, {0x90, 62, 101}, {0xB0, 7, 90}, {0xB0, 10, 64}}},
      {"a clock inside a note-on", {{0x90, 60, 0xF8, 100}}, {{0xF8}, {0x90, 60, 100}}},
      {"real time inside system exclusive", {{0xF0, 0x7E, 0xFA, 0x7F, 0xF8, 0xF7}},
       {{0xFA}, {0xF8}, {0xF0, 0x7E, 0x7F, 0xF7}}},
      {"system exclusive in three pieces", {{0xF0, 1}, {2, 3}, {4, 0xF7, 0xC1, 5}},
       {{0xF0, 1, 2, 3, 4, 0xF7}, {0xC1, 5}}},
      {"a status inside system exclusive drops it", {{0xF0, 1, 2, 0x80, 60, 0}}, {{0x80, 60, 0}}},
      {"system common ends the running status", {{0x90, 60, 100, 0xF1, 0x25, 61, 99, 0xF2, 1, 2}},
       {{0x90, 60, 100}, {0xF1, 0x25}, {0xF2, 1, 2}}},
      {"stray and undefined bytes", {{5, 6, 0xF4, 0xFD, 0xF7, 0xF6, 7}}, {{0xF6}}},
      {"one-data-byte messages keep their running status", {{0xD3, 10, 11, 0xC0, 5, 6}},
       {{0xD3, 10}, {0xD3, 11}, {0xC0, 5}, {0xC0, 6}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Assemble(c.pieces)) << c.name;
}

TEST(MidiInputAssembler, PackedShortMessagesTakeTheirLengthFromTheirOwnOrTheRunningStatus) {
  QzMidiInputAssemblerHeard heard;
  QzMidiInputAssembler assembler(&QzMidiInputAssemblerHeard::Sink, &heard);
  assembler.FeedShort(0x00643C90);  // note-on 60 100
  // The low byte comes first. Here it is 0x3E, below 0x80, so it is data and not a status: 62,
  // then 0x65 = 101, under the 0x90 of the call before.
  assembler.FeedShort(0x00653E);    // running status: note-on 62 101
  assembler.FeedShort(0x000AC2);    // program change 10: one data byte, the zero after it not taken
  assembler.FeedShort(0xF8);
  // The 0xF8 in between leaves the running status alone, so 0x0B still becomes {0xC2, 11}.
  assembler.FeedShort(0x0B);        // running status of the program change
  const Messages expected = {{0x90, 60, 100}, {0x90, 62, 101}, {0xC2, 10}, {0xF8}, {0xC2, 11}};
  EXPECT_EQ(expected, heard.messages);
}

TEST(MidiInputAssembler, ASystemExclusiveLongerThanTheLongestKeptIsDropped) {
  // F0 and F7 included, this is two bytes longer than the constant. The note in the second piece
  // shows that assembly goes on normally after the drop.
  Bytes sysEx(QzMidiInputAssembler::kLongestSysEx + 2, 0x11);
  sysEx.front() = 0xF0;
  sysEx.back() = 0xF7;
  EXPECT_EQ((Messages{{0x90, 1, 2}}), Assemble({sysEx, {0x90, 1, 2}}));
}

// A random message and its bytes; `channel` says whether it may share a running status.
Bytes RandomMessage(std::mt19937& random) {
  // Data bytes stay below 0x80, or they would read as a status and break the expected messages.
  auto data = [&] { return BYTE(random() % 128); };
  switch (random() % 10) {
    case 0: return {0xF1, data()};
    case 1: return {0xF2, data(), data()};
    case 2: return {0xF6};
    case 3: {
      Bytes sysEx = {0xF0};
      // Zero to 299 data bytes; with zero the message is just F0 F7, which counts as whole.
      const size_t length = random() % 300;
      for (size_t i = 0; i < length; ++i) sysEx.push_back(data());
      sysEx.push_back(0xF7);
      return sysEx;
    }
    default: {
      // The remainder of 7 keeps the high half between 0x80 and 0xE0, so a system status never
      // comes from here. A draw of 4 gives 0xC0, which takes one data byte.
      const BYTE status = BYTE(0x80 | (random() % 7) << 4 | (random() % 16));
      if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) return {status, data()};
      return {status, data(), data()};
    }
  }
}

// Random messages as a cable carries them: channel messages on a running
// status where they may, real-time bytes dropped in anywhere (they come out
// where they fall), cut into random pieces.
struct RandomStream {
  Bytes bytes;
  Messages expected;
  std::vector<size_t> ends;  // for each expected message, the stream offset after its last byte
};

RandomStream MakeStream(uint32_t seed) {
  std::mt19937 random(seed);
  RandomStream s;
  BYTE running = 0;
  const int count = 1 + int(random() % 120);
  for (int m = 0; m < count; ++m) {
    Bytes message = RandomMessage(random);
    const bool channel = message[0] < 0xF0;
    // The status may be left out only when it repeats the one in force, and then about half the
    // time. `running` starts at 0, which no status equals, so the first channel message always
    // carries its own.
    const bool shared = channel && message[0] == running && random() % 2;
    // A system message ends the running status, so the next channel message has to be sent in
    // full. The real-time bytes added below do not touch it.
    running = channel ? message[0] : 0;
    // A shared status is skipped in the bytes but stays in `expected`, as the assembler must put
    // it back. A real-time byte goes in before byte i, so its entry comes ahead of the message it
    // interrupts.
    for (size_t i = shared ? 1 : 0; i < message.size(); ++i) {
      if (random() % 8 == 0) {
        const BYTE realTime = BYTE(0xF8 + random() % 8);
        s.bytes.push_back(realTime);
        if (realTime != 0xFD) {  // undefined: passed over
          s.expected.push_back({realTime});
          s.ends.push_back(s.bytes.size());
        }
      }
      s.bytes.push_back(message[i]);
    }
    s.expected.push_back(message);
    s.ends.push_back(s.bytes.size());
  }
  return s;
}

std::vector<Bytes> Pieces(const Bytes& bytes, std::mt19937& random) {
  std::vector<Bytes> pieces;
  for (size_t at = 0; at < bytes.size();) {
    // Pieces hold 1 to 40 bytes, never none, so the loop always advances and a long
    // system-exclusive message is spread over several.
    const size_t n = std::min(bytes.size() - at, size_t(1 + random() % 40));
    pieces.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + n));
    at += n;
  }
  return pieces;
}

// Accepts F0, data bytes and F7, or a status with exactly the length QzMidi_MessageLength gives
// for it. It judges form only, not whether the message was ever sent.
bool WellFormed(const Bytes& m) {
  if (m.empty() || m[0] < 0x80) return false;
  if (m[0] == 0xF0) {
    if (m.size() < 2 || m.back() != 0xF7) return false;
    for (size_t i = 1; i + 1 < m.size(); ++i)
      if (m[i] >= 0x80) return false;
    return true;
  }
  if (m.size() != QzMidi_MessageLength(m[0])) return false;
  for (size_t i = 1; i < m.size(); ++i)
    if (m[i] >= 0x80) return false;
  return true;
}

TEST(MidiInputAssembler, RandomStreamsGiveEveryMessageOnceInOrder) {
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    const RandomStream s = MakeStream(seed);
    std::mt19937 random(seed * 7919u);
    ASSERT_EQ(s.expected, Assemble(Pieces(s.bytes, random))) << "seed " << seed;
  }
}

TEST(MidiInputAssembler, DamagedStreamsGiveOnlyWholeMessagesAndKeepWhatCameBeforeTheDamage) {
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    const RandomStream s = MakeStream(seed);
    std::mt19937 random(seed * 104729u);
    Bytes damaged = s.bytes;
    // The lowest offset any mutation touched. Each edit lies at or after it, so the bytes before
    // it are still those of the undamaged stream, even after insertions and erasures have shifted
    // the rest.
    size_t first = damaged.size();
    const int mutations = 1 + int(random() % 8);
    for (int k = 0; k < mutations && !damaged.empty(); ++k) {
      const size_t at = random() % damaged.size();
      first = std::min(first, at);
      switch (random() % 3) {
        case 0: damaged[at] = BYTE(random()); break;
        case 1: damaged.insert(damaged.begin() + long(at), BYTE(random())); break;
        default: damaged.erase(damaged.begin() + long(at)); break;
      }
    }
    const Messages heard = Assemble(Pieces(damaged, random));
    for (const Bytes& m : heard) ASSERT_TRUE(WellFormed(m)) << "seed " << seed;
    // Counts the messages that ended before the damage. With ends 3 and 6 and first damage at 4,
    // one is intact. The ends only grow, so the count can stop at the first one beyond.
    size_t intact = 0;
    while (intact < s.ends.size() && s.ends[intact] <= first) ++intact;
    // More messages may follow, made from the damaged part; only the first `intact` have known
    // contents.
    ASSERT_GE(heard.size(), intact) << "seed " << seed;
    for (size_t i = 0; i < intact; ++i) ASSERT_EQ(s.expected[i], heard[i]) << "seed " << seed << ", message " << i;
  }
}

}  // namespace
