// MIDI ports and soft synths: the port objects the host mixer enumerates from
// the system's MIDI devices and from the soft synths it hosts, the soft synth
// objects and the interfaces through which their plug-ins describe themselves.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Port types.
enum : int32_t {
  kMidiPortHardware = 1,   // a MIDI interface port of a driver
  kMidiPortSystem = 2,     // a synthesizer or mapper of the system
  kMidiPortSoftSynth = 3,  // a port of a hosted soft synth
};

enum : int32_t {
  kMidiPortNameChars = 260,
};

struct IQzSoftSynth;
struct QzMidiEventQueue;

// One MIDI port. Device ports carry their system device id; soft synth ports
// reach the soft synth they belong to.
struct IQzMidiPort : public IUnknown {
  virtual int32_t STDMETHODCALLTYPE GetType() = 0;
  // The display name into a buffer of `capacity` characters (260 holds any
  // name). E_POINTER for a null buffer, E_INVALIDARG for no room.
  virtual HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int capacity) = 0;
  // The soft synth behind a type-3 port with a reference; E_NOINTERFACE for other ports.
  virtual HRESULT STDMETHODCALLTYPE GetSoftSynth(IQzSoftSynth** synth) = 0;
  // The system device id of a device port, -1 for a soft synth port.
  virtual int32_t STDMETHODCALLTYPE GetDeviceId() = 0;
};

// What a control-surface driver that claims a device port leaves on it: the
// use bits (the low four say the port is claimed) and three texts, the first
// and second names and the label, beside the device's own name (which does
// not change).
enum QzMidiPortText : int32_t { kMidiPortFirstName = 0, kMidiPortSecondName = 1, kMidiPortLabel = 2 };
struct IQzMidiPortUse : public IUnknown {
  virtual uint32_t STDMETHODCALLTYPE GetUseBits() = 0;
  virtual void STDMETHODCALLTYPE SetUseBits(uint32_t bits) = 0;
  // The text into a buffer of `capacity` characters; E_POINTER, E_INVALIDARG as GetName.
  virtual HRESULT STDMETHODCALLTYPE GetText(int32_t which, wchar_t* buffer, int capacity) = 0;
  // Null or empty clears it; E_INVALIDARG for another `which`.
  virtual HRESULT STDMETHODCALLTYPE SetText(int32_t which, const wchar_t* text) = 0;
};
constexpr uint32_t kMidiPortUseClaimed = 0xF;

// A MIDI input port as the mixer lists it: a port with an identity that can
// be switched off.
struct IQzMidiInPort : public IQzMidiPort {
  virtual HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) = 0;
  virtual BOOL STDMETHODCALLTYPE IsEnabled() = 0;
};

// The record a MIDI input port carries while the host mixer lists it: four
// words the host zeroes, then the two queues incoming MIDI is delivered into.
// The host makes and frees it; the port only holds it.
struct QzMidiInPortRecord {
  uint32_t words[4];
  QzMidiEventQueue* queues[2];
};
static_assert(sizeof(QzMidiInPortRecord) == 32, "an input port's record is 32 bytes");
static_assert(offsetof(QzMidiInPortRecord, queues) == 16, "the queues follow the four words");
// Entries of each of the record's queues.
constexpr int32_t kMidiInPortQueueCapacity = 64;

// A port that carries such a record.
struct IQzMidiPortRecord : public IUnknown {
  // The record the port holds, null when it holds none.
  virtual QzMidiInPortRecord* STDMETHODCALLTYPE GetRecord() = 0;
  // Holds `record` (null detaches the port from its record).
  virtual void STDMETHODCALLTYPE SetRecord(QzMidiInPortRecord* record) = 0;
};

// The record slot of a port object; the object answers IUnknown.
class QzMidiRecordHolder : public IQzMidiPortRecord {
 public:
  QzMidiInPortRecord* STDMETHODCALLTYPE GetRecord() override { return record_.load(std::memory_order_acquire); }
  void STDMETHODCALLTYPE SetRecord(QzMidiInPortRecord* record) override {
    record_.store(record, std::memory_order_release);
  }

 private:
  std::atomic<QzMidiInPortRecord*> record_{nullptr};
};

// A hosted soft synth.
struct IQzSoftSynth : public IUnknown {
  // The plug-in with a reference; S_FALSE and null when it has none.
  virtual HRESULT STDMETHODCALLTYPE GetPlugIn(IUnknown** plugIn) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int capacity) = 0;
};

// A soft synth's own port: S_OK from Query when the synth plays through it.
struct IQzSoftSynthPort : public IQzMidiPort {
  virtual HRESULT STDMETHODCALLTYPE Query() = 0;
};

// A plug-in's collection of MIDI sub-ports.
struct IQzSubPortCollection : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(int32_t* count) = 0;
};

// The information record of a plug-in (108 bytes).
struct QZPLUGININFO {
  uint32_t size;             // 108
  uint32_t flags;            // QZPLUGININFO_F_NAMES_CLASS: `classId` names another plug-in class
  GUID classId;
  int32_t channelCount;      // channels the plug-in asks for
  wchar_t name[40];
};
static_assert(sizeof(QZPLUGININFO) == 108, "plug-in information record is 108 bytes");
constexpr uint32_t QZPLUGININFO_F_NAMES_CLASS = 0x1;
constexpr uint32_t QZPLUGININFO_F_NOT_ROUTABLE = 0x2;  // MIDI input is never routed to it automatically

// A plug-in's description of itself. Its class id comes through IPersist.
struct IQzPlugInInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(QZPLUGININFO* info) = 0;
};

extern const IID IID_IQzMidiPort;
extern const IID IID_IQzSoftSynth;          // {CBBB1D75-20B9-11D1-826D-08002BE5D609}
extern const IID IID_IQzSoftSynthPort;      // {2A311A7F-7188-4304-8B80-09A3D53494A1}
extern const IID IID_IQzSubPortCollection;  // {488CBB29-DF61-441D-9A16-86330E2E1018}
extern const IID IID_IQzPlugInInfo;
extern const IID IID_IQzMidiInPort;         // {E995E0FA-9EEA-437C-8B43-B17C2D00CE57}
extern const IID IID_IQzMidiPortRecord;     // {6B1E42D0-3C5A-4F27-9E61-7A0D8C2B95F4}
extern const IID IID_IQzMidiPortUse;        // {3F6B0C2E-8D41-4A7B-B5E9-0C1D2E3F4A5B}

// The plug-in's class id through IPersist; E_POINTER for null arguments.
HRESULT QzPlugIn_GetClassId(IUnknown* plugIn, GUID* classId);
// The plug-in's number of MIDI sub-ports; 0 when it offers no collection.
int32_t QzPlugIn_CountSubPorts(IUnknown* plugIn);

// A port of a driver's device (`deviceId` -1 when the system gives it none)
// of that type and name, with one reference; it answers IQzMidiPortUse.
HRESULT QzMidiPort_CreateDevicePort(int32_t type, int32_t deviceId, const wchar_t* name, IQzMidiPort** port);

// A soft synth hosting a plug-in (held with a reference; may be null) under a
// name. The synth is its own port while its plug-in offers no sub-ports.
HRESULT QzSoftSynth_Create(IUnknown* plugIn, const wchar_t* name, IQzSoftSynth** synth);
// Sub-port `index` of a synth: a type-3 port named "<synth name> <index + 1>".
HRESULT QzSoftSynth_CreateSubPort(IQzSoftSynth* synth, int32_t index, IQzMidiPort** port);

// An ordered list of ports with an enabled flag each; every entry holds a reference.
class QzMidiPortList {
 public:
  static HRESULT Create(QzMidiPortList** list);
  // Releases every port; null does nothing.
  static void Destroy(QzMidiPortList* list);

  // Appends the system's MIDI output (or input) devices, each enabled. Zero
  // devices add nothing and succeed.
  HRESULT EnumerateSystemDevices(BOOL output);
  HRESULT Append(IQzMidiPort* port, BOOL enabled);
  // Removes every port of the synth; the number removed.
  int32_t RemovePortsOf(IQzSoftSynth* synth);
  // All ports, or the enabled ones only.
  int32_t Count(BOOL all) const;
  // Port n of all ports (no reference added), null out of range.
  IQzMidiPort* Get(int32_t n) const;
  BOOL IsEnabled(int32_t n) const;
  HRESULT SetEnabled(int32_t n, BOOL enabled);
  // The entry holding that very object (its IUnknown identity), -1 when none.
  int32_t IndexOf(IUnknown* port) const;
  // Removes entry n and releases its port; E_INVALIDARG out of range.
  HRESULT RemoveAt(int32_t n);
  // The first port of that exact name (case-sensitive), -1 when none.
  int32_t FindByName(const wchar_t* name) const;

 private:
  QzMidiPortList() = default;
  ~QzMidiPortList();
  struct Entry {
    IQzMidiPort* port;
    BOOL enabled;
  };
  Entry* entries_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
