/*
 * Asks the plug-in whether it is accessible and, for any answer but S_OK, puts its name and that
 * result in hexadecimal into a warning box.
 */
#include "kernel/ui/qzpluginproblems.h"

#include "kernel/ui/qzerrorbox.h"

void QzFio_DisclosePluginProblems(IQzReadFileClass* fileClass, HWND owner) {
  if (!fileClass) return;
  const HRESULT problem = fileClass->CheckAccessible();
  if (problem == S_OK) return;
  wchar_t name[128] = L"";
  fileClass->GetName(name, ARRAYSIZE(name));
  wchar_t text[512];
  wsprintfW(text, L"The file format plug-in \"%s\" cannot be used (error 0x%08lX).", name,
            static_cast<unsigned long>(problem));
  QzErrorHandler_ShowText(owner, name, text, MB_OK | MB_ICONWARNING);
}
