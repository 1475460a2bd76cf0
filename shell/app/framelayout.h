// The frame's client layout from top to bottom: the toolbar band, the main
// dock area (above or below the main pane), the main pane and the status bar;
// and the splitter between dock area and main pane that the mouse drags.
#pragma once

#include <windows.h>

constexpr int kFrameMinMainPaneHeight = 12;
constexpr int kFrameMinimizedDockExtent = 3;

struct FrameLayoutValues {
  int bandHeight;
  int statusHeight;
  bool dockAtTop;
  bool dockMinimized;
  bool dockAttached;  // the main dock area sits in the frame
  int upperHeight;    // dock-area height above the main pane
  int lowerHeight;    // and below it
  int leftMargin;
  int rightMargin;
};

struct FrameLayoutResult {
  int areaBottom;
  int upperSplit;  // the main pane's top
  int lowerSplit;  // its bottom
  RECT mainPane;   // the pane's window (inset as placed)
  RECT dockArea;   // the main dock area's window; empty while it has no room
};

FrameLayoutResult Frame_ComputeLayout(const FrameLayoutValues& values, int width, int height);

// Splitter zones of a client point: 2 under a dock area at the top, 4 above
// one at the bottom, 0 elsewhere.
enum FrameZone { FRAMEZONE_NONE = 0, FRAMEZONE_UPPER_SPLITTER = 2, FRAMEZONE_LOWER_SPLITTER = 4 };
FrameZone Frame_SplitterZone(const FrameLayoutValues& values, const FrameLayoutResult& layout, POINT client);

// A splitter drag: press, moves and release in client coordinates; a drag
// below the minimum pane height minimises the dock area, and un-minimising
// restores the last height the drag stored.
struct FrameSplitterDrag {
  int phase;  // 0 none, 1 pressed, 2 dragging
  FrameZone zone;
  POINT press;
  int startHeight;
  bool startMinimized;
  int storedHeight;  // the last height a drag ended on
};
bool FrameSplitter_Press(FrameSplitterDrag* drag, const FrameLayoutValues& values, const FrameLayoutResult& layout,
                         POINT client);
// True when the layout values changed.
bool FrameSplitter_Move(FrameSplitterDrag* drag, FrameLayoutValues* values, const FrameLayoutResult& layout,
                        POINT client);
void FrameSplitter_Release(FrameSplitterDrag* drag, FrameLayoutValues* values);
