/*
 * Ties the kernel mixer's MIDI ports of the preferred driver type to the saved settings and the
 * host's port lists. Loading fills the enable flags and g_portSettings; enumeration then reads the
 * flags to switch ports on and list their objects, and saving writes flags and settings back.
 * Flags go by a port's position among the ports of its driver type, settings by direction and
 * name, so loading, listing and saving rely on the same port order. The refresh rebuilds the lists
 * but carries claimed port objects over.
 */
#include "audio/hostmixermidiports.h"

#include <objbase.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidiports.h"
#include "midi/midithru.h"
#include "kernel/midi/qzmidisystemin.h"
#include "kernel/midi/qzmidisystemout.h"
#include "kernel/mixer/qzmixerengine.h"

namespace {

constexpr wchar_t kOutputsKey[] = L"MIDI\\Outputs\\";
constexpr wchar_t kInputsKey[] = L"MIDI\\Inputs\\";

uint8_t* FlagsOf(BOOL output) { return output ? g_enginePrefs.midiOutEnabled : g_enginePrefs.midiInEnabled; }

// Calls `visit(index in the mixer, position among the driver type's ports, port)`
// for each kernel mixer port of the preferences' driver type, in the mixer's order.
template <class Visit>
HRESULT ForEachPort(QzMixerEngine* engine, BOOL output, Visit visit) {
  // `i` runs over all the mixer's ports, `n` over those that pass the filter. With types A, B, A
  // and A preferred, the visits get (0, 0) and (2, 1). `n` indexes the flag arrays, hence its
  // limit.
  for (int32_t i = 0, n = 0; i < engine->CountMidiPorts(output) && n < kMidiPortFlagCount; ++i) {
    QzMixerMidiPort port = {};
    if (FAILED(engine->GetMidiPort(output, i, &port)) || port.driverType != g_appPrefs.midiDriverType) continue;
    const HRESULT hr = visit(i, n++, port);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The settings key of a named port; S_FALSE for a port without a name.
HRESULT OpenPortKey(HQZMETRIC applicationKey, BOOL output, const QzMixerMidiPort& port, HQZMETRIC* key) {
  *key = nullptr;
  // Without a name the path would be the bare prefix shared by all ports of the direction.
  if (!port.name[0]) return S_FALSE;
  const std::wstring path = std::wstring(output ? kOutputsKey : kInputsKey) + port.name;
  return QzMetric_OpenSubKey(applicationKey, path.c_str(), key);
}

// Runs `step` on each port with its settings key open, outputs before inputs, and closes the key
// whatever `step` answers. A nameless port gives S_FALSE, which does not stop the walk and still
// uses up a position. The first failure ends it, so later ports are not reached.
template <class Step>
HRESULT EachPortKey(HQZMETRIC applicationKey, Step step) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!applicationKey || !engine) return S_FALSE;
  for (BOOL output : {TRUE, FALSE}) {
    const HRESULT hr = ForEachPort(engine, output, [&](int32_t, int32_t n, const QzMixerMidiPort& port) {
      HQZMETRIC key = nullptr;
      const HRESULT opened = OpenPortKey(applicationKey, output, port, &key);
      if (opened != S_OK) return opened;
      const HRESULT done = step(key, FlagsOf(output)[n], output, port);
      QzMetric_Close(key);
      return done;
    });
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Rebuilt by each load, so a pointer from MidiPorts_FindSettings lasts only until the next one.
std::vector<MidiPortSettings> g_portSettings;

MidiPortSettings* Find(BOOL output, const wchar_t* name) {
  if (!name) return nullptr;
  for (MidiPortSettings& s : g_portSettings) {
    // The negations compare truth values, so any nonzero BOOL means output.
    if (!s.output == !output && s.name == name) return &s;
  }
  return nullptr;
}

bool IsNull(const GUID& id) { return IsEqualGUID(id, GUID{}) != FALSE; }

GUID ReadGuid(HQZMETRIC key, int metric) {
  GUID id = GUID{};
  DWORD size = sizeof(id);
  // A value of another size counts as missing. The null GUID stands for "none" in identities and
  // links alike.
  if (QzGetMetricBinary(key, metric, &id, &size) != S_OK || size != sizeof(id)) return GUID{};
  return id;
}

std::wstring ReadText(HQZMETRIC key, int metric) {
  wchar_t text[kMidiPortNameChars * 2] = {};
  if (QzGetMetricStringEx(key, metric, text, kMidiPortNameChars * 2, L"") != S_OK) return L"";
  return text;
}

HRESULT WriteText(HQZMETRIC key, int metric, const std::wstring& text) {
  // Empty text is kept as an absent metric, which ReadText gives back as empty. The deletion's
  // result is not looked at, so having nothing to delete is no failure.
  if (text.empty()) {
    QzDeleteMetric(key, metric);
    return S_OK;
  }
  return QzSetMetricString(key, metric, text.c_str());
}

}  // namespace

HRESULT MidiPorts_LoadSettings(HQZMETRIC applicationKey) {
  g_portSettings.clear();
  const HRESULT hr = EachPortKey(applicationKey, [](HQZMETRIC key, uint8_t& flag, BOOL output, const QzMixerMidiPort& port) {
    // A port without a stored flag starts disabled.
    flag = QzGetMetric(key, kMidiPortMetricEnabled, 0) ? 1 : 0;
    MidiPortSettings s;
    s.output = output;
    s.name = port.name;
    s.identity = ReadGuid(key, kMidiPortMetricIdentity);
    // A port without a stored identifier gets one now; it reaches the settings with the next save.
    if (IsNull(s.identity) && FAILED(CoCreateGuid(&s.identity))) s.identity = GUID{};
    s.displayName = ReadText(key, kMidiPortMetricDisplayName);
    if (output) {
      s.link = ReadGuid(key, kMidiPortMetricLink);
      s.instrument[0] = ReadText(key, kMidiPortMetricInstrument1);
      s.instrument[1] = ReadText(key, kMidiPortMetricInstrument2);
    }
    g_portSettings.push_back(std::move(s));
    return S_OK;
  });
  // An input belongs to every output whose link is its identifier.
  for (MidiPortSettings& input : g_portSettings) {
    // An output without a link holds the null GUID too, so an input with a null identifier would
    // otherwise be tied to every unlinked output.
    if (input.output || IsNull(input.identity)) continue;
    for (const MidiPortSettings& output : g_portSettings) {
      if (output.output && IsEqualGUID(output.link, input.identity)) input.linkedOutputs.push_back(output.name);
    }
  }
  return hr;
}

HRESULT MidiPorts_SaveSettings(HQZMETRIC applicationKey) {
  return EachPortKey(applicationKey, [](HQZMETRIC key, uint8_t& flag, BOOL output, const QzMixerMidiPort& port) {
    HRESULT hr = QzSetMetric(key, kMidiPortMetricEnabled, flag ? 1 : 0);
    if (FAILED(hr)) return hr;
    MidiPortSettings made;
    const MidiPortSettings* s = Find(output, port.name);
    if (!s) {
      // A port that came after the load gets its identifier now.
      made.output = output;
      made.name = port.name;
      if (FAILED(CoCreateGuid(&made.identity))) made.identity = GUID{};
      s = &made;
    }
    if (!IsNull(s->identity)) QzSetMetricBinary(key, kMidiPortMetricIdentity, &s->identity, sizeof(GUID));
    hr = WriteText(key, kMidiPortMetricDisplayName, s->displayName);
    if (output && SUCCEEDED(hr)) {
      // Deleting the metric keeps a link that is no longer set from coming back at the next load.
      if (IsNull(s->link)) QzDeleteMetric(key, kMidiPortMetricLink);
      else QzSetMetricBinary(key, kMidiPortMetricLink, &s->link, sizeof(GUID));
      hr = WriteText(key, kMidiPortMetricInstrument1, s->instrument[0]);
      if (SUCCEEDED(hr)) hr = WriteText(key, kMidiPortMetricInstrument2, s->instrument[1]);
    }
    return hr;
  });
}

const MidiPortSettings* MidiPorts_FindSettings(BOOL output, const wchar_t* name) { return Find(output, name); }

// Changes the copy in memory only; MidiPorts_SaveSettings writes it out. A null display name
// clears it, and a port the load did not see gives S_FALSE.
HRESULT MidiPorts_SetDisplayName(BOOL output, const wchar_t* name, const wchar_t* displayName) {
  MidiPortSettings* s = Find(output, name);
  if (!s) return S_FALSE;
  s->displayName = displayName ? displayName : L"";
  return S_OK;
}

namespace {

// The listed port objects a refresh hands back to the lists in place of new
// ones (with a reference each), by direction and name.
struct KeptPort {
  BOOL output;
  std::wstring name;
  IQzMidiPort* port;
};

// The pointer is borrowed: the reference stays with the kept list.
IQzMidiPort* KeptPortOf(const std::vector<KeptPort>* kept, BOOL output, const wchar_t* name) {
  if (kept)
    for (const KeptPort& k : *kept)
      if (k.output == output && k.name == name) return k.port;
  return nullptr;
}

// Brings the mixer and the port lists into line with the flags. The visitor answers S_OK even when
// a port cannot be switched on or made, because a failure would end ForEachPort and leave out the
// ports after it.
int32_t EnumeratePorts(const std::vector<KeptPort>* kept) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return 0;
  int32_t joined = 0;
  for (BOOL output : {TRUE, FALSE}) {
    ForEachPort(engine, output, [&](int32_t i, int32_t n, const QzMixerMidiPort& port) {
      // A port whose flag was cleared is switched off in the mixer.
      if (!FlagsOf(output)[n]) {
        if (port.enabled) engine->SetMidiPortEnabled(output, i, FALSE);
        return S_OK;
      }
      if (FAILED(engine->SetMidiPortEnabled(output, i, TRUE))) return S_OK;
      // A port listed already (an earlier activation) is not listed twice.
      if (output ? HostMixer_FindMIDIOutPortByName(port.name) : HostMixer_FindMIDIInPortByName(port.name))
        return S_OK;
      IQzMidiPort* object = KeptPortOf(kept, output, port.name);
      // A kept object gets a reference here and a new one comes with its own, so the single
      // Release below suits both.
      if (object) object->AddRef();
      else if (FAILED(QzMidiPort_CreateDevicePort(port.driverType, -1, port.name, &object))) return S_OK;
      const HRESULT hr = output ? HostMixerEngine_UpdateMIDIOutPort(object, TRUE)
                                : HostMixerEngine_UpdateMIDIInPort(object, TRUE);
      object->Release();
      if (hr == S_OK) ++joined;
      return S_OK;
    });
  }
  return joined;
}

}  // namespace

int32_t HostMixer_EnumerateMIDIPorts() { return EnumeratePorts(nullptr); }

std::vector<std::wstring> HostMixer_EnabledMIDIPortNames(BOOL output) {
  std::vector<std::wstring> names;
  if (QzMixerEngine* engine = HostMixer_GetEngine())
    ForEachPort(engine, output, [&](int32_t, int32_t n, const QzMixerMidiPort& port) {
      // This goes by the preference flag, so a port the mixer failed to switch on is named as
      // well.
      if (FlagsOf(output)[n] && port.name[0]) names.emplace_back(port.name);
      return S_OK;
    });
  return names;
}

std::vector<std::wstring> HostMixer_PlayedMIDIOutPortNames() {
  std::vector<std::wstring> names = HostMixer_EnabledMIDIPortNames(TRUE);
  const int32_t count = HostMixerEngine_CountMIDIOutPorts(TRUE);
  // Each listed port claimed through its use bits is struck from the enabled names: with A and B
  // enabled and B claimed, A is left. A port without the use interface counts as unclaimed.
  for (int32_t n = 0; n < count; ++n) {
    IQzMidiPort* port = HostMixerEngine_GetMIDIOutPort(n);
    IQzMidiPortUse* use = nullptr;
    if (!port || FAILED(port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use))) || !use) continue;
    const bool claimed = (use->GetUseBits() & kMidiPortUseClaimed) != 0;
    use->Release();
    if (!claimed) continue;
    wchar_t name[kMidiPortNameChars] = {};
    port->GetName(name, kMidiPortNameChars);
    names.erase(std::remove(names.begin(), names.end(), std::wstring(name)), names.end());
  }
  return names;
}

namespace {
// Holds at most one input for an output. MidiPorts_SaveSettings does not write these pairs.
std::vector<std::pair<std::wstring, std::wstring>> g_thruSources;  // (output, input)
}  // namespace

// The old pair goes before the new one is added, so a null or empty input simply removes the
// route.
void HostMixer_SetMIDIThruSource(const wchar_t* output, const wchar_t* input) {
  if (!output) return;
  auto it = std::find_if(g_thruSources.begin(), g_thruSources.end(), [&](const auto& r) { return r.first == output; });
  if (it != g_thruSources.end()) g_thruSources.erase(it);
  if (input && *input) g_thruSources.emplace_back(output, input);
}

std::wstring HostMixer_MIDIThruSource(const wchar_t* output) {
  for (const auto& r : g_thruSources)
    if (output && r.first == output) return r.second;
  return L"";
}

// Gives the routes whose two ends are both enabled. A route with a disabled end stays in
// g_thruSources and shows up again once that port is enabled.
std::vector<std::pair<std::wstring, std::wstring>> HostMixer_MIDIThruRoutes() {
  std::vector<std::pair<std::wstring, std::wstring>> routes;
  const std::vector<std::wstring> inputs = HostMixer_EnabledMIDIPortNames(FALSE);
  for (const std::wstring& output : HostMixer_EnabledMIDIPortNames(TRUE)) {
    const std::wstring input = HostMixer_MIDIThruSource(output.c_str());
    if (!input.empty() && std::find(inputs.begin(), inputs.end(), input) != inputs.end())
      routes.emplace_back(output, input);
  }
  return routes;
}

HRESULT HostMixer_ListenToMIDIInPorts() {
  // The names are taken from the flags as they stand now; a later change of flags needs another
  // call.
  const std::vector<std::wstring> names = HostMixer_EnabledMIDIPortNames(FALSE);
  return QzMidiSystemIn_SetEngineDevices(&names);
}

// The mixer's ports come first, enabled or not, then the system devices not named yet: A, B from
// the mixer and B, C from the system give A, B, C.
std::vector<std::wstring> HostMixer_MIDIOutPortNames() {
  std::vector<std::wstring> names;
  if (QzMixerEngine* engine = HostMixer_GetEngine())
    ForEachPort(engine, TRUE, [&](int32_t, int32_t, const QzMixerMidiPort& port) {
      if (port.name[0]) names.emplace_back(port.name);
      return S_OK;
    });
  for (std::wstring& name : QzMidiSystemOut_DeviceNames())
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  return names;
}

void HostMixer_ReleaseMIDIPorts() {
  // Removing a port moves the next one to index 0. The break keeps a port that cannot be removed
  // from holding the loop forever.
  for (IQzMidiPort* port; (port = HostMixerEngine_GetMIDIOutPort(0)) != nullptr;)
    if (HostMixerEngine_UpdateMIDIOutPort(port, FALSE) != S_OK) break;
  for (IQzMidiPort* port; (port = HostMixerEngine_GetMIDIInPort(0)) != nullptr;)
    if (HostMixerEngine_UpdateMIDIInPort(port, FALSE) != S_OK) break;
}

namespace {

bool ClaimedByADriver(IQzMidiPort* port) {
  IQzMidiPortUse* use = nullptr;
  if (!port || FAILED(port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use))) || !use) return false;
  const bool claimed = (use->GetUseBits() & kMidiPortUseClaimed) != 0;
  use->Release();
  return claimed;
}

}  // namespace

int32_t HostMixer_RefreshMIDIPorts() {
  std::vector<KeptPort> kept;
  try {
    for (BOOL output : {TRUE, FALSE}) {
      const int32_t count = output ? HostMixerEngine_CountMIDIOutPorts(TRUE) : HostMixerEngine_CountMIDIInPorts(TRUE);
      for (int32_t n = 0; n < count; ++n) {
        IQzMidiPort* port = output ? HostMixerEngine_GetMIDIOutPort(n) : HostMixerEngine_GetMIDIInPort(n);
        wchar_t name[kMidiPortNameChars] = {};
        if (!ClaimedByADriver(port) || FAILED(port->GetName(name, kMidiPortNameChars)) || !name[0]) continue;
        // The entry is stored before the reference is taken, so a push_back that throws leaves no
        // reference behind.
        kept.push_back({output, name, port});
        port->AddRef();
      }
    }
  } catch (const std::bad_alloc&) {
    // The claimed ports not kept yet are listed again as new ones, without their claims.
  }
  // The lists must be emptied first, as EnumeratePorts passes over names already listed. The
  // references in `kept` hold the claimed objects through this, and are given up only after the
  // relisting.
  HostMixer_ReleaseMIDIPorts();
  const int32_t joined = EnumeratePorts(&kept);
  for (const KeptPort& k : kept) k.port->Release();
  return joined;
}

int32_t HostMixer_SilenceMIDIOutputs() {
  int32_t told = 0;
  // The count is asked for again at each turn, so the index stays within the list as it is then.
  for (int32_t n = 0; n < HostMixerEngine_CountMIDIOutPorts(TRUE); ++n) {
    IQzMidiPort* port = HostMixerEngine_GetMIDIOutPort(n);
    if (!port) continue;
    MIDIEngine_SendAllNotesOff(nullptr, port);
    ++told;
  }
  return told;
}
