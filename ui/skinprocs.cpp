// The subclass procedures the skinned restyling installs. Each removes itself
// on WM_NCDESTROY and passes on what it does not handle.
#include <commctrl.h>

#include "ui/skinlook.h"
#include "ui/skinrestyle.h"
#include "ui/subclass.h"

namespace {

constexpr int kTooltipTextLength = 260;
constexpr DWORD kSkinProcsButtonTypeMask = 0xF;

// Removes the procedure when its window goes; true when the message was WM_NCDESTROY.
bool RemoveOnDestroy(HWND window, UINT message, SUBCLASSPROC procedure, UINT_PTR id) {
  if (message != WM_NCDESTROY) return false;
  Window_RemoveSubclass(window, procedure, id);
  return true;
}

// WM_NCPAINT through the skin's frame painter: 0 when painted.
bool PaintSkinFrame(HWND window, QZSKINFRAME frame) {
  IQzSkinLook* look = QzSkinLook_Get();
  return look && look->PaintFrame(window, frame, kSkinFrameFlags);
}

LRESULT FaceColours(HDC dc) {
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
  return reinterpret_cast<LRESULT>(Skin_GetBrush(COLOR_BTNFACE));
}

bool IsComboEdit(HWND edit) {
  wchar_t name[16] = {};
  HWND parent = GetParent(edit);
  return parent && GetClassNameW(parent, name, 16) && lstrcmpiW(name, L"ComboBox") == 0;
}

bool IsCheckBox(HWND button) {
  const DWORD type = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE)) & kSkinProcsButtonTypeMask;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

void PaintFace(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc) Skin_FillClientWithFace(window, dc);
  EndPaint(window, &paint);
}

// The list and tree views share their procedure but for the frame.
LRESULT ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, SUBCLASSPROC self,
                 QZSKINFRAME frame) {
  if (RemoveOnDestroy(window, message, self, id)) return Window_DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_SIZE) {
    const LRESULT result = Window_DefSubclassProc(window, message, wParam, lParam);
    InvalidateRect(window, nullptr, TRUE);
    return result;
  }
  if (message == WM_NCPAINT) {
    if (!Skin_IsOn(QZSKIN_ON)) return 1;
    if (PaintSkinFrame(window, frame)) return 0;
  }
  return Window_DefSubclassProc(window, message, wParam, lParam);
}

void PaintTooltip(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  wchar_t text[kTooltipTextLength + 1] = {};
  const int length = static_cast<int>(GetWindowTextW(window, text, kTooltipTextLength + 1));
  IQzSkinLook* look = QzSkinLook_Get();
  HFONT created = look ? look->CreateTooltipFont() : nullptr;
  HGDIOBJ old = SelectObject(dc, created ? static_cast<HGDIOBJ>(created) : GetStockObject(DEFAULT_GUI_FONT));
  RECT client;
  GetClientRect(window, &client);
  SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_TOOLTIPBACK));
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_TOOLTIPTEXT));
  SetTextAlign(dc, TA_LEFT);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, length, &extent);
  const int x = (client.right - client.left - extent.cx) / 2, y = (client.bottom - client.top - extent.cy) / 2;
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &client, text, static_cast<UINT>(length), nullptr);
  SelectObject(dc, old);
  if (created) DeleteObject(created);
  EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK SkinDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if (RemoveOnDestroy(window, message, &SkinDialogProc, id))
    return Window_DefSubclassProc(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintFace(window);
      return 0;
    case WM_ERASEBKGND:
      if (!Skin_IsOn(QZSKIN_ON)) break;
      Skin_FillClientWithFace(window, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_NCPAINT:
      if (!(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) && Skin_IsOn(QZSKIN_ON) &&
          PaintSkinFrame(window, QZSKINFRAME_DIALOG))
        return 0;
      break;
    case WM_CTLCOLOREDIT: {
      HWND edit = reinterpret_cast<HWND>(lParam);
      if (IsComboEdit(edit)) {
        if (IQzSkinLook* look = QzSkinLook_Get())
          return reinterpret_cast<LRESULT>(look->ComboColours(reinterpret_cast<HDC>(wParam), edit));
      }
      return reinterpret_cast<LRESULT>(Skin_GetBrush(COLOR_WINDOW));
    }
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
      SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOW));
      return reinterpret_cast<LRESULT>(Skin_GetBrush(COLOR_WINDOW));
    }
    case WM_CTLCOLORBTN: {
      HWND button = reinterpret_cast<HWND>(lParam);
      if (IsCheckBox(button)) {
        if (IQzSkinLook* look = QzSkinLook_Get())
          return reinterpret_cast<LRESULT>(look->ButtonColours(reinterpret_cast<HDC>(wParam), button));
      }
      return FaceColours(reinterpret_cast<HDC>(wParam));
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return FaceColours(reinterpret_cast<HDC>(wParam));
    default:
      break;
  }
  return Window_DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK SkinEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if (RemoveOnDestroy(window, message, &SkinEditProc, id)) return Window_DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_ERASEBKGND) {
    if (Skin_IsOn(QZSKIN_ON)) Skin_FillClientWithFace(window, reinterpret_cast<HDC>(wParam));
    return 1;
  }
  if (message == WM_NCPAINT && Skin_IsOn(QZSKIN_ON) && PaintSkinFrame(window, QZSKINFRAME_EDIT)) return 0;
  return Window_DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK SkinListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  return ViewProc(window, message, wParam, lParam, id, &SkinListViewProc, QZSKINFRAME_LISTVIEW);
}

LRESULT CALLBACK SkinTreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  return ViewProc(window, message, wParam, lParam, id, &SkinTreeViewProc, QZSKINFRAME_TREEVIEW);
}

LRESULT CALLBACK SkinListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if (RemoveOnDestroy(window, message, &SkinListBoxProc, id))
    return Window_DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_NCPAINT && PaintSkinFrame(window, QZSKINFRAME_LISTBOX)) return 0;
  return Window_DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK SkinStaticFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if (RemoveOnDestroy(window, message, &SkinStaticFrameProc, id))
    return Window_DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_NCPAINT) {
    if (!Skin_IsOn(QZSKIN_ON)) return 1;
    if (PaintSkinFrame(window, QZSKINFRAME_STATIC)) return 0;
  }
  return Window_DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK SkinTabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  RemoveOnDestroy(window, message, &SkinTabProc, id);
  return Window_DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK SkinPropertySheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR) {
  if (RemoveOnDestroy(window, message, &SkinPropertySheetProc, id))
    return Window_DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page && SendMessageW(page, message, wParam, lParam) == 0) return 0;
  }
  return Window_DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK SkinTooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if (RemoveOnDestroy(window, message, &SkinTooltipProc, id))
    return Window_DefSubclassProc(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintTooltip(window);
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      HDC dc = reinterpret_cast<HDC>(wParam);
      const COLORREF old = SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_TOOLTIPBACK));
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
      SetBkColor(dc, old);
      return 1;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->hwndFrom == window && header->code == TTN_SHOW) {
        wchar_t text[kTooltipTextLength + 1] = {};
        const int length = GetWindowTextW(window, text, kTooltipTextLength + 1);
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE extent{};
        GetTextExtentPoint32W(dc, text, length, &extent);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        RECT r;
        GetWindowRect(window, &r);
        RECT textRect{r.left, r.top, r.left + extent.cx, r.top + extent.cy};
        SendMessageW(window, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&textRect));
        SetWindowPos(window, nullptr, textRect.left, textRect.top, textRect.right - textRect.left,
                     textRect.bottom - textRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return Window_DefSubclassProc(window, message, wParam, lParam);
}
