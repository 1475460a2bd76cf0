#include "effectsui/plugintree/fxpackageinfo.h"

#include <cwctype>

#include "plumeengine/fxpackages.h"

namespace {

uint64_t Fnv(const wchar_t* text, uint64_t seed) {
  uint64_t h = seed;
  for (const wchar_t* p = text; p && *p; ++p) {
    const uint32_t c = static_cast<uint32_t>(towlower(*p));
    for (int b = 0; b < 2; ++b) {
      h ^= (c >> (8 * b)) & 0xff;
      h *= 1099511628211ull;
    }
  }
  return h;
}

}  // namespace

GUID FxPackage_IdForName(const wchar_t* name) {
  const uint64_t a = Fnv(name, 14695981039346656037ull);
  const uint64_t b = Fnv(name, 0x84222325cbf29ce4ull ^ a);
  GUID id{};
  id.Data1 = static_cast<unsigned long>(a >> 32);
  id.Data2 = static_cast<unsigned short>(a >> 16);
  id.Data3 = static_cast<unsigned short>((a & 0x0fff) | 0x5000);  // a name-based id
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<unsigned char>(b >> (8 * i));
  id.Data4[0] = static_cast<unsigned char>((id.Data4[0] & 0x3f) | 0x80);
  return id;
}

std::vector<FxPackageInfo> FxPackage_Enumerate() {
  std::vector<FxPackageInfo> out;
  CFXPackageManager** manager = FXPackageManager_Global();
  if (!manager || !*manager) return out;
  tQZLIST* list = nullptr;
  if (FAILED((*manager)->CreateEnumerator(nullptr, &list)) || !list) return out;
  for (int i = 0; i < list->count; ++i) {
    const auto* entry = QzList_Item<QZFXPACKAGEINFO>(list, i);
    FxPackageInfo info{};
    info.id = FxPackage_IdForName(entry->name);
    lstrcpynW(info.name, entry->name, kPlugInNameChars);
    info.kind = entry->kind;
    info.mediaFlags = entry->kind > kFxPackageAudio ? kFxPackageMediaVideo : 0;
    out.push_back(info);
  }
  QzList_Destroy(list);
  return out;
}

BOOL FxPackage_FindById(const GUID& id, FxPackageInfo* info) {
  for (const FxPackageInfo& one : FxPackage_Enumerate()) {
    if (!IsEqualGUID(one.id, id)) continue;
    if (info) *info = one;
    return TRUE;
  }
  return FALSE;
}
