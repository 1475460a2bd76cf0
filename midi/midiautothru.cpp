/*
 * Passes short messages on to the engine's thru targets and keeps one mark per channel and key for
 * the notes it has seen. SendShortNow does both, and ReleaseHeldKeys later walks the marks and
 * sends its note-offs back through that same method. The flags and marks are read and written with
 * interlocked calls, while the target list is read under the engine's thru lock. The engine
 * pointer is not counted, so the engine must call DetachEngine before it goes away.
 */
#include "midi/midiautothru.h"

#include <new>

#include "kernel/vocabulary/results.h"
#include "midi/midiengineobject.h"

const GUID MIDIAutoThru_Identity = {0xd4a64f99, 0x80b5, 0x4ec5, {0xbc, 0xa8, 0x22, 0x99, 0x2d, 0x56, 0xbf, 0x51}};

namespace {

constexpr LONG kStateBit5 = 0x20;
constexpr LONG kStateBit6 = 0x40;
constexpr LONG kFlagDisabled = 0x80;
constexpr HRESULT kStatusThru = QZ_S_MIDITHRU;

}  // namespace

HRESULT CMIDIAutoThru::Create(CMIDIEngine* engine, CMIDIAutoThru** sink) {
  if (!sink) return E_POINTER;
  *sink = new (std::nothrow) CMIDIAutoThru(engine);
  return *sink ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IMIDIOut)) return E_NOINTERFACE;
  *out = static_cast<IMIDIOut*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CMIDIAutoThru::AddRef() { return Add(); }

ULONG STDMETHODCALLTYPE CMIDIAutoThru::Release() { return Drop(); }

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::GetPortObject(REFIID, void** out) {
  // The output is cleared even though the call fails, so the caller is not left with a stale
  // pointer.
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::GetIdentity(GUID* identity) {
  if (!identity) return E_POINTER;
  *identity = MIDIAutoThru_Identity;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::GetName(wchar_t* buffer, int32_t capacity) {
  if (!buffer) return E_POINTER;
  if (capacity <= 0) return E_INVALIDARG;
  // The capacity includes the terminator: lstrcpynW copies at most capacity - 1 characters, and a
  // capacity of 1 gives an empty string.
  lstrcpynW(buffer, name_, capacity);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::GetDriverModel(int32_t* model) {
  if (!model) return E_POINTER;
  *model = -1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::GetStatus() { return kStatusThru; }

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::SendShortNow(DWORD message, DWORD parameter) {
  // The pointer is read once, so the null test and the uses below see the same value even if
  // DetachEngine clears the member in between.
  CMIDIEngine* engine = engine_;
  if (HasFlag(kFlagDisabled) || !engine) return S_FALSE;
  // Shared mode lets several senders forward at once while keeping out a thread that takes the
  // lock exclusively. It is held across the targets' own calls, so a target must not try to take
  // it exclusively from there.
  AcquireSRWLockShared(engine->ThruLock());
  if (tQZLIST* targets = engine->ThruTargets()) {
    for (int i = 0; i < targets->count; ++i) {
      IUnknown* target = *QzList_Item<IUnknown*>(targets, i);
      IMIDIOut* out = nullptr;
      if (!target || FAILED(target->QueryInterface(IID_IMIDIOut, reinterpret_cast<void**>(&out))) || !out) break;
      out->SendShortNow(message, parameter);
      // Gives back the reference that QueryInterface added for this one message.
      out->Release();
    }
  }
  ReleaseSRWLockShared(engine->ThruLock());
  const DWORD kind = message & 0xF0;
  if (kind == 0x90 || kind == 0x80) {
    // The table has 128 entries per channel. Message 0x403C91 is channel 1, key 60, so its mark is
    // 1 * 128 + 60 = 188; the masks keep the index below 2048.
    volatile LONG* mark = &held_[(message & 0x0F) * 128 + ((message >> 8) & 0x7F)];
    InterlockedExchange(mark, kind == 0x90 ? 1 : 0);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::SendLongNow(const BYTE*, DWORD) { return S_FALSE; }

HRESULT STDMETHODCALLTYPE CMIDIAutoThru::AttachClient(IQzMidiOutClient* client) {
  // A disabled sink attaches nothing, yet the caller still gets S_OK.
  if (client && !HasFlag(kFlagDisabled)) client->AttachOutput(this);
  return S_OK;
}

BOOL STDMETHODCALLTYPE CMIDIAutoThru::IsStateBit5Clear() { return !HasFlag(kStateBit5); }
HRESULT STDMETHODCALLTYPE CMIDIAutoThru::SetStateBit5(BOOL on) {
  SetFlag(kStateBit5, on);
  return S_OK;
}
BOOL STDMETHODCALLTYPE CMIDIAutoThru::IsStateBit6Clear() { return !HasFlag(kStateBit6); }
HRESULT STDMETHODCALLTYPE CMIDIAutoThru::SetStateBit6(BOOL on) {
  SetFlag(kStateBit6, on);
  return S_OK;
}
BOOL STDMETHODCALLTYPE CMIDIAutoThru::IsEnabled() { return !HasFlag(kFlagDisabled); }
HRESULT STDMETHODCALLTYPE CMIDIAutoThru::SetDisabled(BOOL disabled) {
  SetFlag(kFlagDisabled, disabled);
  // The flag has been changed by now; S_FALSE comes back whatever the argument, so it says nothing
  // about the outcome.
  return S_FALSE;
}

void CMIDIAutoThru::SetFlag(LONG bit, BOOL on) {
  if (on) InterlockedOr(&flags_, bit);
  else InterlockedAnd(&flags_, ~bit);
}

BOOL CMIDIAutoThru::HasFlag(LONG bit) const {
  // Comparing with 0 and exchanging 0 leaves the value as it is, which makes this an atomic read;
  // the cast is needed because the call takes a non-const pointer.
  return (InterlockedCompareExchange(const_cast<volatile LONG*>(&flags_), 0, 0) & bit) != 0;
}

// The caller must not hold the engine's thru lock exclusively, as SendShortNow takes it shared and
// SRW locks are not recursive. To reach the old targets this has to run before the list is
// changed.
void CMIDIAutoThru::ReleaseHeldKeys() {
  for (int32_t channel = 0; channel < 16; ++channel)
    for (int32_t key = 0; key < 128; ++key) {
      volatile LONG* mark = &held_[channel * 128 + key];
      if (!InterlockedCompareExchange(mark, 0, 0)) continue;
      SendShortNow(QzMidi_ShortMessage(0x80u | static_cast<uint32_t>(channel), static_cast<uint32_t>(key), 0), 0);
      // SendShortNow clears the mark only when it gets as far as forwarding; this clears it after
      // an early return too.
      InterlockedExchange(mark, 0);
    }
}

BOOL CMIDIAutoThru::IsKeyHeld(int32_t channel, int32_t key) const {
  if (channel < 0 || channel > 15 || key < 0 || key > 127) return FALSE;
  return InterlockedCompareExchange(const_cast<volatile LONG*>(&held_[channel * 128 + key]), 0, 0) != 0;
}
