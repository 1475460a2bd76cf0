// The effect browser panes: Transitions (kind 0), Video FX (1) and Media
// Generators (2). Each holds a list of the installed video plug-ins of its
// class on the left and, right of a splitter, the preset thumbnail view of
// the plug-in chosen in the list. Thumbnails are dragged onto the timeline,
// an FX chain or the preview. The pane is a child window that fills the
// content area of its tool window. GUI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

struct ThumbnailView;

inline constexpr wchar_t kEffectBrowserClassName[] = L"Tavro.Class.EffectBrowser";

enum : UINT {
  IDS_BROWSER_TRANSITIONS = 1985,  // "Transitions"
  IDS_BROWSER_VIDEO_FX = 1986,     // "Video FX"
  IDS_BROWSER_GENERATORS = 1987,   // "Media Generators"
  IDS_BROWSER_PRESET_LABEL = 17192,  // "Preset:"
};

constexpr int kBrowserViewId = 100;
constexpr int kBrowserListId = 101;
constexpr int kBrowserSplitterWidth = 6;
constexpr int kBrowserSplitterMargin = 32;
constexpr int kBrowserHeaderHeight = 26;
constexpr UINT kBrowserSplitterCursor = 11;  // the kernel's user-interface cursor of splitters

struct EffectBrowserPane {
  HWND window = nullptr;
  int32_t kind = 0;
  HWND view = nullptr;
  HWND list = nullptr;
  int32_t splitter = 0;  // the list's right edge as last laid out
  int32_t wanted = 0;    // the position the user asked for
  int32_t dragStart = 0, dragX = 0, dragY = 0;
  bool splitting = false;
  HIMAGELIST images = nullptr;
  int32_t columnWidth = 0;  // the name column: the widest name, at least 10 characters, plus 15
  int32_t filling = 0;   // the list is being filled: its notifications change nothing
};

// Registers both window classes (the pane's and the thumbnail view's).
HRESULT EffectBrowser_RegisterClasses();
void EffectBrowser_UnregisterClasses();
// A pane of the kind as a child of the host at the rectangle; null on failure.
EffectBrowserPane* EffectBrowser_Create(HWND host, int kind, const RECT& rect);
EffectBrowserPane* EffectBrowser_Of(HWND window);
ThumbnailView* EffectBrowser_View(EffectBrowserPane* pane);
// The kind's title, its splitter preference (the list's wanted width; a
// negative value asks for a list as wide as its names).
const wchar_t* EffectBrowser_Title(int kind);
int32_t* EffectBrowser_SplitterPref(int kind);

// Fills the list view from the view's plug-in list, in the view's order.
void EffectBrowser_FillList(EffectBrowserPane* pane);
// Presets were saved or deleted: reloads the current plug-in's presets and
// keeps the selected one when it still exists, else the last one.
void EffectBrowser_OnRefresh(EffectBrowserPane* pane);
// Makes the list entry current as a click on it does.
void EffectBrowser_ChoosePlugIn(EffectBrowserPane* pane, int entry);
// The list item (-1 none) whose data is the entry.
int EffectBrowser_ListItemOf(EffectBrowserPane* pane, int entry);

// Services for the tutorial engine.
RECT EffectBrowser_GetListRect(EffectBrowserPane* pane);
RECT EffectBrowser_GetViewRect(EffectBrowserPane* pane);
SIZE EffectBrowser_GetListMinSize(EffectBrowserPane* pane);
SIZE EffectBrowser_GetThumbnailSize(EffectBrowserPane* pane);
RECT EffectBrowser_GetSplitterRect(EffectBrowserPane* pane);
RECT EffectBrowser_GetListArrowRect(EffectBrowserPane* pane, BOOL top);
HRESULT EffectBrowser_GetCurrentClassId(EffectBrowserPane* pane, GUID* id);
// 0 fully visible, 1 above the list's client area, 2 below, 3 taller than it, 4 not found.
int EffectBrowser_LocatePlugIn(EffectBrowserPane* pane, REFGUID id, RECT* rect);
