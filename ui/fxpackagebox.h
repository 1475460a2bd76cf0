// What a window shows when an FX package dropped on it (or loaded into it)
// cannot be loaded whole: the package error box, whose Yes loads the
// plug-ins that can be loaded, No removes the package and Cancel does
// neither; and the box that says none of its plug-ins could be loaded. The
// removal goes through the remover installed at start-up
// (shell/startup/programservices.cpp: the plug-in explorer's, which also
// takes the package out of the Plug-In Manager's tree); without one the
// package store deletes the package's file.
#pragma once

#include <windows.h>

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
