// The FX package store: saved, named chains of plug-ins with their settings.
// Each package is one file "<name>.tavfx" in a folder (the default save path
// unless the caller names another): a 24-byte head (tag, version, kind, data
// size, CRC-32, a reserved word), the package's 16-byte id and the chain's
// stored form; the CRC covers the id and the data. The id is given by the
// first save and kept by every later save, rename or move of the file, so a
// package renamed outside the program is still the same package. Files of
// the first version have no id: theirs is made from their name (case
// ignored), and a rename here first writes that id into the file. A file
// whose head or data do not check out is refused with QZ_E_MALFORMED and
// nothing is loaded; a save goes to a side file first and replaces the
// package only once it is complete.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

constexpr int kQzFxPackagePathChars = 260;
inline constexpr wchar_t kQzFxPackageExtension[] = L".tavfx";
constexpr uint32_t kQzFxPackageTag = 0x58465654;  // "TVFX"
constexpr uint32_t kQzFxPackageVersion = 2;
constexpr uint32_t kQzFxPackageNamedVersion = 1;  // the first version: no id in the file
constexpr uint32_t kQzFxPackageHeadSize = 24;
constexpr uint32_t kQzFxPackageIdSize = 16;
// Packages larger than this are taken as damaged.
constexpr uint32_t kQzFxPackageMaxData = 64u << 20;

// Package kinds, the kind word the program stores with a package's data: up
// to 4 the audio branch.
enum : int32_t {
  kFxPackageAudio = 4,
  kFxPackageVideoFilter = 5,
  kFxPackageTransition = 6,
  kFxPackageGenerator = 7,
};

// Names one package.
struct QZFXPACKAGE {
  wchar_t folder[kQzFxPackagePathChars];   // empty: the default save path
  wchar_t name[kQzFxPackagePathChars];     // the name, without folder or extension
  wchar_t newName[kQzFxPackagePathChars];  // a rename's new name
};

// One entry of an enumeration or of GetPackageInfo.
struct QZFXPACKAGEINFO {
  wchar_t name[kQzFxPackagePathChars];
  int32_t kind;        // the kind the data was saved with (the package kinds above)
  uint32_t dataSize;   // bytes of the stored chain
  GUID id;             // the package's id (see above)
};

// The id of a package of the first version, made from its name.
GUID QzFxPackage_IdForName(const wchar_t* name);

// The folder used when a package names none. Set creates nothing; a save creates it.
HRESULT FXPackage_SetDefaultSavePath(const wchar_t* path);
HRESULT FXPackage_GetDefaultSavePath(wchar_t* buffer, int size);

// The source's stored form (IPersistStream::Save) as the package's data, kind 0.
HRESULT FXPackage_SavePackage(IPersistStream* source, const QZFXPACKAGE* package);
// The data handed in as the package's data, with its kind.
HRESULT FXPackage_SavePackageData(const void* data, uint32_t size, const QZFXPACKAGE* package, int32_t kind);
// The number of packages in the folder (null or empty: the default path); 0 for a missing folder.
HRESULT FXPackage_GetPackageCount(const wchar_t* folder, int* count);
// Checks the whole file, then hands the data to the target's IPersistStream::Load.
// `flags` and `reserved` are kept for the callers' own use and must be 0.
HRESULT FXPackage_LoadPackage(IPersistStream* target, const QZFXPACKAGE* package, DWORD flags, void* reserved);
// Checks the whole file, then writes the data to the stream.
HRESULT FXPackage_LoadPackageData(IStream* target, const QZFXPACKAGE* package);
HRESULT FXPackage_DeletePackage(const QZFXPACKAGE* package);
// Renames the package to its newName; E_ACCESSDENIED-like failures of the
// file system come back as they are, an existing target as HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS).
HRESULT FXPackage_RenamePackage(const QZFXPACKAGE* package);
// A new list (item QZFXPACKAGEINFO) of the folder's packages whose head
// checks out, sorted by name; the caller frees it with QzList_Destroy.
HRESULT FXPackage_CreateEnumerator(const wchar_t* folder, tQZLIST** list);
// The head of one package (its data is checked too).
HRESULT FXPackage_GetPackageInfo(QZFXPACKAGEINFO* info, const QZFXPACKAGE* package);
