/*
 * Answers which row of the plug-in API table handles an index, an id string or a record's head. A
 * row's own prefix or claim is tried first, in table order. When none fits, the first row with the
 * matching capability takes the rest, so a null prefix or claim just passes the row over.
 */
#include "plumeengine/videopluginapis.h"

#include <cwchar>

#include "kernel/vocabulary/results.h"

namespace {

// Every plug-in API, in the order the plug-in list is filled.
const VideoPlugInApi* const kApis[] = {&kVideoPlugInApiDXTransform, &kVideoPlugInApiPlume};
constexpr int kApiCount = static_cast<int>(sizeof(kApis) / sizeof(kApis[0]));

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
  return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

const VideoPlugInApi* WithCapability(uint32_t capability) {
  for (const VideoPlugInApi* api : kApis)
    if (api->capabilities & capability) return api;
  return nullptr;
}

}  // namespace

HRESULT VideoPlugInApi_CopyId(wchar_t* buffer, int size, const wchar_t* text) {
  const size_t length = std::wcslen(text);
  // The terminator counts: the 38 characters of a braced CLSID need a size of 39, and at 38 only
  // 37 are copied before the null.
  if (length + 1 > static_cast<size_t>(size)) {
    std::wmemcpy(buffer, text, static_cast<size_t>(size) - 1);
    buffer[size - 1] = 0;
    return STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  std::wmemcpy(buffer, text, length + 1);
  return S_OK;
}

int VideoPlugInApi_Count() { return kApiCount; }

const VideoPlugInApi* VideoPlugInApi_At(int index) { return index >= 0 && index < kApiCount ? kApis[index] : nullptr; }

const VideoPlugInApi* VideoPlugInApi_ForId(const wchar_t* id) {
  if (!id) return nullptr;
  for (const VideoPlugInApi* api : kApis)
    if (api->idPrefix && StartsWith(id, api->idPrefix)) return api;
  return WithCapability(kVideoPlugInApiClsidIds);
}

const VideoPlugInApi* VideoPlugInApi_ForRecord(uint32_t size, REFGUID guid) {
  for (const VideoPlugInApi* api : kApis)
    if (api->claimsRecord && api->claimsRecord(size, guid)) return api;
  return WithCapability(kVideoPlugInApiReadsOtherRecords);
}
