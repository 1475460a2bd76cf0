#include "midi/midisyncports.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemout.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidioutfan.h"
#include "midi/midiinput.h"
#include "midi/midimetronome.h"
#include "midi/midisync.h"

namespace {

// The port of the name: a loopback port, else the system's MIDI out device
// of that name, opened (`device` says which). S_OK with a port, S_FALSE
// without, or the device's open failure.
HRESULT FindPort(const wchar_t* name, IMIDIOut** port, bool* device) {
  *port = nullptr;
  *device = false;
  if (!name || !*name) return S_FALSE;
  HRESULT hr = QzMidiOutput_FindByName(name, port);
  if (hr == S_OK) return hr;
  hr = QzMidiSystemOut_Open(name, port);
  *device = hr == S_OK;
  return hr;
}

// The outputs, in the order their ports are looked for. A device port gets
// each message at its time, a loopback port at once, stamped.
struct Output {
  HRESULT (*give)(IMIDIOut* port);
  HRESULT (*givePaced)(IMIDIOut* device);
  int32_t syncKind;  // the generator's kind; 0 for the metronome and the thru, whose switches are their settings
  const wchar_t* name;
  IMIDIOut* port;
  bool device;
  HRESULT found;
  BOOL wasSending;
};

HRESULT GiveTimeCode(IMIDIOut* port) { return MidiSync_SetOutput(kMidiSyncTimeCode, port); }
HRESULT GiveTimeCodePaced(IMIDIOut* port) { return MidiSync_SetPacedOutput(kMidiSyncTimeCode, port); }
HRESULT GiveClock(IMIDIOut* port) { return MidiSync_SetOutput(kMidiSyncClock, port); }
HRESULT GiveClockPaced(IMIDIOut* port) { return MidiSync_SetPacedOutput(kMidiSyncClock, port); }

}  // namespace

namespace {

// The ports opened by one load, by name, so that outputs naming one device share its port.
class Opened {
 public:
  ~Opened() {
    for (Entry& e : entries_) e.port->Release();
  }
  // The port of the name (held by this list, no reference for the caller):
  // S_OK, S_FALSE and null without one, or the device's open failure.
  HRESULT Find(const wchar_t* name, IMIDIOut** port, bool* device) {
    *port = nullptr;
    *device = false;
    if (!name || !*name) return S_FALSE;
    for (const Entry& e : entries_) {
      if (e.name == name) {
        *port = e.port;
        *device = e.device;
        return S_OK;
      }
    }
    const HRESULT hr = FindPort(name, port, device);
    if (hr != S_OK) return hr;
    try {
      entries_.push_back({name, *port, *device});
    } catch (const std::bad_alloc&) {
      (*port)->Release();
      *port = nullptr;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  struct Entry {
    std::wstring name;
    IMIDIOut* port;
    bool device;
  };
  std::vector<Entry> entries_;
};

// The metronome's port: the named one and each played port, once each; one
// port as it is, several through one output over them (paced when one of
// them is a device). S_OK, S_FALSE without a port, or the first open failure
// (the ports that opened are used all the same).
HRESULT MetronomePort(Opened& opened, const wchar_t* name, const std::vector<std::wstring>* played, IMIDIOut** port,
                      bool* device) {
  *port = nullptr;
  *device = false;
  std::vector<std::wstring> names;
  if (name && *name) names.emplace_back(name);
  if (played)
    for (const std::wstring& p : *played)
      if (std::find(names.begin(), names.end(), p) == names.end()) names.push_back(p);
  HRESULT result = S_FALSE;
  std::vector<IMIDIOut*> ports;
  for (const std::wstring& n : names) {
    IMIDIOut* found = nullptr;
    bool isDevice = false;
    const HRESULT hr = opened.Find(n.c_str(), &found, &isDevice);
    if (FAILED(hr)) {
      if (SUCCEEDED(result)) result = hr;
      continue;
    }
    if (!found) continue;
    ports.push_back(found);
    *device = *device || isDevice;
    if (result == S_FALSE) result = S_OK;
  }
  if (ports.empty()) return result;
  if (ports.size() == 1) {
    *port = ports[0];
    (*port)->AddRef();
    return result;
  }
  const HRESULT made = QzMidiOutFan_Create(ports.data(), static_cast<int>(ports.size()), port);
  return FAILED(made) ? made : result;
}

}  // namespace

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName,
                           const wchar_t* metronomePortName, const wchar_t* thruPortName,
                           const std::vector<std::wstring>* playedPorts,
                           const std::vector<std::pair<std::wstring, std::wstring>>* thruRoutes) {
  Output outputs[] = {
      {GiveTimeCode, GiveTimeCodePaced, kMidiSyncTimeCode, timeCodePortName, nullptr, false, S_FALSE, FALSE},
      {GiveClock, GiveClockPaced, kMidiSyncClock, clockPortName, nullptr, false, S_FALSE, FALSE},
      {MidiMetronome_SetOutput, MidiMetronome_SetPacedOutput, 0, metronomePortName, nullptr, false, S_FALSE, FALSE},
      // MIDI thru sends each message at once, on a device port as on a loopback one.
      {MidiInput_SetThruOutput, MidiInput_SetThruOutput, 0, thruPortName, nullptr, false, S_FALSE, FALSE},
  };
  constexpr size_t kMetronome = 2;
  // The ports held now are let go first, the thru routes' too (a device
  // opens for one user at a time); a generator that was sending goes on with
  // its new port.
  for (Output& o : outputs) {
    o.wasSending = o.syncKind && MidiSync_IsSending(o.syncKind);
    o.give(nullptr);
  }
  MidiInput_SetThruRoutes(nullptr, nullptr, 0);
  HRESULT result = S_OK;
  {
    Opened opened;
    for (size_t i = 0; i < sizeof outputs / sizeof outputs[0]; ++i) {
      Output& o = outputs[i];
      if (i == kMetronome) {
        o.found = MetronomePort(opened, o.name, playedPorts, &o.port, &o.device);
      } else {
        o.found = opened.Find(o.name, &o.port, &o.device);
        if (o.port) o.port->AddRef();
      }
      const HRESULT given = o.device ? o.givePaced(o.port) : o.give(o.port);
      if (FAILED(given)) o.found = given;
      if (FAILED(o.found) && SUCCEEDED(result)) result = o.found;
    }
    // The ports' thru routes, over the ports opened here.
    std::vector<GUID> sources;
    std::vector<IMIDIOut*> routed;
    if (thruRoutes) {
      for (const auto& route : *thruRoutes) {
        IMIDIOut* port = nullptr;
        bool device = false;
        GUID source = GUID_NULL;
        const HRESULT hr = opened.Find(route.first.c_str(), &port, &device);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        if (!port || QzMidiInput_FindByName(route.second.c_str(), &source) != S_OK) continue;
        sources.push_back(source);
        routed.push_back(port);
      }
    }
    MidiInput_SetThruRoutes(sources.data(), routed.data(), static_cast<int>(routed.size()));
  }
  for (Output& o : outputs) {
    if (o.port) o.port->Release();
  }
  for (const Output& o : outputs) {
    if (o.wasSending) MidiSync_Start(o.syncKind);
  }
  return result;
}
