// Where script dock windows keep their layout between runs of the program:
// one record a window kind (500 to 599, and 17) in the settings store's
// "Script Windows" key. A stand-in for the layout store of the managed
// domain manager (which keys layouts by the control); it is replaced when
// the managed runtime and its domain manager are hosted.
#pragma once

#include <windows.h>

#include <cstdint>

struct ScriptDockLayout {
  uint32_t flags;  // the window's dock state bits (DOCKF_*)
  uint32_t dockA;
  uint32_t dockB;
  int32_t dockWidth;
  int32_t dockHeight;
  RECT normal;  // the normal rectangle: screen while floating, the dock area's client while docked
};

// S_OK with the kind's stored layout; S_FALSE when none is stored (or the
// stored one is damaged: the window takes the default placement then);
// E_UNEXPECTED without a settings store.
HRESULT ScriptDockLayouts_Load(int kind, ScriptDockLayout* layout);
HRESULT ScriptDockLayouts_Save(int kind, const ScriptDockLayout& layout);
