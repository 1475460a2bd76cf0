// The records behind tool windows and dock areas: a dock window floats on its
// own or sits in a dock area, where dock windows are arranged as a row of
// columns and each column is a tab group.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

enum DockFlag : uint32_t {
  DOCKF_ALLOWED = 0x1,         // docking allowed
  DOCKF_ATTACHED = 0x2,        // a child of a dock area (clear while floating)
  DOCKF_STATE_MASK = 0x7,
  DOCKF_TOOLBAR_STYLE = 0x10,  // no gripper
  DOCKF_THIN_BORDER = 0x20,
  DOCKF_TOOLBAR_CAPABLE = 0x20,  // may switch to toolbar style (the same bit as the thin border)
  DOCKF_KEEP_FLOAT_SIZE = 0x80,  // a drag that will dock remembered the floating size
  DOCKF_CLIENT_CHILD = 0x2000,   // the client area is a child window of class "Tavro.Class.DocClient"
  DOCKF_MAXIMIZED = 0x40000,     // maximised in its dock column
  DOCKF_FORWARD_KEYS = 0x80000,  // key messages go on to the main window
  DOCKF_SMALL_CAPTION = 0x100000,  // floats with its own small caption instead of the system's
};
constexpr uint32_t kDockStateDocked = DOCKF_ALLOWED | DOCKF_ATTACHED;

// Dock word A: bit 0x1 a column is named by word B, bit 0x4 a tab of a tabbed
// column, high half the dock-area index (0 the main area). Dock word B: bit 0
// visible, bits 4-9 column, bits 10-15 tab, high half the column's left edge.
constexpr uint32_t kDockWordColumnNamed = 0x1;
constexpr uint32_t kDockWordFormsArea = 0x2;  // the high half names a floating window to dock with
constexpr uint32_t kDockWordTabbed = 0x4;
constexpr uint32_t kDockWordNoSlot = 0xFFFF0000u;
constexpr uint32_t kDockWordVisible = 0x1;

constexpr uint32_t DockWordA(int areaIndex, uint32_t bits) {
  return (static_cast<uint32_t>(areaIndex & 0xFFFF) << 16) | bits;
}
constexpr uint32_t DockWordB(int left, int column, int tab, bool visible) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(left)) << 16) | ((static_cast<uint32_t>(tab) & 0x3F) << 10) |
         ((static_cast<uint32_t>(column) & 0x3F) << 4) | (visible ? kDockWordVisible : 0);
}
constexpr int DockWordB_Column(uint32_t b) { return static_cast<int>((b >> 4) & 0x3F); }
constexpr int DockWordB_Tab(uint32_t b) { return static_cast<int>((b >> 10) & 0x3F); }
constexpr int DockWordB_Left(uint32_t b) { return static_cast<int16_t>(b >> 16); }
constexpr bool DockWordA_NamesSlot(uint32_t a) { return (a & kDockWordColumnNamed) != 0 || (a >> 16) != 0xFFFF; }

// Dock areas: 0 the main dock area, 1 to 12 the additional ones, which float
// on their own and form when a window is docked onto another floating one.
constexpr int kDockFirstAdditionalArea = 1;
constexpr int kDockLastAdditionalArea = 12;
constexpr int DockWordA_Area(uint32_t a) { return static_cast<int>(a >> 16); }

// Singleton tool-window kinds are 1 to 23 (0 is the main timeline in the main pane).
constexpr int kDockFirstToolKind = 1;
constexpr int kDockLastToolKind = 23;
// Kinds 500 to 599 are tool windows that scripts make; window sets and dock
// layouts do not keep them (the scripts' windows keep their own layouts).
constexpr int kDockFirstScriptKind = 500;
constexpr int kDockLastScriptKind = 599;
constexpr bool DockKind_IsScriptKind(int kind) { return kind >= kDockFirstScriptKind && kind <= kDockLastScriptKind; }
// Kinds 600 to 699 are the control surfaces' views (600 + the view's number);
// like the scripts' windows they keep their own places, not in window sets.
constexpr int kDockFirstControlViewKind = 600;
constexpr int kDockLastControlViewKind = 699;
constexpr bool DockKind_IsControlViewKind(int kind) {
  return kind >= kDockFirstControlViewKind && kind <= kDockLastControlViewKind;
}
// Tool windows whose places window sets and dock layouts do not keep.
constexpr bool DockKind_KeepsOwnPlace(int kind) { return DockKind_IsScriptKind(kind) || DockKind_IsControlViewKind(kind); }

// Notices to tool windows, which hand them to their content's client handler
// (as they do WM_MOUSELEAVE when the pointer leaves the window's client area).
constexpr UINT kDockPlacementChangedMessage = 1838;  // the window's place or size changed
constexpr UINT kDockFitToContentMessage = 1859;      // a floating window's caption was double-clicked

enum DockDragState : int {
  DOCKDRAG_NONE = 0,
  DOCKDRAG_CAPTION = 4,  // own caption drag: the window follows the pointer
};

struct DockArea;
struct DockManager;
class CQzDropTarget;

struct DockWindow {
  HWND window;
  DockManager* manager;
  DockArea* area;
  uint16_t kind;
  uint32_t flags;
  uint32_t dockA;
  uint32_t dockB;
  RECT floatRect;  // screen rectangle while floating
  SIZE dockSize;
  int dragState;
  POINT dragOrigin;     // screen point of the press
  RECT dragStartRect;   // window rectangle at the press (screen)
  uint32_t slotA;       // pending slot of a docking drag
  uint32_t slotB;
  RECT slotRect;        // in the target area's client coordinates
  DockWindow* formTarget;  // the floating window a pending drop forms a new area with
  int pressedButton;    // HTCLOSE or HTMAXBUTTON while a gripper button is held, else 0
  int hotButton;        // HTCLOSE or HTMAXBUTTON under the pointer, else 0
  bool captionHot;      // the pointer is over the own small caption
  bool trackingLeave;   // non-client mouse-leave tracking is armed
  int tabFlashes;       // tab flashes still to come: 0 none, -1 until stopped
  bool tabLit;          // the tab shows its flash colour now
  wchar_t title[64];
  HWND client;  // the client child window (DOCKF_CLIENT_CHILD), or null
  HWND cover;   // a window laid over the whole client area, or null
  // Messages of the client child go here (null: the default procedure).
  LRESULT (*clientHandler)(DockWindow* window, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
  void* clientData;
  bool askingClientHelp;  // WM_HELP is with the client handler: one it passes back up goes on to the owner
};

struct DockColumn {
  RECT rect;
  RECT saved;
  int minWidth;
  DockWindow* active;
  std::vector<DockWindow*> windows;  // in tab order
  RECT tabRect;
  HWND tabs;
};

struct DockArea {
  HWND window;
  HWND container;  // the floating frame of an additional area; null for the main area
  DockManager* manager;
  int index;
  std::vector<DockWindow*> docked;
  std::vector<DockColumn> columns;
  int splitState;   // 0 none, 1 pressed, 2 dragging
  int splitColumn;  // the column whose left splitter is dragged
  int splitLeftAtPress;
  int splitMin, splitMax;
  POINT splitPress;
  bool closing;
  HWND hoverStrip;     // the tab strip a drag hovers over, or null
  DWORD hoverStart;    // tick of the hover's first call
  POINT hoverPoint;    // in the strip's client coordinates
  CQzDropTarget* hoverTarget;  // registered on every tab strip of the area; lives with the area
  DockWindow* tabPressed;  // the window whose tab the mouse holds in a strip, or null
  POINT tabPressPoint;     // in that strip's client coordinates
};

struct DockManager {
  HWND host;
  DockArea* mainArea;
  DockArea* additional[kDockLastAdditionalArea + 1];  // by area index; [0] unused
  std::vector<DockWindow*> windows;
  DockWindow* dragWindow;  // one drag at a time
  DockWindow* hotWindow;   // the window whose client area the pointer is over, or null
  bool tabsAtTop;
  int selectedKind;          // the tool-window kind last activated; 0 the main timeline
  DockWindow* activeDocument;  // the active document window, if any
  bool documentMaximize;     // document windows show maximised
  int modalDepth;            // nesting of tool windows run as modal dialogs
  HWND modalWindow;          // the innermost of them
};
