// The program-wide entry points through which start-up, the preferences and
// exit have the plug-in explorer build, rebuild and free its two plug-in
// lists (the video plug-ins, and the kernel's plug-in tree with the VST
// plug-ins). They pass their arguments on unchanged and turn the explorer's
// yes/no answers into results. The explorer lies above this layer: it
// installs its lists at start-up (PlugInTree_InstallLists); until then every
// entry point answers as a failed one.
#pragma once

#include <windows.h>

#include <cstdint>

// What a build hands the explorer: the caller's context and its four option
// words (skip the video plug-ins, rescan them, skip the VST plug-ins,
// rescan them).
struct PlugInListsBuild {
  void* context;
  uint32_t options[4];
};

struct IPlugInLists {
  virtual BOOL Build(void* context, const PlugInListsBuild& build) = 0;
  virtual BOOL Rebuild() = 0;
  virtual BOOL Free(void* pointer) = 0;

 protected:
  ~IPlugInLists() = default;
};

// Installs the explorer's lists (null takes them back) and returns the ones it replaces.
IPlugInLists* PlugInTree_InstallLists(IPlugInLists* lists);

// S_OK when the build succeeded, else E_OUTOFMEMORY.
HRESULT PlugInTree_Build(void* context, uint32_t skipVideo, uint32_t rescanVideo, uint32_t skipVst, uint32_t rescanVst);
// 0 when the rebuild succeeded, else 1.
int PlugInTree_Rebuild();
// 0 when the lists were let go, else 1.
int PlugInTree_Free(void* pointer);
