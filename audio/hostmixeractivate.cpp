#include "audio/hostmixeractivate.h"

#include <cstdio>

#include "audio/hostmixer.h"
#include "audio/hostmixermidiports.h"
#include "audio/hostmixersink.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidimixerports.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"
#include "midi/devices/devicemanager.h"
#include "midi/midiengineobject.h"
#include "midi/timeservice.h"

namespace {

wchar_t g_masterPortLabel[QZDRIVERMODEL_NAME_CHARS] = {};

// The master's channel modes of the preference "default master bus mode".
constexpr int32_t kMasterModeStereo = 1, kMasterModeSurround = 2;
constexpr uint32_t kStereoChannels = 2, kSurroundChannels = 6;

// The kernel mixer is made in the preference's channel mode: stereo on two
// channels or 5.1 on six; any other value is repaired to stereo.
HRESULT ApplyMasterChannelMode(QzMixerEngine* engine) {
  if (g_appPrefs.defaultMasterBusMode != kMasterModeSurround) g_appPrefs.defaultMasterBusMode = kMasterModeStereo;
  const bool surround = g_appPrefs.defaultMasterBusMode == kMasterModeSurround;
  return engine->SetMasterMode(g_appPrefs.defaultMasterBusMode, surround ? kSurroundChannels : kStereoChannels);
}

// The model the kernel mixer plays through: the offered model of its driver's
// name, the first one for the default driver. Referenced; null when none is offered.
IQzDriverModel* PlayingModel(const QzMixerEngine* engine) {
  IQzEnumDriverModel* models = nullptr;
  if (FAILED(Mixer_EnumDriverModels(&models))) return nullptr;
  const wchar_t* wanted = engine->GetDriverName();
  IQzDriverModel* found = nullptr;
  for (IQzDriverModel* model = nullptr; !found && models->Next(1, &model, nullptr) == S_OK;) {
    wchar_t name[QZDRIVERMODEL_NAME_CHARS] = {};
    if (!wanted[0] || (SUCCEEDED(model->GetName(name, QZDRIVERMODEL_NAME_CHARS)) && lstrcmpW(name, wanted) == 0))
      found = model;
    else
      model->Release();
  }
  models->Release();
  return found;
}

}  // namespace

int32_t HostMixer_FindMasterPort(IQzDriverModel* model, const wchar_t* label) {
  if (!model || !label || !label[0]) return 0;
  IQzEnumDriverPorts* ports = nullptr;
  if (FAILED(model->EnumPlaybackPorts(&ports))) return 0;
  int32_t index = 0, found = -1;
  for (QzDriverPort port = {}; ports->Next(1, &port, nullptr) == S_OK; ++index)
    if (lstrcmpW(port.name, label) == 0) {
      found = index;
      break;
    }
  ports->Release();
  if (found >= 0) return found;
  wchar_t line[QZDRIVERMODEL_NAME_CHARS + 96];
  swprintf(line, QZDRIVERMODEL_NAME_CHARS + 96, L"Audio: the stored playback port \"%ls\" is not among the device's ports; its first port is used\n", label);
  OutputDebugStringW(line);
  return 0;
}

HRESULT HostMixer_ApplyMasterPort(const wchar_t* label) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return E_UNEXPECTED;
  IQzDriverModel* model = PlayingModel(engine);
  g_appPrefs.defaultMasterPort = HostMixer_FindMasterPort(model, label);
  if (model) model->Release();
  return engine->SetMasterPort(g_appPrefs.defaultMasterPort, label);
}

const wchar_t* HostMixer_GetMasterPortLabel() { return g_masterPortLabel; }

HRESULT HostMixer_ApplyMixerOption(BOOL on) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine || !engine->IsStopBypassedFx() == !on) return S_FALSE;
  return engine->SetStopBypassedFx(on);
}

HRESULT HostMixer_Activate(HQZMETRIC applicationKey) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return E_UNEXPECTED;
  // The system's MIDI devices are the mixer's MIDI ports of their driver type.
  HRESULT hr = QzMixer_AddSystemMidiPorts(engine, nullptr);
  if (FAILED(hr)) return hr;
  hr = MidiPorts_LoadSettings(applicationKey);
  if (FAILED(hr)) return hr;
  hr = ApplyMasterChannelMode(engine);
  if (FAILED(hr)) return hr;
  // The device manager gives each MIDI output its device from the same settings.
  if (MIDIDeviceManager_IsPresent()) MIDIDeviceManager_BindToOutputPorts(applicationKey, HostMixer_MIDIOutPortNames());
  g_masterPortLabel[0] = L'\0';
  if (applicationKey)
    QzGetMetricStringEx(applicationKey, kMetricDefaultMasterPortLabel, g_masterPortLabel,
                        QZDRIVERMODEL_NAME_CHARS, L"");
  hr = HostMixer_ApplyMasterPort(g_masterPortLabel);
  if (FAILED(hr)) return hr;
  HostMixer_EnumerateMIDIPorts();
  HostMixer_ListenToMIDIInPorts();
  IMixerHostSink* sink = nullptr;
  hr = HostMixerSink_Create(&sink);
  if (FAILED(hr)) return hr;
  hr = QzMixer_Open(engine, sink);
  sink->Release();
  if (FAILED(hr)) return hr;
  Mixer_SetActive(engine);
  // The kernel's plug-ins get the MIDI engine's musical-time service.
  if (CMIDIEngine* midi = MIDIEngine_Get()) {
    IUnknown* service = nullptr;
    if (SUCCEEDED(midi->QueryInterface(IID_IMIDIClassHostHelper, reinterpret_cast<void**>(&service)))) {
      engine->SetMusicalTimeService(service);
      service->Release();
    }
  }
  // The preference keeps bypassed effects running; the option stops them.
  HostMixer_ApplyMixerOption(g_enginePrefs.trackGraphSwitchOff ? FALSE : TRUE);
  return S_OK;
}

HRESULT HostMixer_Deactivate(HQZMETRIC applicationKey) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return S_FALSE;
  if (Mixer_IsActive(engine)) Mixer_SetActive(nullptr);
  // Nothing the MIDI outputs play sounds on once the mixer is closed.
  if (QzMixer_IsOpen(engine)) HostMixer_SilenceMIDIOutputs();
  engine->SetMusicalTimeService(nullptr);
  const HRESULT closed = QzMixer_Close(engine);
  HostMixerSink_Reset();
  HostMixer_ReleaseMIDIPorts();
  HRESULT saved = MidiPorts_SaveSettings(applicationKey);
  // The port devices' names, files and attached ports, as the user left them.
  if (SUCCEEDED(saved) && MIDIDeviceManager_IsPresent()) saved = MIDIDeviceManager_SavePortSettings(applicationKey);
  if (FAILED(saved)) return saved;
  return closed;
}
