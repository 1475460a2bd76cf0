// The non-client frame of a tool window: the gripper strip of a docked window
// with its close and maximise buttons drawn in the skin's colours (hot while
// the pointer is over them, when the skin's bitmap set asks for hot buttons),
// and the own small caption of a floating window that asks for one.
#pragma once

#include "shell/docking/docktypes.h"

// max(9, SM_CYCAPTION x 7 / 12).
int DockWindow_SmallCaptionHeight();
// Sizing borders of a small-caption window: 5 pixels, 2 at the top.
constexpr int kDockSmallCaptionBorder = 5;
constexpr int kDockSmallCaptionTopBorder = 2;

// Shrinks a window rectangle to the docked client: 15 left and 4 right
// unless toolbar-style, 1 top and bottom with the thin border.
void DockWindow_GripperInset(const DockWindow* window, RECT* rect);
// The client rectangle of a floating small-caption window: the default
// non-client area with the caption strip on top.
void DockFrame_SmallCaptionCalcSize(RECT* rect);
// Hit codes of a small-caption window at a screen point: the sizing
// borders, the caption strip, else the client.
LRESULT DockFrame_SmallCaptionHitTest(const DockWindow* window, POINT screen);
// Hit codes of a window attached to the frame without docking: the client,
// else the border (no caption to drag, no buttons); HTNOWHERE outside.
LRESULT DockFrame_AttachedHitTest(const DockWindow* window, POINT screen);
// The caption strip in window coordinates.
RECT DockFrame_SmallCaptionRect(const DockWindow* window);

void DockFrame_PaintDocked(DockWindow* window);
// The docked frame drawn into a DC whose origin is the window's top-left
// corner: the gripper with the skin's button and gripper images (drawn
// glyphs while the skin has no dock-window button strip), the borders.
void DockFrame_DrawDocked(HDC dc, const DockWindow* window, const RECT& box);
// The close and maximise button squares in window coordinates.
RECT DockFrame_CloseButtonBox();
RECT DockFrame_MaximizeButtonBox();
void DockFrame_PaintSmallCaption(DockWindow* window);
// The small caption drawn into a DC whose origin is the window's top-left
// corner: the title, three grip glyphs at the caption's right end (the skin's
// gripper cells, drawn lines while it has none), the line under it, the border.
void DockFrame_DrawSmallCaption(HDC dc, const DockWindow* window);
// Where the grip glyphs sit, in window coordinates.
RECT DockFrame_SmallCaptionGripRect(const DockWindow* window);
// WM_NCMOUSEMOVE: the hot button (docked) or caption (small caption) under
// the point; arms mouse-leave tracking once per hover.
void DockFrame_OnNcMouseMove(DockWindow* window, LRESULT hit);
// WM_NCMOUSELEAVE: nothing is hot any more.
void DockFrame_OnNcMouseLeave(DockWindow* window);

// The outline a window shows while a drag would dock it where it stands: a
// raised edge and a band in the selection colour inside the client.
constexpr int kDockDropOutlineWidth = 3;
void DockFrame_PaintDropOutline(HDC dc, const RECT& client);
