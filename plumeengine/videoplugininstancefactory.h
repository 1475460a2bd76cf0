// Making and reading effect instances of each class: DirectX Transform
// filters and the host's own plug-ins, and the take-over of an old filter
// record by a plug-in that declares the old filter's CLSID (uplift).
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
// An old DirectX Transform record taken over by the descriptor's plug-in: its
// state and keyframes go to the plug-in's uplift action, whose answer is the
// result; the instance comes back also with a failure when the record's
// header was read (the caller frees it).
CVideoPluginInstance* VideoPluginInstance_ReadUplift(const VideoPlugInDescriptor* descriptor, IStream* stream,
                                                     DWORD flags, HRESULT* result);
// The record of the host's own plug-ins. A plug-in that is not installed
// gives REGDB_E_CLASSNOTREG with its id string in `name` and the stream
// positioned after the record.
CVideoPluginInstance* VideoPluginInstance_ReadPlume(IStream* stream, DWORD flags, HRESULT* result, wchar_t* name,
                                                    int nameSize);
// A DirectX Transform filter's record, old CLSIDs translated; on failure its
// CLSID as text goes to `name`. A filter missing from the plug-in list gives
// REGDB_E_CLASSNOTREG and is not made; one that faults or throws as it is
// made, started or given its first state gives no instance, its objects let
// go of, and one line in the render log. An older version's record that no
// plug-in took over is stepped over whole (REGDB_E_CLASSNOTREG, its CLSID as
// text in `name`), so that the records after it can be read.
CVideoPluginInstance* VideoPluginInstance_ReadDXTransform(IStream* stream, DWORD flags, HRESULT* result,
                                                          wchar_t* name, int nameSize);
