// Stand-in until the instance classes exist: the instance class of the
// host's own plug-ins and the DirectX Transform instance class replace it.
// Until then no descriptor makes an instance: each call answers null with
// E_NOTIMPL, and a chain's insertion of the plug-in is refused unchanged.
#pragma once

#include <windows.h>
#include <objidl.h>

class CVideoPluginInstance;
class VideoPlugInDescriptor;

CVideoPluginInstance* VideoPluginInstance_CreatePlume(const VideoPlugInDescriptor* descriptor, HRESULT* result);
CVideoPluginInstance* VideoPluginInstance_CreateDXTransform(const VideoPlugInDescriptor* descriptor,
                                                            HRESULT* result);

// Readers of one instance record at the stream's position; each answers null
// with E_NOTIMPL and leaves the stream where it was.
// An old DirectX Transform record taken over by the descriptor's plug-in.
CVideoPluginInstance* VideoPluginInstance_ReadUplift(const VideoPlugInDescriptor* descriptor, IStream* stream,
                                                     DWORD flags, HRESULT* result);
// The record of the host's own plug-ins; the plug-in's id string goes to `name`.
CVideoPluginInstance* VideoPluginInstance_ReadPlume(IStream* stream, DWORD flags, HRESULT* result, wchar_t* name,
                                                    int nameSize);
// A DirectX Transform filter's record; its CLSID as text goes to `name`.
CVideoPluginInstance* VideoPluginInstance_ReadDXTransform(IStream* stream, DWORD flags, HRESULT* result,
                                                          wchar_t* name, int nameSize);
