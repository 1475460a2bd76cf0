// A MIDI take: what one recording input port handed its input target while
// the transport recorded, written at the recording's end as a Standard MIDI
// File of format 0. There are no MIDI tracks to receive it: the file beside
// the audio takes is the user's take. Events are kept in tick order (a
// loop's later passes fold into the loop, so their events sit among the
// first pass's); a parameter-number record is written as its four control
// changes (99, 98, 6, 38) with both value bytes, a system-exclusive message
// as one system-exclusive event; real-time and system common messages are
// not part of a sequence and are left out. Ticks are the engine's
// (kMidiTicksPerQuarter) and the tempo the engine's tempo map
// (midi/miditempo.h), both written into the file. The input port's thread
// fills the take under the kernel's recording lock; the file is written once
// the recording ended.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiinputtarget.h"

class MidiTake final : public IMidiInputTarget {
 public:
  void Commit() override {}
  void AcceptNrpn(const MidiNrpnRecord& record) override;
  void AcceptEvent(uint32_t port, const MIDIEventRecord* record) override;

  bool Empty() const { return events_.empty(); }
  // The file's bytes: the header, one track with the tempo map's tempos up
  // to the last event, the events in tick order, the end of the track.
  std::vector<BYTE> FileBytes() const;
  // Writes the file (a new one: a part file renamed once whole; on failure
  // nothing is left). S_OK or the failure as an HRESULT.
  HRESULT Write(const std::wstring& path) const;

 private:
  struct Event {
    int64_t tick;
    std::vector<BYTE> bytes;  // a message, or 0xF0 and the system-exclusive bytes
  };
  void Add(int64_t tick, std::vector<BYTE> bytes);
  std::vector<Event> events_;
};

// "<name> - n.mid" in the folder for the first n that names no file there
// (the name made safe for a file name, "MIDI" when empty).
std::wstring MidiTake_FreePath(const std::wstring& folder, const std::wstring& name);
