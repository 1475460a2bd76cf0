// Where a driver's status text goes (the channel menus' group, row 5): the
// frame's status bar, which the program installs at start-up. Without one
// the text goes nowhere.
#pragma once

#include <windows.h>

struct ISurfaceStatusText {
  // The text shown (copied; GUI thread).
  virtual void Show(const wchar_t* text) = 0;

 protected:
  ~ISurfaceStatusText() = default;
};
// Installs the status bar (null takes it back) and returns the one it replaces.
ISurfaceStatusText* SurfaceStatusText_Install(ISurfaceStatusText* bar);
// Shows the driver's block as text: the characters up to its terminator or
// the end of the block's allocation (a block without a terminator is cut
// there, never read past). S_OK; S_FALSE for a null block.
HRESULT SurfaceStatusText_ShowBlock(const void* block);
