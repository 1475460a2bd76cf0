// The compositor chooser of a track's custom compositing mode: the list
// chooser over the compositor plug-ins of the video plug-in list (general
// plug-ins with two inputs among them). The chosen plug-in becomes the one
// compositor of the track's own compositing block (or, for its children, of
// its parent block), replacing the one it had.
#pragma once

#include <windows.h>

struct QZTRACK;

// Whether any compositor plug-in is installed (else the custom mode is grey).
BOOL CompositorChooser_HasCompositors();
// Runs the chooser: TRUE when a compositor was put into the block, FALSE
// when cancelled, with nothing to choose or when the instance cannot be made
// (the block is then unchanged).
BOOL CompositorChooser_Choose(QZTRACK* track, HWND owner, BOOL child);
