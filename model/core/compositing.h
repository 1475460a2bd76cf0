// The compositing hierarchy of video tracks: levels, parent and child flags,
// sibling and ancestor queries, compositing modes and the compositing tree.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "model/core/compositescope.h"
#include "model/core/compositenode.h"

struct QZPROJECT;
struct QZTRACK;

// Video track switches of the hierarchy.
enum : uint32_t {
  QZVIDEOTRACK_F_CHILD = 0x20,
  QZVIDEOTRACK_F_PARENT = 0x40,
};

// The two compositing blocks of a video track.
enum : int {
  QZCOMPOSITE_OWN = 0,     // the track's own mode and motion
  QZCOMPOSITE_PARENT = 1,  // applied to the composite of its children
};

// Compositing modes.
enum : int32_t {
  QZCOMPMODE_PLUGIN = -1,  // a compositor plug-in named by its GUID
  QZCOMPMODE_NONE = -2,
  QZCOMPMODE_ADD = 1,
  QZCOMPMODE_SUBTRACT = 2,
  QZCOMPMODE_MULTIPLY = 3,
  QZCOMPMODE_SOURCE_ALPHA = 4,
  QZCOMPMODE_3D_SOURCE_ALPHA = 12,
  QZCOMPMODE_CUSTOM = 1000,
};

// Node classes and states of the compositing tree.
enum : uint32_t {
  QZNODE_PARENT_2D = 0x1,
  QZNODE_PARENT_3D = 0x2,
  QZNODE_OWN_2D = 0x4,
  QZNODE_OWN_3D = 0x8,
  QZNODE_S_STARTS_3D = 0x1,
  QZNODE_S_STARTS_3D_PARENT = 0x2,
  QZNODE_S_FORCE_PARENT = 0x4,
};

constexpr int QZUNDO_OP_COMPOSITING_MODE = 1151;
constexpr UINT IDS_UNDO_COMPOSITING_MODE = 17454;
constexpr int QZCOMPMODE_BUILTIN_COUNT = 6;

HRESULT Project_NormalizeCompositingLevels(tQZLIST* trackList);
// Normalises, recomputes the flags and rebuilds the tree under the modify lock;
// returns the lock's remaining modify count.
int Project_UpdateCompositingHierarchy(QZPROJECT* project);
// Makes the project's compositing tree again from its tracks as they stand
// (levels and flags untouched), under the modify lock; made when missing.
HRESULT Project_RebuildCompositingTree(QZPROJECT* project);

BOOL Track_IsSiblingSoloed(const tQZLIST* trackList, int index);
BOOL Track_IsMutedByParent(const tQZLIST* trackList, int index);
BOOL Track_IsCompositingDescendant(const QZTRACK* track, const QZTRACK* ancestor, const tQZLIST* trackList);

HRESULT CompositeTree_Build(CompositeNode* root, QZPROJECT* project, const CompositeScope* scope);
HRESULT CompositeTree_Rebuild(CompositeNode* root, QZPROJECT* project, const CompositeScope* scope);
HRESULT CompositeTree_AssignGroups(CompositeNode* root, QZPROJECT* project);
// Frees a tree's nodes (not the root block) with the installed data release.
void CompositeTree_Free(CompositeNode* root);
// Frees the project's tree and its root block.
void Project_FreeCompositingTree(QZPROJECT* project);
// The compositor's release of node user data.
class ICompositeNodeData {
 public:
  virtual void Release(void* data) = 0;

 protected:
  ~ICompositeNodeData() = default;
};
// Installs the compositor's release (null takes it back); without one a
// freed node lets go of its data without releasing it.
void CompositeTree_InstallDataRelease(ICompositeNodeData* release);

int Track_GetCompositingModeCount(const QZTRACK* track, int target);
int Track_GetCompositingModeIndex(const QZTRACK* track, int target, wchar_t* nameBuffer, int size);
HRESULT Track_SetCompositingModeByIndex(QZTRACK* track, int target, int index, BOOL selectedToo);
