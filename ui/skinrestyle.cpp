#include "ui/skinrestyle.h"

#include <uxtheme.h>

#include "ui/skinlook.h"
#include "ui/subclass.h"

namespace {

constexpr int kSkinRestyleClassNameLength = 64;
constexpr UINT_PTR kSubclassId = 0x51A;
constexpr DWORD kButtonTypeMask = 0xF;
constexpr DWORD kStaticFrameBits = 0x1013;  // SS_ETCHEDHORZ..SS_SUNKEN kinds
constexpr WPARAM kSpreadSkinned = 0x80;

bool IsAutoCheckOrRadio(HWND button) {
  const DWORD type = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE)) & kButtonTypeMask;
  return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON;
}

void SendSkinMessage(HWND child, UINT message, bool skinInWParam) {
  const WPARAM on = Skin_IsOn(QZSKIN_ON) ? 1 : 0;
  SendMessageW(child, message, skinInWParam ? on : 0, skinInWParam ? 0 : on);
}

}  // namespace

void Skin_VisualStyleOff(HWND window) { SetWindowTheme(window, L"", L""); }

BOOL Skin_RestyleListView(HWND window, UINT_PTR id, DWORD_PTR data) {
  SendMessageW(window, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(Skin_GetColor(QZSKINCOLOR_WINDOW)));
  SendMessageW(window, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(Skin_GetColor(QZSKINCOLOR_WINDOW)));
  SendMessageW(window, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(Skin_GetColor(QZSKINCOLOR_WINDOWTEXT)));
  return Window_SetSubclass(window, &SkinListViewProc, id, data);
}

BOOL Skin_RestyleTreeView(HWND window, UINT_PTR id, DWORD_PTR data) {
  SendMessageW(window, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(Skin_GetColor(QZSKINCOLOR_WINDOW)));
  SendMessageW(window, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(Skin_GetColor(QZSKINCOLOR_WINDOWTEXT)));
  return Window_SetSubclass(window, &SkinTreeViewProc, id, data);
}

BOOL Skin_RestyleListBox(HWND window, UINT_PTR id, DWORD_PTR data) {
  return Window_SetSubclass(window, &SkinListBoxProc, id, data);
}

BOOL Skin_RestyleStaticFrame(HWND window, UINT_PTR id, DWORD_PTR data) {
  return Window_SetSubclass(window, &SkinStaticFrameProc, id, data);
}

BOOL Skin_RestyleTab(HWND window, UINT_PTR id, DWORD_PTR data) {
  return Window_SetSubclass(window, &SkinTabProc, id, data);
}

BOOL Skin_RestyleEdit(HWND window, UINT_PTR id, DWORD_PTR data) {
  Skin_VisualStyleOff(window);
  return Window_SetSubclass(window, &SkinEditProc, id, data);
}

BOOL CALLBACK Skin_RestyleChildWindow(HWND child, LPARAM parent) {
  wchar_t name[kSkinRestyleClassNameLength] = {};
  if (!GetClassNameW(child, name, kSkinRestyleClassNameLength)) return TRUE;
  const DWORD_PTR data = static_cast<DWORD_PTR>(parent);
  auto is = [&](const wchar_t* className) { return lstrcmpiW(name, className) == 0; };
  if (is(L"Button")) {
    if (IsAutoCheckOrRadio(child)) Skin_VisualStyleOff(child);
  } else if (is(L"Edit")) {
    Skin_RestyleEdit(child, kSubclassId, data);
  } else if (is(L"SysListView32")) {
    Skin_RestyleListView(child, kSubclassId, data);
  } else if (is(L"SysTreeView32")) {
    Skin_RestyleTreeView(child, kSubclassId, data);
  } else if (is(L"ListBox")) {
    Skin_RestyleListBox(child, kSubclassId, data);
  } else if (is(L"Static")) {
    if (static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & kStaticFrameBits)
      Skin_RestyleStaticFrame(child, kSubclassId, data);
  } else if (is(L"SysTabControl32")) {
    Skin_RestyleTab(child, kSubclassId, data);
  } else if (is(L"QzKrn_DoneBar_Class")) {
    SendSkinMessage(child, QZKRN_DONEBAR_SKIN, false);
  } else if (is(L"QzKrn_Spinner_Class")) {
    SendSkinMessage(child, QZKRN_SPINNER_SKIN, true);
  } else if (is(L"QzKrn_Spread_Class")) {
    SendMessageW(child, QZKRN_SPREAD_STYLE, kSpreadSkinned, 0);
  } else if (is(L"QzKrn_Trackbar_Class")) {
    SendSkinMessage(child, QZKRN_TRACKBAR_SKIN, true);
  } else if (is(L"QzKrn_ColorPick_Class")) {
    SendSkinMessage(child, QZKRN_COLORPICK_SKIN, true);
  }
  // "ComboBox" takes its colours from the dialog's procedure; other classes keep theirs.
  return TRUE;
}

int Skin_ApplyToChildWindows(HWND window) {
  if (!Skin_IsOnFor(QZSKIN_DIALOGS)) return 0;
  const BOOL done = Window_SetSubclass(window, &SkinDialogProc, kSubclassId, 0);
  EnumChildWindows(window, &Skin_RestyleChildWindow, reinterpret_cast<LPARAM>(window));
  return done;
}

void Skin_RestyleToolTipColours(HWND window) {
  Skin_VisualStyleOff(window);
  SendMessageW(window, TTM_SETTIPBKCOLOR, Skin_GetColor(QZSKINCOLOR_TOOLTIPBACK), 0);
  SendMessageW(window, TTM_SETTIPTEXTCOLOR, Skin_GetColor(QZSKINCOLOR_TOOLTIPTEXT), 0);
}

int Skin_ApplyToWindow(HWND window) {
  if (!Skin_IsOnFor(QZSKIN_TOOLTIPS)) return 0;
  if (Skin_IsOn(QZSKIN_TOOLTIPFONTS)) return Window_SetSubclass(window, &SkinTooltipProc, kSubclassId, 0);
  Skin_RestyleToolTipColours(window);
  return 1;
}

int Skin_RestyleCommonControl(HWND window) {
  if (!Skin_IsOnFor(QZSKIN_TOOLBARS)) return 0;
  Skin_VisualStyleOff(window);
  COLORSCHEME scheme{};
  scheme.dwSize = sizeof(scheme);
  scheme.clrBtnHighlight = Skin_GetColor(QZSKINCOLOR_HIGHLIGHT);
  scheme.clrBtnShadow = Skin_GetColor(QZSKINCOLOR_SHADOW);
  SendMessageW(window, CCM_SETCOLORSCHEME, 0, reinterpret_cast<LPARAM>(&scheme));
  return 1;
}

BOOL Skin_SubclassPropertySheet(HWND sheet) {
  return Window_SetSubclass(sheet, &SkinPropertySheetProc, kSubclassId, 0);
}
