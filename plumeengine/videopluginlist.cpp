/*
 * Builds the program-wide list of plug-in descriptors and answers look-ups in it. Fill walks the
 * API table and lets each API count its classes and make their descriptors; the list owns these,
 * but not the sources they were made from. Look-ups by id, CLSID or GUID leave the matching to the
 * same table. g_started turns true only after a complete fill, so VideoPlugInList_Get returns null
 * rather than a half-built list.
 */
#include "plumeengine/videopluginlist.h"

#include <new>

#include "kernel/vocabulary/results.h"
#include "plumeengine/mediageneratorhost.h"

namespace {

constexpr DWORD kListFlags = 0x40000000;

VideoPlugInList g_list;
bool g_started = false;

}  // namespace

VideoPlugInDescriptor::VideoPlugInDescriptor(CPlumePlugIn* plugin, const IPlumePlugInCatalog* catalog)
    : api_(&kVideoPlugInApiPlume), plugin_(plugin), catalog_(catalog) {}

VideoPlugInDescriptor::VideoPlugInDescriptor(const QZVIDEOFILTERRECORD* filter)
    : api_(&kVideoPlugInApiDXTransform), filter_(filter) {}

int32_t VideoPlugIn_KindOfContext(PlumeContext context) {
  switch (context) {
    case kPlumeContextFilter: return kVideoPlugInKindEffect;
    case kPlumeContextCompositor: return kVideoPlugInKindCompositor;
    case kPlumeContextTransition: return kVideoPlugInKindTransition;
    case kPlumeContextGenerator: return kVideoPlugInKindGenerator;
    default: return kVideoPlugInKindNone;
  }
}

// The size is tested before the buffer, so a null buffer with size 0 returns 0, which reads as
// S_OK, and not E_POINTER.
HRESULT VideoPlugInDescriptor::GetIdString(wchar_t* buffer, int size) const {
  if (size <= 0) return size;
  if (!buffer) return E_POINTER;
  return api_->idString(*this, buffer, size);
}

HRESULT VideoPlugInList::Create() {
  if (list_) return S_FALSE;
  return QzList_CreateEx(&list_, sizeof(VideoPlugInDescriptor*), -1, -1, kListFlags);
}

HRESULT VideoPlugInList::Fill(const tQZLIST* filterTable, const IPlumePlugInCatalog* catalog) {
  if (!list_) return QZ_E_NOLIST;
  sources_ = VideoPlugInSources{filterTable, catalog};
  HRESULT hr = S_OK;
  for (int a = 0; a < VideoPlugInApi_Count() && SUCCEEDED(hr); ++a) {
    const VideoPlugInApi& api = *VideoPlugInApi_At(a);
    const int count = api.classCount(sources_);
    for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
      VideoPlugInDescriptor* descriptor = api.newDescriptor(sources_, i);
      if (!descriptor) continue;  // left out
      hr = QzList_InsertList(list_, list_->count, &descriptor, 1);
      // The list owns a descriptor only once it is inserted. The failed hr also ends both loops;
      // descriptors inserted earlier stay until Destroy.
      if (FAILED(hr)) delete descriptor;
    }
  }
  return hr;
}

void VideoPlugInList::Destroy() {
  if (!list_) return;
  // The list holds bare pointers, so the descriptors must go before it. Clearing list_ afterwards
  // lets a second call, such as the destructor's after shutdown, return at once.
  for (int i = 0; i < list_->count; ++i) delete *QzList_Item<VideoPlugInDescriptor*>(list_, i);
  QzList_Destroy(list_);
  list_ = nullptr;
  sources_ = {};
}

const VideoPlugInDescriptor* VideoPlugInList::At(int index) const {
  if (!list_ || index < 0 || index >= list_->count) return nullptr;
  return *QzList_Item<VideoPlugInDescriptor*>(list_, index);
}

const VideoPlugInDescriptor* VideoPlugInList::FindById(const wchar_t* id, int32_t kind) const {
  if (!id || !list_) return nullptr;
  const VideoPlugInApi* api = VideoPlugInApi_ForId(id);
  return api ? api->findById(*this, id, kind) : nullptr;
}

const VideoPlugInDescriptor* VideoPlugInList::FindByClsid(REFCLSID clsid) const {
  for (int i = 0; i < Count(); ++i) {
    const VideoPlugInDescriptor* d = At(i);
    // An API may leave this entry null, and its descriptors are then passed over; the first match
    // in list order wins.
    if (d->Api().hasClsid && d->Api().hasClsid(*d, clsid)) return d;
  }
  return nullptr;
}

const VideoPlugInDescriptor* VideoPlugInList::FindByUpliftGuid(REFGUID guid) const {
  for (int i = 0; i < Count(); ++i) {
    const VideoPlugInDescriptor* d = At(i);
    if (d->Api().takesOver && d->Api().takesOver(*d, guid)) return d;
  }
  return nullptr;
}

HRESULT VideoPlugInList_Startup(const tQZLIST* filterTable, const IPlumePlugInCatalog* catalog) {
  if (g_started) return S_FALSE;
  HRESULT hr = g_list.Create();
  if (SUCCEEDED(hr)) hr = g_list.Fill(filterTable, catalog);
  if (FAILED(hr)) {
    // Frees what a broken-off fill left, so a later start-up begins with an empty list.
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
