#include "audio/hostmixermidiports.h"

#include <string>

#include "audio/hostmixer.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerengine.h"

namespace {

constexpr wchar_t kOutputsKey[] = L"MIDI\\Outputs\\";
constexpr wchar_t kInputsKey[] = L"MIDI\\Inputs\\";

uint8_t* FlagsOf(BOOL output) { return output ? g_enginePrefs.midiOutEnabled : g_enginePrefs.midiInEnabled; }

// Calls `visit(index in the mixer, position among the driver type's ports, port)`
// for each kernel mixer port of the preferences' driver type, in the mixer's order.
template <class Visit>
HRESULT ForEachPort(QzMixerEngine* engine, BOOL output, Visit visit) {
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
  if (!port.name[0]) return S_FALSE;
  const std::wstring path = std::wstring(output ? kOutputsKey : kInputsKey) + port.name;
  return QzMetric_OpenSubKey(applicationKey, path.c_str(), key);
}

template <class Step>
HRESULT EachPortKey(HQZMETRIC applicationKey, Step step) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!applicationKey || !engine) return S_FALSE;
  for (BOOL output : {TRUE, FALSE}) {
    const HRESULT hr = ForEachPort(engine, output, [&](int32_t, int32_t n, const QzMixerMidiPort& port) {
      HQZMETRIC key = nullptr;
      const HRESULT opened = OpenPortKey(applicationKey, output, port, &key);
      if (opened != S_OK) return opened;
      const HRESULT done = step(key, FlagsOf(output)[n]);
      QzMetric_Close(key);
      return done;
    });
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT MidiPorts_LoadSettings(HQZMETRIC applicationKey) {
  return EachPortKey(applicationKey, [](HQZMETRIC key, uint8_t& flag) {
    flag = QzGetMetric(key, kMidiPortMetricEnabled, 0) ? 1 : 0;
    return S_OK;
  });
}

HRESULT MidiPorts_SaveSettings(HQZMETRIC applicationKey) {
  return EachPortKey(applicationKey,
                     [](HQZMETRIC key, uint8_t& flag) { return QzSetMetric(key, kMidiPortMetricEnabled, flag ? 1 : 0); });
}

int32_t HostMixer_EnumerateMIDIPorts() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return 0;
  int32_t joined = 0;
  for (BOOL output : {TRUE, FALSE}) {
    ForEachPort(engine, output, [&](int32_t i, int32_t n, const QzMixerMidiPort& port) {
      if (!FlagsOf(output)[n] || FAILED(engine->SetMidiPortEnabled(output, i, TRUE))) return S_OK;
      // A port listed already (an earlier activation) is not listed twice.
      if (output ? HostMixer_FindMIDIOutPortByName(port.name) : HostMixer_FindMIDIInPortByName(port.name))
        return S_OK;
      IQzMidiPort* object = nullptr;
      if (FAILED(QzMidiPort_CreateDevicePort(port.driverType, -1, port.name, &object))) return S_OK;
      const HRESULT hr = output ? HostMixerEngine_UpdateMIDIOutPort(object, TRUE)
                                : HostMixerEngine_UpdateMIDIInPort(object, TRUE);
      object->Release();
      if (hr == S_OK) ++joined;
      return S_OK;
    });
  }
  return joined;
}

void HostMixer_ReleaseMIDIPorts() {
  for (IQzMidiPort* port; (port = HostMixerEngine_GetMIDIOutPort(0)) != nullptr;)
    if (HostMixerEngine_UpdateMIDIOutPort(port, FALSE) != S_OK) break;
  for (IQzMidiPort* port; (port = HostMixerEngine_GetMIDIInPort(0)) != nullptr;)
    if (HostMixerEngine_UpdateMIDIInPort(port, FALSE) != S_OK) break;
}
