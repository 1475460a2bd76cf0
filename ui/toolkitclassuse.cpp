/*
 * Keeps a use count per class name in one static map, so each successful Acquire needs one
 * matching Release.
 */
#include "ui/toolkitclassuse.h"

#include <map>
#include <string>

#include "ui/wnd.h"

namespace {
std::map<std::wstring, int>& Uses() {
  static std::map<std::wstring, int> uses;
  return uses;
}
}  // namespace

HRESULT ToolkitClass_Acquire(const wchar_t* className, UINT style, HBRUSH background) {
  if (!className) return E_INVALIDARG;
  int& count = Uses()[className];
  // Only the first use applies style and background; later users share the class as registered.
  if (count == 0) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    const HRESULT hr = Toolkit_RegisterWindowClass(&wc);
    if (FAILED(hr)) {
      // Indexing the map has already made a zero entry; if it stayed, a later Release would take
      // it to -1 and unregister the class.
      Uses().erase(className);
      return hr;
    }
  }
  ++count;
  return S_OK;
}

void ToolkitClass_Release(const wchar_t* className) {
  if (!className) return;
  auto found = Uses().find(className);
  if (found == Uses().end()) return;
  if (--found->second > 0) return;
  Uses().erase(found);
  Toolkit_UnregisterWindowClass(className);
}
