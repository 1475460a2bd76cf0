// The time display docked into the track list's top strip. The time display
// (the transport's time readout, a window of its own when it floats)
// installs itself here while it is docked into the timeline; the track list
// then gives it the top strip, a grip to drag it out by, its help topic and
// its context menu. Without one installed the top strip stays empty.
#pragma once

#include <windows.h>

struct TrackViewContext;

class ITrackListTimeDisplay {
 public:
  // True while the time display has no window of its own.
  virtual BOOL IsDocked() = 0;
  // Draws the display into the rectangle (it sizes its font to it).
  virtual void Paint(HDC dc, const RECT* rect) = 0;
  // Floats the display in a window of its own at the rectangle (screen
  // coordinates), dragged on from the screen point the grip was pressed at:
  // that point of the window stays under the pointer.
  virtual void Undock(const RECT* screen, POINT grabbed) = 0;
  // The display's own context menu at the screen point.
  virtual void ContextMenu(HWND owner, POINT screen) = 0;

 protected:
  ~ITrackListTimeDisplay() = default;
};

// Installs the docked time display (null takes it back).
void TrackList_InstallTimeDisplay(ITrackListTimeDisplay* display);
// True while an installed time display is docked.
BOOL TrackList_IsTimeDisplayDocked();
// Draws the docked time display into its rectangle of the top strip: a bar at
// its left and the display 10 pixels further right; without a device context
// into the strip's window. Nothing without a docked display or a rectangle.
void TrackList_PaintTimeDisplay(TrackViewContext* ctx, HDC dc);
// Lays out the top strip's time display rectangle and draws the strip's
// docked display with its grip (called by the track list's paint).
void TrackList_PaintTopStrip(TrackViewContext* ctx, HDC dc, const RECT* strip);
// The mouse over the docked display: a drag from its grip floats it, the
// menu key or right button opens its menu. TRUE when the display took it.
BOOL TrackList_TimeDisplayUndock(TrackViewContext* ctx);
BOOL TrackList_TimeDisplayMenu(TrackViewContext* ctx, POINT screen);
