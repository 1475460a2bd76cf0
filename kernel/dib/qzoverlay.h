// The overlay service: the compositor plug-ins known to the kernel, in the
// order they were registered (the kernel's own blend compositors at start-up,
// kernel/dib/qzoverlaycompositors.h). A track composited in mode -1 names one
// by its id; the compositor's blend gives the colour where the layer lies
// over the picture beneath.
#pragma once

#include <windows.h>

constexpr int QZOVERLAY_NAME_MAX = 128;

// A compositor's blend of one straight computer-RGB channel (0 to 1) of the
// picture beneath and of the layer laid on it.
typedef double (*QzOverlayBlend)(double below, double layer);

struct QzOverlayInfo {
  GUID id;
  wchar_t name[QZOVERLAY_NAME_MAX];
  QzOverlayBlend blend;  // null: the layer is laid over as it is (source over)
};

int QzOverlay_GetCount();
// FALSE for an index outside the list.
BOOL QzOverlay_GetInfo(int index, QzOverlayInfo* info);
// Index of the compositor with the id, -1 when unknown.
int QzOverlay_FindById(const GUID& id);
// Adds a compositor; S_FALSE when the id is known already.
HRESULT QzOverlay_Register(const GUID& id, const wchar_t* name);
HRESULT QzOverlay_RegisterBlend(const GUID& id, const wchar_t* name, QzOverlayBlend blend);
// The blend of the compositor with the id; null when it is unknown or has none.
QzOverlayBlend QzOverlay_GetCompositor(const GUID& id);
void QzOverlay_Clear();
