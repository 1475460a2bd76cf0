/*
 * Gathers recorded MIDI messages as raw bytes and turns them into a one-track MIDI file.
 * AcceptNrpn and AcceptEvent both end in Add, which appends in order of arrival; FileBytes sorts
 * pointers to those events and encodes them, and Write stores the result. Nothing here takes a
 * lock, so the caller must keep filling and writing apart. Tempos are read from the MidiTempo
 * functions when the bytes are built, so the map in force at that moment goes into the file, not
 * the one in force while recording.
 */
#include "midi/miditake.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "midi/miditempo.h"

namespace {

constexpr BYTE kTakeControlChange = 0xB0, kTakeSysEx = 0xF0, kTakeSysExEnd = 0xF7, kTakeFirstSystem = 0xF1;
constexpr BYTE kTakeParameterMsb = 99, kTakeParameterLsb = 98, kTakeDataEntryMsb = 6, kTakeDataEntryLsb = 38;
constexpr BYTE kTakeMeta = 0xFF, kTakeMetaTempo = 0x51, kTakeMetaEndOfTrack = 0x2F;
constexpr uint16_t kTakeFormat0 = 0, kTakeOneTrack = 1;
constexpr uint32_t kTakeHeaderLength = 6;
constexpr BYTE kTakeChannelBits = 0x0F;
constexpr size_t kTakeShortMost = 3;

// High byte first, as the file format wants its numbers: 6 becomes 00 00 00 06.
void TakePut32(std::vector<BYTE>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(BYTE(v >> shift));
}
void TakePut16(std::vector<BYTE>& out, uint16_t v) {
  out.push_back(BYTE(v >> 8));
  out.push_back(BYTE(v));
}
// Seven bits a byte, highest group first, the top bit set on all but the last byte. The groups
// come out lowest first and are then written backwards: 24576 (one quarter) splits into 00, 40, 01
// and is written 81 C0 00. The do loop gives 0 its one byte, and ten groups are enough for 64
// bits.
void TakeVarLength(std::vector<BYTE>& out, uint64_t v) {
  BYTE groups[10];
  int n = 0;
  do {
    groups[n++] = BYTE(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n--) out.push_back(BYTE(groups[n] | (n ? 0x80 : 0)));
}

// The bytes a short message of that status carries (status included).
size_t TakeShortLength(BYTE status) {
  // Program change (C0) and channel pressure (D0) have one data byte, the other channel messages
  // two.
  const BYTE kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

}  // namespace

// A tick before 0 is stored as 0, the start of the track.
void MidiTake::Add(int64_t tick, std::vector<BYTE> bytes) {
  try {
    events_.push_back({std::max<int64_t>(tick, 0), std::move(bytes)});
  } catch (const std::bad_alloc&) {
    // The event is lost; the take goes on.
  }
}

void MidiTake::AcceptNrpn(const MidiNrpnRecord& r) {
  const BYTE status = BYTE(kTakeControlChange | (r.channel & kTakeChannelBits));
  // The order matters to a receiver: 99 and 98 choose the parameter that 6 and 38 then set. All
  // four share one tick, and the stable sort in FileBytes keeps them in this order.
  const BYTE values[4][2] = {{kTakeParameterMsb, r.parameterMsb}, {kTakeParameterLsb, r.parameterLsb},
                             {kTakeDataEntryMsb, r.valueMsb}, {kTakeDataEntryLsb, r.valueLsb}};
  for (const auto& v : values) Add(r.tick, {status, v[0], v[1]});
}

void MidiTake::AcceptEvent(uint32_t, const MIDIEventRecord* record) {
  if (!record) return;
  if (record->message & kMidiLongMessage) {
    // For a long message the low bits hold the byte count instead of a status, and the data lies
    // behind the record at a fixed offset.
    const size_t length = record->message & kMidiLongLengthMask;
    const BYTE* data = reinterpret_cast<const BYTE*>(record) + kMidiLongDataOffset;
    if (length < 2 || data[0] != kTakeSysEx) return;
    try {
      Add(record->tick, std::vector<BYTE>(data, data + length));
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  const BYTE status = BYTE(record->message);
  if (status < 0x80 || status >= kTakeFirstSystem) return;  // real-time and system common bytes
  std::vector<BYTE> bytes;
  const size_t length = std::min(TakeShortLength(status), kTakeShortMost);
  // The message is packed with its status lowest: 0x007F3C90 gives 90 3C 7F.
  for (size_t i = 0; i < length; ++i) bytes.push_back(BYTE(record->message >> (8 * i)));
  Add(record->tick, std::move(bytes));
}

std::vector<BYTE> MidiTake::FileBytes() const {
  std::vector<const Event*> order;
  for (const Event& e : events_) order.push_back(&e);
  // Stable, so that messages of one tick stay as they arrived. Pointers are sorted because the
  // method is const and leaves the take as it is.
  std::stable_sort(order.begin(), order.end(), [](const Event* a, const Event* b) { return a->tick < b->tick; });
  const int64_t last = order.empty() ? 0 : order.back()->tick;

  std::vector<BYTE> track;
  int64_t at = 0;
  auto delta = [&](int64_t tick) {
    TakeVarLength(track, uint64_t(tick - at));
    at = tick;
  };
  // The tempo at the start and at each change up to the last event.
  for (int64_t tick = 0; tick >= 0 && tick <= last; tick = MidiTempo_NextPointTick(tick)) {
    const uint32_t micros = MidiTempo_TempoAtTick(tick);
    delta(tick);
    // The tempo takes three bytes, high first: 500000 is written 07 A1 20.
    track.insert(track.end(), {kTakeMeta, kTakeMetaTempo, 3, BYTE(micros >> 16), BYTE(micros >> 8), BYTE(micros)});
  }
  for (const Event* e : order) {
    delta(e->tick);
    // Both callers of Add pass at least two bytes, so the first and last can be read unchecked.
    if (e->bytes[0] == kTakeSysEx) {
      // F0, the length of what follows it, then those bytes (F7 last).
      track.push_back(kTakeSysEx);
      const bool ended = e->bytes.back() == kTakeSysExEnd;
      // The count leaves out F0 but includes the closing F7, also when that is added here: F0 7E
      // 7F F7 and F0 7E 7F both give 3.
      TakeVarLength(track, e->bytes.size() - 1 + (ended ? 0 : 1));
      track.insert(track.end(), e->bytes.begin() + 1, e->bytes.end());
      if (!ended) track.push_back(kTakeSysExEnd);
    } else {
      track.insert(track.end(), e->bytes.begin(), e->bytes.end());
    }
  }
  // A gap of zero: the track ends at the tick written last.
  delta(at);
  track.insert(track.end(), {kTakeMeta, kTakeMetaEndOfTrack, 0});

  std::vector<BYTE> file = {'M', 'T', 'h', 'd'};
  TakePut32(file, kTakeHeaderLength);
  TakePut16(file, kTakeFormat0);
  TakePut16(file, kTakeOneTrack);
  // 24576 is 0x6000; with the top bit clear the field means ticks per quarter note.
  TakePut16(file, uint16_t(kMidiTicksPerQuarter));
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  TakePut32(file, uint32_t(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

HRESULT MidiTake::Write(const std::wstring& path) const {
  std::vector<BYTE> bytes;
  try {
    bytes = FileBytes();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const std::wstring part = path + L".part";
  // A part file left over from an earlier attempt is overwritten.
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size() &&
                  FlushFileBuffers(file);
  HRESULT hr = ok ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  if (ok && !written) hr = E_FAIL;
  // The handle shares nothing, so the rename below would fail while it is open.
  CloseHandle(file);
  // Without the replace flag the move fails when the path already exists, so an earlier take is
  // not overwritten.
  if (SUCCEEDED(hr) && !MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH))
    hr = HRESULT_FROM_WIN32(GetLastError());
  if (FAILED(hr)) DeleteFileW(part.c_str());
  return hr;
}

// Finds a name but does not reserve it; the file appears when Write makes it. "A/B" gives "A_B -
// 1.mid", then "A_B - 2.mid" if the first exists.
std::wstring MidiTake_FreePath(const std::wstring& folder, const std::wstring& name) {
  std::wstring safe = name.empty() ? L"MIDI" : name;
  for (wchar_t& c : safe)
    if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) c = L'_';
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  for (int n = 1;; ++n) {
    const std::wstring path = base + safe + L" - " + std::to_wstring(n) + L".mid";
    // A failed query counts as free, so a folder that does not exist ends the search at n = 1 and
    // the error shows up in Write.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  }
}
