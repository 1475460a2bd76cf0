/*
 * Turns the flat track list, where each video track carries a nesting level, into a tree of nodes,
 * and reads and sets the tracks' compositing modes. Project_UpdateCompositingHierarchy is the full
 * pass: it closes gaps in the levels, derives the parent and child switches from neighbouring
 * levels, then rebuilds the project's tree. A build appends nodes in list order, assigns parent
 * classes and numbers the 3-D groups last, because the numbering reads those classes. Solo, mute
 * and descent questions are answered from the list alone, without the tree.
 */
#include "model/core/compositing.h"

#include "model/services/controlsurfacefeed.h"
#include "kernel/text/qzlang.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/base/qzservice.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/trackmotion.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecordkinds.h"

namespace {

// Without the compositor's release a node's data is not released (the data is the compositor's).
class QuietNodeData final : public ICompositeNodeData {
 public:
  void Release(void*) override {}
};
QzService<ICompositeNodeData, QuietNodeData> g_nodeData;
// CompositeNode_Free takes a plain function pointer, so this forwards to the release service in
// place at the time of the call.
void ReleaseNodeData(void* data) { g_nodeData->Release(data); }

struct BuiltinMode {
  int32_t mode;
  UINT nameId;
};
// The selectable built-in rows in list order.
constexpr BuiltinMode kBuiltinModes[QZCOMPMODE_BUILTIN_COUNT] = {
    {QZCOMPMODE_3D_SOURCE_ALPHA, 2000}, {QZCOMPMODE_CUSTOM, 2001},   {QZCOMPMODE_ADD, 2002},
    {QZCOMPMODE_SUBTRACT, 2003},        {QZCOMPMODE_MULTIPLY, 2004}, {QZCOMPMODE_SOURCE_ALPHA, 2005},
};

QZTRACK* TrackAt(const tQZLIST* list, int i) { return *QzList_Item<QZTRACK*>(list, i); }

bool IsVideo(const QZTRACK* track) { return track && track->type == QZTRACK_VIDEO; }

// The video track at the index, or null for another type.
QZTRACK* VideoAt(const tQZLIST* list, int i) {
  QZTRACK* track = TrackAt(list, i);
  return IsVideo(track) ? track : nullptr;
}

int32_t& Level(QZTRACK* track) { return track->video.compositingLevel; }
int32_t LevelOf(const QZTRACK* track) { return track->video.compositingLevel; }

// Loops pass one past the last hit; a start at or beyond the count gives -1 and so ends them.
int NextVideo(const tQZLIST* list, int from) {
  for (int i = from; i < list->count; ++i)
    if (VideoAt(list, i)) return i;
  return -1;
}

bool IsSoloed(const QZTRACK* track) { return (track->flags & QZTRACK_F_SOLO) != 0; }
bool IsMuted(const QZTRACK* track) { return (track->flags & QZTRACK_F_MUTE) != 0; }

// --- Tree building -------------------------------------------------------

struct BuildRange {
  const tQZLIST* list;
  int next;  // list position of the next track to look at
  int end;   // one past the last position of the range
};

// Steps over tracks of other types but does not consume the video track it finds, so a caller that
// cannot place it leaves it for an outer call.
QZTRACK* PeekVideo(BuildRange& range) {
  while (range.next < range.end) {
    if (QZTRACK* track = VideoAt(range.list, range.next)) return track;
    ++range.next;
  }
  return nullptr;
}

// A null track counts as 2-D, so the result of a lookup can be passed in unchecked.
uint32_t OwnClass(const QZTRACK* track) {
  return track && track->video.blocks[QZCOMPOSITE_OWN].mode == QZCOMPMODE_3D_SOURCE_ALPHA ? QZNODE_OWN_3D
                                                                                           : QZNODE_OWN_2D;
}

uint32_t ParentClass(const QZTRACK* track) {
  return track && track->video.blocks[QZCOMPOSITE_PARENT].mode == QZCOMPMODE_3D_SOURCE_ALPHA ? QZNODE_PARENT_3D
                                                                                              : QZNODE_PARENT_2D;
}

HRESULT AppendChild(CompositeNode* parent, const QZTRACK* track) {
  CompositeNode node{};
  HRESULT hr = CompositeNode_Init(&node, track->id, OwnClass(track));
  if (FAILED(hr)) {
    CompositeNode_Free(&node, nullptr);
    return hr;
  }
  // The stored copy shares the local node's child list, so the node is freed only when the
  // insertion fails; freeing it after a success would destroy the list the tree now uses.
  hr = QzList_InsertList(parent->children, -1, &node, 1);
  if (FAILED(hr)) CompositeNode_Free(&node, nullptr);
  return hr;
}

// Levels 0, 1, 1, 0 give two children of `node`, the first with two children of its own. A skipped
// level does no harm: after 0, 2, 1 both deeper tracks hang below the first. Each recursion starts
// at the level of the waiting track, so it consumes at least that one and the loop advances.
HRESULT InsertAtLevel(BuildRange& range, CompositeNode* node, int32_t level) {
  for (;;) {
    QZTRACK* track = PeekVideo(range);
    if (!track) return S_OK;
    int32_t trackLevel = LevelOf(track) < 0 ? 0 : LevelOf(track);
    if (trackLevel == level) {
      HRESULT hr = AppendChild(node, track);
      if (FAILED(hr)) return hr;
      ++range.next;
      continue;
    }
    // A shallower track stays in the range for an outer call to place; in the outermost call it
    // ends the build.
    if (trackLevel < level) return S_OK;
    // Deeper: the track belongs below the last child (or here when there is none yet).
    CompositeNode* target = node;
    // When the target is a child, the call below appends beneath it and not to the list that holds
    // it, so this pointer stays valid.
    if (node->children->count > 0) target = QzList_Item<CompositeNode>(node->children, node->children->count - 1);
    HRESULT hr = InsertAtLevel(range, target, trackLevel);
    if (FAILED(hr)) return hr;
  }
}

bool HasChildren(const CompositeNode* node) {
  // A forced parent counts even with an empty list, so it gets a parent class and can start a
  // group.
  return (node->children && node->children->count > 0) || (node->state & QZNODE_S_FORCE_PARENT);
}

void AssignParentClasses(CompositeNode* node, const QZPROJECT* project) {
  for (int i = 0; node->children && i < node->children->count; ++i)
    AssignParentClasses(QzList_Item<CompositeNode>(node->children, i), project);
  // Both bits are cleared first, so a node without children ends with neither. The root stands for
  // no track (-1) and is 2-D as a parent.
  node->flags &= ~(QZNODE_PARENT_2D | QZNODE_PARENT_3D);
  if (HasChildren(node) && node->value != -1) node->flags |= ParentClass(Project_FindTrackById(project, node->value));
  else if (HasChildren(node)) node->flags |= QZNODE_PARENT_2D;
}

// Needs the classes assigned beforehand. The counter holds the last number given and starts at the
// root's -1: childless root children of classes 3-D, 3-D, 2-D, 3-D get groups 0, 0, -1 and 1.
void NumberGroups(CompositeNode* node, int32_t& counter) {
  uint32_t own = node->flags & (QZNODE_OWN_2D | QZNODE_OWN_3D);
  uint32_t parentClass = node->flags & (QZNODE_PARENT_2D | QZNODE_PARENT_3D);
  // A 3-D node whose parent class is not 3-D opens a group of its own, replacing the one its
  // parent's loop gave it.
  if (HasChildren(node) && own == QZNODE_OWN_3D && parentClass != QZNODE_PARENT_3D) {
    ++counter;
    node->state |= QZNODE_S_STARTS_3D;
    node->group = counter;
  }
  if (!node->children) return;
  constexpr uint32_t k3D = QZNODE_PARENT_3D | QZNODE_OWN_3D;
  // Starting from the node's own class lets leading 3-D children of a 3-D node join the running
  // group instead of opening another.
  uint32_t previous = own;
  bool firstFlat = true;
  // Every child of this node is numbered before any grandchild, so that a run
  // of 3-D siblings shares one group.
  for (int i = 0; i < node->children->count; ++i) {
    CompositeNode* child = QzList_Item<CompositeNode>(node->children, i);
    child->state &= ~(QZNODE_S_STARTS_3D | QZNODE_S_STARTS_3D_PARENT);
    child->group = -1;
    // A child with children is judged by its parent class, a leaf by its own; a 3-D child that is
    // a 2-D parent therefore breaks a run of 3-D siblings.
    uint32_t cls = HasChildren(child) ? child->flags & (QZNODE_PARENT_2D | QZNODE_PARENT_3D)
                                      : child->flags & (QZNODE_OWN_2D | QZNODE_OWN_3D);
    bool is3D = (cls & k3D) != 0;
    if (is3D && !(previous & k3D)) {
      ++counter;
      child->state |= cls == QZNODE_PARENT_3D ? QZNODE_S_STARTS_3D_PARENT : QZNODE_S_STARTS_3D;
    }
    if (is3D) {
      child->group = counter;
    } else if (firstFlat) {
      firstFlat = false;
      // Only the first flat child takes over the group of a 3-D node; later flat ones keep -1.
      if (own == QZNODE_OWN_3D) child->group = node->group;
    }
    previous = cls;
  }
  // The recursion must wait for the loop above, because it advances the counter that a run of
  // siblings relies on.
  for (int i = 0; i < node->children->count; ++i) NumberGroups(QzList_Item<CompositeNode>(node->children, i), counter);
}

// Leaves the root alone, since it names no track, and keeps every other bit of the children's
// flags.
void RefreshOwnClasses(CompositeNode* node, const QZPROJECT* project) {
  for (int i = 0; node->children && i < node->children->count; ++i) {
    CompositeNode* child = QzList_Item<CompositeNode>(node->children, i);
    child->flags = (child->flags & ~(QZNODE_OWN_2D | QZNODE_OWN_3D)) | OwnClass(Project_FindTrackById(project, child->value));
    RefreshOwnClasses(child, project);
  }
}

// The list range and base level a scope covers.
void ScopeRange(const tQZLIST* list, const CompositeScope* scope, int* first, int* end, int32_t* level) {
  *first = 0;
  *end = list->count;
  *level = 0;
  // Without a scope the range is the whole list from level 0.
  if (!scope) return;
  int index = scope->track ? QzList_FindSpecificItemRange(list, 0, -1, scope->track) : -1;
  switch (scope->kind) {
    case QZSCOPE_TRACK_MOTION:
    case QZSCOPE_TRACK_EFFECT:
    case QZSCOPE_TRACK_MASK:
      // Without a listed track these kinds fall back to the first list entry, or to an empty range
      // when the list is empty.
      if (index < 0) {
        *end = list->count > 0 ? 1 : 0;
        return;
      }
      *first = index;
      *end = index + 1;
      *level = IsVideo(scope->track) ? LevelOf(scope->track) : 0;
      return;
    case QZSCOPE_FIRST_ONLY:
      *end = list->count > 0 ? 1 : 0;
      return;
    case QZSCOPE_FROM_TRACK:
    case QZSCOPE_FROM_TRACK_FX:
    case QZSCOPE_PARENT_FROM_TRACK: {
      // Without a listed video track the whole list stays in range.
      if (index < 0 || !IsVideo(scope->track)) return;
      int32_t base = LevelOf(scope->track);
      *first = index;
      *level = base;
      if (scope->mode == QZSCOPE_MODE_SINGLE) {
        *end = index + 1;
        return;
      }
      if (scope->mode != QZSCOPE_MODE_SUBTREE) return;
      bool deeperMet = false;
      for (int i = index + 1; i < list->count; ++i) {
        const QZTRACK* track = VideoAt(list, i);
        // Tracks of other types lie within the range and do not end it.
        if (!track) continue;
        int32_t level2 = LevelOf(track);
        // With base 1 and following levels 1, 2, 1, the from-track kinds take the 1 and the 2 and
        // stop at the last 1, since a deeper track has been met. The parent kind runs on until a
        // level below 1.
        bool inside = scope->kind == QZSCOPE_PARENT_FROM_TRACK
                          ? level2 >= base
                          : level2 > base || (level2 == base && !deeperMet);
        if (!inside) {
          *end = i;
          return;
        }
        if (level2 > base) deeperMet = true;
      }
      return;
    }
    default:
      return;
  }
}

int BuiltinIndexOf(int32_t mode) {
  for (int i = 0; i < QZCOMPMODE_BUILTIN_COUNT; ++i)
    if (kBuiltinModes[i].mode == mode) return i;
  return -1;
}

// `size` counts the terminator. Each ampersand is dropped, so "&Add" becomes "Add".
void CopyNameWithoutAmpersands(wchar_t* buffer, int size, const wchar_t* name) {
  if (!buffer || size <= 0) return;
  int out = 0;
  for (const wchar_t* p = name ? name : L""; *p && out < size - 1; ++p)
    if (*p != L'&') buffer[out++] = *p;
  buffer[out] = 0;
}

bool ModeAvailable(const QZTRACK* track, int target) {
  if (!IsVideo(track) || target < 0 || target > 1) return false;
  // The parent target depends on a switch that Project_UpdateCompositingHierarchy sets, so after a
  // level change the answer is current only once that has run.
  return target == QZCOMPOSITE_OWN || (track->video.switches & QZVIDEOTRACK_F_PARENT);
}

}  // namespace

// Levels 2, 3, 2, 1 first become 0, 3, 0, 1, as the leading level drops to 0, and then 0, 1, 0, 1,
// as each child is pulled to one below its parent.
HRESULT Project_NormalizeCompositingLevels(tQZLIST* list) {
  if (!list) return E_POINTER;
  int first = NextVideo(list, 0);
  if (first < 0) return S_OK;
  int32_t leading = LevelOf(TrackAt(list, first));
  if (leading >= 0) {
    for (int i = first; i < list->count; ++i) {
      QZTRACK* track = VideoAt(list, i);
      if (!track) continue;
      // Only the run before the first shallower track moves to 0; deeper tracks in it are left to
      // the loop below.
      if (LevelOf(track) < leading) break;
      if (LevelOf(track) == leading) Level(track) = 0;
    }
  }
  // Goes from top to bottom and changes only later tracks, so a track's depth is final before its
  // children are measured against it.
  for (int i = first; i >= 0; i = NextVideo(list, i + 1)) {
    QZTRACK* track = TrackAt(list, i);
    if (Level(track) < 0) Level(track) = 0;
    int32_t depth = Level(track);
    int next = NextVideo(list, i + 1);
    if (next < 0 || LevelOf(TrackAt(list, next)) <= depth) continue;
    int32_t childLevel = LevelOf(TrackAt(list, next));
    int32_t target = childLevel < depth + 1 ? childLevel : depth + 1;
    for (int j = next; j >= 0; j = NextVideo(list, j + 1)) {
      QZTRACK* follower = TrackAt(list, j);
      // Compares with the child's old level, saved before the first write changes it. Deeper
      // tracks are passed over and pulled up when the outer loop reaches their own parent.
      if (LevelOf(follower) < childLevel) break;
      if (LevelOf(follower) == childLevel) Level(follower) = target;
    }
  }
  return S_OK;
}

int Project_UpdateCompositingHierarchy(QZPROJECT* project) {
  if (!project || !project->tracks) return 0;
  Project_Lock(project, QZLOCK_MODIFY);
  tQZLIST* list = project->tracks;
  // Must come before the switches are derived, since they compare the levels of neighbouring video
  // tracks.
  Project_NormalizeCompositingLevels(list);
  for (int i = NextVideo(list, 0); i >= 0; i = NextVideo(list, i + 1)) {
    QZTRACK* track = TrackAt(list, i);
    // Has to be read before the switches are cleared: only a track that loses its parent role is
    // notified.
    bool wasParent = (track->video.switches & QZVIDEOTRACK_F_PARENT) != 0;
    track->video.switches &= ~(QZVIDEOTRACK_F_CHILD | QZVIDEOTRACK_F_PARENT);
    int next = NextVideo(list, i + 1);
    if (next >= 0 && LevelOf(TrackAt(list, next)) > LevelOf(track)) track->video.switches |= QZVIDEOTRACK_F_PARENT;
    if (LevelOf(track) > 0) track->video.switches |= QZVIDEOTRACK_F_CHILD;
    if (wasParent && !(track->video.switches & QZVIDEOTRACK_F_PARENT))
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskOutput, track);
  }
  // Takes the modify lock again inside this one, so the lock has to nest.
  Project_RebuildCompositingTree(project);
  Project_Unlock(project, QZLOCK_MODIFY);
  return project->lock.modifyCount;
}

HRESULT Project_RebuildCompositingTree(QZPROJECT* project) {
  if (!project || !project->tracks) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  auto* root = static_cast<CompositeNode*>(project->compositingRoot);
  if (!root) {
    // The zeroed block matters: the rebuild frees the root before building, and null children and
    // data leave that first free with nothing to release.
    root = static_cast<CompositeNode*>(App_AllocZeroed(sizeof(CompositeNode)));
    project->compositingRoot = root;
  }
  return root ? CompositeTree_Rebuild(root, project, nullptr) : E_OUTOFMEMORY;
}

BOOL Track_IsSiblingSoloed(const tQZLIST* list, int index) {
  if (!list || index < 0 || index >= list->count) return FALSE;
  const QZTRACK* self = VideoAt(list, index);
  if (!self) return FALSE;
  int32_t level = LevelOf(self);
  // Looks up and then down from the track; a shallower track ends the siblings on that side, and
  // deeper ones are passed over.
  for (int step : {-1, 1}) {
    for (int i = index + step; i >= 0 && i < list->count; i += step) {
      const QZTRACK* track = VideoAt(list, i);
      if (!track) continue;
      if (LevelOf(track) < level) break;
      if (LevelOf(track) == level && IsSoloed(track)) return TRUE;
    }
  }
  return FALSE;
}

BOOL Track_IsMutedByParent(const tQZLIST* list, int index) {
  if (!list || index < 0 || index >= list->count) return FALSE;
  const QZTRACK* self = VideoAt(list, index);
  if (!self) return FALSE;
  int32_t reference = LevelOf(self);
  // Climbs from parent to parent: for levels 0, 1, 1, 2 and the last track it tests the second 1,
  // skips the first and then tests the 0. Lowering the reference each time keeps out the
  // ancestors' siblings.
  for (int i = index - 1; i >= 0 && reference > 0; --i) {
    const QZTRACK* track = VideoAt(list, i);
    if (!track || LevelOf(track) >= reference) continue;
    // An ancestor silences its descendants when it is muted, or when a sibling of it is soloed and
    // it is not.
    if (IsMuted(track) || (Track_IsSiblingSoloed(list, i) && !IsSoloed(track))) return TRUE;
    reference = LevelOf(track);
  }
  return FALSE;
}

BOOL Track_IsCompositingDescendant(const QZTRACK* track, const QZTRACK* ancestor, const tQZLIST* list) {
  if (!list || !IsVideo(track) || !IsVideo(ancestor) || track == ancestor) return FALSE;
  int from = QzList_FindSpecificItemRange(list, 0, -1, ancestor);
  int to = QzList_FindSpecificItemRange(list, 0, -1, track);
  if (from < 0 || to < 0 || from >= to) return FALSE;
  // Every video track after the ancestor, up to and including the track itself, must be deeper;
  // one at the ancestor's level or above closes its subtree.
  for (int i = from + 1; i <= to; ++i) {
    const QZTRACK* between = VideoAt(list, i);
    if (between && LevelOf(between) <= LevelOf(ancestor)) return FALSE;
  }
  return TRUE;
}

void CompositeTree_InstallDataRelease(ICompositeNodeData* release) { g_nodeData.Install(release); }

// Releases what hangs from the root but not the root's own memory, which belongs to the caller.
void CompositeTree_Free(CompositeNode* root) {
  if (root) CompositeNode_Free(root, &ReleaseNodeData);
}

void Project_FreeCompositingTree(QZPROJECT* project) {
  if (!project || !project->compositingRoot) return;
  auto* root = static_cast<CompositeNode*>(project->compositingRoot);
  CompositeTree_Free(root);
  App_FreeZeroed(root);
  // Cleared so that the next rebuild allocates a new root instead of using the freed one.
  project->compositingRoot = nullptr;
}

// Overwrites the root's fields without releasing them, so a root that holds a tree must be freed
// first, as CompositeTree_Rebuild does.
HRESULT CompositeTree_Build(CompositeNode* root, QZPROJECT* project, const CompositeScope* scope) {
  if (!root || !project || !project->tracks) return E_POINTER;
  HRESULT hr = CompositeNode_Init(root, -1, 0);
  if (SUCCEEDED(hr)) {
    BuildRange range{project->tracks, 0, 0};
    int32_t level = 0;
    ScopeRange(project->tracks, scope, &range.next, &range.end, &level);
    hr = InsertAtLevel(range, root, level);
  }
  if (FAILED(hr)) {
    // Releases the partly built tree; the zeroed root can then be freed or built again.
    CompositeTree_Free(root);
    *root = CompositeNode{};
    return hr;
  }
  AssignParentClasses(root, project);
  int32_t counter = root->group;
  NumberGroups(root, counter);
  return S_OK;
}

HRESULT CompositeTree_Rebuild(CompositeNode* root, QZPROJECT* project, const CompositeScope*) {
  if (!root) return E_POINTER;
  CompositeTree_Free(root);
  return CompositeTree_Build(root, project, nullptr);
}

// Serves changed modes under unchanged nesting: nodes and their data stay, and only classes and
// groups are worked out anew. Changed levels or tracks need a rebuild.
HRESULT CompositeTree_AssignGroups(CompositeNode* root, QZPROJECT* project) {
  if (!root || !project) return E_POINTER;
  RefreshOwnClasses(root, project);
  AssignParentClasses(root, project);
  int32_t counter = root->group;
  NumberGroups(root, counter);
  return S_OK;
}

int Track_GetCompositingModeCount(const QZTRACK* track, int target) {
  if (!ModeAvailable(track, target)) return 0;
  // Mode indices list the built-in rows first and the overlays after them: with six rows, index 7
  // is overlay 1.
  return QZCOMPMODE_BUILTIN_COUNT + QzOverlay_GetCount();
}

int Track_GetCompositingModeIndex(const QZTRACK* track, int target, wchar_t* nameBuffer, int size) {
  // Emptied up front so that the -1 returns leave no stale name behind.
  if (nameBuffer && size > 0) nameBuffer[0] = 0;
  if (!ModeAvailable(track, target)) return -1;
  const QZCOMPOSITINGBLOCK& block = track->video.blocks[target];
  if (block.mode == QZCOMPMODE_NONE) return -1;
  if (block.mode == QZCOMPMODE_PLUGIN) {
    int plugin = QzOverlay_FindById(block.compositor);
    QzOverlayInfo info{};
    if (plugin < 0 || !QzOverlay_GetInfo(plugin, &info)) return -1;
    CopyNameWithoutAmpersands(nameBuffer, size, info.name);
    return QZCOMPMODE_BUILTIN_COUNT + plugin;
  }
  int row = BuiltinIndexOf(block.mode);
  if (row < 0) return -1;
  CopyNameWithoutAmpersands(nameBuffer, size, QzGetString(nullptr, kBuiltinModes[row].nameId));
  return row;
}

HRESULT Track_SetCompositingModeByIndex(QZTRACK* track, int target, int index, BOOL selectedToo) {
  if (!track || !track->project) return E_POINTER;
  // The count is 0 for a bad target or a track that is not video, so this test refuses those as
  // well and `target` can index the blocks below.
  if (index < 0 || index >= Track_GetCompositingModeCount(track, target)) return S_FALSE;
  int32_t mode = 0;
  // Stays zero for a built-in mode, so changing from a plug-in mode also clears the stored id.
  GUID compositor{};
  if (index < QZCOMPMODE_BUILTIN_COUNT) {
    mode = kBuiltinModes[index].mode;
  } else {
    QzOverlayInfo info{};
    if (!QzOverlay_GetInfo(index - QZCOMPMODE_BUILTIN_COUNT, &info)) return S_FALSE;
    mode = QZCOMPMODE_PLUGIN;
    compositor = info.id;
  }
  QZPROJECT* project = track->project;
  // The change spreads to the other selected tracks only when the given track is itself selected.
  bool all = selectedToo && (track->flags & QZTRACK_F_SELECTED) && project->tracks;
  auto needsChange = [&](QZTRACK* candidate) {
    if (!IsVideo(candidate) || (all && !(candidate->flags & QZTRACK_F_SELECTED))) return false;
    const QZCOMPOSITINGBLOCK& block = candidate->video.blocks[target];
    return block.mode != mode || !IsEqualGUID(block.compositor, compositor);
  };
  int count = all ? project->tracks->count : 1;
  auto candidateAt = [&](int i) { return all ? TrackAt(project->tracks, i) : track; };

  UndoBegin(project, QZUNDO_OP_COMPOSITING_MODE, QzGetString(nullptr, IDS_UNDO_COMPOSITING_MODE));
  // Every target's prior state is recorded before any of them changes.
  HRESULT hr = S_OK;
  bool changed = false;
  // A failed record keeps the second loop from starting, so no track has been altered when the
  // error is returned.
  for (int i = 0; i < count && SUCCEEDED(hr); ++i)
    if (needsChange(candidateAt(i))) hr = UndoRecordTrack(project, candidateAt(i), kUndoKindVideoTrackData, 0);
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    QZTRACK* candidate = candidateAt(i);
    if (!needsChange(candidate)) continue;
    QZCOMPOSITINGBLOCK& block = candidate->video.blocks[target];
    block.mode = mode;
    block.compositor = compositor;
    Revision_Bump(candidate->revision);
    TrackMotion_NotifyTrackChanged(candidate);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskOutput, candidate);
    changed = true;
  }
  if (changed) {
    UndoMarkModified(project);
    Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
    RefreshFlags_Or(REFRESH_WORD_UI, 0x18000);
  }
  // Pairs with UndoBegin on success, on failure and when nothing changed; an early return between
  // the two would leave the undo step open.
  UndoEnd(project, FAILED(hr));
  if (FAILED(hr)) return hr;
  return changed ? S_OK : S_FALSE;
}
