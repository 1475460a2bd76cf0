#include "preview/previewwindow/previewpackagedrop.h"

#include <objbase.h>

#include <cstring>
#include <vector>

#include "kernel/videofx/qzfxpackage.h"
#include "model/core/projectaccessors.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/fxpackages.h"
#include "ui/fxpackagebox.h"
#include "ui/plugindragformat.h"
#include "video/edits/videofxedits.h"

namespace {

bool IsVideoFilterPackage(const PlugInDragRecord& r) {
  return r.kind == kPlugInDragPackage && (r.flags & kPlugInDragVideo) && r.plugInClass == kFxPackageVideoFilter;
}

QZFXPACKAGE PackageNamed(const wchar_t* name) {
  QZFXPACKAGE package{};
  lstrcpynW(package.name, name, kQzFxPackagePathChars);
  return package;
}

// The package's chain data in a block of exactly its size (the chain reader
// reads to the block's end); its kind in `kind`.
HRESULT ReadPackage(const PlugInDragRecord& r, HGLOBAL* data, int32_t* kind) {
  *data = nullptr;
  CFXPackageManager** manager = FXPackageManager_Global();
  if (!manager || !*manager) return E_UNEXPECTED;
  const QZFXPACKAGE package = PackageNamed(r.name);
  QZFXPACKAGEINFO info{};
  HRESULT hr = (*manager)->GetPackageInfo(&info, &package);
  if (FAILED(hr)) return hr;
  *kind = info.kind;
  IStream* stream = nullptr;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = (*manager)->LoadPackageData(stream, &package);
  STATSTG stat{};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  HGLOBAL source = nullptr;
  if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream, &source);
  const SIZE_T size = static_cast<SIZE_T>(stat.cbSize.QuadPart);
  if (SUCCEEDED(hr)) {
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    void* to = copy ? GlobalLock(copy) : nullptr;
    const void* from = GlobalLock(source);
    if (to && from) {
      std::memcpy(to, from, size);
      *data = copy;
    } else {
      hr = E_OUTOFMEMORY;
    }
    if (from) GlobalUnlock(source);
    if (to) GlobalUnlock(copy);
    if (!*data && copy) GlobalFree(copy);
  }
  stream->Release();
  return hr;
}

// How many effects the data gives, and whether it reads whole.
HRESULT TryRead(QZPROJECT* project, HGLOBAL data, int* effects) {
  CVideoEffectChain* scratch = nullptr;
  const HRESULT hr =
      VideoFx_LoadChainData(&scratch, data, project, kVideoFxOwnerProject, kVideoFxNoLength, FALSE, FALSE);
  *effects = VideoEffectChain_Count(scratch);
  delete scratch;
  return hr;
}

// The package's data when it is to be applied (whole, or what the user agreed to), else null.
HGLOBAL Accepted(QZPROJECT* project, const PlugInDragRecord& r, HWND owner) {
  HGLOBAL data = nullptr;
  int32_t kind = 0;
  HRESULT hr = ReadPackage(r, &data, &kind);
  int effects = 0;
  if (SUCCEEDED(hr)) {
    if (kind != kFxPackageVideoFilter) {  // the store knows it as another kind now
      GlobalFree(data);
      return nullptr;
    }
    hr = TryRead(project, data, &effects);
    if (SUCCEEDED(hr)) return data;
  }
  const int answer = FxPackageBox_AskAboutFailedLoad(owner, hr, r.name);
  if (answer == kPackageLoadWhatCan && effects > 0) return data;
  if (data) GlobalFree(data);
  if (answer == kPackageLoadWhatCan) FxPackageBox_ShowNoneLoaded(owner);
  if (answer == kPackageRemove) FxPackageBox_Remove(r.classId, r.name);
  return nullptr;
}

}  // namespace

bool PreviewPackages_Offered(const PlugInDrag& drag) {
  for (const PlugInDragItem& item : drag.items)
    if (IsVideoFilterPackage(item.record)) return true;
  return false;
}

bool PreviewPackages_Apply(QZPROJECT* project, const PlugInDrag& drag, HWND owner) {
  if (!project) return false;
  std::vector<HGLOBAL> packages;
  for (const PlugInDragItem& item : drag.items)
    if (IsVideoFilterPackage(item.record))
      if (HGLOBAL data = Accepted(project, item.record, owner)) packages.push_back(data);
  if (packages.empty()) return false;
  const int context = Project_GetActiveVideoContext(project, FALSE);
  const int before = VideoEffectChain_Count(Project_GetVideoOutputFX(project, context, 0));
  VideoFx_DropPackageOnVideoOutput(project, packages.data(), static_cast<int>(packages.size()), TRUE);
  for (HGLOBAL data : packages) GlobalFree(data);
  return VideoEffectChain_Count(Project_GetVideoOutputFX(project, context, 0)) != before;
}
