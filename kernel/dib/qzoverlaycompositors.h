// The kernel's own compositors: blends of the picture beneath and the layer
// laid on it that a video track offers after its built-in compositing modes
// (mode -1, named by the compositor's id). Each blends one straight
// computer-RGB channel; the engine lays the result where both pictures are
// (kernel/dib/qzoverlay.h).
#pragma once

#include <windows.h>

#include "kernel/dib/qzoverlay.h"

struct QzOverlayCompositor {
  GUID id;
  const wchar_t* name;
  QzOverlayBlend blend;
};

// The compositors in the order the track's mode menu lists them.
const QzOverlayCompositor* QzOverlayCompositors_Table(int* count);
// Registers every one with the overlay service (start-up); the first failure.
HRESULT QzOverlayCompositors_Register();
