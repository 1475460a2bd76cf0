// Skinned restyling of standard controls: dialogs and tool windows built from
// standard Windows controls take the skin's colours and frames, tooltips its
// look. Everything works by subclassing; every procedure removes itself when
// its window goes.
#pragma once

#include <windows.h>
#include <commctrl.h>

// For tooltip windows: 0 unless skinning and skinned tooltips are on; then the
// self-painted tooltip when the theme has tooltip fonts (the subclassing
// result), else the skin's tooltip colours (1).
int Skin_ApplyToWindow(HWND window);
// For dialogs and windows with standard child controls: 0 unless skinning and
// skinned dialogs are on; then the window's own skinned procedure and every
// child restyled by its class; the subclassing result.
int Skin_ApplyToChildWindows(HWND window);
// One child by its class name; always 1 (the enumeration goes on).
BOOL CALLBACK Skin_RestyleChildWindow(HWND child, LPARAM parent);

BOOL Skin_RestyleListView(HWND window, UINT_PTR id, DWORD_PTR data);
BOOL Skin_RestyleTreeView(HWND window, UINT_PTR id, DWORD_PTR data);
BOOL Skin_RestyleListBox(HWND window, UINT_PTR id, DWORD_PTR data);
BOOL Skin_RestyleStaticFrame(HWND window, UINT_PTR id, DWORD_PTR data);
BOOL Skin_RestyleTab(HWND window, UINT_PTR id, DWORD_PTR data);
BOOL Skin_RestyleEdit(HWND window, UINT_PTR id, DWORD_PTR data);
// Skinning and skinned toolbars on: visual style off and the skin's highlight
// and shadow colours; 1, else 0.
int Skin_RestyleCommonControl(HWND window);
void Skin_RestyleToolTipColours(HWND window);
// The window's visual style switched off.
void Skin_VisualStyleOff(HWND window);
// For windows that host property sheets: context help goes to the current page first.
BOOL Skin_SubclassPropertySheet(HWND sheet);

// The subclass procedures, exposed so that a window can tell which one it carries.
LRESULT CALLBACK SkinDialogProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinEditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinListViewProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinTreeViewProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinListBoxProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinStaticFrameProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinTabProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinPropertySheetProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
LRESULT CALLBACK SkinTooltipProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

// The messages that tell the kernel's own control classes about skinning.
constexpr UINT QZKRN_DONEBAR_SKIN = 0x610;
constexpr UINT QZKRN_SPINNER_SKIN = 0x625;
constexpr UINT QZKRN_SPREAD_STYLE = 0x43C;
constexpr UINT QZKRN_TRACKBAR_SKIN = 0x62D;
constexpr UINT QZKRN_COLORPICK_SKIN = 0x70A;
