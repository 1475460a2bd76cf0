// What the model asks of the video effects host: the installed video plug-ins
// by id, new instances of them, and instances read back from streams. The
// video effects host implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <objidl.h>

class CVideoEffectChain;
class CVideoPluginInstance;
class VideoPlugInDescriptor;  // the plug-in host's descriptor of an installed plug-in

struct IModelVideoEffects {
  // The descriptor of the installed plug-in of the kind (2 video effects,
  // 3 compositors, 5 transitions, 11 media generators) with the id; null when absent.
  virtual const VideoPlugInDescriptor* FindPluginById(const wchar_t* id, int kind) = 0;
  // A new instance of the descriptor's plug-in. It may come back with a
  // failure in `result`; the caller destroys it then. Null without memory.
  virtual CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor* descriptor, HRESULT* result) = 0;
  // Reads one instance record and appends it to the chain (uplifting old
  // records when allowed); null with the cause in `result` on any failure,
  // the plug-in's name or id in `name` where the record named one.
  virtual CVideoPluginInstance* LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD flags, HRESULT* result,
                                             wchar_t* name, int nameSize, BOOL allowUplift) = 0;

 protected:
  ~IModelVideoEffects() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// calls below give the quiet answer stated beside each.
// Returns the one it replaces.
IModelVideoEffects* ModelServices_SetVideoEffects(IModelVideoEffects* service);
IModelVideoEffects* ModelServices_GetVideoEffects();

// The video plug-in list's find by id; null without a host.
const VideoPlugInDescriptor* VideoPluginList_FindById(const wchar_t* id, int kind);
// A new instance of the descriptor; null and E_NOTIMPL without a host.
CVideoPluginInstance* VideoPlugInDescriptor_CreateInstance(const VideoPlugInDescriptor* descriptor, HRESULT* result);
// One instance read and appended; null and E_NOTIMPL without a host.
CVideoPluginInstance* VideoEffectChain_LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD flags,
                                                    HRESULT* result, wchar_t* name, int nameSize, BOOL allowUplift);
