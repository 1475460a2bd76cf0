// Assembles the bytes arriving at a MIDI input into whole messages, as a
// receiver on a MIDI cable must: a data byte without a status byte of its
// own takes the running status of the last channel message; real-time bytes
// (0xF8 to 0xFF) are messages of their own wherever they fall, also inside
// another message or a system-exclusive one; system common messages end the
// running status; a system-exclusive message runs from 0xF0 to 0xF7 across
// any number of pieces and is handed on only when whole (another status byte
// before its end drops it, as does growing past the longest one kept). Data
// bytes nothing can use, and the undefined bytes 0xF4, 0xF5 and 0xFD, are
// passed over.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class QzMidiInputAssembler {
 public:
  static constexpr size_t kLongestSysEx = 64 * 1024;

  // Hears each whole message: its bytes (status first), on the feeding thread.
  using Sink = void (*)(void* context, const BYTE* data, DWORD size);
  QzMidiInputAssembler(Sink sink, void* context) : sink_(sink), context_(context) {}

  void Feed(const BYTE* data, size_t size);
  // A packed short message as the system hands one (status in bits 0-7): its
  // bytes by its status, or, without a status byte, those of the running status.
  void FeedShort(DWORD message);
  // Drops what is half assembled and the running status.
  void Reset();

 private:
  void Byte(BYTE b);
  void Emit(const BYTE* data, DWORD size) { sink_(context_, data, size); }

  Sink sink_;
  void* context_;
  BYTE message_[3] = {};  // the message being assembled; message_[0] its status, 0 for none
  DWORD have_ = 0, need_ = 0;
  BYTE running_ = 0;  // the running status (a channel status), 0 for none
  bool inSysEx_ = false;
  bool sysExTooLong_ = false;
  std::vector<BYTE> sysEx_;
};

// The length of a message by its status byte (1 to 3; 0 for a data byte, 0xF0 and 0xF7).
DWORD QzMidi_MessageLength(BYTE status);
