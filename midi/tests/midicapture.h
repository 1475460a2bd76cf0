// A MIDI output for tests that keeps every message it is given with its time.
#pragma once

#include <windows.h>

#include <mutex>
#include <vector>

#include "kernel/midi/qzmidiout.h"
#include "midi/midisync.h"

struct Sent {
  std::vector<BYTE> bytes;
  int64_t time;
};

// A MIDI output that keeps every message with its time.
class CaptureOutput final : public QzMidiOutBase {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t time) override {
    const BYTE status = BYTE(message & 0xFF);
    std::vector<BYTE> bytes = {status};
    if (status == kMidiQuarterFrame) bytes.push_back(BYTE((message >> 8) & 0x7F));
    if (status == kMidiSongPosition) bytes.insert(bytes.end(), {BYTE((message >> 8) & 0x7F), BYTE((message >> 16) & 0x7F)});
    // A channel message: its data bytes (one for program and channel pressure, else two).
    if (status < 0xF0) {
      bytes.push_back(BYTE((message >> 8) & 0x7F));
      if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) bytes.push_back(BYTE((message >> 16) & 0x7F));
    }
    std::lock_guard<std::mutex> guard(lock_);
    sent_.push_back({bytes, time});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t time) override {
    std::lock_guard<std::mutex> guard(lock_);
    sent_.push_back({std::vector<BYTE>(data, data + size), time});
    return S_OK;
  }
  std::vector<Sent> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return sent_;
  }
  size_t Count(BYTE status) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t n = 0;
    for (const Sent& s : sent_) n += s.bytes[0] == status;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    sent_.clear();
  }
  ULONG refs() const { return refs_; }

 private:
  std::mutex lock_;
  std::vector<Sent> sent_;
  ULONG refs_ = 1;
};
