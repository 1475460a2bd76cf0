// The plug-in APIs video plug-ins are loaded through, one const row each:
// the DirectX Transform filters of the kernel's filter table, and the Plume
// plug-ins (the OpenFX plug-ins the plug-in manager found). A row says how
// the API's classes are listed and found again, what they are called, how an
// instance is made and how the API's instance records are read back. The
// plug-in list, the instance loader, the generators and the plug-in windows
// call through the row of a descriptor and never ask which API it is; another
// API is one more row in the table of videopluginapis.cpp.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

class CVideoPluginInstance;
class VideoPlugInDescriptor;
class VideoPlugInList;
struct IPlumePlugInCatalog;

// What the list is filled from; either may be null. Each API reads its own.
struct VideoPlugInSources {
  const tQZLIST* filterTable;           // the kernel's DirectX Transform filters
  const IPlumePlugInCatalog* catalog;  // the plug-in manager's Plume plug-ins
};

// Capability flags of an API.
enum : uint32_t {
  // Its ids are CLSIDs (or a filter's display name): it answers the ids that
  // carry no API's prefix.
  kVideoPlugInApiClsidIds = 0x1,
  // It reads the instance records that no API claims by their head.
  kVideoPlugInApiReadsOtherRecords = 0x2,
  // Its plug-ins can take over another API's old records (uplift GUIDs).
  kVideoPlugInApiTakesOverRecords = 0x4,
  // The host's own effect interface (generated media key their renders by it).
  kVideoPlugInApiOwnInterface = 0x8,
};

// Flags of one class, as the plug-in windows show it.
enum : uint32_t {
  kVideoPlugInClassSerialRender = 0x1,  // its renders may not run on several threads at once
  kVideoPlugInClassFloatPixels = 0x2,   // it takes floating-point pixels
};

struct VideoPlugInApi {
  const wchar_t* name;    // "DirectX Transform", "Plume"
  uint32_t capabilities;  // kVideoPlugInApi*
  // The prefix of its id strings, or null (see kVideoPlugInApiClsidIds).
  const wchar_t* idPrefix;

  // Listing: how many classes the sources hold for it, and a new descriptor
  // of one (null: left out, as a null plug-in or a failed allocation).
  int (*classCount)(const VideoPlugInSources& sources);
  VideoPlugInDescriptor* (*newDescriptor)(const VideoPlugInSources& sources, int index);

  // One class.
  int32_t (*kind)(const VideoPlugInDescriptor& d);
  HRESULT (*idString)(const VideoPlugInDescriptor& d, wchar_t* buffer, int size);  // size > 0, buffer set
  const wchar_t* (*displayName)(const VideoPlugInDescriptor& d);                   // never null
  uint32_t (*classFlags)(const VideoPlugInDescriptor& d);                          // kVideoPlugInClass*
  // Null when the API's classes have no such thing.
  bool (*hasClsid)(const VideoPlugInDescriptor& d, REFCLSID clsid);
  bool (*takesOver)(const VideoPlugInDescriptor& d, REFGUID oldGuid);
  // Finds a class by an id this API answers (its prefix, or any other id).
  const VideoPlugInDescriptor* (*findById)(const VideoPlugInList& list, const wchar_t* id, int32_t kind);

  // Instances: a new one of a class (see VideoPlugInDescriptor::CreateInstance).
  CVideoPluginInstance* (*createInstance)(const VideoPlugInDescriptor* d, HRESULT* result);
  // Instance records: whether a record's head (its size and GUID) is one of
  // this API's (null: see kVideoPlugInApiReadsOtherRecords), and its reader
  // (the name of a plug-in that is not installed goes to `name`).
  bool (*claimsRecord)(uint32_t size, REFGUID guid);
  CVideoPluginInstance* (*readRecord)(IStream* stream, DWORD flags, HRESULT* result, wchar_t* name, int nameSize);
  // Reads another API's old record into a new instance of the class that
  // takes it over (null without kVideoPlugInApiTakesOverRecords).
  CVideoPluginInstance* (*readTakenOver)(const VideoPlugInDescriptor* d, IStream* stream, DWORD flags,
                                         HRESULT* result);
};

extern const VideoPlugInApi kVideoPlugInApiDXTransform;
extern const VideoPlugInApi kVideoPlugInApiPlume;

// The registered APIs in list order (DirectX Transform filters first).
int VideoPlugInApi_Count();
const VideoPlugInApi* VideoPlugInApi_At(int index);
// The API whose prefix the id starts with, else the one of CLSID ids.
const VideoPlugInApi* VideoPlugInApi_ForId(const wchar_t* id);
// The API that claims a record by its head, else the one that reads the others.
const VideoPlugInApi* VideoPlugInApi_ForRecord(uint32_t size, REFGUID guid);
// For the rows' id strings: copies the text, cut to the size (> 0) with
// STRSAFE_E_INSUFFICIENT_BUFFER when it does not fit.
HRESULT VideoPlugInApi_CopyId(wchar_t* buffer, int size, const wchar_t* text);
