// A skinned static text of a dialog: made owner-drawn while attached, it
// paints on the parent's WM_DRAWITEM over the parent's background in the
// skin's static text (or its disabled text), aligned and cut with an
// ellipsis as its style says. Statics that show a picture, an icon or a
// frame refuse to attach and keep their look; Detach gives the text back
// its own style.
#pragma once

#include "skins/skinnedctl.h"

class CQzWSkynStaticCtl final : public CQzWSkynCtl {
 public:
  explicit CQzWSkynStaticCtl(CQzWSkynManager* manager) : CQzWSkynCtl(manager, WSKYN_CTL_STATIC) {}
  ~CQzWSkynStaticCtl() override { Detach(); }
  HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) override;
  void Detach() override;
  BOOL OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The DrawText flags the static's style gives.
  UINT DrawTextFlags() const { return drawTextFlags_; }

 private:
  void Paint(const DRAWITEMSTRUCT& item);
  int32_t text_ = -1, disabledText_ = -1;
  UINT drawTextFlags_ = 0;
  LONG ownStyle_ = 0;
  bool restyled_ = false;
};
