// The MIDI output interface of ports and soft synths: identity, name, state
// bits and the short-message output that MIDI thru forwards through.
// Short messages are packed: status in bits 0-7, data 1 in bits 8-15, data 2
// in bits 16-23.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <string>

// {898650FB-C878-11D0-96B5-A0F657000000}
extern const IID IID_IMIDIOut;

struct IMIDIOut;

// An object that takes a MIDI output to send to (an input port, a control surface).
struct IQzMidiOutClient : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AttachOutput(IMIDIOut* output) = 0;
};

// Slots in vtable order after IUnknown. Operations an output does not have
// answer E_NOTIMPL.
struct IMIDIOut : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPortObject(REFIID iid, void** out) = 0;                 // 3
  virtual int32_t STDMETHODCALLTYPE GetPortKind() = 0;                                         // 4
  virtual HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) = 0;                           // 5
  virtual HRESULT STDMETHODCALLTYPE GetState() = 0;                                            // 6
  virtual HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) = 0;            // 7
  virtual HRESULT STDMETHODCALLTYPE GetDriverModel(int32_t* model) = 0;                        // 8
  virtual HRESULT STDMETHODCALLTYPE Open(DWORD flags) = 0;                                     // 9
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                               // 10
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;                                               // 11
  virtual HRESULT STDMETHODCALLTYPE GetContextList(void** list) = 0;                           // 12
  virtual HRESULT STDMETHODCALLTYPE SetContextList(void* list) = 0;                            // 13
  virtual HRESULT STDMETHODCALLTYPE GetStatus() = 0;                                           // 14
  virtual HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t time) = 0;              // 15
  virtual HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t time) = 0; // 16
  virtual HRESULT STDMETHODCALLTYPE Flush() = 0;                                               // 17
  virtual HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD parameter) = 0;          // 18
  virtual HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) = 0;             // 19
  virtual HRESULT STDMETHODCALLTYPE GetLatency(int64_t* latency) = 0;                          // 20
  virtual HRESULT STDMETHODCALLTYPE SetLatency(int64_t latency) = 0;                           // 21
  virtual HRESULT STDMETHODCALLTYPE GetPatchMap(void** map) = 0;                               // 22
  virtual HRESULT STDMETHODCALLTYPE SetPatchMap(void* map) = 0;                                // 23
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IUnknown** device) = 0;                          // 24
  virtual HRESULT STDMETHODCALLTYPE SetDevice(IUnknown* device) = 0;                           // 25
  virtual HRESULT STDMETHODCALLTYPE AttachClient(IQzMidiOutClient* client) = 0;                // 26
  virtual HRESULT STDMETHODCALLTYPE GetThruSource(IUnknown** source) = 0;                      // 27
  // Slots 28 to 31: two state bits of the output's flag word (bits 5 and 6)
  // that the host reads and sets; the outputs here only keep them.
  virtual BOOL STDMETHODCALLTYPE IsStateBit5Clear() = 0;                                           // 28
  virtual HRESULT STDMETHODCALLTYPE SetStateBit5(BOOL on) = 0;                                     // 29
  virtual BOOL STDMETHODCALLTYPE IsStateBit6Clear() = 0;                                           // 30
  virtual HRESULT STDMETHODCALLTYPE SetStateBit6(BOOL on) = 0;                                     // 31
  virtual BOOL STDMETHODCALLTYPE IsEnabled() = 0;                                              // 32
  virtual HRESULT STDMETHODCALLTYPE SetDisabled(BOOL disabled) = 0;                            // 33
  virtual HRESULT STDMETHODCALLTYPE SetThruSource(IUnknown* source) = 0;                       // 34
};

// An IMIDIOut whose operations answer E_NOTIMPL (GetPortKind -1, the flag
// queries their defaults); outputs derive from it and override what they have.
class QzMidiOutBase : public IMIDIOut {
 public:
  HRESULT STDMETHODCALLTYPE GetPortObject(REFIID, void** out) override;
  int32_t STDMETHODCALLTYPE GetPortKind() override { return -1; }
  HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) override;
  HRESULT STDMETHODCALLTYPE GetState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetDriverModel(int32_t* model) override;
  HRESULT STDMETHODCALLTYPE Open(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContextList(void** list) override;
  HRESULT STDMETHODCALLTYPE SetContextList(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStatus() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD, int64_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE*, DWORD, int64_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Flush() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLatency(int64_t* latency) override;
  HRESULT STDMETHODCALLTYPE SetLatency(int64_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPatchMap(void** map) override;
  HRESULT STDMETHODCALLTYPE SetPatchMap(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevice(IUnknown** device) override;
  HRESULT STDMETHODCALLTYPE SetDevice(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AttachClient(IQzMidiOutClient*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetThruSource(IUnknown** source) override;
  BOOL STDMETHODCALLTYPE IsStateBit5Clear() override { return TRUE; }
  HRESULT STDMETHODCALLTYPE SetStateBit5(BOOL) override { return E_NOTIMPL; }
  BOOL STDMETHODCALLTYPE IsStateBit6Clear() override { return TRUE; }
  HRESULT STDMETHODCALLTYPE SetStateBit6(BOOL) override { return E_NOTIMPL; }
  BOOL STDMETHODCALLTYPE IsEnabled() override { return TRUE; }
  HRESULT STDMETHODCALLTYPE SetDisabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetThruSource(IUnknown*) override { return E_NOTIMPL; }

 protected:
  virtual ~QzMidiOutBase() = default;
};

// A named output port: its identity and name, the enabled switch, timed
// sends that go out at once, and the reference count (the last reference
// deletes it). A port derives from it and sends what it is given.
class QzMidiNamedOutput : public QzMidiOutBase {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) override;
  // E_POINTER for no buffer, E_INVALIDARG when the name does not fit.
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t) override { return SendShortNow(message, 0); }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t) override {
    return SendLongNow(data, size);
  }
  BOOL STDMETHODCALLTYPE IsEnabled() override { return disabled_ ? FALSE : TRUE; }
  HRESULT STDMETHODCALLTYPE SetDisabled(BOOL disabled) override {
    InterlockedExchange(&disabled_, disabled ? 1 : 0);
    return S_OK;
  }
  const std::wstring& Name() const { return name_; }
  const GUID& Identity() const { return identity_; }

 protected:
  QzMidiNamedOutput(const wchar_t* name, const GUID& identity) : name_(name ? name : L""), identity_(identity) {}
  ~QzMidiNamedOutput() override = default;
  // Drops one reference and answers what is left (the caller deletes at 0).
  LONG DropReference() { return InterlockedDecrement(&refs_); }

 private:
  // Counted here, not with QzRefCounted: a loopback port drops its last
  // reference and leaves its list in one step under the list's lock.
  volatile LONG refs_ = 1;
  volatile LONG disabled_ = 0;
  std::wstring name_;
  GUID identity_;
};

// The bytes of a short message with that status: 2 for a quarter frame, song
// select, program change and channel pressure, 3 for a song position and the
// other channel messages, 1 for the rest.
constexpr DWORD QzMidi_ShortMessageLength(BYTE status) {
  if (status == 0xF1 || status == 0xF3 || (status >= 0xC0 && status < 0xE0)) return 2;
  if (status == 0xF2 || (status >= 0x80 && status < 0xF0)) return 3;
  return 1;
}

// Packs a short message.
constexpr DWORD QzMidi_ShortMessage(uint32_t status, uint32_t data1, uint32_t data2) {
  return (status & 0xFF) | ((data1 & 0x7F) << 8) | ((data2 & 0x7F) << 16);
}
