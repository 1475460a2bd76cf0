#include "skins/skinnedctl.h"

HRESULT CQzWSkynCtl::Attach(CQzWSkynCtlHandler*, HWND, HWND control, int32_t) {
  if (!control || !manager_) return E_INVALIDARG;
  control_ = control;
  return S_OK;
}

void CQzWSkynCtl::Detach() { control_ = nullptr; }

BOOL CQzWSkynCtl::OnMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
