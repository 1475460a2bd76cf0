#include "plumeengine/videopluginlist.h"

#include <objbase.h>

#include <cstring>
#include <cwchar>
#include <new>

#include "kernel/vocabulary/results.h"
#include "plumeengine/mediageneratorhost.h"
#include "plumeengine/videoplugininstancefactory.h"

namespace {

constexpr DWORD kListFlags = 0x40000000;
constexpr int kClsidTextChars = 39;  // braces, 36 characters and the terminator
constexpr int kPrefixChars = static_cast<int>(sizeof(kPlumeIdPrefix) / sizeof(wchar_t)) - 1;

VideoPlugInList g_list;
bool g_started = false;

HRESULT CopyText(wchar_t* buffer, int size, const wchar_t* text) {
  const size_t length = std::wcslen(text);
  if (length + 1 > static_cast<size_t>(size)) {
    std::wmemcpy(buffer, text, static_cast<size_t>(size) - 1);
    buffer[size - 1] = 0;
    return STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  std::wmemcpy(buffer, text, length + 1);
  return S_OK;
}

}  // namespace

int32_t VideoPlugIn_KindOfContext(PlumeContext context) {
  switch (context) {
    case kPlumeContextFilter: return kVideoPlugInKindEffect;
    case kPlumeContextCompositor: return kVideoPlugInKindCompositor;
    case kPlumeContextTransition: return kVideoPlugInKindTransition;
    case kPlumeContextGenerator: return kVideoPlugInKindGenerator;
    default: return kVideoPlugInKindNone;
  }
}

int32_t VideoPlugInDescriptor::GetKind() const {
  if (!ownApi) return Filter()->kind;
  return catalog_ ? VideoPlugIn_KindOfContext(catalog_->Context(PlumePlugIn())) : kVideoPlugInKindNone;
}

HRESULT VideoPlugInDescriptor::GetIdString(wchar_t* buffer, int size) const {
  if (size <= 0) return size;
  if (!buffer) return E_POINTER;
  if (!ownApi) {
    wchar_t text[kClsidTextChars] = {};
    if (!StringFromGUID2(Filter()->clsid, text, kClsidTextChars)) return E_UNEXPECTED;
    return CopyText(buffer, size, text);
  }
  wchar_t text[kVideoPlugInIdChars + 16] = {};
  const wchar_t* identifier = catalog_ ? catalog_->Identifier(PlumePlugIn()) : nullptr;
  _snwprintf(text, kVideoPlugInIdChars + 15, L"%ls%ls}", kPlumeIdPrefix, identifier ? identifier : L"");
  return CopyText(buffer, size, text);
}

CVideoPluginInstance* VideoPlugInDescriptor::CreateInstance(HRESULT* result) const {
  return ownApi ? VideoPluginInstance_CreatePlume(this, result) : VideoPluginInstance_CreateDXTransform(this, result);
}

HRESULT VideoPlugInList::Create() {
  if (list_) return S_FALSE;
  return QzList_CreateEx(&list_, sizeof(VideoPlugInDescriptor*), -1, -1, kListFlags);
}

HRESULT VideoPlugInList::Fill(const tQZLIST* filterTable, const IPlumePlugInCatalog* catalog) {
  if (!list_) return QZ_E_NOLIST;
  filters_ = filterTable;
  HRESULT hr = S_OK;
  auto append = [&](VideoPlugInDescriptor* descriptor) {
    if (!descriptor) return;  // left out
    hr = QzList_InsertList(list_, list_->count, &descriptor, 1);
    if (FAILED(hr)) delete descriptor;
  };
  for (int i = 0; filterTable && i < filterTable->count && SUCCEEDED(hr); ++i)
    append(new (std::nothrow) VideoPlugInDescriptor(QzList_Item<QZVIDEOFILTERRECORD>(filterTable, i)));
  for (int i = 0; catalog && i < catalog->Count() && SUCCEEDED(hr); ++i)
    if (CPlumePlugIn* plugin = catalog->At(i)) append(new (std::nothrow) VideoPlugInDescriptor(plugin, catalog));
  return hr;
}

void VideoPlugInList::Destroy() {
  if (!list_) return;
  for (int i = 0; i < list_->count; ++i) delete *QzList_Item<VideoPlugInDescriptor*>(list_, i);
  QzList_Destroy(list_);
  list_ = nullptr;
  filters_ = nullptr;
}

const VideoPlugInDescriptor* VideoPlugInList::At(int index) const {
  if (!list_ || index < 0 || index >= list_->count) return nullptr;
  return *QzList_Item<VideoPlugInDescriptor*>(list_, index);
}

const VideoPlugInDescriptor* VideoPlugInList::FindById(const wchar_t* id, int32_t kind) const {
  if (!id || !list_) return nullptr;
  const size_t length = std::wcslen(id);
  if (length >= static_cast<size_t>(kPrefixChars) && std::wcsncmp(id, kPlumeIdPrefix, kPrefixChars) == 0) {
    // The identifier lies between the prefix and the last character.
    if (length <= static_cast<size_t>(kPrefixChars) + 1) return nullptr;
    const size_t chars = length - kPrefixChars - 1;
    const wchar_t* wanted = id + kPrefixChars;
    for (int i = 0; i < Count(); ++i) {
      const VideoPlugInDescriptor* d = At(i);
      if (!d->ownApi || !d->Catalog()) continue;
      const wchar_t* identifier = d->Catalog()->Identifier(d->PlumePlugIn());
      if (identifier && std::wcslen(identifier) == chars && std::wcsncmp(identifier, wanted, chars) == 0 &&
          d->GetKind() == kind)
        return d;
    }
    return nullptr;
  }
  wchar_t text[kClsidTextChars + 1] = {};
  std::wcsncpy(text, id, kClsidTextChars);
  CLSID clsid = {};
  if (SUCCEEDED(CLSIDFromString(text, &clsid))) return FindByClsid(clsid);
  const QZVIDEOFILTERRECORD* record = QzVideoPlugin_FindFilterByName(filters_, id);
  return record ? FindByClsid(record->clsid) : nullptr;
}

const VideoPlugInDescriptor* VideoPlugInList::FindByClsid(REFCLSID clsid) const {
  for (int i = 0; i < Count(); ++i) {
    const VideoPlugInDescriptor* d = At(i);
    if (!d->ownApi && IsEqualCLSID(d->Filter()->clsid, clsid)) return d;
  }
  return nullptr;
}

const VideoPlugInDescriptor* VideoPlugInList::FindByUpliftGuid(REFGUID guid) const {
  for (int i = 0; i < Count(); ++i) {
    const VideoPlugInDescriptor* d = At(i);
    if (d->ownApi && d->Catalog() && d->Catalog()->DeclaresUpliftGuid(d->PlumePlugIn(), guid)) return d;
  }
  return nullptr;
}

HRESULT VideoPlugInList_Startup(const tQZLIST* filterTable, const IPlumePlugInCatalog* catalog) {
  if (g_started) return S_FALSE;
  HRESULT hr = g_list.Create();
  if (SUCCEEDED(hr)) hr = g_list.Fill(filterTable, catalog);
  if (FAILED(hr)) {
    g_list.Destroy();
    return hr;
  }
  g_started = true;
  return S_OK;
}

void VideoPlugInList_Shutdown() {
  MediaGeneratorHost_DropInstances();  // generated media that outlive the list keep no instance of its plug-ins
  g_list.Destroy();
  g_started = false;
}

const VideoPlugInList* VideoPlugInList_Get() { return g_started ? &g_list : nullptr; }
