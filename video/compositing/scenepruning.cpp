/*
 * Shrinks a compositing tree before it is rendered, without rendering anything itself. Each level
 * first prunes its children's subtrees and drops hidden or empty children, then looks for the
 * frontmost child that covers the output and drops those after it, since children are stored front
 * to back. The cover test combines opacity, modes, effects and the geometry of the sources; when a
 * question cannot be settled, the node is kept.
 */
#include "video/compositing/scenepruning.h"

#include <cmath>

#include "video/compositing/framekeys.h"

namespace {

// Slightly below 1 so that float rounding, for instance in a sum of two source opacities, does not
// defeat the cover test.
constexpr float kOpaque = 0.99999f;
// In pixels. The inside test rejects points on an edge, so an outline lying exactly on the frame's
// border passes only because the tested corners are moved inwards.
constexpr double kCornerInset = 0.02;
// Rectangles have 14 fractional bits: 1920 pixels are stored as 31457280.
constexpr double kFixedOne = 16384.0;
constexpr int32_t kAlphaModeNone = 0;
constexpr int32_t kAlphaModeUndefined = -1;
constexpr int32_t kMode3D = 12;
constexpr int32_t kModeSourceAlpha = 4;

bool AnyAlpha(const CookedEffectEntry* entries, int32_t count) {
  for (int32_t i = 0; entries && i < count; ++i)
    if (entries[i].flags & kCookedEffectAlpha) return true;
  return false;
}

bool PlainMode(int32_t mode) { return mode == 0 || mode == kModeSourceAlpha; }

struct ScenePrUnInGPoint {
  double x, y;
};

// The source's outline in frame pixels; false when it cannot be placed.
bool Outline(const EventLayerRecord* layer, const MotionLayerRecord& motion, int32_t width, int32_t height,
             ScenePrUnInGPoint* points, int* count) {
  if (motion.flags & kMotionQuad) return false;
  *count = 0;
  if (layer->flags & kLayerPolygon) {
    // The vertex limit also keeps the writes inside the caller's fixed array.
    for (int i = 0; i < layer->polygon.count && i < kClipPolygonMaxVertices; ++i)
      points[(*count)++] = ScenePrUnInGPoint{layer->polygon.vertices[i][0], layer->polygon.vertices[i][1]};
  } else {
    const RECT& r = layer->destination;
    const double l = r.left / kFixedOne, t = r.top / kFixedOne, rr = r.right / kFixedOne, b = r.bottom / kFixedOne;
    points[0] = ScenePrUnInGPoint{l, t};
    points[1] = ScenePrUnInGPoint{rr, t};
    points[2] = ScenePrUnInGPoint{rr, b};
    points[3] = ScenePrUnInGPoint{l, b};
    *count = 4;
  }
  // Placed linearly inside the track's rectangle.
  const RECT& d = motion.destination;
  const double dl = d.left / kFixedOne, dt = d.top / kFixedOne;
  const double dw = (d.right - d.left) / kFixedOne, dh = (d.bottom - d.top) / kFixedOne;
  // Scales from frame size to the track's rectangle: with width 1920, dl 480 and dw 960, x 1920
  // lands at 480 + 960 = 1440.
  for (int i = 0; i < *count; ++i)
    points[i] = ScenePrUnInGPoint{dl + points[i].x / width * dw, dt + points[i].y / height * dh};
  return *count > 2;
}

// The point is inside when it lies strictly on the same side of every edge, so either winding
// works. A point on an edge's line, or a repeated vertex, gives a zero cross product and the
// answer false, which merely keeps more of the tree.
bool Contains(const ScenePrUnInGPoint* points, int count, const ScenePrUnInGPoint& p) {
  int sign = 0;
  for (int i = 0; i < count; ++i) {
    const ScenePrUnInGPoint& a = points[i];
    const ScenePrUnInGPoint& b = points[(i + 1) % count];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0 || (sign != 0 && s != sign)) return false;
    sign = s;
  }
  return true;
}

bool SourceCovers(const EventLayerRecord* layer, const MotionLayerRecord& motion, int32_t width, int32_t height) {
  ScenePrUnInGPoint points[kClipPolygonMaxVertices];
  int count = 0;
  if (!Outline(layer, motion, width, height, points, &count)) return false;
  const ScenePrUnInGPoint corners[4] = {{kCornerInset, kCornerInset},
                            {width - kCornerInset, kCornerInset},
                            {width - kCornerInset, height - kCornerInset},
                            {kCornerInset, height - kCornerInset}};
  for (const ScenePrUnInGPoint& c : corners)
    if (!Contains(points, count, c)) return false;
  return true;
}

bool IsLeaf(const CompositingNode* node) { return !node->children || node->children->count == 0; }

// The subtree is destroyed while the list still holds it, and its slot is deleted afterwards. The
// state bit lets the compositor tell a parent that lost its children from a real leaf, which
// changes the motion it is placed by.
void RemoveChild(CompositingNode* parent, int index) {
  CompositingNode_DestroyTree(CompositingNode_Child(parent, index), NodeRecord_Free);
  QzList_DeleteList(parent->children, index, 1, 0);
  parent->state |= kNodeStateChildrenRemoved;
}

}  // namespace

float EventLayer_PlainOpacity(const EventLayerRecord* layer, bool withTransition) {
  if (!layer || (layer->flags & kLayerNoMedia)) return 0.0f;
  // A mode that would keep transparency is still accepted when companion is 1.
  if (layer->alpha.mode != kAlphaModeNone && layer->alpha.mode != kAlphaModeUndefined && layer->alpha.companion != 1)
    return 0.0f;
  if (AnyAlpha(layer->mediaEffects, layer->mediaEffectCount) || AnyAlpha(layer->earlyEffects, layer->earlyEffectCount) ||
      AnyAlpha(layer->lateEffects, layer->lateEffectCount) || layer->mask)
    return 0.0f;
  return withTransition ? layer->transitionOpacity : layer->opacity;
}

bool TrackFrame_ContributesNothing(const TrackFrameRecord* record) {
  // A missing record answers false, so such a node is not removed as empty.
  if (!record || record->groupEffectCount > 0) return false;
  const int32_t mode = record->own.mode;
  if (!(mode == 0 || mode == 1 || mode == 2 || mode == 4 || mode == kMode3D)) return false;
  const float opacity = record->own.level;
  // A sourceless track can still show its fade colour: fade 0.5 at level 1 gives 0.5, so it stays.
  // At level 0 even a track with sources adds nothing.
  return (record->sourceCount == 0 && record->fadeAmount * opacity == 0.0f) || opacity == 0.0f;
}

bool Node_CoversFrame(const CompositingNode* node, int32_t width, int32_t height) {
  const TrackFrameRecord* record = node->record;
  if (!record || (record->flags & kTrackRecordHidden) || (node->flags & (kNodeParent3D | kNodeInside3D)))
    return false;
  const int sources = record->sourceCount > 2 ? 2 : record->sourceCount;
  if (sources <= 0) return false;
  // In a transition both sources must be opaque on their own. Without one their opacities add up,
  // so 0.4 and 0.6 together count as opaque.
  if (record->transition) {
    if (record->transition->flags & 1) return false;
    for (int i = 0; i < sources; ++i)
      if (EventLayer_PlainOpacity(record->sources[i], true) < kOpaque) return false;
  } else {
    float sum = 0.0f;
    for (int i = 0; i < sources; ++i) sum += EventLayer_PlainOpacity(record->sources[i], false);
    if (sum < kOpaque) return false;
  }
  const bool children = !IsLeaf(node);
  // The parent-side mode matters only when there are children, because a leaf is placed by its own
  // motion.
  if (!PlainMode(record->own.mode) || (children && !PlainMode(record->parent.mode))) return false;
  if (record->own.level < kOpaque) return false;
  if (AnyAlpha(record->trackEffects, record->trackEffectCount)) return false;
  if (children && AnyAlpha(record->groupEffects, record->groupEffectCount)) return false;
  if ((node->flags & kNodeParent2D) && (record->own.flags & kMotionChanges)) return false;
  for (int i = 0; i < sources; ++i)
    if (!record->sources[i] || !SourceCovers(record->sources[i], record->own, width, height)) return false;
  return true;
}

int FrameScene_Prune(CompositingNode* node, int32_t width, int32_t height) {
  if (!node || !node->children) return 0;
  int removed = 0;
  // Hidden and empty nodes, last child first.
  int nextIndex = -1;  // the last node examined and kept
  // Going backwards keeps the indices still to be visited valid when a child is removed.
  for (int i = node->children->count - 1; i >= 0; --i) {
    CompositingNode* child = CompositingNode_Child(node, i);
    // Pruning the child first lets a parent whose children all go be judged as a leaf just below.
    removed += FrameScene_Prune(child, width, height);
    const bool hidden = child->record && (child->record->flags & kTrackRecordHidden);
    const bool empty = IsLeaf(child) && TrackFrame_ContributesNothing(child->record);
    const CompositingNode* next = nextIndex >= 0 ? CompositingNode_Child(node, nextIndex) : nullptr;
    const CompositingNode* before = i > 0 ? CompositingNode_Child(node, i - 1) : nullptr;
    // The compositor draws neighbouring 3-D children as one scene. An empty 2-D child between two
    // of them is kept, since removing it would merge two scenes into one.
    const bool separates = !CompositingNode_Is3D(child) && next && CompositingNode_Is3D(next) && before &&
                           CompositingNode_Is3D(before);
    if ((hidden || empty) && !separates) {
      RemoveChild(node, i);
      ++removed;
      // Removing index i moves the later siblings down: a kept node at 3 is at 2 once child 2 is
      // gone.
      if (nextIndex > i) --nextIndex;
      continue;
    }
    nextIndex = i;
  }
  // Everything behind the first covering child (the last child is never tested).
  for (int i = 0; i + 1 < node->children->count; ++i) {
    if (!Node_CoversFrame(CompositingNode_Child(node, i), width, height)) continue;
    // Removes from the end so that index i stays put: with five children and child 1 covering, 4,
    // 3 and 2 go and two remain.
    while (node->children->count > i + 1) {
      RemoveChild(node, node->children->count - 1);
      ++removed;
    }
    break;
  }
  return removed;
}
