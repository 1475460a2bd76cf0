// The plug-in tree: folders, plug-in entries and FX package entries under
// one top node "Plug-Ins" with an Audio and a Video branch. A node owns its
// children; every descriptor is copied whole in and out. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

constexpr int kPlugInNameChars = 260;

// Flag bits of a node's descriptor.
enum : uint32_t {
  kPlugInNodeVideo = 0x1,
  kPlugInNodeFolder = 0x2,
  kPlugInNodeFixed = 0x4,          // built-in folder: no rename, delete or move
  kPlugInNodeAcceptsItems = 0x8,   // entries may move in, folders may be made in it
  kPlugInNodeMissing = 0x20,       // the plug-in or package is gone
  kPlugInNodePackage = 0x80,
  kPlugInNodeAutomatable = 0x100,
  kPlugInNodeMakerStripped = 0x200,  // the kernel name starts with the maker word
  kPlugInNodeStoredOrder = 0x8000,   // shown in stored order, not sorted
  kPlugInNodeVideoCapA = 0x10000,
  kPlugInNodeVideoCapB = 0x20000,
  kPlugInNodeVst = 0x40000,
};

struct PlugInNodeDesc {
  CLSID classId;                   // audio class, package id, built-in folder id, or zero
  wchar_t name[kPlugInNameChars];
  wchar_t idString[kPlugInNameChars];  // video plug-ins
  int32_t plugInClass;             // video plug-ins: the descriptor's kind
  uint32_t flags;
  const void* live;                // AudioPlugInRecord or VideoPlugInDescriptor; never stored
};

struct PlugInTreeNode {
  int32_t id;
  PlugInNodeDesc desc;
  tQZLIST* children;  // PlugInTreeNode*, made with the first child
};

// Built-in folders.
enum PlugInFolder : int {
  kFolderAudio,
  kFolderPackages,
  kFolderSurround,
  kFolderVst,
  kFolderTrackOptimized,
  kFolderAutomatable,
  kFolderOtherMakers,
  kFolderMaker,
  kFolderAll,
  kFolderVideo,
  kFolderVideoFx,
  kFolderTransitions,
  kFolderGenerators,
  kFolderCompositors,
  kFolderFilterPackages,
  kFolderTransitionPackages,
  kFolderGeneratorPackages,
  kFolderCount
};
struct PlugInFolderInfo {
  UINT nameId;
  const wchar_t* fallback;
  CLSID id;
  uint32_t flags;
};
const PlugInFolderInfo& PlugInFolder_Info(PlugInFolder folder);

HRESULT PlugInTreeNode_GetDescriptor(const PlugInTreeNode* node, PlugInNodeDesc* out);
HRESULT PlugInTreeNode_SetDescriptor(PlugInTreeNode* node, const PlugInNodeDesc* desc);
// -1 for a null node.
int PlugInTreeNode_GetChildCount(const PlugInTreeNode* node);
PlugInTreeNode* PlugInTreeNode_GetChild(const PlugInTreeNode* node, int index);
HRESULT PlugInTreeNode_GetId(const PlugInTreeNode* node, int32_t* id);
// Appends a child; with takeId it gets the next id of the settings' counter.
PlugInTreeNode* PlugInTreeNode_AddChild(PlugInTreeNode* parent, const PlugInNodeDesc* desc, BOOL takeId);
PlugInTreeNode* PlugInTreeNode_NewChild(PlugInTreeNode* parent, const PlugInNodeDesc* desc);
HRESULT PlugInTreeNode_Free(PlugInTreeNode* node);
// Depth-first, the node itself first.
PlugInTreeNode* PlugInTreeNode_FindByClassId(PlugInTreeNode* node, const CLSID& id);
PlugInTreeNode* PlugInTreeNode_FindByIdString(PlugInTreeNode* node, const wchar_t* idString);
PlugInTreeNode* PlugInTreeNode_FindById(PlugInTreeNode* node, int32_t id);
PlugInTreeNode* PlugInTreeNode_FindByName(PlugInTreeNode* node, const wchar_t* name, BOOL ignoreCase);
// 1 when a child of the folder has the node's name (case ignored).
int PlugInTreeNode_HasChildNamed(const PlugInTreeNode* node, const PlugInTreeNode* folder);
PlugInTreeNode* PlugInTreeNode_FindParent(PlugInTreeNode* root, const PlugInTreeNode* node);
HRESULT PlugInTreeNode_Remove(PlugInTreeNode* root, PlugInTreeNode* node);
HRESULT PlugInTreeNode_Move(PlugInTreeNode* root, PlugInTreeNode* folder, PlugInTreeNode* node);
BOOL PlugInTreeNode_IsRemovableFolder(const PlugInTreeNode* node);
HRESULT PlugInTreeNode_GetCategory(PlugInTreeNode* root, PlugInTreeNode* node, CLSID* id);
int PlugInTreeNode_CanMove(PlugInTreeNode* root, PlugInTreeNode* folder, PlugInTreeNode* node);

// The built-in folder below the tree's top (null when it is not there).
PlugInTreeNode* PlugInTree_FindFolder(PlugInTreeNode* tree, PlugInFolder folder);
// Adds a child unless merging and the folder's subtree has the id string already.
PlugInTreeNode* PlugInTree_AddUniqueByIdString(PlugInTreeNode* folder, BOOL merging, const PlugInNodeDesc* desc);

// The plug-in tree's settings section (start-up sets it; tests give their own).
struct QZMETRICKEY;
void PlugInTree_SetSettingsKey(QZMETRICKEY* key);
QZMETRICKEY* PlugInTree_SettingsKey();
// Metric ids of the section.
enum : int {
  kPlugInMetricChooserSize = 0,
  kPlugInMetricViewFirst = 1,   // + the view's settings slot
  kPlugInMetricNextId = 102,
  kPlugInMetricAutomationSize = 103,
  // 104 is not used: the answer to removing a plug-in with envelopes lasts for the run only.
  kPlugInMetricVstFolders = 105,  // the VST folders the scan walks, separated by ';'
  kPlugInMetricStored = 1000,
  kPlugInMetricVersion = 1002,
  kPlugInMetricTreeFirst = 1003,
};
constexpr int32_t kPlugInFirstNodeId = 4096;
