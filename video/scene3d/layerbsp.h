// The layer BSP of a 3-D compositing parent: every child's picture is one
// planar polygon in the parent's 3-D space; the tree splits polygons that
// cut each other so that every node holds the polygons of one plane, and a
// walk from any eye point visits the nodes strictly back to front (order 1)
// or front to back (order 0). The shadow pass walks the tree from a point
// light, collects the shadow volumes of the lit fragments in a second tree
// and files, beside each fragment that falls inside a volume, a shadow
// polygon: the occluder's outline projected from the light onto the
// receiver's plane.
//
// Sides of a plane (n, d): in front when n.p > d + 0.001, behind when
// n.p < d - 0.001, on the plane otherwise; the tolerance keeps layers that
// share a plane (untransformed layers) together in one node.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

constexpr int kBspMaxVertices = 36;
constexpr double kBspPlaneTolerance = 0.001;
// Drawing key of shadow polygons: drawn over the layers of their node whose
// order number is below it.
constexpr int32_t kBspShadowKey = 100;

// Polygon flags.
enum : uint32_t {
  kBspNormalSet = 0x1,  // the normal is given (not computed from the vertices)
  kBspShadow = 0x2,     // a shadow polygon
  kBspNotDrawn = 0x4,   // casts shadows but is not drawn
};

// Classification of a polygon against a plane.
enum : int {
  kBspFront = 0,
  kBspBehind = 1,
  kBspInPlane = 2,
  kBspSpanning = 3,
};

// A vertex in the layer form: position (w = 1), texture position (0 to 1
// across the layer's picture), homogeneous texture coordinate, weight.
struct BspVertex {
  double x, y, z, w;
  double u, v, q;
  double weight;
};

struct BspPolygon {
  BspVertex v[kBspMaxVertices];
  int32_t count;
  double normal[3];    // unit length
  int32_t key;         // drawing key: the child's order number, kBspShadowKey for shadows
  void* owner;         // the child track's frame record
  int32_t casterKey;   // the child's order number (a shadow polygon's: the occluder's)
  int32_t reserved;
  uint32_t flags;
};

struct LayerBspNode {
  std::vector<BspPolygon> polygons;
  void* user;            // copied from the parent node to every new child
  uint32_t sortState;    // bit 0 sorted, bit 1 the direction they were sorted for
  LayerBspNode* front;
  LayerBspNode* back;
  LayerBspNode* parent;
};

// The callback of a walk: node, the node's user data, the walk's user and extra.
typedef HRESULT (*LayerBspVisit)(LayerBspNode* node, void* nodeUser, void* user, void* extra);

// A new root holding `user`; with `count` polygons from `source` they are filed and the tree built.
HRESULT LayerBsp_Create(LayerBspNode** out, void* user, const BspPolygon* source, int count);
// Appends a polygon to the root (its normal computed unless kBspNormalSet);
// with `build` and a non-empty root, partitions the tree.
HRESULT LayerBsp_Insert(LayerBspNode* root, const BspPolygon* polygon, BOOL build);
// Visits the nodes from `eye`: order 1 back to front, 0 front to back. The
// polygons of a node are sorted by drawing key before its visit (ascending
// when sortArgument is 1 or the eye is behind the node's plane) and the sort
// is kept. 1 for an empty node; a negative result ends the walk.
HRESULT LayerBsp_Walk(LayerBspNode* node, const double eye[3], LayerBspVisit visit, void* user, void* extra,
                      int32_t sortArgument, int32_t depth, int32_t order);
// Detaches `node` (null: the whole tree) and frees it with its subtrees; null.
LayerBspNode* LayerBsp_Delete(LayerBspNode* root, LayerBspNode* node);
// The shadow pass from the light point: shadow polygons filed beside their receivers.
HRESULT LayerBsp_CastShadows(LayerBspNode* root, const double light[3]);

// The part of `in` in front of or on the plane (n, d); 1 when more than 2 vertices remain.
int BspPolygon_ClipToPlane(BspPolygon* out, const BspPolygon* in, const double normal[3], double distance);
int BspPolygon_Classify(const double normal[3], double distance, const BspPolygon* polygon);
// The unit normal from vertex 1 - vertex 0 and vertex 0 - the last vertex; false when degenerate.
bool BspPolygon_ComputeNormal(BspPolygon* polygon);
// The count of polygons in the tree.
int LayerBsp_Count(const LayerBspNode* node);
