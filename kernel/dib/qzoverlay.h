// The overlay service: the compositor plug-ins known to the kernel, in the
// order the plug-in scan registered them.
#pragma once

#include <windows.h>

constexpr int QZOVERLAY_NAME_MAX = 128;

struct QzOverlayInfo {
  GUID id;
  wchar_t name[QZOVERLAY_NAME_MAX];
};

int QzOverlay_GetCount();
// FALSE for an index outside the list.
BOOL QzOverlay_GetInfo(int index, QzOverlayInfo* info);
// Index of the compositor with the id, -1 when unknown.
int QzOverlay_FindById(const GUID& id);
// Adds a compositor (the plug-in scan); S_FALSE when the id is known already.
HRESULT QzOverlay_Register(const GUID& id, const wchar_t* name);
void QzOverlay_Clear();
