// The table of installed DirectX Transform filters. A filter's installer
// enters it under a registry key of the current user (one sub-key per filter,
// named by the filter's CLSID in registry form, with the values "Kind",
// "Flags" and "Name"); the plug-in host enumerates the key once at start-up
// and keeps the table for the whole run.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

// Where filters enter themselves unless a caller names another key.
inline constexpr wchar_t kQzVideoFilterRegistryKey[] = L"Software\\Tavro\\Video Transforms";
constexpr int kQzVideoFilterNameChars = 128;
// Flag word bit: the filter accepts floating-point pixels.
constexpr uint32_t kQzVideoFilterFloatPixels = 0x800;

// One installed filter. The CLSID comes first.
struct QZVIDEOFILTERRECORD {
  CLSID clsid;
  int32_t kind;     // 2 video effect, 3 compositor, 5 transition, 11 media generator
  uint32_t flags;   // kQzVideoFilter*
  wchar_t name[kQzVideoFilterNameChars];  // display name
};

// Fills a new table (a kernel list of QZVIDEOFILTERRECORD, its stride the
// record size) from the key under HKEY_CURRENT_USER (null: the default key),
// in the key's enumeration order. A missing key gives an empty table; a
// sub-key whose name is not a CLSID, or that has no name or kind, is left out.
HRESULT QzVideoPlugin_EnumeratePlugins(tQZLIST** table, const wchar_t* registryKey);
void QzVideoPlugin_FreePlugins(tQZLIST* table);

// The record with exactly this display name (case counts), or null.
const QZVIDEOFILTERRECORD* QzVideoPlugin_FindFilterByName(const tQZLIST* table, const wchar_t* name);
// The record of the CLSID, or null.
const QZVIDEOFILTERRECORD* QzVideoPlugin_FindFilterByClsid(const tQZLIST* table, REFCLSID clsid);

// Enters a filter under the key (null: the default key), replacing an entry
// of the same CLSID; RemoveFilter takes it out again (S_FALSE when absent).
HRESULT QzVideoPlugin_RegisterFilter(const wchar_t* registryKey, REFCLSID clsid, int32_t kind, uint32_t flags,
                                     const wchar_t* name);
HRESULT QzVideoPlugin_RemoveFilter(const wchar_t* registryKey, REFCLSID clsid);
