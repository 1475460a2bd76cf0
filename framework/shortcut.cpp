/*
 * Resolves a shell shortcut to its target by loading the file into a shell link object.
 */
#include "framework/shortcut.h"

#include <shlobj.h>

#include <cwchar>

namespace {

constexpr wchar_t kShortcutExtension[] = L".lnk";

bool IsShortcutPath(const wchar_t* path) {
  const size_t length = wcslen(path), extension = wcslen(kShortcutExtension);
  // The length test keeps the subtraction from wrapping on short paths and rules out a bare
  // ".lnk"; the comparison ignores case.
  return length > extension && lstrcmpiW(path + length - extension, kShortcutExtension) == 0;
}

}  // namespace

HRESULT QzResolveShortcut(const wchar_t* path, wchar_t* target, int size) {
  if (!path || !target || size <= 0) return E_POINTER;
  // Copied before anything can fail, so each later return leaves a usable string, cut to size - 1
  // characters if need be.
  lstrcpynW(target, path, size);
  if (!IsShortcutPath(path)) return S_FALSE;
  IShellLinkW* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (FAILED(hr)) return hr;
  IPersistFile* file = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Load(path, STGM_READ);
  wchar_t resolved[MAX_PATH] = {};
  if (SUCCEEDED(hr)) hr = link->GetPath(resolved, MAX_PATH, nullptr, 0);
  // A link can load and still name no file path, as one to a virtual shell folder does.
  if (SUCCEEDED(hr) && !resolved[0]) hr = E_FAIL;
  if (file) file->Release();
  link->Release();
  if (FAILED(hr)) return hr;
  lstrcpynW(target, resolved, size);
  return S_OK;
}
