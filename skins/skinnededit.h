// A skinned edit field of a dialog: not subclassed, it answers the parent's
// colour messages with the skin's text and background colours (its normal,
// read-only or disabled pair; the read-only and disabled pairs fall back to
// the normal one) and a brush of the background colour, kept until the
// colours change. A disabled or read-only field is coloured only through
// WM_CTLCOLORSTATIC, as the system sends for them.
#pragma once

#include "skins/skinnedctl.h"

class CQzWSkynEditCtl final : public CQzWSkynCtl {
 public:
  explicit CQzWSkynEditCtl(CQzWSkynManager* manager) : CQzWSkynCtl(manager, WSKYN_CTL_EDIT) {}
  ~CQzWSkynEditCtl() override { Detach(); }
  HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) override;
  void Detach() override;
  BOOL OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void DropBrush();
  // Normal, read-only and disabled: text and background colour elements.
  int32_t colours_[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  HBRUSH brush_ = nullptr;
  COLORREF brushColour_ = 0;
};
