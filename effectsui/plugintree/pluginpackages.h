// FX packages in the plug-in explorer: a chain saved under a name (Save As
// of the chooser) and loaded back into the chooser's chain. Audio packages
// hold the state of the chain's graph (saved and loaded through the package
// manager); video packages hold a chain stream:
//
//   u32 version 1, u32 entry count n, n entries of
//     16 bytes: the video marker id (or, read only, a plain class id of a
//               DirectX plug-in, then no id string follows),
//     u32 L: bytes of the id string with its terminator, L bytes UTF-16,
//     u32 D: bytes of the plug-in's saved state, D bytes,
//   then 8 bytes: the chain's keyframe length (read and ignored).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effectsui/plugintree/fxpackageinfo.h"
#include "kernel/base/qzwindowwatcher.h"
#include "ui/fxpackagebox.h"

struct PlugInExplorer;
struct ChooserChain;
struct PlugInTreeNode;
class CQzAudioGraph;

enum : UINT {
  IDS_PKG_NEW_PACKAGE = 16588,   // "New Package"
  IDS_PKG_REPLACE = 16589,       // a package of that name exists; replace it?
  IDS_PKG_NO_NAME = 16814,       // "(No Name)"
};

// The package kind a view saves (0 when the view cannot save).
int32_t PlugInPackage_KindOfView(int view);
// Save As of the chooser: E_ABORT when cancelled.
HRESULT PlugInPackage_SaveAs(PlugInExplorer* window);
HRESULT PlugInPackage_SaveAudio(PlugInExplorer* window);
HRESULT PlugInPackage_SaveVideo(PlugInExplorer* window, PlugInTreeNode* packagesFolder);
HRESULT PlugInPackage_AddNode(PlugInExplorer* window, PlugInTreeNode* folder, const FxPackageInfo& info);
// The chain as a chain stream; E_INVALIDARG for an empty chain.
HRESULT PlugInPackage_WriteChainStream(const ChooserChain* chain, std::vector<uint8_t>* bytes);
// Reads a chain stream into the chain (all entries replaced with `replace`
// or when the chain takes one only) for plug-ins of the class (-1 any video).
// A stream that does not read whole (short, a size past its end, a plug-in
// not installed) is refused with QZ_E_SHORTRECORD and the chain kept as it was.
HRESULT PlugInPackage_ReadChainStream(ChooserChain* chain, const uint8_t* bytes, size_t size, BOOL replace,
                                      int32_t plugInClass);
HRESULT PlugInPackage_Load(PlugInExplorer* window, PlugInTreeNode* node);
HRESULT PlugInPackage_LoadAudio(PlugInExplorer* window, PlugInTreeNode* node);
HRESULT PlugInPackage_LoadVideo(PlugInExplorer* window, PlugInTreeNode* node, BOOL replace);
// The name dialog: the name typed (S_OK) or E_ABORT.
HRESULT PlugInPackage_NameDialog(PlugInExplorer* window, wchar_t* name, int size);
// The control surfaces' name request: not offered, E_INVALIDARG.
HRESULT PlugInPackage_AskName(HWND owner, wchar_t* buffer, int size);

// The plug-ins of a package with their saved states (audio: one plug-in's
// state as the model saves it; video: an instance record), for drags.
struct PackageMember {
  BOOL video;
  CLSID classId;
  int32_t plugInClass;
  std::wstring idString;
  std::wstring name;
  std::vector<uint8_t> state;
};
HRESULT FxPackage_ReadMembers(const FxPackageInfo& info, std::vector<PackageMember>* members);
// The data of a package as the store keeps it.
HRESULT FxPackage_ReadData(const FxPackageInfo& info, std::vector<uint8_t>* bytes);

// The stored form of an audio graph as the package manager saves and loads it (one reference).
IPersistStream* FxPackage_GraphPersist(CQzAudioGraph* graph);

// Hears when the package name dialog is up (tests type into it from here);
// null takes the watcher back; returns the one it replaces.
IQzWindowWatcher<HWND>* PlugInPackage_InstallNameWatcher(IQzWindowWatcher<HWND>* watcher);
