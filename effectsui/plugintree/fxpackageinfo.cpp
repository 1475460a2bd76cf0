/*
 * Copies the package manager's list into plain records and looks packages up in them. Both
 * searches enumerate afresh on every call and return the first match; no list is kept here between
 * calls.
 */
#include "effectsui/plugintree/fxpackageinfo.h"

#include "plumeengine/fxpackages.h"

GUID FxPackage_IdForName(const wchar_t* name) { return QzFxPackage_IdForName(name); }

std::vector<FxPackageInfo> FxPackage_Enumerate() {
  std::vector<FxPackageInfo> out;
  CFXPackageManager** manager = FXPackageManager_Global();
  if (!manager || !*manager) return out;
  tQZLIST* list = nullptr;
  if (FAILED((*manager)->CreateEnumerator(nullptr, &list)) || !list) return out;
  for (int i = 0; i < list->count; ++i) {
    const auto* entry = QzList_Item<QZFXPACKAGEINFO>(list, i);
    FxPackageInfo info{};
    info.id = entry->id;
    lstrcpynW(info.name, entry->name, kPlugInNameChars);
    info.kind = entry->kind;
    // Kinds above the audio one count as video; the others get no media flag.
    info.mediaFlags = entry->kind > kFxPackageAudio ? kFxPackageMediaVideo : 0;
    out.push_back(info);
  }
  QzList_Destroy(list);
  return out;
}

// info may be null for a mere test of presence, and is left untouched on FALSE.
BOOL FxPackage_FindById(const GUID& id, FxPackageInfo* info) {
  for (const FxPackageInfo& one : FxPackage_Enumerate()) {
    if (!IsEqualGUID(one.id, id)) continue;
    if (info) *info = one;
    return TRUE;
  }
  return FALSE;
}

BOOL FxPackage_FindByName(const wchar_t* name, FxPackageInfo* info) {
  for (const FxPackageInfo& one : FxPackage_Enumerate()) {
    // A null name is compared as an empty one.
    if (lstrcmpiW(one.name, name ? name : L"") != 0) continue;
    if (info) *info = one;
    return TRUE;
  }
  return FALSE;
}
