/*
 * Provides MIDI ports inside the process whose output comes straight back as input. Sending calls
 * the one registered listener on the sender's thread, with the port's identity, before the send
 * returns. A registry behind a lock holds the listener and the ports, which enter it in
 * QzMidiLoopback_Create and leave it with their last reference. The list itself holds no
 * reference, so the final Release and the lookups must use the same lock.
 */
#include "kernel/qzmidiloopback.h"

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel/qzmidiout.h"

namespace {

// One loopback port: its output (no reference; it leaves the list before it is freed) and its input.
struct InputPort {
  std::wstring name;
  GUID identity;
  IMIDIOut* output;
};

struct Registry {
  std::mutex lock;
  std::vector<InputPort> inputs;
  QzMidiInputListener listener = nullptr;
  void* context = nullptr;
};

Registry& Inputs() {
  static Registry* registry = new Registry;  // ports may outlive static destruction order
  return *registry;
}

// Reads the pair under the lock but calls outside it, so the listener may itself look up or
// release ports. A delivery under way can still use the previous listener after a change, so its
// context has to last until that call ends. With no listener the data is dropped.
void Deliver(const GUID& port, const BYTE* data, DWORD size) {
  QzMidiInputListener listener;
  void* context;
  {
    std::lock_guard<std::mutex> guard(Inputs().lock);
    listener = Inputs().listener;
    context = Inputs().context;
  }
  if (listener) listener(context, port, data, size);
}

class LoopbackOutput final : public QzMidiOutBase {
 public:
  LoopbackOutput(const wchar_t* name, const GUID& identity) : name_(name), identity_(identity) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IMIDIOut)) return E_NOINTERFACE;
    *out = static_cast<IMIDIOut*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  // The last reference takes the port off the list under its lock, so that a
  // lookup never hands out a port on its way out.
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left;
    {
      std::lock_guard<std::mutex> guard(Inputs().lock);
      left = InterlockedDecrement(&refs_);
      // Unlist takes no lock of its own: the mutex is held here and is not recursive.
      if (!left) Unlist();
    }
    if (!left) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) override {
    if (!identity) return E_POINTER;
    *identity = identity_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    if (!buffer) return E_POINTER;
    // The terminator needs room too: a name of 4 characters takes a capacity of 5.
    if (capacity <= int32_t(name_.size())) return E_INVALIDARG;
    wcscpy_s(buffer, size_t(capacity), name_.c_str());
    return S_OK;
  }
  // The time is ignored; the message is delivered at once.
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t) override { return SendShortNow(message, 0); }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override {
    // Lowest byte first: 0x00643C90 gives 0x90, 0x3C, 0x64, and the first byte decides how many
    // are sent. The array lives only for this call, so a listener that keeps the data must copy
    // it.
    const BYTE bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
    Deliver(identity_, bytes, QzMidi_ShortMessageLength(bytes[0]));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t) override {
    return SendLongNow(data, size);
  }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override {
    if (!data || !size) return E_INVALIDARG;
    Deliver(identity_, data, size);
    return S_OK;
  }

 private:
  ~LoopbackOutput() override = default;
  void Unlist() {
    auto& inputs = Inputs().inputs;
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
      if (IsEqualGUID(it->identity, identity_)) {
        inputs.erase(it);
        break;
      }
  }
  volatile LONG refs_ = 1;
  std::wstring name_;
  GUID identity_;
};

}  // namespace

HRESULT QzMidiLoopback_Create(const wchar_t* name, IMIDIOut** output) {
  if (!name || !output) return E_POINTER;
  *output = nullptr;
  GUID identity = {};
  HRESULT hr = CoCreateGuid(&identity);
  if (FAILED(hr)) return hr;
  auto* port = new (std::nothrow) LoopbackOutput(name, identity);
  if (!port) return E_OUTOFMEMORY;
  {
    std::lock_guard<std::mutex> guard(Inputs().lock);
    Inputs().inputs.push_back({name, identity, port});
  }
  *output = port;
  return S_OK;
}

// Names must match exactly, and among ports of the same name the oldest still listed is found. An
// unknown name gives S_FALSE and a zero GUID.
HRESULT QzMidiInput_FindByName(const wchar_t* name, GUID* identity) {
  if (!identity) return E_POINTER;
  *identity = GUID{};
  if (!name) return S_FALSE;
  std::lock_guard<std::mutex> guard(Inputs().lock);
  for (const InputPort& input : Inputs().inputs)
    if (input.name == name) {
      *identity = input.identity;
      return S_OK;
    }
  return S_FALSE;
}

HRESULT QzMidiOutput_FindByName(const wchar_t* name, IMIDIOut** output) {
  if (!output) return E_POINTER;
  *output = nullptr;
  if (!name) return S_FALSE;
  std::lock_guard<std::mutex> guard(Inputs().lock);
  for (const InputPort& port : Inputs().inputs)
    if (port.name == name) {
      // The count is at least 1 here, because a port that reaches 0 leaves the list under this
      // same lock.
      port.output->AddRef();
      *output = port.output;
      return S_OK;
    }
  return S_FALSE;
}

// Both values are read under one lock, so a caller can save the pair, set its own and restore it
// later. Either pointer may be null.
void QzMidiInput_GetListener(QzMidiInputListener* listener, void** context) {
  std::lock_guard<std::mutex> guard(Inputs().lock);
  if (listener) *listener = Inputs().listener;
  if (context) *context = Inputs().context;
}

void QzMidiInput_SetListener(QzMidiInputListener listener, void* context) {
  std::lock_guard<std::mutex> guard(Inputs().lock);
  Inputs().listener = listener;
  Inputs().context = context;
}
