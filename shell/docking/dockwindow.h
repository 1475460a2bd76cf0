// Tool windows of class "Tavro.Class.Doc": a floating window drags by its
// caption and docks when dropped over a dock area; a docked window shows a
// gripper with close and maximise buttons, and tears off when its gripper or
// tab is dragged far enough.
#pragma once

#include "kernel/vocabulary/commandids.h"
#include "shell/docking/docktypes.h"

extern const wchar_t kDockWindowClassName[];  // "Tavro.Class.Doc"
constexpr int kDockGripperWidth = 15;
constexpr int kDockRightBorder = 4;
constexpr int kDockCloseButtonBottom = 15;
constexpr int kDockMaximizeButtonBottom = 31;
constexpr UINT kDockSysMaximize = CMD_DOCK_MAXIMIZE_IN_COLUMN;
constexpr UINT kDockSysFloat = CMD_DOCK_FLOAT_TOGGLE;

// A floating tool window of a kind at rect (screen), docking allowed.
DockWindow* DockWindow_Create(DockManager* manager, uint16_t kind, const wchar_t* title, const RECT& rect);
// A floating tool window that may dock; with smallCaption it draws its own
// small caption in place of the system's.
DockWindow* DockWindow_CreateToolWindow(DockManager* manager, uint16_t kind, const wchar_t* title, const RECT& rect,
                                        bool smallCaption);
// A floating tool window with creation flags: DOCKF_ALLOWED,
// DOCKF_TOOLBAR_CAPABLE (with DOCKF_TOOLBAR_STYLE to start toolbar-style),
// DOCKF_FORWARD_KEYS, DOCKF_SMALL_CAPTION, DOCKF_CLIENT_CHILD; other bits
// are ignored.
DockWindow* DockWindow_CreateWithFlags(DockManager* manager, uint16_t kind, const wchar_t* title, const RECT& rect,
                                       uint32_t flags);
// The record of a tool window (a window of the tool-window class), or null.
DockWindow* DockWindow_FromWindow(HWND window);
// Sizes the window so that its client area is width by height: a floating
// window moves to that size; a docked one keeps it as its dock size and asks
// its area to grow (only a floating additional area does).
void DockWindow_SetClientSize(DockWindow* window, int width, int height);
// Toggles the state bits DOCKF_ATTACHED and DOCKF_ALLOWED: a window whose
// state becomes both bits docks into an area (by the dock words and the slot
// rectangle, area client coordinates), one with DOCKF_ATTACHED alone is
// attached to the main window where it stands, one without DOCKF_ATTACHED
// floats (a window leaving the frame at its floating size). A toolbar-style
// window always keeps DOCKF_ALLOWED. 1 when something changed.
int DockWindow_SetState(DockWindow* window, uint32_t toggle, uint32_t dockA, uint32_t dockB, const RECT* slot);
// Docks the window from any state at the slot (as DockWindow_SetState does
// from the floating state); 1 when it is docked.
int DockWindow_DockAt(DockWindow* window, uint32_t dockA, uint32_t dockB, const RECT* slot);
// Attaches the window to the main window without docking (state bits
// exactly DOCKF_ATTACHED) at a rectangle of the frame's client coordinates,
// moved inside the client area; from any state but toolbar style. 1 when done.
int DockWindow_AttachToFrame(DockWindow* window, const RECT& rect);
// Floats a docked window at a screen rectangle.
void DockWindow_Float(DockWindow* window, const RECT& rect);
// Starts the window's own drag at a screen point with the mouse captured.
void DockWindow_BeginDrag(DockWindow* window, POINT screen);
bool DockWindow_IsDocked(const DockWindow* window);
// Attached to the main window without docking: a child of the frame that
// stays where it is put, outside every dock area and the band.
bool DockWindow_IsAttachedToFrame(const DockWindow* window);
// A drag of the window is running and would dock it where it is now shown.
bool DockWindow_IsDockingDrag(const DockWindow* window);
