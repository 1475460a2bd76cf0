#include "plumeengine/videoplugininstancefactory.h"

#include <new>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "kernel/vocabulary/results.h"
#include "plumeengine/plumeparamcurve.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videoplugininstancedxt.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "plumeengine/videopluginlist.h"

namespace {

// Old filter CLSIDs and the ones that replace them, in pairs.
const GUID kClsidTranslation[2] = {
    {0x5b934f21, 0x5251, 0x11d2, {0x95, 0xcc, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}},
    {0xa6c9ef42, 0x1467, 0x47be, {0x8d, 0xff, 0x0f, 0xc2, 0xfe, 0xc0, 0x75, 0x02}},
};

constexpr wchar_t kUnknownName[] = L"Unknown";
// Words of the record header, after the size and the GUID.
constexpr int kHeaderKind = 5;
constexpr int kHeaderFlags = 8;
constexpr int kHeaderReserved = 9;
constexpr int kHeaderIdBytes = 10;
constexpr int kHeaderPresetBytes = 11;
constexpr uint32_t kMaxTextBytes = 4096;

}  // namespace

CVideoPluginInstance* VideoPluginInstance_CreatePlume(const VideoPlugInDescriptor* descriptor, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* instance = new (std::nothrow) CVideoPluginInstancePlume(descriptor, &hr);
  if (!instance) hr = E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete instance;
    instance = nullptr;
  }
  if (result) *result = hr;
  return instance;
}

CVideoPluginInstance* VideoPluginInstance_CreateDXTransform(const VideoPlugInDescriptor* descriptor,
                                                            HRESULT* result) {
  HRESULT hr = S_OK;
  auto* instance = new (std::nothrow) CVideoPluginInstanceDXTransform(descriptor, &hr);
  if (!instance) hr = E_OUTOFMEMORY;
  if (result) *result = hr;
  return instance;
}

CVideoPluginInstance* VideoPluginInstance_ReadUplift(const VideoPlugInDescriptor*, IStream*, DWORD, HRESULT* result) {
  if (result) *result = E_NOTIMPL;
  return nullptr;
}

CVideoPluginInstance* VideoPluginInstance_ReadPlume(IStream* stream, DWORD, HRESULT* result, wchar_t* name, int nameSize) {
  auto fail = [&](HRESULT hr) -> CVideoPluginInstance* {
    if (result) *result = hr;
    return nullptr;
  };
  if (name && nameSize > 0) lstrcpynW(name, kUnknownName, nameSize);
  if (!stream) return fail(E_POINTER);
  uint32_t header[kPlumeInstanceRecordSize / 4] = {};
  if (PlumeStream_Read(stream, header, 4) != S_OK || header[0] != kPlumeInstanceRecordSize ||
      PlumeStream_Read(stream, header + 1, kPlumeInstanceRecordSize - 4) != S_OK) {
    return fail(QZ_E_SHORTRECORD);
  }
  const int32_t kind = static_cast<int32_t>(header[kHeaderKind]);
  const uint32_t flags = header[kHeaderFlags];
  const uint32_t id_bytes = header[kHeaderIdBytes];
  const uint32_t preset_bytes = header[kHeaderPresetBytes];
  if (id_bytes == 0 || id_bytes > kMaxTextBytes || preset_bytes > kMaxTextBytes) return fail(QZ_E_SHORTRECORD);
  std::vector<wchar_t> id(id_bytes / sizeof(wchar_t) + 1, 0);
  std::vector<wchar_t> preset(preset_bytes / sizeof(wchar_t) + 1, 0);
  if (PlumeStream_Read(stream, id.data(), id_bytes) != S_OK) return fail(QZ_E_SHORTRECORD);
  if (PlumeStream_Read(stream, preset.data(), preset_bytes) != S_OK) return fail(QZ_E_SHORTRECORD);
  const VideoPlugInList* list = VideoPlugInList_Get();
  const VideoPlugInDescriptor* descriptor = list ? list->FindById(id.data(), kind) : nullptr;
  if (!descriptor || !descriptor->PlumePlugIn()) {
    // Not installed: its id for the message, and the stream left after the record.
    if (name && nameSize > 0) lstrcpynW(name, id.data(), nameSize);
    PlumeState_Skip(stream);
    return fail(REGDB_E_CLASSNOTREG);
  }
  HRESULT hr = S_OK;
  auto* instance = new (std::nothrow) CVideoPluginInstancePlume(descriptor, &hr);
  if (!instance) return fail(E_OUTOFMEMORY);
  if (SUCCEEDED(hr)) {
    instance->ReplaceFlags(flags);
    instance->reservedWord = static_cast<int32_t>(header[kHeaderReserved]);
    lstrcpynW(instance->presetName, preset.data(), kVideoFxPresetNameChars);
    hr = instance->ReadState(stream);
  }
  if (FAILED(hr)) {
    delete instance;
    return fail(hr);
  }
  if (result) *result = hr;
  return instance;
}

CVideoPluginInstance* VideoPluginInstance_ReadDXTransform(IStream* stream, DWORD flags, HRESULT* result,
                                                          wchar_t* name, int nameSize) {
  tQZLIST* made = nullptr;
  HRESULT hr = QzList_CreateEx(&made, sizeof(tQZVIDEOFILTERCACHE*), -1, -1, 0x40000000);
  CLSID clsid = {};
  if (SUCCEEDED(hr)) hr = tQZVIDEOFILTERCACHE::Create(stream, flags, made, kClsidTranslation, 1, &clsid, nullptr);
  tQZVIDEOFILTERCACHE* cache = SUCCEEDED(hr) && made->count ? *QzList_Item<tQZVIDEOFILTERCACHE*>(made, 0) : nullptr;
  if (made) QzList_Destroy(made);
  const VideoPlugInList* list = VideoPlugInList_Get();
  const VideoPlugInDescriptor* descriptor = list ? list->FindByClsid(clsid) : nullptr;
  CVideoPluginInstance* instance = nullptr;
  if (cache && !descriptor) hr = REGDB_E_CLASSNOTREG;
  if (SUCCEEDED(hr) && cache) {
    instance = new (std::nothrow) CVideoPluginInstanceDXTransform(descriptor, cache);
    if (instance) cache = nullptr;  // the instance owns it now
    else hr = E_OUTOFMEMORY;
  }
  QzVideoFilterCache_Free(cache);
  if (FAILED(hr) && name && nameSize > 0 && !StringFromGUID2(clsid, name, nameSize)) name[0] = 0;
  if (result) *result = hr;
  return instance;
}
