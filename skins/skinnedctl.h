// The skinned standard controls of a dialog, attached by the control handler:
// each looks up the skin elements of its parts, then draws its control in
// them. Push buttons and check boxes are subclassed and paint themselves
// (skinnedbutton.cpp), static texts become owner-drawn and paint on the
// parent's WM_DRAWITEM (skinnedstatic.cpp), edit fields take their colours
// from the parent's colour messages (skinnededit.cpp), the kernel's fader,
// trackbar and done bar paint on the parent's custom draw (skinnedbars.cpp).
// The other classes the handler knows (tab, scroll bar, spinner, combo box)
// refuse to attach and keep their own look.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/windowcontext.h"

class CQzWSkynManager;

enum WSKYN_CTL_CLASS : int32_t {
  WSKYN_CTL_BUTTON = 0,
  WSKYN_CTL_STATIC,
  WSKYN_CTL_FADER,
  WSKYN_CTL_TAB,
  WSKYN_CTL_SCROLLBAR,
  WSKYN_CTL_TRACKBAR,
  WSKYN_CTL_SPINNER,
  WSKYN_CTL_DONEBAR,
  WSKYN_CTL_COMBOBOX,
  WSKYN_CTL_EDIT,
};

// The control parts: part n is the skin element 1056 + n while dialog
// controls are skinned.
enum WSKYN_CTL_PART : int32_t {
  WSKYN_PART_PUSHBUTTON = 0,
  WSKYN_PART_PUSHBUTTON_FOCUS = 1,
  WSKYN_PART_CHECKBOX = 2,
  WSKYN_PART_CHECKBOX_FOCUS = 3,
  WSKYN_PART_CHECKBOX_PADDING = 4,
  WSKYN_PART_STATIC_TEXT = 5,
  WSKYN_PART_STATIC_DISABLED_TEXT = 6,
  WSKYN_PART_EDIT_TEXT = 7,
  WSKYN_PART_EDIT_BACKGROUND = 8,
  WSKYN_PART_EDIT_READONLY_TEXT = 9,
  WSKYN_PART_EDIT_READONLY_BACKGROUND = 10,
  WSKYN_PART_EDIT_DISABLED_TEXT = 11,
  WSKYN_PART_EDIT_DISABLED_BACKGROUND = 12,
  WSKYN_PART_FADER_BACKGROUND = 13,
  WSKYN_PART_FADER_GUIDE = 14,
  WSKYN_PART_FADER_GUIDE_DISABLED = 15,
  WSKYN_PART_FADER_SHADOW = 16,
  WSKYN_PART_FADER_SHADOW_DISABLED = 17,
  WSKYN_PART_FADER_THUMB = 18,
  WSKYN_PART_TRACKBAR_BACKGROUND = 25,
  WSKYN_PART_TRACKBAR_GUIDE = 26,
  WSKYN_PART_TRACKBAR_SHADOW = 27,
  WSKYN_PART_TRACKBAR_THUMB = 28,
  WSKYN_PART_DONEBAR_BAR = 33,
  WSKYN_PART_DONEBAR_CHUNK = 34,
  WSKYN_PART_DONEBAR_CHUNK_SPACE = 35,
  WSKYN_PART_DONEBAR_TEXT = 36,
  WSKYN_PART_DONEBAR_MARQUEE_CHUNKS = 37,
};

class CQzWSkynCtl {
 public:
  CQzWSkynCtl(CQzWSkynManager* manager, int32_t ctlClass) : manager_(manager), ctlClass_(ctlClass) {}
  virtual ~CQzWSkynCtl() = default;
  CQzWSkynCtl(const CQzWSkynCtl&) = delete;
  CQzWSkynCtl& operator=(const CQzWSkynCtl&) = delete;

  // A failure leaves the control as it was (the handler detaches and deletes it).
  virtual HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id);
  virtual void Detach() {}
  // Nonzero when the parent's message about the control was handled, with its result.
  virtual BOOL OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  int32_t CtlClass() const { return ctlClass_; }
  HWND Control() const { return control_; }

 protected:
  // The element of a part: E_INVALIDARG when there is none or it is not of
  // the kind, QZSKYN_E_NOELEMENT when dialog controls are not skinned.
  HRESULT LookupPartElement(IQzWSkynWindowContext* context, int32_t part, int32_t kind, int32_t* id);
  CQzWSkynManager* Manager() const { return manager_; }
  HWND control_ = nullptr;

 private:
  CQzWSkynManager* manager_;
  int32_t ctlClass_;
};

// A control that takes over its window's procedure while attached: WM_PAINT
// and WM_PRINTCLIENT go to Paint, everything else to the window's own procedure. The window's
// destruction or Detach puts its procedure back.
class CQzWSkynSubclassedCtl : public CQzWSkynCtl {
 public:
  using CQzWSkynCtl::CQzWSkynCtl;
  ~CQzWSkynSubclassedCtl() override { Detach(); }
  HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) override;
  void Detach() override;

 protected:
  HRESULT Subclass(HWND control);
  virtual void Paint(HWND window, HDC dc) = 0;
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC previous_ = nullptr;
};

// The control object of a window class: nullptr when out of memory.
CQzWSkynCtl* WSkynCtl_Create(CQzWSkynManager* manager, int32_t ctlClass);

// The skin's text format flags (centre, right, centre vertically, bottom;
// end, path and word ellipsis) as DrawText flags.
enum : uint32_t {
  WSKYN_TF_CENTER = 0x1,
  WSKYN_TF_RIGHT = 0x2,
  WSKYN_TF_VCENTER = 0x4,
  WSKYN_TF_BOTTOM = 0x8,
  WSKYN_TE_WORD = 2,
  WSKYN_TE_PATH = 16,
  WSKYN_TE_END = 32,
};
UINT WSkynCtl_DrawTextFlags(uint32_t format, uint32_t ellipsis);
