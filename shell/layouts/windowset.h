// Window sets: the record of the whole arrangement of the frame's tool
// windows (which are open, docked or floating, where and how large, the dock
// area's height and side, the additional dock areas and the frame's own
// placement). The program keeps one current set; it is stored as metric 101
// at exit, is the "WindowLayout" value of a window-layout file, is converted
// from the record's older versions and scaled to the monitor.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "shell/docking/docklayout.h"

struct FrameContext;

constexpr int kWindowSetKinds = 24;
constexpr int kWindowSetAreas = 12;
constexpr int kWindowSetVersion = 6;
constexpr int kWindowSetMetric = 101;

// One tool window's entry; all fields are 32-bit little-endian in the stored record.
struct WindowSetEntry {
  uint32_t command;  // the kind's View command; 0 when the window is not in the set (-1: the time display exists)
  uint32_t flags;    // DOCKF_* state bits
  uint32_t dockA;
  uint32_t dockB;
  int32_t floatWidth;
  int32_t floatHeight;
  // The normal rectangle: screen when floating, the dock area's client when
  // docked, the frame's client when attached without docking.
  int32_t left, top, right, bottom;
};
static_assert(sizeof(WindowSetEntry) == 40, "a window-set entry is 40 bytes");

struct WindowSet {
  WINDOWPLACEMENT placement;  // the frame's
  int32_t dockHeight;
  int32_t dockMinimized;
  int32_t dockAtTop;
  int32_t applyPlacement;  // 1 when the placement is to be applied
  int32_t dockAutoMinimize;
  int32_t tabsAbovePanes;
  RECT areaRects[kWindowSetAreas];  // screen rectangles of the additional dock areas 1 to 12
  uint32_t reserved;
  WindowSetEntry entries[kWindowSetKinds];  // entry k for tool-window kind k
  WindowSetEntry timeDisplay;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the frame placement field is 44 bytes");
static_assert(offsetof(WindowSet, areaRects) == 68, "window-set header layout");
static_assert(offsetof(WindowSet, entries) == 264, "window-set entry offset");
static_assert(sizeof(WindowSet) == 1264, "a window set is 1,264 bytes");

constexpr HRESULT kWindowSetBadSize = QZ_E_MALFORMED;
constexpr HRESULT kWindowSetBadVersion = QZ_E_BADITEMHEADER;

// The View command that opens a kind's window, or 0 for a kind without one.
uint32_t WindowSet_KindCommand(int kind);

// Rebuilds a record of a version 2 to 5 (stored size exactly 1,072, 1,112,
// 1,168 or 1,208 bytes; the rest of the 1,264-byte buffer is ignored) in
// place as version 6; version 6 must be 1,264 bytes. kWindowSetBadSize for a
// size that does not match, kWindowSetBadVersion for another version.
HRESULT WindowSet_Convert(uint32_t version, uint32_t storedSize, WindowSet* set);

// What scaling needs of the screen: the main window's monitor and the mixer
// window's strip width.
struct WindowSetScreen {
  int monitorWidth;
  int monitorHeight;
  int mixerStripWidth;
};
WindowSetScreen WindowSet_CurrentScreen();
// 0, or E_INVALIDARG for a null set or a reference width of 0 or less.
HRESULT WindowSet_ScaleToScreen(WindowSet* set, int referenceWidth, int referenceHeight, const WindowSetScreen& screen);
HRESULT WindowSet_ScaleToMonitor(WindowSet* set, int referenceWidth, int referenceHeight);

// {44, 0, SW_SHOWMAXIMIZED, normal = the monitor inset by 80 at left and top and 160 at right and bottom}.
void Frame_DefaultPlacement(WINDOWPLACEMENT* placement, const WindowSetScreen& screen);
// The default set for a frame placement, scaled from 1680 x 1050 to the screen.
HRESULT WindowSet_MakeDefault(WindowSet* set, const WINDOWPLACEMENT& placement, const WindowSetScreen& screen);

// The docked and floating tool windows a set names; false when the entries
// cannot describe an arrangement (a damaged record).
bool WindowSet_ToTree(const WindowSet& set, DockLayoutTree* tree);
// A 1,264-byte record that holds together: entries name their kind's
// command, rectangles and sizes are in range and the docked entries form
// columns.
bool WindowSet_IsSound(const WindowSet& set);

// The entries of the open tool windows (others cleared), kept frame fields.
void WindowSet_CaptureDocks(const DockManager* manager, WindowSet* set);
// Opens, docks and floats the windows as the set says and closes the
// others; floating windows keep the set's floating sizes.
HRESULT WindowSet_ApplyDocks(DockManager* manager, const WindowSet& set);

// The program's current window set.
WindowSet* WindowSet_Current();
// Fills the current set from the frame and its open windows.
void WindowSet_Capture(FrameContext* context);
// Makes the frame and its windows match a set: S_OK, or kDockLayoutDamaged
// (nothing changed) for a set that does not hold together.
HRESULT Frame_ApplyWindowSet(FrameContext* context, const WindowSet& set);
// The default layout: dock-area preferences back to their defaults, the
// default placement applied, then the default set.
HRESULT Frame_ResetWindowLayout(FrameContext* context);
// A stored record (metric 101): applied when it is exactly one sound version-6
// set, else the default set. S_OK, or S_FALSE after falling back.
HRESULT WindowSet_Restore(FrameContext* context, const void* bytes, size_t size);
