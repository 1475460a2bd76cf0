// What the plug-in tree and its windows know of an FX package: its id, name,
// kind and media flags. The package store names packages by name and keeps
// each package's id in its file, so that the id stays the same from run to
// run and through a rename, here or outside the program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/videofx/qzfxpackage.h"  // the package kinds

constexpr int32_t kFxPackageMediaVideo = 2;

struct FxPackageInfo {
  GUID id;
  wchar_t name[kPlugInNameChars];
  int32_t kind;
  int32_t mediaFlags;
};

// The id a package of the store's first version has: made from its name.
GUID FxPackage_IdForName(const wchar_t* name);
// Every package of the program's package manager, sorted by name; none without a manager.
std::vector<FxPackageInfo> FxPackage_Enumerate();
// The package with the id; FALSE when the store has none.
BOOL FxPackage_FindById(const GUID& id, FxPackageInfo* info);
// The package of the name (case ignored); FALSE when the store has none.
BOOL FxPackage_FindByName(const wchar_t* name, FxPackageInfo* info);
