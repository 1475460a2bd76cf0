#include "ui/fxpackagebox.h"

#include "kernel/base/qzservice.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/videofx/qzfxpackage.h"
#include "kernel/vocabulary/results.h"

namespace {

QzService<IFxPackageRemover> g_remover;  // none: the store deletes the file

const wchar_t* PackageText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

}  // namespace

int FxPackageBox_AskAboutFailedLoad(HWND owner, HRESULT why, const wchar_t* name) {
  QzErrorHandler_DetailsAddString(why, PackageText(IDS_PKG_LOAD_CHOICES, L"Yes: load the plug-ins that can be loaded. "
                                                                        L"No: remove the package. Cancel: do neither."));
  const int answer =
      QzErrorHandler_MsgBox(owner, MB_YESNOCANCEL | MB_ICONWARNING, IDS_PKG_LOAD_OPERATION, QZ_E_FXPACKAGELOAD, name, 0);
  return answer == IDYES ? kPackageLoadWhatCan : answer == IDNO ? kPackageRemove : 0;
}

void FxPackageBox_ShowNoneLoaded(HWND owner) {
  QzErrorHandler_ShowText(owner, nullptr,
                          PackageText(IDS_PKG_NONE_LOADED, L"None of the plug-ins of the package could be loaded."),
                          MB_OK | MB_ICONEXCLAMATION);
}

IFxPackageRemover* FxPackageBox_InstallRemover(IFxPackageRemover* remover) { return g_remover.Install(remover); }

HRESULT FxPackageBox_Remove(const GUID& packageId, const wchar_t* name) {
  if (IFxPackageRemover* remover = g_remover.Installed()) return remover->Remove(packageId, name);
  if (!name || !*name) return E_INVALIDARG;
  QZFXPACKAGE package{};
  lstrcpynW(package.name, name, kQzFxPackagePathChars);
  return FXPackage_DeletePackage(&package);
}
