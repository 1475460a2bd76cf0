/*
 * Supplies the colours an edit field is painted in, through the messages its parent receives.
 * Attach resolves the colour elements once; OnParentMessage then evaluates them at each colour
 * message and hands back a brush that this object owns and reuses, so callers must not delete it.
 */
#include "skins/skinnededit.h"

#include "skins/wskynmanager.h"

namespace {

enum { kNormal = 0, kReadOnly = 1, kDisabled = 2 };

}  // namespace

HRESULT CQzWSkynEditCtl::Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) {
  const HRESULT base = CQzWSkynCtl::Attach(context, parent, control, id);
  if (FAILED(base)) return base;
  HRESULT hr = LookupPartElement(context, WSKYN_PART_EDIT_TEXT, WSKYN_KIND_COLOR, &colours_[kNormal][0]);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_EDIT_BACKGROUND, WSKYN_KIND_COLOR, &colours_[kNormal][1]);
  if (FAILED(hr)) return hr;
  const int32_t parts[2][2] = {{WSKYN_PART_EDIT_READONLY_TEXT, WSKYN_PART_EDIT_READONLY_BACKGROUND},
                               {WSKYN_PART_EDIT_DISABLED_TEXT, WSKYN_PART_EDIT_DISABLED_BACKGROUND}};
  // Row 0 of parts fills the read-only pair and row 1 the disabled pair. Each element falls back
  // by itself: a skin with only a disabled text colour shows it on the normal background.
  for (int pair = 0; pair < 2; ++pair) {
    for (int i = 0; i < 2; ++i) {
      int32_t& element = colours_[kReadOnly + pair][i];
      if (FAILED(LookupPartElement(context, parts[pair][i], WSKYN_KIND_COLOR, &element))) element = colours_[kNormal][i];
    }
  }
  return S_OK;
}

void CQzWSkynEditCtl::DropBrush() {
  if (brush_) DeleteObject(brush_);
  brush_ = nullptr;
}

void CQzWSkynEditCtl::Detach() {
  DropBrush();
  control_ = nullptr;
}

BOOL CQzWSkynEditCtl::OnParentMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_SYSCOLORCHANGE || message == WM_WININICHANGE) {
    DropBrush();
    return TRUE;
  }
  if (message != WM_CTLCOLOREDIT && message != WM_CTLCOLORSTATIC) return FALSE;
  HWND edit = reinterpret_cast<HWND>(lParam);
  int pair = kNormal;
  // Disabled is tested first, so a field that is both disabled and read-only takes the disabled
  // pair.
  if (!IsWindowEnabled(edit)) pair = kDisabled;
  else if (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) pair = kReadOnly;
  // The system colours a disabled or read-only field through WM_CTLCOLORSTATIC.
  if (pair != kNormal && message != WM_CTLCOLORSTATIC) return FALSE;
  CQzWSkynManager* manager = Manager();
  HDC dc = reinterpret_cast<HDC>(wParam);
  const COLORREF text = manager->GetColorRef(colours_[pair][0]);
  const COLORREF background = manager->GetColorRef(colours_[pair][1]);
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  // The brush is remade only when the evaluated background differs from the one it was made with.
  if (brush_ && brushColour_ != background) DropBrush();
  if (!brush_) {
    brush_ = CreateSolidBrush(background);
    brushColour_ = background;
  }
  if (!brush_) return FALSE;
  if (result) *result = reinterpret_cast<LRESULT>(brush_);
  return TRUE;
}
