// What a window shows when an FX package dropped on it (or loaded into it)
// cannot be loaded whole: the package error box, whose Yes loads the
// plug-ins that can be loaded, No removes the package and Cancel does
// neither; and the box that says none of its plug-ins could be loaded. The
// video windows that take dragged packages read them through it. The
// removal goes through the remover installed at start-up
// (shell/startup/programservices.cpp: the plug-in explorer's, which also
// takes the package out of the Plug-In Manager's tree); without one the
// package store deletes the package's file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

struct PlugInDrag;

enum : UINT {
  IDS_PKG_NONE_LOADED = 16559,   // none of the package's plug-ins could be loaded
  IDS_PKG_LOAD_OPERATION = 315,  // the error box's operation: loading the package %s
  IDS_PKG_LOAD_CHOICES = 16560,  // what the error box's buttons do
};
// The error box's answers besides giving up (0).
constexpr int kPackageLoadWhatCan = 6;
constexpr int kPackageRemove = 101;

// The package error box for `why` over `owner`: kPackageLoadWhatCan,
// kPackageRemove or 0.
int FxPackageBox_AskAboutFailedLoad(HWND owner, HRESULT why, const wchar_t* name);
// "None of the plug-ins of the package could be loaded."
void FxPackageBox_ShowNoneLoaded(HWND owner);

// Removes a package the user chose to remove.
class IFxPackageRemover {
 public:
  virtual HRESULT Remove(const GUID& packageId, const wchar_t* name) = 0;

 protected:
  ~IFxPackageRemover() = default;
};
// Installs the remover (null takes it back); returns the previous one.
IFxPackageRemover* FxPackageBox_InstallRemover(IFxPackageRemover* remover);
// Through the installed remover, else the store's delete of the package by name.
HRESULT FxPackageBox_Remove(const GUID& packageId, const wchar_t* name);

// Whether the drag holds a video package of the kind (kFxPackageVideoFilter
// ...), by the drag's own record of its chain type.
bool FxPackageBox_Offers(const PlugInDrag& drag, int32_t kind);
// The chain data a receiver is to apply of the drag's video packages of the
// kind: each package read from the package store (one the store now knows
// as another kind is left out) and tried with `check`, which answers whether
// the data reads whole and counts the effects it gives. One the store cannot
// give, or that does not read whole, shows the package error box over
// `owner`: Yes keeps its data when it gives effects before the damage (else
// says that none could be loaded), No removes the package, Cancel leaves it
// out. The blocks are the caller's to free (GlobalFree).
using FxPackageCheck = std::function<HRESULT(HGLOBAL data, int* effects)>;
std::vector<HGLOBAL> FxPackageBox_ReadDropped(const PlugInDrag& drag, int32_t kind, HWND owner,
                                              const FxPackageCheck& check);
