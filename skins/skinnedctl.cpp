#include "skins/skinnedctl.h"

#include <new>

#include "kernel/vocabulary/results.h"
#include "skins/skinnedbars.h"
#include "skins/skinnedbutton.h"
#include "skins/skinnededit.h"
#include "skins/skinnedstatic.h"
#include "skins/wskynmanager.h"

namespace {

constexpr wchar_t kControlProperty[] = L"QzWSkynCtl";

// Tab, scroll bar, spinner and combo box keep their look.
class UnskinnedCtl final : public CQzWSkynCtl {
 public:
  using CQzWSkynCtl::CQzWSkynCtl;
  HRESULT Attach(IQzWSkynWindowContext*, HWND, HWND, int32_t) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CQzWSkynCtl::Attach(IQzWSkynWindowContext*, HWND, HWND control, int32_t) {
  if (!control || !manager_) return E_INVALIDARG;
  control_ = control;
  return S_OK;
}

BOOL CQzWSkynCtl::OnParentMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

HRESULT CQzWSkynCtl::LookupPartElement(IQzWSkynWindowContext* context, int32_t part, int32_t kind, int32_t* id) {
  *id = -1;
  if (!manager_) return E_INVALIDARG;
  int32_t found = -1;
  const HRESULT hr = manager_->GetStandardControlId(context, ctlClass_, part, &found);
  if (FAILED(hr)) return hr;
  int32_t foundKind = -1;
  manager_->DescribeElement(found, &foundKind, nullptr, nullptr);
  if (foundKind != kind) return E_INVALIDARG;
  *id = found;
  return S_OK;
}

HRESULT CQzWSkynSubclassedCtl::Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) {
  const HRESULT hr = CQzWSkynCtl::Attach(context, parent, control, id);
  return FAILED(hr) ? hr : Subclass(control);
}

HRESULT CQzWSkynSubclassedCtl::Subclass(HWND control) {
  if (!control) return E_INVALIDARG;
  control_ = control;
  if (!SetPropW(control, kControlProperty, this)) return E_FAIL;
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CQzWSkynSubclassedCtl::SubclassProc)));
  if (!previous_) {
    RemovePropW(control, kControlProperty);
    return HRESULT_FROM_WIN32(GetLastError());
  }
  return S_OK;
}

void CQzWSkynSubclassedCtl::Detach() {
  if (previous_ && control_ && IsWindow(control_)) {
    RemovePropW(control_, kControlProperty);
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  }
  previous_ = nullptr;
  control_ = nullptr;
}

LRESULT CQzWSkynSubclassedCtl::CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return previous_ ? CallWindowProcW(previous_, window, message, wParam, lParam)
                   : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CQzWSkynSubclassedCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT && wParam) {
    Paint(window, reinterpret_cast<HDC>(wParam));
    return 0;
  }
  if (message != WM_PAINT) return CallPrevious(window, message, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (dc) Paint(window, dc);
  EndPaint(window, &paint);
  return 0;
}

LRESULT CALLBACK CQzWSkynSubclassedCtl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CQzWSkynSubclassedCtl*>(GetPropW(window, kControlProperty));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message != WM_DESTROY) return self->WindowProc(window, message, wParam, lParam);
  // The window goes first: its own procedure back, then the object forgets it.
  RemovePropW(window, kControlProperty);
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->previous_));
  const LRESULT result = self->WindowProc(window, message, wParam, lParam);
  self->previous_ = nullptr;
  self->control_ = nullptr;
  return result;
}

CQzWSkynCtl* WSkynCtl_Create(CQzWSkynManager* manager, int32_t ctlClass) {
  switch (ctlClass) {
    case WSKYN_CTL_BUTTON: return new (std::nothrow) CQzWSkynButtonCtl(manager);
    case WSKYN_CTL_STATIC: return new (std::nothrow) CQzWSkynStaticCtl(manager);
    case WSKYN_CTL_EDIT: return new (std::nothrow) CQzWSkynEditCtl(manager);
    case WSKYN_CTL_FADER: return new (std::nothrow) CQzWSkynFaderCtl(manager);
    case WSKYN_CTL_TRACKBAR: return new (std::nothrow) CQzWSkynTrackbarCtl(manager);
    case WSKYN_CTL_DONEBAR: return new (std::nothrow) CQzWSkynDoneBarCtl(manager);
    default: return new (std::nothrow) UnskinnedCtl(manager, ctlClass);
  }
}

UINT WSkynCtl_DrawTextFlags(uint32_t format, uint32_t ellipsis) {
  UINT flags = DT_LEFT | DT_TOP;
  if (format & WSKYN_TF_CENTER) flags |= DT_CENTER;
  else if (format & WSKYN_TF_RIGHT) flags |= DT_RIGHT;
  if (format & WSKYN_TF_VCENTER) flags |= DT_VCENTER | DT_SINGLELINE;
  else if (format & WSKYN_TF_BOTTOM) flags |= DT_BOTTOM | DT_SINGLELINE;
  if (ellipsis == WSKYN_TE_END) flags |= DT_END_ELLIPSIS;
  else if (ellipsis == WSKYN_TE_PATH) flags |= DT_PATH_ELLIPSIS;
  else if (ellipsis == WSKYN_TE_WORD) flags |= DT_WORD_ELLIPSIS;
  return flags;
}
