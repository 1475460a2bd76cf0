// The DirectX Transform row of the plug-in API table: the filters of the
// kernel's filter table, named by CLSID (or display name), made into
// CVideoPluginInstanceDXTransform, their records read through the kernel's
// filter cache.
#include <objbase.h>

#include <cwchar>
#include <new>

#include "kernel/videofx/qzvideofilters.h"
#include "plumeengine/videopluginapis.h"
#include "plumeengine/videoplugininstancefactory.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr int kClsidTextChars = 39;    // braces, 36 characters and the terminator
constexpr uint32_t kFilterThreadSafe = 0x400;  // flag word bit: renders on several threads at once

int ClassCount(const VideoPlugInSources& sources) { return sources.filterTable ? sources.filterTable->count : 0; }

VideoPlugInDescriptor* NewDescriptor(const VideoPlugInSources& sources, int index) {
  return new (std::nothrow) VideoPlugInDescriptor(QzList_Item<QZVIDEOFILTERRECORD>(sources.filterTable, index));
}

int32_t Kind(const VideoPlugInDescriptor& d) { return d.Filter()->kind; }

HRESULT IdString(const VideoPlugInDescriptor& d, wchar_t* buffer, int size) {
  wchar_t text[kClsidTextChars] = {};
  if (!StringFromGUID2(d.Filter()->clsid, text, kClsidTextChars)) return E_UNEXPECTED;
  return VideoPlugInApi_CopyId(buffer, size, text);
}

const wchar_t* DisplayName(const VideoPlugInDescriptor& d) { return d.Filter()->name; }

uint32_t ClassFlags(const VideoPlugInDescriptor& d) {
  uint32_t flags = 0;
  if (!(d.Filter()->flags & kFilterThreadSafe)) flags |= kVideoPlugInClassSerialRender;
  if (d.Filter()->flags & kQzVideoFilterFloatPixels) flags |= kVideoPlugInClassFloatPixels;
  return flags;
}

bool HasClsid(const VideoPlugInDescriptor& d, REFCLSID clsid) { return IsEqualCLSID(d.Filter()->clsid, clsid); }

// A CLSID (at most 39 characters are read), else a filter's exact display name; the kind is not compared.
const VideoPlugInDescriptor* FindById(const VideoPlugInList& list, const wchar_t* id, int32_t) {
  wchar_t text[kClsidTextChars + 1] = {};
  std::wcsncpy(text, id, kClsidTextChars);
  CLSID clsid = {};
  if (SUCCEEDED(CLSIDFromString(text, &clsid))) return list.FindByClsid(clsid);
  const QZVIDEOFILTERRECORD* record = QzVideoPlugin_FindFilterByName(list.Sources().filterTable, id);
  return record ? list.FindByClsid(record->clsid) : nullptr;
}

}  // namespace

const VideoPlugInApi kVideoPlugInApiDXTransform = {
    L"DirectX Transform",
    kVideoPlugInApiClsidIds | kVideoPlugInApiReadsOtherRecords,
    nullptr,
    &ClassCount,
    &NewDescriptor,
    &Kind,
    &IdString,
    &DisplayName,
    &ClassFlags,
    &HasClsid,
    nullptr,  // takes nothing over
    &FindById,
    &VideoPluginInstance_CreateDXTransform,
    nullptr,  // reads the records no other API claims
    &VideoPluginInstance_ReadDXTransform,
    nullptr,
};
