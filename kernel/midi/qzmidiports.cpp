/*
 * Implements the port and soft synth objects and the ordered list that holds ports. A device port
 * answers for a system device; a soft synth wraps a plug-in and answers as synth, port and MIDI
 * output through one reference count; a sub-port keeps a reference to its synth. Objects embedded
 * in another one forward IUnknown to their container. The factories return objects with one
 * reference, and the list adds its own for each entry. The list matches objects by their IUnknown
 * pointer and takes no lock, so threads that share a list must take turns.
 */
#include "kernel/midi/qzmidiports.h"

#include <mmsystem.h>

#include <cstdlib>
#include <new>

#include "kernel/base/qzrefcounted.h"
#include "kernel/midi/qzmidiout.h"

// {5B1E7C31-0E4A-4C55-9D0F-2B7A1E6C9A10}
const IID IID_IQzMidiPort = {0x5b1e7c31, 0x0e4a, 0x4c55, {0x9d, 0x0f, 0x2b, 0x7a, 0x1e, 0x6c, 0x9a, 0x10}};
const IID IID_IQzSoftSynth = {0xcbbb1d75, 0x20b9, 0x11d1, {0x82, 0x6d, 0x08, 0x00, 0x2b, 0xe5, 0xd6, 0x09}};
const IID IID_IQzSoftSynthPort = {0x2a311a7f, 0x7188, 0x4304, {0x8b, 0x80, 0x09, 0xa3, 0xd5, 0x34, 0x94, 0xa1}};
const IID IID_IQzSubPortCollection = {0x488cbb29, 0xdf61, 0x441d, {0x9a, 0x16, 0x86, 0x33, 0x0e, 0x2e, 0x10, 0x18}};
// {9C4D2E87-61B3-4F0A-A8E5-3D7C0B91F264}
const IID IID_IQzPlugInInfo = {0x9c4d2e87, 0x61b3, 0x4f0a, {0xa8, 0xe5, 0x3d, 0x7c, 0x0b, 0x91, 0xf2, 0x64}};

const IID IID_IQzMidiInPort = {0xe995e0fa, 0x9eea, 0x437c, {0x8b, 0x43, 0xb1, 0x7c, 0x2d, 0x00, 0xce, 0x57}};
const IID IID_IQzMidiPortRecord = {0x6b1e42d0, 0x3c5a, 0x4f27, {0x9e, 0x61, 0x7a, 0x0d, 0x8c, 0x2b, 0x95, 0xf4}};
const IID IID_IQzMidiPortUse = {0x3f6b0c2e, 0x8d41, 0x4a7b, {0xb5, 0xe9, 0x0c, 0x1d, 0x2e, 0x3f, 0x4a, 0x5b}};

namespace {

// lstrcpynW writes at most capacity - 1 characters and a terminator, so a long name is cut without
// an error: with a capacity of 5, "Piano 1" arrives as "Pian".
HRESULT MidiPortsCopyName(const wchar_t* name, wchar_t* buffer, int capacity) {
  if (!buffer) return E_POINTER;
  if (capacity <= 0) return E_INVALIDARG;
  lstrcpynW(buffer, name, capacity);
  return S_OK;
}

// The use bits and texts a claim leaves on a port, under a lock of their own
// (drivers claim from their own threads).
class PortUse final : public IQzMidiPortUse {
 public:
  // The owner contains this object, so owner_ is a plain pointer: a counted reference from a
  // member to its container would keep the container alive for good. References to this interface
  // are counted on the owner instead.
  explicit PortUse(IUnknown* owner) : owner_(owner) { InitializeCriticalSection(&lock_); }
  ~PortUse() { DeleteCriticalSection(&lock_); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
  uint32_t STDMETHODCALLTYPE GetUseBits() override { return bits_; }
  void STDMETHODCALLTYPE SetUseBits(uint32_t bits) override { bits_ = bits; }
  HRESULT STDMETHODCALLTYPE GetText(int32_t which, wchar_t* buffer, int capacity) override {
    // The check comes before `which` is used as an index; the accepted values 0 to 2 are the rows
    // of texts_.
    if (which < kMidiPortFirstName || which > kMidiPortLabel) return E_INVALIDARG;
    EnterCriticalSection(&lock_);
    const HRESULT hr = MidiPortsCopyName(texts_[which], buffer, capacity);
    LeaveCriticalSection(&lock_);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetText(int32_t which, const wchar_t* text) override {
    if (which < kMidiPortFirstName || which > kMidiPortLabel) return E_INVALIDARG;
    EnterCriticalSection(&lock_);
    // Copying under the lock keeps GetText on another thread from reading a half-written text.
    // Anything past 259 characters is cut.
    lstrcpynW(texts_[which], text ? text : L"", kMidiPortNameChars);
    LeaveCriticalSection(&lock_);
    return S_OK;
  }

 private:
  IUnknown* owner_;
  CRITICAL_SECTION lock_;
  volatile uint32_t bits_ = 0;
  wchar_t texts_[3][kMidiPortNameChars] = {};
};

// A port of a system MIDI device.
class DevicePort final : public IQzMidiPort, public QzMidiRecordHolder, private QzRefCounted {
 public:
  DevicePort(int32_t type, int32_t deviceId, const wchar_t* name)
      : type_(type), deviceId_(deviceId), use_(static_cast<IQzMidiPort*>(this)) {
    lstrcpynW(name_, name ? name : L"", kMidiPortNameChars);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // The record and use interfaces are answered here because QzAnswerInterface is given only the
    // IQzMidiPort id. In both cases the port's own count goes up, so the whole port lives as long
    // as one of its interfaces is held.
    if (out && iid == IID_IQzMidiPortRecord) {
      *out = static_cast<IQzMidiPortRecord*>(this);
      Add();
      return S_OK;
    }
    if (out && iid == IID_IQzMidiPortUse) {
      *out = static_cast<IQzMidiPortUse*>(&use_);
      Add();
      return S_OK;
    }
    return QzAnswerInterface(static_cast<IQzMidiPort*>(this), iid, IID_IQzMidiPort, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  int32_t STDMETHODCALLTYPE GetType() override { return type_; }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int capacity) override {
    return MidiPortsCopyName(name_, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE GetSoftSynth(IQzSoftSynth** synth) override {
    // The out pointer is cleared even though the call fails, so a caller that looks only at the
    // pointer sees no synth.
    if (synth) *synth = nullptr;
    return E_NOINTERFACE;
  }
  int32_t STDMETHODCALLTYPE GetDeviceId() override { return deviceId_; }

 private:
  int32_t type_;
  int32_t deviceId_;
  wchar_t name_[kMidiPortNameChars];
  PortUse use_;
};

// A soft synth's MIDI output: short messages go on to its plug-in's IMIDIOut;
// S_FALSE when the plug-in takes no MIDI.
class SynthMidiOut final : public QzMidiOutBase {
 public:
  // Stores three borrowed pointers: the owner, the plug-in the owner references and the owner's
  // name buffer. They stay valid because this object is a member of that owner.
  SynthMidiOut(IUnknown* owner, IUnknown* plugIn, const wchar_t* name) : owner_(owner), plugIn_(plugIn), name_(name) {}
  ~SynthMidiOut() override = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
  int32_t STDMETHODCALLTYPE GetPortKind() override { return kMidiPortSoftSynth; }
  HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) override {
    if (!identity) return E_POINTER;
    *identity = GUID_NULL;
    // The identity is the plug-in's class id. Without a plug-in the caller gets GUID_NULL with
    // S_FALSE, which still passes a SUCCEEDED test.
    return plugIn_ ? QzPlugIn_GetClassId(plugIn_, identity) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    if (!buffer) return E_POINTER;
    if (capacity <= 0) return E_INVALIDARG;
    lstrcpynW(buffer, name_, capacity);
    return S_OK;
  }
  // The plug-in is asked for IMIDIOut on every message, and that reference is given back after the
  // send, so nothing is held between messages. The other sends are not overridden here and keep
  // the behaviour of QzMidiOutBase.
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD parameter) override {
    IMIDIOut* played = nullptr;
    if (!plugIn_ || FAILED(plugIn_->QueryInterface(IID_IMIDIOut, reinterpret_cast<void**>(&played))) || !played)
      return S_FALSE;
    const HRESULT hr = played->SendShortNow(message, parameter);
    played->Release();
    return hr;
  }

 private:
  IUnknown* owner_;
  IUnknown* plugIn_;
  const wchar_t* name_;
};

// A soft synth; it is its own port while its plug-in offers no sub-ports.
class SoftSynth final : public IQzSoftSynth, public IQzSoftSynthPort, private QzRefCounted {
 public:
  // midiOut_ receives the address of name_ before the text is copied in. That works because it
  // only stores the pointer, and the buffer stays in place for the life of the synth.
  SoftSynth(IUnknown* plugIn, const wchar_t* name)
      : plugIn_(plugIn), midiOut_(static_cast<IQzSoftSynth*>(this), plugIn, name_) {
    if (plugIn_) plugIn_->AddRef();
    lstrcpynW(name_, name ? name : L"", kMidiPortNameChars);
  }
  ~SoftSynth() override {
    if (plugIn_) plugIn_->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered through the IQzSoftSynth base each time, since COM identity needs one
    // fixed pointer and the port list compares by it. The embedded MIDI output forwards its
    // queries here, so it yields the same identity.
    if (iid == IID_IUnknown || iid == IID_IQzSoftSynth)
      *out = static_cast<IQzSoftSynth*>(this);
    else if (iid == IID_IQzSoftSynthPort || iid == IID_IQzMidiPort)
      *out = static_cast<IQzSoftSynthPort*>(this);
    else if (iid == IID_IMIDIOut)
      *out = static_cast<IMIDIOut*>(&midiOut_);
    else
      return E_NOINTERFACE;
    Add();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  HRESULT STDMETHODCALLTYPE GetPlugIn(IUnknown** plugIn) override {
    if (!plugIn) return E_POINTER;
    *plugIn = plugIn_;
    if (!plugIn_) return S_FALSE;
    plugIn_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int capacity) override {
    return MidiPortsCopyName(name_, buffer, capacity);
  }
  int32_t STDMETHODCALLTYPE GetType() override { return kMidiPortSoftSynth; }
  HRESULT STDMETHODCALLTYPE GetSoftSynth(IQzSoftSynth** synth) override {
    if (!synth) return E_POINTER;
    *synth = static_cast<IQzSoftSynth*>(this);
    Add();
    return S_OK;
  }
  int32_t STDMETHODCALLTYPE GetDeviceId() override { return -1; }
  // A synth without a plug-in counts zero sub-ports and so plays through its own port (S_OK); with
  // 4 sub-ports the answer is S_FALSE.
  HRESULT STDMETHODCALLTYPE Query() override { return QzPlugIn_CountSubPorts(plugIn_) > 0 ? S_FALSE : S_OK; }

 private:
  IUnknown* plugIn_;
  wchar_t name_[kMidiPortNameChars];
  SynthMidiOut midiOut_;
};

// One of the MIDI sub-ports of a soft synth's plug-in.
class SubPort final : public IQzMidiPort, private QzRefCounted {
 public:
  SubPort(IQzSoftSynth* synth, const wchar_t* name) : synth_(synth) {
    // Keeps the synth alive while a sub-port exists. The synth has no pointer back to its
    // sub-ports, so no reference cycle arises.
    synth_->AddRef();
    lstrcpynW(name_, name, kMidiPortNameChars);
  }
  ~SubPort() override { synth_->Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzAnswerInterface(static_cast<IQzMidiPort*>(this), iid, IID_IQzMidiPort, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  int32_t STDMETHODCALLTYPE GetType() override { return kMidiPortSoftSynth; }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int capacity) override {
    return MidiPortsCopyName(name_, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE GetSoftSynth(IQzSoftSynth** synth) override {
    if (!synth) return E_POINTER;
    *synth = synth_;
    synth_->AddRef();
    return S_OK;
  }
  int32_t STDMETHODCALLTYPE GetDeviceId() override { return -1; }

 private:
  IQzSoftSynth* synth_;
  wchar_t name_[kMidiPortNameChars];
};

// MOD_MIDIPORT is the Windows value for a hardware MIDI port; every other technology, such as the
// mapper or a software synthesizer, is listed as a system port.
int32_t TypeOfTechnology(WORD technology) { return technology == MOD_MIDIPORT ? kMidiPortHardware : kMidiPortSystem; }

}  // namespace

HRESULT QzPlugIn_GetClassId(IUnknown* plugIn, GUID* classId) {
  if (!plugIn || !classId) return E_POINTER;
  IPersist* persist = nullptr;
  HRESULT hr = plugIn->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) return hr;
  hr = persist->GetClassID(classId);
  persist->Release();
  return hr;
}

int32_t QzPlugIn_CountSubPorts(IUnknown* plugIn) {
  if (!plugIn) return 0;
  IQzSubPortCollection* ports = nullptr;
  if (FAILED(plugIn->QueryInterface(IID_IQzSubPortCollection, reinterpret_cast<void**>(&ports))) || !ports)
    return 0;
  int32_t count = 0;
  // A failed call or a negative number is treated as no sub-ports, so callers can rely on a result
  // of zero or more.
  if (FAILED(ports->GetCount(&count)) || count < 0) count = 0;
  ports->Release();
  return count;
}

HRESULT QzMidiPort_CreateDevicePort(int32_t type, int32_t deviceId, const wchar_t* name, IQzMidiPort** port) {
  if (!port) return E_POINTER;
  *port = new (std::nothrow) DevicePort(type, deviceId, name);
  return *port ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzSoftSynth_Create(IUnknown* plugIn, const wchar_t* name, IQzSoftSynth** synth) {
  if (!synth) return E_POINTER;
  auto* created = new (std::nothrow) SoftSynth(plugIn, name);
  *synth = created ? static_cast<IQzSoftSynth*>(created) : nullptr;
  return created ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzSoftSynth_CreateSubPort(IQzSoftSynth* synth, int32_t index, IQzMidiPort** port) {
  if (!port) return E_POINTER;
  *port = nullptr;
  if (!synth) return E_POINTER;
  if (index < 0) return E_INVALIDARG;
  wchar_t synthName[kMidiPortNameChars] = {};
  synth->GetName(synthName, kMidiPortNameChars);
  // Room for the longest result: 259 name characters, a space, 10 digits and the terminator make
  // 271 of 276. For a synth called "Piano", index 0 gives "Piano 1".
  wchar_t name[kMidiPortNameChars + 16];
  wsprintfW(name, L"%s %d", synthName, index + 1);
  auto* created = new (std::nothrow) SubPort(synth, name);
  if (!created) return E_OUTOFMEMORY;
  *port = created;
  return S_OK;
}

// Each entry owns one reference. The array comes from realloc, so it goes back through free and
// not delete[].
QzMidiPortList::~QzMidiPortList() {
  for (int32_t i = 0; i < count_; ++i) entries_[i].port->Release();
  std::free(entries_);
}

HRESULT QzMidiPortList::Create(QzMidiPortList** list) {
  if (!list) return E_POINTER;
  *list = new (std::nothrow) QzMidiPortList();
  return *list ? S_OK : E_OUTOFMEMORY;
}

void QzMidiPortList::Destroy(QzMidiPortList* list) { delete list; }

HRESULT QzMidiPortList::Append(IQzMidiPort* port, BOOL enabled) {
  if (!port) return E_POINTER;
  if (count_ == capacity_) {
    int32_t grown = capacity_ ? capacity_ * 2 : 8;
    // The result goes into a local first: when realloc fails, the old block is still valid and the
    // list is unchanged. Room grows 8, 16, 32 and so on; entries are plain data, so moving their
    // bytes is enough.
    auto* entries = static_cast<Entry*>(std::realloc(entries_, sizeof(Entry) * grown));
    if (!entries) return E_OUTOFMEMORY;
    entries_ = entries;
    capacity_ = grown;
  }
  // The reference is taken once nothing can fail any more, so the error returns above have nothing
  // to undo.
  port->AddRef();
  entries_[count_++] = {port, enabled ? TRUE : FALSE};
  return S_OK;
}

// Adds to what the list already holds, so a second call lists the devices again. When memory runs
// out, the ports appended before that stay in the list.
HRESULT QzMidiPortList::EnumerateSystemDevices(BOOL output) {
  UINT devices = output ? midiOutGetNumDevs() : midiInGetNumDevs();
  for (UINT id = 0; id < devices; ++id) {
    wchar_t name[kMidiPortNameChars] = {};
    // Input devices keep this type, because MIDIINCAPSW has no technology field to tell them
    // apart.
    int32_t type = kMidiPortHardware;
    if (output) {
      MIDIOUTCAPSW caps{};
      // A device that does not report its capabilities is skipped but keeps its id, so list
      // positions and device ids can differ: if device 0 fails, device 1 becomes entry 0 of an
      // empty list and still carries id 1.
      if (midiOutGetDevCapsW(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
      lstrcpynW(name, caps.szPname, kMidiPortNameChars);
      type = TypeOfTechnology(caps.wTechnology);
    } else {
      MIDIINCAPSW caps{};
      if (midiInGetDevCapsW(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
      lstrcpynW(name, caps.szPname, kMidiPortNameChars);
    }
    auto* port = new (std::nothrow) DevicePort(type, static_cast<int32_t>(id), name);
    if (!port) return E_OUTOFMEMORY;
    HRESULT hr = Append(port, TRUE);
    // Gives back the creation reference. After a successful Append the list's reference keeps the
    // port; after a failed one the port is destroyed here.
    port->Release();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Asks each port for its synth, which finds the synth's own port as well as its sub-ports; device
// ports answer none and stay.
int32_t QzMidiPortList::RemovePortsOf(IQzSoftSynth* synth) {
  if (!synth) return 0;
  IUnknown* identity = nullptr;
  if (FAILED(synth->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return 0;
  int32_t kept = 0, removed = 0;
  for (int32_t i = 0; i < count_; ++i) {
    IQzSoftSynth* owner = nullptr;
    IUnknown* ownerIdentity = nullptr;
    if (SUCCEEDED(entries_[i].port->GetSoftSynth(&owner)) && owner) {
      // Both sides are compared as IUnknown pointers, because two interface pointers of one synth
      // need not be equal.
      owner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ownerIdentity));
      owner->Release();
    }
    bool match = ownerIdentity && ownerIdentity == identity;
    if (ownerIdentity) ownerIdentity->Release();
    if (match) {
      entries_[i].port->Release();
      ++removed;
    } else {
      // Kept entries slide down in their order. For A, S, B, S with S belonging to the synth, A
      // stays at 0, B moves to 1, and the list ends with a count of 2 and 2 removed.
      entries_[kept++] = entries_[i];
    }
  }
  count_ = kept;
  identity->Release();
  return removed;
}

int32_t QzMidiPortList::Count(BOOL all) const {
  if (all) return count_;
  int32_t enabled = 0;
  for (int32_t i = 0; i < count_; ++i) enabled += entries_[i].enabled ? 1 : 0;
  return enabled;
}

// The pointer is borrowed from the entry: a caller that wants it beyond the entry's removal or the
// list's end must add a reference.
IQzMidiPort* QzMidiPortList::Get(int32_t n) const { return n >= 0 && n < count_ ? entries_[n].port : nullptr; }

BOOL QzMidiPortList::IsEnabled(int32_t n) const { return n >= 0 && n < count_ ? entries_[n].enabled : FALSE; }

HRESULT QzMidiPortList::SetEnabled(int32_t n, BOOL enabled) {
  if (n < 0 || n >= count_) return E_INVALIDARG;
  entries_[n].enabled = enabled ? TRUE : FALSE;
  return S_OK;
}

namespace {

// The COM identity of an object (no reference kept); null when it answers none.
IUnknown* IdentityOf(IUnknown* object) {
  IUnknown* identity = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
    return nullptr;
  // The result serves only for comparing addresses. It remains meaningful because the caller still
  // holds a reference to the object.
  identity->Release();
  return identity;
}

}  // namespace

int32_t QzMidiPortList::IndexOf(IUnknown* port) const {
  IUnknown* wanted = IdentityOf(port);
  if (!wanted) return -1;
  for (int32_t i = 0; i < count_; ++i)
    if (IdentityOf(entries_[i].port) == wanted) return i;
  return -1;
}

HRESULT QzMidiPortList::RemoveAt(int32_t n) {
  if (n < 0 || n >= count_) return E_INVALIDARG;
  // The pointer is saved because the shift overwrites its slot, and it is released last, when the
  // list is settled, since that may destroy the port. With 4 entries and n = 1, entries 2 and 3
  // move to 1 and 2.
  IQzMidiPort* port = entries_[n].port;
  for (int32_t i = n + 1; i < count_; ++i) entries_[i - 1] = entries_[i];
  --count_;
  port->Release();
  return S_OK;
}

int32_t QzMidiPortList::FindByName(const wchar_t* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < count_; ++i) {
    wchar_t own[kMidiPortNameChars] = {};
    // A port that fails to give its name is passed over and does not end the search.
    if (SUCCEEDED(entries_[i].port->GetName(own, kMidiPortNameChars)) && lstrcmpW(own, name) == 0) return i;
  }
  return -1;
}
