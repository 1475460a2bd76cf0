// A skinned push button or check box of a dialog: subclassed, it paints
// itself in the skin's button or check-box control, its state from the
// button's own state (disabled, pushed, under the mouse, focused; checked or
// indeterminate), the focus fill around its focus place, a pushed button's
// text moved by the skin's push offset. Radio buttons, group boxes,
// owner-drawn buttons, buttons that show a picture and push-like check boxes
// refuse to attach and keep the standard look.
#pragma once

#include "skins/skinnedctl.h"

class CQzWSkynButtonCtl final : public CQzWSkynSubclassedCtl {
 public:
  explicit CQzWSkynButtonCtl(CQzWSkynManager* manager) : CQzWSkynSubclassedCtl(manager, WSKYN_CTL_BUTTON) {}
  HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) override;
  bool IsCheckBox() const { return kind_ == Kind::kCheckBox; }

  // The control state of a push button and of a check box from the button's state.
  static int32_t PushState(HWND window, POINT* textShift, POINT pushOffset);
  static int32_t CheckState(HWND window);

 protected:
  void Paint(HWND window, HDC dc) override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  enum class Kind { kNone, kPush, kCheckBox };
  void PaintPush(HWND window, HDC dc);
  void PaintCheckBox(HWND window, HDC dc);
  Kind kind_ = Kind::kNone;
  int32_t element_ = -1, focus_ = -1, padding_ = -1;
};
