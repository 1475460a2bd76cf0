// The MIDI thru sink: an output port of its own that forwards every short
// message it is sent to the engine's thru targets, and remembers which keys
// are held on which channel so that it can release them when targets change.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/midi/qzmidiout.h"
#include "kernel/base/qzrefcounted.h"

class CMIDIEngine;

// {D4A64F99-80B5-4EC5-BCA8-22992D56BF51}: the sink's port identity.
extern const GUID MIDIAutoThru_Identity;

class CMIDIAutoThru final : public QzMidiOutBase, private QzRefCounted {
 public:
  // The sink of an engine (not referenced: the engine owns the sink).
  static HRESULT Create(CMIDIEngine* engine, CMIDIAutoThru** sink);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetPortObject(REFIID iid, void** out) override;
  int32_t STDMETHODCALLTYPE GetPortKind() override { return -2; }
  HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) override;
  HRESULT STDMETHODCALLTYPE GetState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetDriverModel(int32_t* model) override;
  HRESULT STDMETHODCALLTYPE GetStatus() override;
  // Forwards to every target in order, stopping at the first one that does
  // not answer IMIDIOut; then notes note-on / note-off in the held-key table.
  // 1 when the sink is disabled or has no engine.
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD parameter) override;
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override;
  HRESULT STDMETHODCALLTYPE AttachClient(IQzMidiOutClient* client) override;
  BOOL STDMETHODCALLTYPE IsStateBit5Clear() override;
  HRESULT STDMETHODCALLTYPE SetStateBit5(BOOL on) override;
  BOOL STDMETHODCALLTYPE IsStateBit6Clear() override;
  HRESULT STDMETHODCALLTYPE SetStateBit6(BOOL on) override;
  BOOL STDMETHODCALLTYPE IsEnabled() override;
  HRESULT STDMETHODCALLTYPE SetDisabled(BOOL disabled) override;

  // Sends note-off (velocity 0) through the sink for every held key, channel
  // 0 to 15 and key 0 to 127 in order, and clears the marks.
  void ReleaseHeldKeys();
  BOOL IsKeyHeld(int32_t channel, int32_t key) const;
  // The engine goes away: the sink forwards nothing after this.
  void DetachEngine() { InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&engine_), nullptr); }

 private:
  explicit CMIDIAutoThru(CMIDIEngine* engine) : engine_(engine) {}
  ~CMIDIAutoThru() override = default;
  void SetFlag(LONG bit, BOOL on);
  BOOL HasFlag(LONG bit) const;

  CMIDIEngine* volatile engine_;
  volatile LONG flags_ = 0;
  wchar_t name_[260] = {};
  volatile LONG held_[16 * 128] = {};
};
