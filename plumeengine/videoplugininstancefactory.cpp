#include "plumeengine/videoplugininstancefactory.h"

#include <new>

#include "kernel/base/qzlist.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "plumeengine/videoplugininstancedxt.h"
#include "plumeengine/videopluginlist.h"

namespace {

// Old filter CLSIDs and the ones that replace them, in pairs.
const GUID kClsidTranslation[2] = {
    {0x5b934f21, 0x5251, 0x11d2, {0x95, 0xcc, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}},
    {0xa6c9ef42, 0x1467, 0x47be, {0x8d, 0xff, 0x0f, 0xc2, 0xfe, 0xc0, 0x75, 0x02}},
};

}  // namespace

CVideoPluginInstance* VideoPluginInstance_CreatePlume(const VideoPlugInDescriptor*, HRESULT* result) {
  if (result) *result = E_NOTIMPL;
  return nullptr;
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

CVideoPluginInstance* VideoPluginInstance_ReadPlume(IStream*, DWORD, HRESULT* result, wchar_t* name, int nameSize) {
  if (result) *result = E_NOTIMPL;
  if (name && nameSize > 0) name[0] = 0;
  return nullptr;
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
