// Making and reading effect instances of each class. The DirectX Transform
// class is real. The Plume parts are a stand-in until the instance class of
// the host's own plug-ins exists (it replaces them): they answer null with
// E_NOTIMPL, so a chain refuses such a plug-in and a project reports its
// effects as not loaded.
#pragma once

#include <windows.h>
#include <objidl.h>

class CVideoPluginInstance;
class VideoPlugInDescriptor;

CVideoPluginInstance* VideoPluginInstance_CreatePlume(const VideoPlugInDescriptor* descriptor, HRESULT* result);
// A new filter instance; it comes back with the failure when the filter cannot be made.
CVideoPluginInstance* VideoPluginInstance_CreateDXTransform(const VideoPlugInDescriptor* descriptor,
                                                            HRESULT* result);

// Readers of one instance record at the stream's position.
// An old DirectX Transform record taken over by the descriptor's plug-in (stand-in).
CVideoPluginInstance* VideoPluginInstance_ReadUplift(const VideoPlugInDescriptor* descriptor, IStream* stream,
                                                     DWORD flags, HRESULT* result);
// The record of the host's own plug-ins; the plug-in's id string goes to `name` (stand-in).
CVideoPluginInstance* VideoPluginInstance_ReadPlume(IStream* stream, DWORD flags, HRESULT* result, wchar_t* name,
                                                    int nameSize);
// A DirectX Transform filter's record, old CLSIDs translated; on failure its
// CLSID as text goes to `name`. A filter missing from the plug-in list gives
// REGDB_E_CLASSNOTREG.
CVideoPluginInstance* VideoPluginInstance_ReadDXTransform(IStream* stream, DWORD flags, HRESULT* result,
                                                          wchar_t* name, int nameSize);
