/*
 * Carries MIDI from a port's output to its input inside the process: a send on the output calls
 * the two listeners and then the recording code directly, on the sender's thread, with no queue
 * between. One registry under one mutex holds the pairs, and both sides of a pair carry the same
 * identity, by which an arriving message names its port. The list owns a reference to the input
 * but none to the output, so an output's last Release must also unlist it. The mutex is not
 * recursive: an output must not be released while it is held.
 */
#include "kernel/midi/qzmidiloopback.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/midi/qzmidirecordin.h"
#include "kernel/midi/qzmidisystemin.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/base/qzservice.h"

namespace {

class LoopbackInput;

// One loopback port: its output (no reference; it leaves the list before it
// is freed) and its input (referenced by the list).
struct LoopbackPort {
  std::wstring name;
  GUID identity;
  IMIDIOut* output;
  LoopbackInput* input;
};

// The lock guards the list and also each drop of an output's reference count, so a lookup can
// count a port up before letting go.
struct Registry {
  std::mutex lock;
  std::vector<LoopbackPort> ports;
};

// Without an installed listener: nobody hears the input.
struct NoListener final : IQzMidiInputListener {
  void MidiInput(const GUID&, const BYTE*, DWORD) override {}
};
// Two slots, so that installing one listener leaves the other in place. NoListener fills an empty
// slot, which is why delivery calls through both without a null test.
QzService<IQzMidiInputListener, NoListener> g_listener, g_engineListener;

Registry& Ports() {
  static Registry* registry = new Registry;  // ports may outlive static destruction order
  return *registry;
}

// Takes no registry lock, so a listener may look ports up or release an output while it is being
// called.
void DeliverArrived(const GUID& port, const BYTE* data, DWORD size, LONGLONG arrivedCount) {
  g_listener->MidiInput(port, data, size);
  g_engineListener->MidiInput(port, data, size);
  QzMidiRecordIn_TakeArrived(port, data, size, arrivedCount);
}

void Deliver(const GUID& port, const BYTE* data, DWORD size) {
  // Read before a listener runs, so that the time the listeners take does not shift the arrival
  // time a recording sees.
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  DeliverArrived(port, data, size, now.QuadPart);
}

HRESULT CopyName(const std::wstring& name, wchar_t* buffer, int capacity) {
  if (!buffer) return E_POINTER;
  // The terminator needs room too: a name of 4 characters is refused at capacity 4 and fits at 5.
  // A zero or negative capacity is refused here as well, before the cast to size_t could turn it
  // into a huge one.
  if (capacity <= int(name.size())) return E_INVALIDARG;
  wcscpy_s(buffer, size_t(capacity), name.c_str());
  return S_OK;
}

// The input side: the port the host lists among its MIDI inputs.
class LoopbackInput final : public IQzMidiInPort, public QzMidiRecordHolder, private QzRefCounted {
 public:
  LoopbackInput(const wchar_t* name, const GUID& identity) : name_(name), identity_(identity) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The record interface is a separate base with a pointer of its own. IUnknown is answered
    // through IQzMidiInPort each time, since COM tells objects apart by that pointer.
    if (iid == IID_IQzMidiPortRecord)
      *out = static_cast<IQzMidiPortRecord*>(this);
    else if (iid == IID_IUnknown || iid == IID_IQzMidiPort || iid == IID_IQzMidiInPort)
      *out = static_cast<IQzMidiInPort*>(this);
    else
      return E_NOINTERFACE;
    Add();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  int32_t STDMETHODCALLTYPE GetType() override { return kMidiPortHardware; }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int capacity) override { return CopyName(name_, buffer, capacity); }
  HRESULT STDMETHODCALLTYPE GetSoftSynth(IQzSoftSynth** synth) override {
    if (synth) *synth = nullptr;
    return E_NOINTERFACE;
  }
  int32_t STDMETHODCALLTYPE GetDeviceId() override { return -1; }
  HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) override {
    if (!identity) return E_POINTER;
    *identity = identity_;
    return S_OK;
  }
  BOOL STDMETHODCALLTYPE IsEnabled() override { return disabled_ ? FALSE : TRUE; }
  // Goes one way only: an input taken away is not switched on again, and whoever still holds a
  // reference sees it disabled.
  void Disable() { InterlockedExchange(&disabled_, 1); }

 private:
  std::wstring name_;
  GUID identity_;
  volatile LONG disabled_ = 0;
};

// The output side, also listed by the host as a port of the MIDI driver.
class LoopbackOutput final : public QzMidiNamedOutput, public IQzMidiPort {
 public:
  LoopbackOutput(const wchar_t* name, const GUID& identity) : QzMidiNamedOutput(name, identity) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // A null `out` falls through to the base, which answers E_POINTER; IUnknown is left to the
    // base too, so it stays the IMIDIOut pointer.
    if (out && iid == IID_IQzMidiPort) {
      *out = static_cast<IQzMidiPort*>(this);
      AddRef();
      return S_OK;
    }
    return QzMidiNamedOutput::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return QzMidiNamedOutput::AddRef(); }
  // The last reference takes the port off the list under its lock, so that a
  // lookup never hands out a port on its way out.
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left;
    LoopbackInput* input = nullptr;
    {
      std::lock_guard<std::mutex> guard(Ports().lock);
      // Were the lock taken only after the count had reached 0, a lookup in between could raise it
      // to 1 again and hand out an object about to be deleted.
      left = DropReference();
      if (!left) input = Unlist();
    }
    // Done after the lock is let go, so the input's destruction does not run under it. If
    // references remain, another thread may delete this object at any moment, so from here on only
    // the local `left` is read.
    if (input) input->Release();
    if (!left) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    return QzMidiNamedOutput::GetName(buffer, capacity);
  }
  int32_t STDMETHODCALLTYPE GetType() override { return kMidiPortHardware; }
  int32_t STDMETHODCALLTYPE GetPortKind() override { return kMidiPortHardware; }
  HRESULT STDMETHODCALLTYPE GetSoftSynth(IQzSoftSynth** synth) override {
    if (synth) *synth = nullptr;
    return E_NOINTERFACE;
  }
  int32_t STDMETHODCALLTYPE GetDeviceId() override { return -1; }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override {
    // For example 0x00643C90 comes apart as 90 3C 64 and all 3 bytes are delivered; 0x000005C0 has
    // status C0, so only C0 05 are.
    const BYTE bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
    Deliver(Identity(), bytes, QzMidi_ShortMessageLength(bytes[0]));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override {
    if (!data || !size) return E_INVALIDARG;
    Deliver(Identity(), data, size);
    return S_OK;
  }
  // Under the registry's lock: the port leaves the list; its input (to release) comes back.
  LoopbackInput* Unlist() {
    auto& ports = Ports().ports;
    for (auto it = ports.begin(); it != ports.end(); ++it)
      if (it->output == static_cast<IMIDIOut*>(this)) {
        LoopbackInput* input = it->input;
        ports.erase(it);
        return input;
      }
    // Reached when creation failed before listing the port, or when QzMidiLoopback_Remove already
    // took the entry and with it the duty to release the input.
    return nullptr;
  }

 private:
  ~LoopbackOutput() override = default;
};

// Tells the active mixer's host that both sides of a port came or went.
// The host tells a coming port from a going one by its enabled state.
void Announce(IMIDIOut* output, LoopbackInput* input) {
  QzMixerHost_Notify(QZNOTICE_GRAPH_CHANGED, kQzNoticeKindPort, kQzNoticeObject, output);
  QzMixerHost_Notify(QZNOTICE_GRAPH_CHANGED, kQzNoticeKindPort, kQzNoticeObject,
                     static_cast<IQzMidiInPort*>(input));
}

}  // namespace

HRESULT QzMidiLoopback_Create(const wchar_t* name, IMIDIOut** output) {
  if (!name || !output) return E_POINTER;
  *output = nullptr;
  GUID identity = {};
  // The identity is new for each creation, so a port made again under its old name does not match
  // an identity kept from before.
  HRESULT hr = CoCreateGuid(&identity);
  if (FAILED(hr)) return hr;
  auto* port = new (std::nothrow) LoopbackOutput(name, identity);
  if (!port) return E_OUTOFMEMORY;
  auto* input = new (std::nothrow) LoopbackInput(name, identity);
  if (!input) {
    // The port is not listed yet, so Release finds no input to give back and just deletes it.
    port->Release();
    return E_OUTOFMEMORY;
  }
  try {
    // The guard ends with the try block, so the lock is free again when the handler runs;
    // port->Release there takes it once more.
    std::lock_guard<std::mutex> guard(Ports().lock);
    Ports().ports.push_back({name, identity, port, input});
  } catch (const std::bad_alloc&) {
    input->Release();
    port->Release();
    return E_OUTOFMEMORY;
  }
  // Called without the lock, so that a host looking up ports in answer does not wait for a lock
  // its own thread holds.
  Announce(port, input);
  *output = port;
  return S_OK;
}

HRESULT QzMidiLoopback_Remove(IMIDIOut* output) {
  if (!output) return E_POINTER;
  LoopbackInput* input = nullptr;
  {
    std::lock_guard<std::mutex> guard(Ports().lock);
    auto& ports = Ports().ports;
    for (auto it = ports.begin(); it != ports.end(); ++it)
      if (it->output == output) {
        // The list's reference to the input passes to this function, which keeps the input alive
        // through the announcement and drops it at the end.
        input = it->input;
        ports.erase(it);
        break;
      }
  }
  if (!input) return S_FALSE;
  // Both sides must be switched off before Announce, or the host would take the notice for a port
  // arriving.
  output->SetDisabled(TRUE);
  input->Disable();
  Announce(output, input);
  input->Release();
  return S_OK;
}

HRESULT QzMidiInput_FindByName(const wchar_t* name, GUID* identity) {
  if (!identity) return E_POINTER;
  *identity = GUID{};
  if (!name || !*name) return S_FALSE;
  {
    std::lock_guard<std::mutex> guard(Ports().lock);
    for (const LoopbackPort& port : Ports().ports)
      if (port.name == name) {
        *identity = port.identity;
        return S_OK;
      }
  }
  // A loopback port hides a system device of the same name, and among loopback ports of one name
  // the first made wins. The lock is already released when the system is asked for its devices.
  for (const std::wstring& device : QzMidiSystemIn_DeviceNames())
    if (device == name) {
      *identity = QzMidiSystemIn_IdentityOf(name);
      return S_OK;
    }
  return S_FALSE;
}

std::vector<std::wstring> QzMidiInput_Names() {
  std::vector<std::wstring> names;
  {
    std::lock_guard<std::mutex> guard(Ports().lock);
    for (const LoopbackPort& port : Ports().ports) names.push_back(port.name);
  }
  // Each device is compared with all names gathered so far, so two devices of one name give one
  // entry, while loopback ports sharing a name are each listed.
  for (std::wstring& device : QzMidiSystemIn_DeviceNames())
    if (std::find(names.begin(), names.end(), device) == names.end()) names.push_back(std::move(device));
  return names;
}

void QzMidiInput_Deliver(const GUID& port, const BYTE* data, DWORD size) { Deliver(port, data, size); }

// The count must be a QueryPerformanceCounter reading, the same clock Deliver uses, as it goes to
// the recording unchanged.
void QzMidiInput_DeliverArrived(const GUID& port, const BYTE* data, DWORD size, LONGLONG arrivedCount) {
  DeliverArrived(port, data, size, arrivedCount);
}

HRESULT QzMidiOutput_FindByName(const wchar_t* name, IMIDIOut** output) {
  if (!output) return E_POINTER;
  *output = nullptr;
  if (!name) return S_FALSE;
  std::lock_guard<std::mutex> guard(Ports().lock);
  for (const LoopbackPort& port : Ports().ports)
    if (port.name == name) {
      // The lock keeps the port listed, so it cannot reach 0 here.
      port.output->AddRef();
      *output = port.output;
      return S_OK;
    }
  return S_FALSE;
}

IQzMidiInputListener* QzMidiInput_InstallListener(IQzMidiInputListener* listener) {
  return g_listener.Install(listener);
}

IQzMidiInputListener* QzMidiInput_InstallEngineListener(IQzMidiInputListener* listener) {
  return g_engineListener.Install(listener);
}
