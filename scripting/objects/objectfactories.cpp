/*
 * Builds the table that joins script names to the functions making the matching objects, and hands
 * it to the shared factory table. The factories defined here take the root, the call's arguments
 * and an out pointer, and answer S_OK with an object or a failure with a null pointer. Types that
 * need no argument share one template; markers, bus effects, bus envelopes and plug-ins first read
 * an argument that selects what the object stands for.
 */
#include "scripting/objects/objectfactories.h"

#include "scripting/dockwindows/dockhost.h"
#include "scripting/effects/effectobject.h"
#include "scripting/effects/pluginnode.h"
#include "scripting/objectbase.h"
#include "scripting/objectkeys.h"
#include "scripting/motion/videomotionobject.h"
#include "scripting/render/renderer.h"
#include "scripting/objects/bus.h"
#include "scripting/objects/envelope.h"
#include "scripting/objects/event.h"
#include "scripting/objects/fileopen.h"
#include "scripting/objects/group.h"
#include "scripting/objects/marker.h"
#include "scripting/objects/media.h"
#include "scripting/objects/mediabin.h"
#include "scripting/objects/take.h"
#include "scripting/objects/track.h"
#include "scripting/scriptfactories.h"

namespace {

// Serves the types whose Create takes the root alone; arguments in the call are ignored.
template <typename Object>
HRESULT Make(ScriptRoot* root, const ScriptArgs&, IDispatch** out) {
  *out = Object::Create(root);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeMarkers(ScriptRoot* root, const ScriptArgs& args, IDispatch** out) {
  *out = nullptr;
  LONG kind = 0;
  HRESULT hr = args.Long(0, &kind);
  if (FAILED(hr)) return hr;
  // This Create reports an HRESULT of its own, so the object passes through a local and out stays
  // null when it fails.
  ScriptMarkerObject* markers = nullptr;
  if (FAILED(hr = ScriptMarkerObject::Create(root, kind, &markers))) return hr;
  *out = markers;
  return S_OK;
}

// The project's video output effects.
HRESULT MakeOutputEffects(ScriptRoot* root, const ScriptArgs&, IDispatch** out) {
  *out = ScriptEffectObject::Create(root, ScriptFxOwnerKey{});
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The effects of a bus: -2 the video bus (the video output's), else the
// plug-ins of the audio bus at the index (0 is bus A).
HRESULT MakeBusEffects(ScriptRoot* root, const ScriptArgs& args, IDispatch** out) {
  *out = nullptr;
  ScriptFxOwnerKey key;
  key.kind = ScriptFxOwnerKind::kAudioBus;
  const HRESULT hr = args.Long(0, &key.busIndex);
  if (FAILED(hr)) return hr;
  // Replaces the whole key, kind included: -2 ends with the default key that MakeOutputEffects
  // uses, while 0 keeps kAudioBus and busIndex 0.
  if (key.busIndex == kScriptVideoBus) key = ScriptFxOwnerKey{};
  *out = ScriptEffectObject::Create(root, key);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The envelopes of a bus: -2 the video bus, else the audio bus at the index (0 is bus A).
HRESULT MakeBusEnvelopes(ScriptRoot* root, const ScriptArgs& args, IDispatch** out) {
  *out = nullptr;
  LONG bus = 0;
  const HRESULT hr = args.Long(0, &bus);
  if (FAILED(hr)) return hr;
  *out = ScriptEnvelopeObject::CreateForBus(root, bus);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The first node of a walk of the plug-in tree from the folder of the kind.
HRESULT MakePlugIns(ScriptRoot* root, const ScriptArgs& args, IDispatch** out) {
  *out = nullptr;
  // A call without an argument uses kind 1; an argument that is given but cannot be read fails and
  // does not fall back to 1.
  LONG kind = 1;
  if (args.Has(0)) {
    const HRESULT hr = args.Long(0, &kind);
    if (FAILED(hr)) return hr;
  }
  *out = ScriptPlugInNodeObject::CreateForKind(root, kind);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The array has static storage, so its address stays good for as long as it is installed.
constexpr ScriptObjectFactory kFactories[] = {
    {L"Track", &Make<ScriptTrackObject>}, {L"Event", &Make<ScriptEventObject>}, {L"Take", &Make<ScriptTakeObject>},
    {L"Media", &Make<ScriptMediaObject>}, {L"Group", &Make<ScriptGroupObject>}, {L"Bins", &Make<ScriptMediaBinObject>},
    {L"Markers", &MakeMarkers}, {L"Renderer", &Make<ScriptRendererObject>},
    {L"PlugIns", &MakePlugIns}, {L"FileOpen", &Make<ScriptFileOpenObject>},
    {L"Bus", &Make<ScriptBusObject>}, {L"OutputEffects", &MakeOutputEffects}, {L"BusEffects", &MakeBusEffects},
    {L"BusEnvelopes", &MakeBusEnvelopes}, {L"CreateDockWindow", &ScriptDockWindows_Create},
    {L"VideoMotion", &Make<ScriptVideoMotionObject>},
};

}  // namespace

void ScriptObjects_InstallFactories() {
  ScriptFactories_Install(kFactories, static_cast<int>(sizeof(kFactories) / sizeof(kFactories[0])));
}

// A null table with a count of 0 takes the place of kFactories.
void ScriptObjects_UninstallFactories() { ScriptFactories_Install(nullptr, 0); }
