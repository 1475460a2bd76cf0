#include "kernel/midi/qzmidiinputassembler.h"

#include <new>

namespace {

constexpr BYTE kSysExStart = 0xF0, kSysExEnd = 0xF7, kFirstRealTime = 0xF8;
bool IsUndefined(BYTE b) { return b == 0xF4 || b == 0xF5 || b == 0xFD; }

}  // namespace

DWORD QzMidi_MessageLength(BYTE status) {
  if (status < 0x80 || status == kSysExStart || status == kSysExEnd) return 0;
  if (status < 0xF0) return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
  if (status == 0xF1 || status == 0xF3) return 2;
  if (status == 0xF2) return 3;
  return 1;
}

void QzMidiInputAssembler::Feed(const BYTE* data, size_t size) {
  if (!data) return;
  for (size_t i = 0; i < size; ++i) Byte(data[i]);
}

void QzMidiInputAssembler::FeedShort(DWORD message) {
  const BYTE bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
  DWORD length = QzMidi_MessageLength(bytes[0]);
  if (bytes[0] < 0x80) length = running_ ? QzMidi_MessageLength(running_) - 1 : 0;
  if (bytes[0] == kSysExEnd) length = 1;  // the end of a system-exclusive message handed on its own
  for (DWORD i = 0; i < length; ++i) Byte(bytes[i]);
}

void QzMidiInputAssembler::Reset() {
  message_[0] = 0;
  have_ = need_ = 0;
  running_ = 0;
  inSysEx_ = false;
  sysEx_.clear();
}

void QzMidiInputAssembler::Byte(BYTE b) {
  if (b >= kFirstRealTime) {
    if (!IsUndefined(b)) Emit(&b, 1);  // between any two bytes, changing nothing
    return;
  }
  if (inSysEx_ && b < 0x80) {
    if (sysExTooLong_) return;
    if (sysEx_.size() >= kLongestSysEx) {
      sysExTooLong_ = true;
      sysEx_.clear();
      return;
    }
    try {
      sysEx_.push_back(b);
    } catch (const std::bad_alloc&) {
      sysExTooLong_ = true;
      sysEx_.clear();
    }
    return;
  }
  if (inSysEx_) {
    // Any status byte ends the system-exclusive message; only its own end makes it whole.
    inSysEx_ = false;
    if (b == kSysExEnd && !sysExTooLong_) {
      try {
        sysEx_.push_back(b);
        Emit(sysEx_.data(), DWORD(sysEx_.size()));
      } catch (const std::bad_alloc&) {
      }
      sysEx_.clear();
      return;
    }
    sysEx_.clear();
  }
  if (b >= 0x80) {
    message_[0] = 0;
    have_ = need_ = 0;
    if (b == kSysExStart) {
      running_ = 0;
      inSysEx_ = true;
      sysExTooLong_ = false;
      sysEx_.clear();
      try {
        sysEx_.push_back(b);
      } catch (const std::bad_alloc&) {
        sysExTooLong_ = true;
      }
      return;
    }
    if (b >= 0xF0) running_ = 0;  // system common: no running status after it
    else running_ = b;
    if (b == kSysExEnd || IsUndefined(b)) return;
    const DWORD length = QzMidi_MessageLength(b);
    if (length == 1) {
      Emit(&b, 1);
      return;
    }
    message_[0] = b;
    have_ = 1;
    need_ = length;
    return;
  }
  // A data byte: the message under way, else one on the running status.
  if (!have_) {
    if (!running_) return;
    message_[0] = running_;
    have_ = 1;
    need_ = QzMidi_MessageLength(running_);
  }
  message_[have_++] = b;
  if (have_ < need_) return;
  Emit(message_, need_);
  have_ = 0;
  message_[0] = 0;
}
