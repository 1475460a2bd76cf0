// The program's list of every video plug-in it can instantiate: the
// DirectX Transform filters of the kernel's filter table first, then the
// plug-in manager's own plug-ins (one descriptor per plug-in and context).
// Effect chains make instances from descriptors; the project reader and the
// effect windows find descriptors again by id string, CLSID or uplift GUID.
// Built once at start-up, read from any thread without a lock, freed at
// shutdown after every chain is gone.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/videofx/qzvideofilters.h"
#include "plumeengine/plumeplugincatalog.h"

class CVideoPluginInstance;

// Descriptor kinds.
enum : int32_t {
  kVideoPlugInKindNone = 0,
  kVideoPlugInKindEffect = 2,
  kVideoPlugInKindCompositor = 3,
  kVideoPlugInKindTransition = 5,
  kVideoPlugInKindGenerator = 11,
};

// Characters of an id string: "{Plume:" + identifier + "}", or a CLSID.
constexpr int kVideoPlugInIdChars = 260;
inline constexpr wchar_t kPlumeIdPrefix[] = L"{Plume:";

class VideoPlugInDescriptor {
 public:
  // Own API 1: one of the plug-in manager's plug-ins, read through the catalog.
  VideoPlugInDescriptor(CPlumePlugIn* plugin, const IPlumePlugInCatalog* catalog)
      : ownApi(1), plugin_(plugin), catalog_(catalog) {}
  // Own API 0: a DirectX Transform filter of the kernel's table.
  explicit VideoPlugInDescriptor(const QZVIDEOFILTERRECORD* filter) : ownApi(0), plugin_(filter) {}

  const int32_t ownApi;  // 1 the host's own plug-in, 0 a DirectX Transform filter

  // Neither is owned by the descriptor; null for the other API.
  CPlumePlugIn* PlumePlugIn() const { return ownApi ? static_cast<CPlumePlugIn*>(const_cast<void*>(plugin_)) : nullptr; }
  const QZVIDEOFILTERRECORD* Filter() const {
    return ownApi ? nullptr : static_cast<const QZVIDEOFILTERRECORD*>(plugin_);
  }
  const IPlumePlugInCatalog* Catalog() const { return catalog_; }

  // The filter's kind word, or the kind that follows from the plug-in's context.
  int32_t GetKind() const;
  // Writes the id string. A size of 0 or less writes nothing and returns the
  // size; a CLSID that cannot be written leaves the buffer untouched.
  HRESULT GetIdString(wchar_t* buffer, int size) const;
  // A new instance of the plug-in (see videoplugininstancefactory.h).
  CVideoPluginInstance* CreateInstance(HRESULT* result) const;

 private:
  const void* plugin_;
  const IPlumePlugInCatalog* catalog_ = nullptr;
};

// The kind of a plug-in context: filter 2, compositor 3, transition 5,
// generator 11, any other 0.
int32_t VideoPlugIn_KindOfContext(PlumeContext context);

class VideoPlugInList {
 public:
  VideoPlugInList() = default;
  ~VideoPlugInList() { Destroy(); }
  VideoPlugInList(const VideoPlugInList&) = delete;
  VideoPlugInList& operator=(const VideoPlugInList&) = delete;

  // The empty list.
  HRESULT Create();
  // Appends a descriptor for every filter record (table order), then for
  // every non-null plug-in of the catalog (its order). A descriptor that
  // cannot be allocated is left out. Either source may be null. The table
  // and the catalog must outlive the list.
  HRESULT Fill(const tQZLIST* filterTable, const IPlumePlugInCatalog* catalog);
  // Frees every descriptor, then the list.
  void Destroy();

  int Count() const { return list_ ? list_->count : 0; }
  const VideoPlugInDescriptor* At(int index) const;

  // "{Plume:id}" finds the own plug-in with that identifier (case counts)
  // and the kind; anything else is read as a CLSID (at most 39 characters)
  // and then, failing that, as a filter's exact display name; neither of
  // those compares the kind.
  const VideoPlugInDescriptor* FindById(const wchar_t* id, int32_t kind) const;
  const VideoPlugInDescriptor* FindByClsid(REFCLSID clsid) const;
  const VideoPlugInDescriptor* FindByUpliftGuid(REFGUID guid) const;

 private:
  tQZLIST* list_ = nullptr;
  const tQZLIST* filters_ = nullptr;
};

// The program-wide list: start-up builds it after both scans, shutdown frees it.
HRESULT VideoPlugInList_Startup(const tQZLIST* filterTable, const IPlumePlugInCatalog* catalog);
void VideoPlugInList_Shutdown();
// Null before start-up and after shutdown.
const VideoPlugInList* VideoPlugInList_Get();
