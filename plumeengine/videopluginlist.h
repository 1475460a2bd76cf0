// The program's list of every video plug-in it can instantiate, filled API
// by API (videopluginapis.h): the DirectX Transform filters of the kernel's
// filter table first, then the plug-in manager's Plume plug-ins (one
// descriptor per plug-in and context).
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
#include "plumeengine/videopluginapis.h"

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
  // One of the plug-in manager's Plume plug-ins, read through the catalog.
  VideoPlugInDescriptor(CPlumePlugIn* plugin, const IPlumePlugInCatalog* catalog);
  // A DirectX Transform filter of the kernel's table.
  explicit VideoPlugInDescriptor(const QZVIDEOFILTERRECORD* filter);

  // The API the class is loaded through (videopluginapis.h).
  const VideoPlugInApi& Api() const { return *api_; }

  // Neither is owned by the descriptor; null for the other API.
  CPlumePlugIn* PlumePlugIn() const { return plugin_; }
  const QZVIDEOFILTERRECORD* Filter() const { return filter_; }
  const IPlumePlugInCatalog* Catalog() const { return catalog_; }

  // The filter's kind word, or the kind that follows from the plug-in's context.
  int32_t GetKind() const { return api_->kind(*this); }
  // Writes the id string. A size of 0 or less writes nothing and returns the
  // size; a CLSID that cannot be written leaves the buffer untouched.
  HRESULT GetIdString(wchar_t* buffer, int size) const;
  // The name the windows show (the filter's display name, the plug-in's label); never null.
  const wchar_t* GetName() const { return api_->displayName(*this); }
  // kVideoPlugInClass* flags.
  uint32_t ClassFlags() const { return api_->classFlags(*this); }
  // A new instance of the plug-in (see videoplugininstancefactory.h).
  CVideoPluginInstance* CreateInstance(HRESULT* result) const { return api_->createInstance(this, result); }

 private:
  const VideoPlugInApi* api_;
  CPlumePlugIn* plugin_ = nullptr;
  const QZVIDEOFILTERRECORD* filter_ = nullptr;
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
  // Appends, API by API in the table's order, a descriptor for every class
  // the sources hold: every filter record (table order), then every non-null
  // plug-in of the catalog (its order). A descriptor that cannot be
  // allocated is left out. Either source may be null. The table and the
  // catalog must outlive the list.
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
  // What the list was filled from (the APIs' look-ups read it).
  const VideoPlugInSources& Sources() const { return sources_; }

 private:
  tQZLIST* list_ = nullptr;
  VideoPlugInSources sources_ = {};
};

// The program-wide list: start-up builds it after both scans, shutdown frees it.
HRESULT VideoPlugInList_Startup(const tQZLIST* filterTable, const IPlumePlugInCatalog* catalog);
void VideoPlugInList_Shutdown();
// Null before start-up and after shutdown.
const VideoPlugInList* VideoPlugInList_Get();
