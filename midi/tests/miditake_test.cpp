// A MIDI take as the recording writes it: the Standard MIDI File's bytes for
// what its input target was handed, and the whole path from an input port
// of the kernel through the engine's input callback into a take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/midi/qzmidirecordin.h"
#include "midi/midiengineinput.h"
#include "midi/midiengineobject.h"
#include "midi/miditake.h"
#include "midi/miditempo.h"

namespace {

using Bytes = std::vector<BYTE>;

// The track's events after the header as "delta:bytes" words (a meta event's
// bytes in full, a system-exclusive event's F0, length and bytes).
std::vector<std::string> TrackWords(const Bytes& file) {
  std::vector<std::string> words;
  if (file.size() < 22) return words;
  size_t at = 22;
  auto varLength = [&]() {
    uint64_t v = 0;
    while (at < file.size()) {
      const BYTE b = file[at++];
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    return v;
  };
  while (at < file.size()) {
    std::string word = std::to_string(varLength()) + ":";
    const size_t from = at;
    const BYTE status = file[at];
    if (status == 0xFF) {
      at += 2;
      at += size_t(varLength());
    } else if (status == 0xF0) {
      ++at;
      at += size_t(varLength());
    } else {
      at += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    }
    char hex[4];
    for (size_t i = from; i < at && i < file.size(); ++i) snprintf(hex, sizeof hex, "%02X", file[i]), word += hex;
    words.push_back(word);
  }
  return words;
}

MIDIEventRecord Short(uint32_t tick, uint32_t message) {
  MIDIEventRecord r{};
  r.tick = tick;
  r.message = message;
  return r;
}

class MidiTakeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MidiTempo_SetConstant(120.0)); }
  void TearDown() override { MidiTempo_TakeMap(nullptr); }
};

// Format 0, one track, the engine's ticks a quarter; the tempo first; a
// parameter number as its four controllers with both value bytes at its
// tick; events in tick order (one handed on later with an earlier tick, a
// loop's later pass, among them); the system-exclusive message whole; a
// clock and an active sensing byte left out; the end of the track.
TEST_F(MidiTakeTest, TheFileHoldsTheTakeInTickOrder) {
  MidiTake take;
  EXPECT_TRUE(take.Empty());
  const MIDIEventRecord on = Short(100, 0x643C90), clock = Short(150, 0xF8), sensing = Short(160, 0xFE);
  take.AcceptEvent(1, &on);
  take.AcceptEvent(1, &clock);
  take.AcceptEvent(1, &sensing);
  MidiNrpnRecord nrpn;
  nrpn.channel = 2;
  nrpn.tick = 200;
  nrpn.parameterMsb = 1, nrpn.parameterLsb = 7, nrpn.valueMsb = 64, nrpn.valueLsb = 3;
  take.AcceptNrpn(nrpn);
  const MIDIEventRecord program = Short(300, 0x05C1);
  take.AcceptEvent(1, &program);
  // A system-exclusive record: the record, then F0 7D 01 02 F7.
  BYTE sysex[40] = {};
  auto* record = reinterpret_cast<MIDIEventRecord*>(sysex);
  record->tick = 400;
  record->message = kMidiLongMessage | 5;
  const BYTE bytes[] = {0xF0, 0x7D, 0x01, 0x02, 0xF7};
  memcpy(sysex + kMidiLongDataOffset, bytes, sizeof bytes);
  take.AcceptEvent(1, record);
  const MIDIEventRecord wrapped = Short(50, 0x003E80);  // handed on last, earlier in the loop
  take.AcceptEvent(1, &wrapped);
  EXPECT_FALSE(take.Empty());

  const Bytes file = take.FileBytes();
  const Bytes header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x60, 0x00, 'M', 'T', 'r', 'k'};
  ASSERT_GE(file.size(), 22u);
  EXPECT_EQ(header, Bytes(file.begin(), file.begin() + 18));
  const uint32_t length = uint32_t(file[18]) << 24 | file[19] << 16 | file[20] << 8 | file[21];
  EXPECT_EQ(file.size() - 22, length);
  const std::vector<std::string> expected = {
      "0:FF510307A120",  // 500,000 us a quarter
      "50:803E00",      "50:903C64",      "100:B26301", "0:B26207", "0:B20640", "0:B22603",
      "100:C105",       "100:F0047D0102F7", "0:FF2F00"};
  EXPECT_EQ(expected, TrackWords(file));
}

// A take is written whole or not at all: into a folder that is not there
// the write fails and leaves no file; a free path counts past the takes
// already there.
TEST_F(MidiTakeTest, AWriteThatFailsLeavesNothingAndAFreePathSkipsTakenNames) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro take test\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  MidiTake take;
  const MIDIEventRecord on = Short(0, 0x643C90);
  take.AcceptEvent(1, &on);
  const std::wstring missing = folder + L"no such folder\\take.mid";
  EXPECT_TRUE(FAILED(take.Write(missing)));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(missing.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((missing + L".part").c_str()));

  const std::wstring first = MidiTake_FreePath(folder, L"In: 1");
  EXPECT_EQ(folder + L"In_ 1 - 1.mid", first);
  ASSERT_EQ(S_OK, take.Write(first));
  EXPECT_EQ(folder + L"In_ 1 - 2.mid", MidiTake_FreePath(folder, L"In: 1"));
  DeleteFileW(first.c_str());
  RemoveDirectoryW(folder.c_str());
}

// What arrives at a recording input port goes through the engine's input
// callback (code 44 at the start, then code 51 buffers) into the port's
// take: a parameter number on running status as one record with both
// bytes, registered parameters as plain controllers, the system-exclusive
// message whole; nothing before the start or after the end, nothing from
// another port.
TEST_F(MidiTakeTest, APortsInputReachesItsTakeThroughTheEngine) {
  CMIDIEngine* engine = nullptr;
  ASSERT_EQ(S_OK, MIDIEngine_Create(&engine));
  MIDIEngine_SetGlobal(engine);
  const GUID port = {0x11, 2, 3, {4}}, other = {0x12, 2, 3, {4}};
  MidiTake take;
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetTarget(port, &take));
  const Bytes early = {0x90, 1, 1};
  QzMidiRecordIn_Take(port, early.data(), DWORD(early.size()));
  ASSERT_EQ(S_OK, QzMidiRecordIn_Begin(0, MidiRecordLoop{}));
  EXPECT_TRUE(QzMidiRecordIn_IsRecording());
  const std::vector<Bytes> sent = {{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 64}, {0xB0, 38, 5},
                                   {0xB0, 101, 0}, {0xB0, 100, 0}, {0xF0, 0x7D, 1, 0xF7}};
  for (const Bytes& m : sent) QzMidiRecordIn_Take(port, m.data(), DWORD(m.size()));
  QzMidiRecordIn_Take(other, early.data(), DWORD(early.size()));
  EXPECT_EQ(S_OK, QzMidiRecordIn_End());
  QzMidiRecordIn_Take(port, early.data(), DWORD(early.size()));
  EXPECT_EQ(S_FALSE, QzMidiRecordIn_End());

  std::vector<std::string> words = TrackWords(take.FileBytes());
  for (std::string& w : words) w = w.substr(w.find(':') + 1);  // the times are the machine's
  const std::vector<std::string> expected = {"FF510307A120", "B06301", "B06202", "B00640", "B02605",
                                             "B06500",       "B06400", "F0037D01F7", "FF2F00"};
  EXPECT_EQ(expected, words);
  QzMidiRecordIn_SetTarget(port, nullptr);
  MIDIEngine_SetGlobal(nullptr);
  engine->Release();
}

// A punch-in while the transport plays records on the timeline (codes 35,
// 44 and 48 at the punch-in, code 50 buffers): the take's first event lies
// at or after the punch-in's tick (2 s at 120 bpm, 4 quarters), the
// parameter number is still one record, the messages come in the order sent;
// the punch-out (code 50 without a buffer) ends it.
TEST_F(MidiTakeTest, APunchInsInputLiesOnTheTimelineFromThePunchIn) {
  CMIDIEngine* engine = nullptr;
  ASSERT_EQ(S_OK, MIDIEngine_Create(&engine));
  MIDIEngine_SetGlobal(engine);
  const GUID port = {0x13, 2, 3, {4}};
  MidiTake take;
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetTarget(port, &take));
  constexpr int64_t kPunchIn = 2 * 10000000LL;
  const int64_t punchTick = MidiTempo_TimeToTicks(kPunchIn);
  ASSERT_EQ(S_OK, QzMidiRecordIn_BeginPunch(kPunchIn));
  const std::vector<Bytes> sent = {{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 64}, {0xB0, 38, 5}, {0x90, 60, 100}};
  for (const Bytes& m : sent) QzMidiRecordIn_Take(port, m.data(), DWORD(m.size()));
  EXPECT_EQ(S_OK, QzMidiRecordIn_End());

  std::vector<std::string> words = TrackWords(take.FileBytes());
  ASSERT_GE(words.size(), 3u);
  // After the tempo: the first event's delta from the track's start.
  const long long first = std::stoll(words[1].substr(0, words[1].find(':')));
  EXPECT_GE(first, punchTick);
  EXPECT_LT(first, punchTick + MidiTempo_TimeToTicks(10000000LL)) << "more than a second after the punch-in";
  for (std::string& w : words) w = w.substr(w.find(':') + 1);
  const std::vector<std::string> expected = {"FF510307A120", "B06301", "B06202", "B00640", "B02605", "903C64", "FF2F00"};
  EXPECT_EQ(expected, words);
  QzMidiRecordIn_SetTarget(port, nullptr);
  MIDIEngine_SetGlobal(nullptr);
  engine->Release();
}

}  // namespace
