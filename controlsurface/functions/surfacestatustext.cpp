/*
 * Reads a driver's memory block as bounded text and passes it to the installed status bar, or to a
 * silent default.
 */
#include "controlsurface/functions/surfacestatustext.h"

#include <objbase.h>

#include <cwchar>
#include <string>

#include "kernel/base/qzservice.h"

namespace {

// Shows nothing.
struct QuietStatusText final : ISurfaceStatusText {
  void Show(const wchar_t*) override {}
};
QzService<ISurfaceStatusText, QuietStatusText> g_statusText;

}  // namespace

ISurfaceStatusText* SurfaceStatusText_Install(ISurfaceStatusText* bar) { return g_statusText.Install(bar); }

HRESULT SurfaceStatusText_ShowBlock(const void* block) {
  if (!block) return S_FALSE;
  IMalloc* allocator = nullptr;
  if (FAILED(CoGetMalloc(1, &allocator)) || !allocator) return E_UNEXPECTED;
  const SIZE_T bytes = allocator->GetSize(const_cast<void*>(block));
  allocator->Release();
  if (bytes == SIZE_T(-1)) return E_INVALIDARG;  // not the task allocator's
  const auto* text = static_cast<const wchar_t*>(block);
  // The allocation's size limits the scan: 10 bytes without a terminator give five characters. The
  // wstring copy supplies the terminator that Show's plain pointer needs.
  const std::wstring shown(text, wcsnlen(text, bytes / sizeof(wchar_t)));
  g_statusText->Show(shown.c_str());
  return S_OK;
}
