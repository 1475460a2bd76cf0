/*
 * Reads the video packages of a drag into memory blocks and asks the user about each one that does
 * not load whole. FxPackageBox_ReadDropped filters the items by their drag record and hands each
 * match to Accepted, which loads it through ReadPackage, tries it with the caller's check and, on
 * failure, turns the answer of the error box into a kept block, a removal or nothing. Removal goes
 * to g_remover when one is installed, else to the package store.
 */
#include "ui/fxpackagebox.h"

#include <objbase.h>

#include <cstring>

#include "kernel/base/qzservice.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/videofx/qzfxpackage.h"
#include "kernel/vocabulary/results.h"
#include "ui/plugindragformat.h"

namespace {

QzService<IFxPackageRemover> g_remover;  // none: the store deletes the file

// A null or empty string for the id is replaced by the built-in English text, so a box does not
// come up blank.
const wchar_t* PackageText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

bool IsVideoPackageOf(const PlugInDragRecord& r, int32_t kind) {
  return r.kind == kPlugInDragPackage && (r.flags & kPlugInDragVideo) && r.plugInClass == kind;
}

// A name of kQzFxPackagePathChars or more characters is cut to fit, terminating null included.
QZFXPACKAGE PackageNamed(const wchar_t* name) {
  QZFXPACKAGE package{};
  lstrcpynW(package.name, name, kQzFxPackagePathChars);
  return package;
}

// The package's chain data in a block of exactly its size (the chain reader
// reads to the block's end); its kind in `kind`.
HRESULT ReadPackage(const PlugInDragRecord& r, HGLOBAL* data, int32_t* kind) {
  *data = nullptr;
  const QZFXPACKAGE package = PackageNamed(r.name);
  QZFXPACKAGEINFO info{};
  HRESULT hr = FXPackage_GetPackageInfo(&info, &package);
  if (FAILED(hr)) return hr;
  *kind = info.kind;
  IStream* stream = nullptr;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = FXPackage_LoadPackageData(stream, &package);
  STATSTG stat{};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  HGLOBAL source = nullptr;
  if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream, &source);
  // The memory behind a stream can be larger than what was written to it, so the size comes from
  // Stat and not from GlobalSize.
  const SIZE_T size = static_cast<SIZE_T>(stat.cbSize.QuadPart);
  if (SUCCEEDED(hr)) {
    // A movable block of 0 bytes cannot be locked, which would pass for a lack of memory below;
    // hence at least 1 byte.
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
  // The stream was created to delete its memory on release, so `source` dies here and the copy has
  // to be finished before.
  stream->Release();
  return hr;
}

// The package's data when it is to be applied (whole, or what the user agreed to), else null.
HGLOBAL Accepted(const PlugInDragRecord& r, int32_t kind, HWND owner, const FxPackageCheck& check) {
  HGLOBAL data = nullptr;
  int32_t stored = 0;
  HRESULT hr = ReadPackage(r, &data, &stored);
  int effects = 0;
  if (SUCCEEDED(hr)) {
    if (stored != kind) {
      GlobalFree(data);
      return nullptr;
    }
    hr = check(data, &effects);
    if (SUCCEEDED(hr)) return data;
  }
  const int answer = FxPackageBox_AskAboutFailedLoad(owner, hr, r.name);
  // If ReadPackage failed, the check never ran and effects is still 0, so a Yes drops through to
  // the box that says nothing could be loaded.
  if (answer == kPackageLoadWhatCan && effects > 0) return data;
  if (data) GlobalFree(data);
  if (answer == kPackageLoadWhatCan) FxPackageBox_ShowNoneLoaded(owner);
  if (answer == kPackageRemove) FxPackageBox_Remove(r.classId, r.name);
  return nullptr;
}

}  // namespace

int FxPackageBox_AskAboutFailedLoad(HWND owner, HRESULT why, const wchar_t* name) {
  QzErrorHandler_DetailsAddString(why, PackageText(IDS_PKG_LOAD_CHOICES, L"Yes: load the plug-ins that can be loaded. "
                                                                        L"No: remove the package. Cancel: do neither."));
  const int answer =
      QzErrorHandler_MsgBox(owner, MB_YESNOCANCEL | MB_ICONWARNING, IDS_PKG_LOAD_OPERATION, QZ_E_FXPACKAGELOAD, name, 0);
  // IDNO is 7 and has to be translated to kPackageRemove (101); every answer but Yes and No
  // becomes 0.
  return answer == IDYES ? kPackageLoadWhatCan : answer == IDNO ? kPackageRemove : 0;
}

void FxPackageBox_ShowNoneLoaded(HWND owner) {
  QzErrorHandler_ShowText(owner, nullptr,
                          PackageText(IDS_PKG_NONE_LOADED, L"None of the plug-ins of the package could be loaded."),
                          MB_OK | MB_ICONEXCLAMATION);
}

IFxPackageRemover* FxPackageBox_InstallRemover(IFxPackageRemover* remover) { return g_remover.Install(remover); }

HRESULT FxPackageBox_Remove(const GUID& packageId, const wchar_t* name) {
  // An installed remover gets the arguments unchecked. The fallback finds the package by its name
  // alone and ignores packageId, so it needs a name that is not empty.
  if (IFxPackageRemover* remover = g_remover.Installed()) return remover->Remove(packageId, name);
  if (!name || !*name) return E_INVALIDARG;
  QZFXPACKAGE package{};
  lstrcpynW(package.name, name, kQzFxPackagePathChars);
  return FXPackage_DeletePackage(&package);
}

bool FxPackageBox_Offers(const PlugInDrag& drag, int32_t kind) {
  for (const PlugInDragItem& item : drag.items)
    if (IsVideoPackageOf(item.record, kind)) return true;
  return false;
}

std::vector<HGLOBAL> FxPackageBox_ReadDropped(const PlugInDrag& drag, int32_t kind, HWND owner,
                                              const FxPackageCheck& check) {
  std::vector<HGLOBAL> packages;
  // Packages are handled one by one, so two damaged ones show two boxes, and the result can be
  // shorter than the list of matches or empty.
  for (const PlugInDragItem& item : drag.items)
    if (IsVideoPackageOf(item.record, kind))
      if (HGLOBAL data = Accepted(item.record, kind, owner, check)) packages.push_back(data);
  return packages;
}
