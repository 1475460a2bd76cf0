// The kernel controls' drawing by their parent: a fader, trackbar or done bar
// told to (kKrnCtlSetParentDraw, wParam 0, lParam 1; the done bar always
// asks) sends its parent WM_NOTIFY with NM_CUSTOMDRAW at the draw stage
// kKrnCtlDrawStage before it paints. The record is an NMCUSTOMDRAW (the DC,
// the client rectangle, the item state of the kKrnCtlState* bits) followed by where the control would put its parts; a parent
// that answers CDRF_SKIPDEFAULT has painted the control itself.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

enum : UINT {
  kKrnCtlSetParentDraw = 1575,  // (0, 1 parent draws or 0)
};

constexpr DWORD kKrnCtlDrawStage = 3;

// The item state's bits.
enum : UINT {
  kKrnCtlStateHot = 0x1,
  kKrnCtlStatePressed = 0x2,
  kKrnCtlStateDisabled = 0x4,
};

// Flags of a fader's or trackbar's record.
enum : uint32_t {
  kKrnSliderDrawVertical = 0x1,
  kKrnSliderDrawNoGuide = 0x4,
  kKrnSliderDrawNoShadow = 0x8,
  kKrnSliderDrawNoThumb = 0x10,
};

// Flags and modes of a done bar's record.
enum : uint32_t {
  kKrnDoneBarDrawNoText = 0x1,  // the window's text is not the bar's
};
enum : int32_t {
  kKrnDoneBarDrawProgress = 1,
  kKrnDoneBarDrawMarquee = 2,
};

struct QZKRN_SLIDER_CUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  uint32_t flags;
  RECT background, guide, shadow, thumb;
};

struct QZKRN_DONEBAR_CUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  uint32_t flags;
  int32_t range, position;
  RECT bar;
  int32_t mode;
};

// Sends the record to the control's parent: true when the parent painted it.
inline bool KrnCtl_ParentDraws(HWND control, NMCUSTOMDRAW* record, HDC dc, UINT itemState) {
  HWND parent = GetParent(control);
  if (!parent) return false;
  record->hdr.hwndFrom = control;
  record->hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  record->hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
  record->dwDrawStage = kKrnCtlDrawStage;
  record->hdc = dc;
  GetClientRect(control, &record->rc);
  record->uItemState = itemState;
  const LRESULT answer =
      SendMessageW(parent, WM_NOTIFY, record->hdr.idFrom, reinterpret_cast<LPARAM>(record));
  return (answer & CDRF_SKIPDEFAULT) != 0;
}
