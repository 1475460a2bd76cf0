/*
 * Decides which soft synth ports receive MIDI input through the thru and changes the thru targets
 * to match. Both entry points first check the automatic routing preference, then get the soft
 * synth port interface, which is what the thru calls take. That interface is held only for the
 * length of the call and released on each path that obtained it.
 */
#include "model/mixer/midiroute.h"

#include "model/services/midithru.h"
#include "model/mixer/midiports.h"
#include "framework/appprefs.h"

namespace {

bool AutoRouting() { return g_appPrefs.routeMidiInputAutomatically != 0; }

// The information record of a plug-in; false when it has none.
bool InfoOf(IUnknown* plugIn, QZPLUGININFO* info) {
  *info = {};
  info->size = sizeof(*info);
  IQzPlugInInfo* described = nullptr;
  if (!plugIn || FAILED(plugIn->QueryInterface(IID_IQzPlugInInfo, reinterpret_cast<void**>(&described))) || !described)
    return false;
  const HRESULT hr = described->GetInfo(info);
  described->Release();
  return SUCCEEDED(hr);
}

// The plug-in of the port's soft synth, with a reference; null when none.
IUnknown* PlugInOfPort(IQzMidiPort* port) {
  IQzSoftSynth* synth = nullptr;
  if (FAILED(port->GetSoftSynth(&synth)) || !synth) return nullptr;
  IUnknown* plugIn = nullptr;
  synth->GetPlugIn(&plugIn);
  synth->Release();
  return plugIn;
}

bool IsRoutable(IQzMidiPort* port) {
  IUnknown* plugIn = PlugInOfPort(port);
  QZPLUGININFO info{};
  bool known = InfoOf(plugIn, &info);
  if (plugIn) plugIn->Release();
  if (known && (info.flags & QZPLUGININFO_F_NAMES_CLASS)) {
    MixerChannel* synth = Project_FindFirstSoftSynthByClass(App_CurrentProject, info.classId);
    // The flags now come from the first synth channel of the named class instead of the port's own
    // plug-in. If no such channel exists, the plug-in counts as unknown.
    known = synth && InfoOf(synth->GetSoftSynthPlugin(), &info);
  }
  // A plug-in without information is routable; only an explicit flag refuses it.
  return !known || !(info.flags & QZPLUGININFO_F_NOT_ROUTABLE);
}

IUnknown* SoftSynthPortOf(IUnknown* object) {
  IUnknown* port = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&port)))) return nullptr;
  return port;
}

}  // namespace

HRESULT Project_RemoveMidiPortFromThru(QZPROJECT* /*project*/, IUnknown* port) {
  if (!AutoRouting()) return S_FALSE;
  IUnknown* thruPort = SoftSynthPortOf(port);
  if (!thruPort) return S_FALSE;
  const HRESULT hr = MIDIEngine_RemoveThruSink(thruPort);
  thruPort->Release();
  return hr;
}

HRESULT MidiTrack_RouteThru(IQzMidiPort* trackPort, BOOL take) {
  if (!AutoRouting()) return S_FALSE;
  if (!trackPort) return MIDIEngine_ReleaseThru();
  if (!IsRoutable(trackPort)) return S_FALSE;
  IUnknown* thruPort = SoftSynthPortOf(trackPort);
  if (!thruPort) return MIDIEngine_ReleaseThru();
  HRESULT hr = S_OK;
  if (take) {
    // Releasing comes before adding, so that the new port does not join the earlier targets. If
    // the release fails, the port is not added.
    if (!g_appPrefs.allowMultipleAutoRoutes) hr = MIDIEngine_ReleaseThru();
    if (SUCCEEDED(hr)) hr = MIDIThru_AddTarget(thruPort);
  } else {
    hr = MIDIThru_RemoveTarget(thruPort);
  }
  thruPort->Release();
  return hr;
}
