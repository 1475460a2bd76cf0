/*
 * Sorts flat polygons into a binary space partitioning tree, so that they can be visited in depth
 * order from an eye point, and adds the shadows that a light casts among them. Insert gathers
 * polygons in the root, and Partition then splits them by the plane of each node's first polygon.
 * Walk visits the built tree from one side to the other. CastShadows walks it outward from the
 * light while growing a second, temporary tree of shadow volumes, and appends each shadow to the
 * node of the polygon that receives it. The tree must therefore be built before it is walked.
 */
#include "video/scene3d/layerbsp.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

double Dot(const double a[3], double x, double y, double z) { return a[0] * x + a[1] * y + a[2] * z; }
double DotV(const double n[3], const BspVertex& v) { return Dot(n, v.x, v.y, v.z); }

// The unit vector along a x b; false when it has no length.
bool UnitNormal(double out[3], const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  // Written as a negated comparison so that a NaN length is rejected along with a zero one.
  if (!(length > 1e-300)) {
    out[0] = out[1] = out[2] = 0.0;
    return false;
  }
  for (int i = 0; i < 3; ++i) out[i] = c[i] / length;
  return true;
}

void Difference(double out[3], const BspVertex& a, const double b[3]) {
  out[0] = a.x - b[0];
  out[1] = a.y - b[1];
  out[2] = a.z - b[2];
}

// Values within the tolerance on either side count as in the plane, so rounding does not split
// polygons that merely touch it.
int Side(double value, double distance) {
  if (value > distance + kBspPlaneTolerance) return kBspFront;
  if (value < distance - kBspPlaneTolerance) return kBspBehind;
  return kBspInPlane;
}

// Position, w and weight blend linearly, but u and v follow 1/q. With q 1 and 3, u 0 and 3 and t
// 0.5, 1/q becomes 2/3, so q is 1.5 and u is 0.5 * 1.5 = 0.75, not 1.5. A q of 0 is taken as 1/q =
// 0 to avoid the division.
BspVertex Interpolate(const BspVertex& a, const BspVertex& b, double t) {
  BspVertex r;
  r.x = a.x + t * (b.x - a.x);
  r.y = a.y + t * (b.y - a.y);
  r.z = a.z + t * (b.z - a.z);
  r.w = a.w + t * (b.w - a.w);
  r.weight = a.weight + t * (b.weight - a.weight);
  // q harmonically, u and v through u/q and v/q.
  const double ia = a.q != 0.0 ? 1.0 / a.q : 0.0;
  const double ib = b.q != 0.0 ? 1.0 / b.q : 0.0;
  const double iq = ia + t * (ib - ia);
  r.q = iq != 0.0 ? 1.0 / iq : 0.0;
  const double ua = a.u * ia, ub = b.u * ib, va = a.v * ia, vb = b.v * ib;
  r.u = (ua + t * (ub - ua)) * r.q;
  r.v = (va + t * (vb - va)) * r.q;
  return r;
}

LayerBspNode* NewNode(void* user, LayerBspNode* parent) {
  LayerBspNode* node = new (std::nothrow) LayerBspNode{};
  if (!node) return nullptr;
  node->user = user;
  node->parent = parent;
  return node;
}

void FreeTree(LayerBspNode* node) {
  if (!node) return;
  FreeTree(node->front);
  FreeTree(node->back);
  delete node;
}

HRESULT Push(LayerBspNode*& child, LayerBspNode* parent, const BspPolygon& polygon) {
  // The child is made on first use and inherits the parent's user pointer. Its parent link is what
  // LayerBsp_Delete later uses to unhook it.
  if (!child) child = NewNode(parent->user, parent);
  if (!child) return E_OUTOFMEMORY;
  try {
    child->polygons.push_back(polygon);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  child->sortState = 0;
  return S_OK;
}

// Spreads a node's polygons over itself and its children, then does the same for each child.
// Existing children are reused, so polygons added to a built root sink into the tree already
// there.
HRESULT Partition(LayerBspNode* node) {
  if (!node || node->polygons.empty()) return S_OK;
  node->sortState = 0;
  const BspPolygon splitter = node->polygons[0];
  const double* n = splitter.normal;
  const double d = DotV(n, splitter.v[0]);
  const double minus[3] = {-n[0], -n[1], -n[2]};
  std::vector<BspPolygon> kept;
  try {
    kept.reserve(node->polygons.size());
    BspPolygon piece;
    // Runs from last to first, so the children receive their polygons in reverse: if C and D of A,
    // B, C, D lie in front, the front child holds D, C and is split by D.
    for (size_t i = node->polygons.size(); i-- > 0;) {
      const BspPolygon& p = node->polygons[i];
      // The splitter is kept without a test, so a node always retains at least one polygon and the
      // recursion ends even if rounding or a zero normal would classify it otherwise.
      const int side = i == 0 ? kBspInPlane : BspPolygon_Classify(n, d, &p);
      HRESULT hr = S_OK;
      if (side == kBspFront) {
        hr = Push(node->front, node, p);
      } else if (side == kBspBehind) {
        hr = Push(node->back, node, p);
      } else if (side == kBspSpanning) {
        // Each half is clipped with the plane facing its own side, hence the negated normal and
        // distance for the back. A half with fewer than three vertices left is dropped.
        if (BspPolygon_ClipToPlane(&piece, &p, n, d)) hr = Push(node->front, node, piece);
        if (SUCCEEDED(hr) && BspPolygon_ClipToPlane(&piece, &p, minus, -d)) hr = Push(node->back, node, piece);
      } else {
        kept.push_back(p);
      }
      if (FAILED(hr)) return hr;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Undoes the backward loop, which puts the splitter back at index 0.
  std::reverse(kept.begin(), kept.end());
  node->polygons.swap(kept);
  HRESULT hr = Partition(node->front);
  if (SUCCEEDED(hr)) hr = Partition(node->back);
  return hr;
}

// Compares pointers only and never reads through node, so it can be asked about a node that is not
// in the tree.
bool Contains(const LayerBspNode* tree, const LayerBspNode* node) {
  if (!tree) return false;
  if (tree == node) return true;
  return Contains(tree->front, node) || Contains(tree->back, node);
}

// ---- the shadow pass ----

enum : int32_t { kShadowInner = 0, kShadowInside = 1, kShadowLit = 2 };

// One side of a shadow volume: the lit fragment that casts it, the plane through the light and one
// fragment edge, and the triangle of light and edge that is sorted down the shadow tree.
struct ShadowFace {
  BspPolygon fragment;
  double plane[3];
  double planeDistance;
  double light[3];
  int32_t reserved;
  int32_t casterKey;
  void* owner;
  int32_t edge;
  double normal[3];
  BspPolygon triangle;
};

// An inner node divides space by a plane through the light. Its leaves are either lit or inside a
// volume, and in an inside leaf face.fragment is the polygon that blocks the light.
struct ShadowNode {
  double normal[3];
  double distance;
  int32_t kind;
  ShadowFace face;
  ShadowNode* inside;  // behind the plane
  ShadowNode* lit;     // in front of it
};

void FreeShadow(ShadowNode* node) {
  if (!node) return;
  FreeShadow(node->inside);
  FreeShadow(node->lit);
  delete node;
}

struct ShadowPass {
  double light[3];
  ShadowNode* root;
  LayerBspNode* visiting;
  HRESULT error;
};

// Sorts one volume side down to the leaves it reaches and turns each into an inner node, with
// shadow behind the plane and light in front. The sides of a convex fragment chain through the
// inside children, so a triangle's shadow leaf lies behind three planes.
HRESULT InsertFace(ShadowNode* node, const ShadowFace& face, const BspPolygon& triangle) {
  if (node->kind != kShadowInner) {
    ShadowNode* inside = new (std::nothrow) ShadowNode{};
    ShadowNode* lit = new (std::nothrow) ShadowNode{};
    if (!inside || !lit) {
      delete inside;
      delete lit;
      return E_OUTOFMEMORY;
    }
    inside->kind = kShadowInside;
    inside->face = face;
    lit->kind = kShadowLit;
    lit->face = face;
    for (int i = 0; i < 3; ++i) node->normal[i] = face.normal[i];
    // The plane passes through the light, so its distance is the normal's dot product with the
    // light's position.
    node->distance = Dot(face.normal, face.light[0], face.light[1], face.light[2]);
    node->kind = kShadowInner;
    node->inside = inside;
    node->lit = lit;
    return S_OK;
  }
  const int side = BspPolygon_Classify(node->normal, node->distance, &triangle);
  if (side == kBspBehind) return InsertFace(node->inside, face, triangle);
  if (side == kBspFront) return InsertFace(node->lit, face, triangle);
  // A triangle lying in this plane adds no new boundary, so it stops here.
  if (side != kBspSpanning) return S_OK;
  BspPolygon piece;
  const double minus[3] = {-node->normal[0], -node->normal[1], -node->normal[2]};
  HRESULT hr = S_OK;
  if (BspPolygon_ClipToPlane(&piece, &triangle, minus, -node->distance)) hr = InsertFace(node->inside, face, piece);
  if (SUCCEEDED(hr) && BspPolygon_ClipToPlane(&piece, &triangle, node->normal, node->distance))
    hr = InsertFace(node->lit, face, piece);
  return hr;
}

BspVertex PointVertex(const double p[3]) {
  BspVertex v{};
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
  v.w = 1.0;
  v.q = 1.0;
  v.weight = 1.0;
  return v;
}

HRESULT AddVolume(ShadowNode* leaf, const BspPolygon& fragment, const ShadowPass& pass) {
  const double* L = pass.light;
  double toFirst[3];
  Difference(toFirst, fragment.v[0], L);
  // With a unit normal this is the signed distance from the light to the fragment's plane; it is
  // negative when the light is on the front side.
  const double s = Dot(fragment.normal, toFirst[0], toFirst[1], toFirst[2]);
  // A fragment seen edge-on from the light hides nothing.
  if (std::fabs(s) < kBspPlaneTolerance) return S_OK;
  ShadowFace* face = new (std::nothrow) ShadowFace{};
  if (!face) return E_OUTOFMEMORY;
  face->fragment = fragment;
  for (int i = 0; i < 3; ++i) {
    face->plane[i] = fragment.normal[i];
    face->light[i] = L[i];
  }
  face->planeDistance = DotV(fragment.normal, fragment.v[0]);
  face->casterKey = fragment.casterKey;
  face->owner = fragment.owner;
  HRESULT hr = S_OK;
  for (int i = 0; i < fragment.count && SUCCEEDED(hr); ++i) {
    const BspVertex& a0 = fragment.v[i];
    const BspVertex& b0 = fragment.v[(i + 1) % fragment.count];
    // The edge's direction depends on the side the light is on, so that the normals point out of
    // the volume. For v0 (0,0,0), v1 (1,0,0), an interior at y > 0, normal (0,0,-1) and light
    // (0,0,-5), s is -5 and the first side's normal is (0,-1,0), which leaves the interior behind
    // it.
    const BspVertex& A = s < 0 ? a0 : b0;
    const BspVertex& B = s < 0 ? b0 : a0;
    double toA[3], fromB[3];
    Difference(toA, A, L);
    fromB[0] = L[0] - B.x;
    fromB[1] = L[1] - B.y;
    fromB[2] = L[2] - B.z;
    // An edge without length, or in line with the light, spans no plane and is skipped.
    if (!UnitNormal(face->normal, toA, fromB)) continue;
    face->edge = i;
    face->triangle = BspPolygon{};
    face->triangle.v[0] = PointVertex(L);
    face->triangle.v[1] = A;
    face->triangle.v[2] = B;
    face->triangle.count = 3;
    hr = InsertFace(leaf, *face, face->triangle);
  }
  delete face;
  return hr;
}

// Replaces the shadow polygon's outline by the occluder's, seen from the
// light through the receiver and projected onto the receiver's plane.
HRESULT Shape(BspPolygon* shadow, const BspPolygon& receiver, const BspPolygon& occluder, const double L[3]) {
  if (receiver.count > kBspMaxVertices) return E_UNEXPECTED;
  const double* N = receiver.normal;
  double toFirst[3];
  Difference(toFirst, receiver.v[0], L);
  const double s = Dot(N, toFirst[0], toFirst[1], toFirst[2]);
  BspPolygon* a = new (std::nothrow) BspPolygon(occluder);
  BspPolygon* b = new (std::nothrow) BspPolygon{};
  if (!a || !b) {
    delete a;
    delete b;
    return E_OUTOFMEMORY;
  }
  HRESULT hr = S_OK;
  for (int e = 0; e < receiver.count; ++e) {
    const BspVertex& v0 = receiver.v[e];
    const BspVertex& v1 = receiver.v[(e + 1) % receiver.count];
    // The ends are chosen the opposite way from AddVolume, because ClipToPlane keeps what is in
    // front and these planes must therefore face inward.
    const BspVertex& r = s >= 0 ? v0 : v1;
    const BspVertex& t = s >= 0 ? v1 : v0;
    double toR[3], fromT[3], normal[3];
    Difference(toR, r, L);
    fromT[0] = L[0] - t.x;
    fromT[1] = L[1] - t.y;
    fromT[2] = L[2] - t.z;
    if (!UnitNormal(normal, toR, fromT)) continue;
    // Nothing is left when the occluder misses the receiver as seen from the light. Filter takes
    // the failure as no shadow and carries on.
    if (!BspPolygon_ClipToPlane(b, a, normal, DotV(normal, r))) {
      hr = E_UNEXPECTED;
      break;
    }
    std::swap(a, b);
  }
  if (SUCCEEDED(hr)) {
    // The receiver's plane P = (-N, N.v0); p' = (P.L)p - (P.p)L in homogeneous form.
    const double P3 = DotV(N, receiver.v[0]);
    const double PL = -Dot(N, L[0], L[1], L[2]) + P3;
    // Moves each vertex along its light ray onto the plane. For plane z = 0 with N (0,0,1), light
    // (0,0,10) and vertex (1,0,5), PL is -10, Pp is -5 and w is -5, giving (2,0,0). A w near 0
    // means the ray runs parallel to the plane and never meets it.
    for (int i = 0; i < a->count; ++i) {
      BspVertex& v = a->v[i];
      const double Pp = -DotV(N, v) + P3;
      const double w = PL - Pp;
      if (std::fabs(w) < 1e-12) {
        hr = E_UNEXPECTED;
        break;
      }
      const double x = (PL * v.x - Pp * L[0]) / w;
      const double y = (PL * v.y - Pp * L[1]) / w;
      const double z = (PL * v.z - Pp * L[2]) / w;
      v.x = x;
      v.y = y;
      v.z = z;
      v.w = 1.0;
      v.q = w;
    }
  }
  if (SUCCEEDED(hr)) {
    for (int i = 0; i < a->count; ++i) shadow->v[i] = a->v[i];
    shadow->count = a->count;
  }
  delete a;
  delete b;
  return hr;
}

// Sends a fragment down the shadow tree, splitting it at each plane it crosses. Lit pieces become
// occluders for what is visited later. Shadowed pieces receive a shadow polygon but add no volume,
// since whatever they hide is already hidden by their own occluder.
HRESULT Filter(ShadowNode* node, const BspPolygon& fragment, ShadowPass& pass) {
  if (node->kind == kShadowLit) return AddVolume(node, fragment, pass);
  if (node->kind == kShadowInside) {
    const BspPolygon& occluder = node->face.fragment;
    // An occluder in the receiver's own plane casts nothing on it.
    const double d = DotV(fragment.normal, fragment.v[0]);
    if (BspPolygon_Classify(fragment.normal, d, &occluder) == kBspInPlane) return S_OK;
    BspPolygon* shadow = new (std::nothrow) BspPolygon(fragment);
    if (!shadow) return E_OUTOFMEMORY;
    // The copy keeps the receiver's plane but takes the occluder's owner and caster key. The
    // shadow flag stops ShadowVisit from treating it as a caster later.
    shadow->flags |= kBspNormalSet | kBspShadow;
    shadow->key = kBspShadowKey;
    shadow->casterKey = node->face.casterKey;
    shadow->owner = node->face.owner;
    HRESULT hr = S_OK;
    if (SUCCEEDED(Shape(shadow, fragment, occluder, pass.light))) {
      try {
        pass.visiting->polygons.push_back(*shadow);
        // The shadow lies in the receiver's plane, so it belongs to the visited node. It was
        // appended after that node's sort, so the state is reset to have the next walk sort again.
        pass.visiting->sortState = 0;
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
    delete shadow;
    return hr;
  }
  const int side = BspPolygon_Classify(node->normal, node->distance, &fragment);
  if (side == kBspBehind) return Filter(node->inside, fragment, pass);
  if (side == kBspFront) return Filter(node->lit, fragment, pass);
  // The planes here pass through the light, so a fragment lying in one is seen edge-on and neither
  // casts nor receives.
  if (side != kBspSpanning) return S_OK;
  BspPolygon* piece = new (std::nothrow) BspPolygon{};
  if (!piece) return E_OUTOFMEMORY;
  const double minus[3] = {-node->normal[0], -node->normal[1], -node->normal[2]};
  HRESULT hr = S_OK;
  // The inside half must be filtered completely before the second clip overwrites piece. AddVolume
  // copies what it keeps, so the reuse leaves the tree intact.
  if (BspPolygon_ClipToPlane(piece, &fragment, minus, -node->distance) && piece->count >= 3)
    hr = Filter(node->inside, *piece, pass);
  if (SUCCEEDED(hr) && BspPolygon_ClipToPlane(piece, &fragment, node->normal, node->distance) && piece->count >= 3)
    hr = Filter(node->lit, *piece, pass);
  delete piece;
  return hr;
}

HRESULT ShadowVisit(LayerBspNode* node, void*, void* user, void*) {
  auto* pass = static_cast<ShadowPass*>(user);
  pass->visiting = node;
  // Filter appends shadows to this same list, so the count is fixed beforehand and each polygon is
  // copied out, as an append can move the storage.
  const size_t count = node->polygons.size();
  BspPolygon* fragment = new (std::nothrow) BspPolygon{};
  if (!fragment) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  for (size_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    // Shadows left by an earlier light are passed over, so CastShadows can run once per light
    // without shadows casting shadows.
    if (node->polygons[i].flags & kBspShadow) continue;
    *fragment = node->polygons[i];
    hr = Filter(pass->root, *fragment, *pass);
  }
  delete fragment;
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

// The second vector runs from the last vertex to the first, so the normal faces the side from
// which the outline runs clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1). Fewer than three
// vertices leave the normal untouched.
bool BspPolygon_ComputeNormal(BspPolygon* p) {
  if (p->count < 3) return false;
  const BspVertex& v0 = p->v[0];
  const BspVertex& v1 = p->v[1];
  const BspVertex& last = p->v[p->count - 1];
  const double a[3] = {v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
  const double b[3] = {v0.x - last.x, v0.y - last.y, v0.z - last.z};
  return UnitNormal(p->normal, a, b);
}

int BspPolygon_Classify(const double normal[3], double distance, const BspPolygon* polygon) {
  int front = 0, behind = 0, on = 0;
  for (int i = 0; i < polygon->count; ++i) {
    const int side = Side(DotV(normal, polygon->v[i]), distance);
    if (side == kBspFront) ++front;
    else if (side == kBspBehind) ++behind;
    else ++on;
  }
  // Three corners of a flat quad fix its plane, so a fourth just outside the tolerance is put down
  // to rounding.
  if (polygon->count == 4 && on == 3) return kBspInPlane;
  // Has to come before the next test, which would report a polygon wholly in the plane as in
  // front.
  if (on == polygon->count) return kBspInPlane;
  if (behind == 0) return kBspFront;
  if (front == 0) return kBspBehind;
  return kBspSpanning;
}

// Keeps the part in front of the plane and returns 1 if at least three vertices remain. The
// outline is collected in a local array, so out may be the same polygon as in; out is written even
// when the result is 0.
int BspPolygon_ClipToPlane(BspPolygon* out, const BspPolygon* in, const double normal[3], double distance) {
  BspVertex vertices[kBspMaxVertices];
  int count = 0;
  const int n = in->count;
  for (int i = 0; i < n; ++i) {
    const BspVertex& a = in->v[i];
    const BspVertex& b = in->v[(i + 1) % n];
    const double da = DotV(normal, a);
    const double db = DotV(normal, b);
    const bool keepA = da >= distance + kBspPlaneTolerance;
    const bool keepB = db >= distance + kBspPlaneTolerance;
    if (keepA && count < kBspMaxVertices) vertices[count++] = a;
    if (keepA != keepB && db != da && count < kBspMaxVertices) {
      // The cut lies on the plane itself: distances 3 and -1 from plane 0 give t = -3 / -4 = 0.75.
      // A vertex just in front but within the tolerance is not kept and would give a t below 0, so
      // the clamp places the cut on that vertex.
      const double t = std::clamp((distance - da) / (db - da), 0.0, 1.0);
      vertices[count++] = Interpolate(a, b, t);
    }
  }
  // Everything but the outline comes from the input.
  const int keep = count;
  if (out != in) {
    out->count = in->count;
    for (int i = 0; i < 3; ++i) out->normal[i] = in->normal[i];
    out->key = in->key;
    out->owner = in->owner;
    out->casterKey = in->casterKey;
    out->reserved = in->reserved;
    out->flags = in->flags;
  }
  for (int i = 0; i < keep; ++i) out->v[i] = vertices[i];
  out->count = keep;
  return keep > 2 ? 1 : 0;
}

// Polygons are only gathered until the last one, which triggers the single build. If an insert
// fails, *out still holds the partly filled tree, and the caller has to delete it.
HRESULT LayerBsp_Create(LayerBspNode** out, void* user, const BspPolygon* source, int count) {
  if (!out) return E_POINTER;
  *out = NewNode(user, nullptr);
  if (!*out) return E_OUTOFMEMORY;
  if (!source || count <= 0) return S_OK;
  for (int i = 0; i < count; ++i) {
    const HRESULT hr = LayerBsp_Insert(*out, &source[i], i == count - 1);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// A null polygon with build set just partitions what was gathered before.
HRESULT LayerBsp_Insert(LayerBspNode* root, const BspPolygon* polygon, BOOL build) {
  if (!root) return E_POINTER;
  if (polygon) {
    try {
      root->polygons.push_back(*polygon);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    BspPolygon& added = root->polygons.back();
    // Partition uses the normal as a splitting plane, so it must be filled in before the build; a
    // normal flagged as set is kept.
    if (!(added.flags & kBspNormalSet)) BspPolygon_ComputeNormal(&added);
    root->sortState = 0;
  }
  if (build && !root->polygons.empty()) return Partition(root);
  return S_OK;
}

// With order 1 the side away from the eye comes first, giving back to front; otherwise the eye's
// side comes first. For a plane z = 5 with normal (0,0,1) and the eye at z = 0, x is 5, so order 1
// visits z > 5 first and order 0 visits it last.
HRESULT LayerBsp_Walk(LayerBspNode* node, const double eye[3], LayerBspVisit visit, void* user, void* extra,
                      int32_t sortArgument, int32_t depth, int32_t order) {
  if (!node || node->polygons.empty()) return S_FALSE;
  const BspPolygon& first = node->polygons[0];
  const double x = first.normal[0] * (first.v[0].x - eye[0]) + first.normal[1] * (first.v[0].y - eye[1]) +
                   first.normal[2] * (first.v[0].z - eye[2]);
  const bool frontFirst = order == 1 ? x > 0 : !(x > 0);
  // nearSide is the side visited first, which is the eye's own side only when order is not 1.
  LayerBspNode* nearSide = frontFirst ? node->front : node->back;
  LayerBspNode* farSide = frontFirst ? node->back : node->front;
  HRESULT hr = S_OK;
  if (nearSide) {
    hr = LayerBsp_Walk(nearSide, eye, visit, user, extra, sortArgument, depth + 1, order);
    if (FAILED(hr)) return hr;
  }
  const bool ascending = sortArgument == 1 || x > 0;
  // The state is 3 for ascending and 1 for descending, while 0 marks a changed list, so code that
  // adds polygons must reset it. From the sort onward first must not be read, because sorting
  // moves the polygons and the visitor may append more.
  const uint32_t wanted = 1u | (ascending ? 2u : 0u);
  if (node->sortState != wanted) {
    if (ascending)
      std::stable_sort(node->polygons.begin(), node->polygons.end(),
                       [](const BspPolygon& a, const BspPolygon& b) { return a.key < b.key; });
    else
      std::stable_sort(node->polygons.begin(), node->polygons.end(),
                       [](const BspPolygon& a, const BspPolygon& b) { return b.key < a.key; });
    node->sortState = wanted;
  }
  hr = visit(node, node->user, user, extra);
  if (FAILED(hr)) return hr;
  if (farSide) {
    hr = LayerBsp_Walk(farSide, eye, visit, user, extra, sortArgument, depth + 1, order);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Returns null in each case, even when only a subtree was freed, so the result says nothing about
// whether the root still exists.
LayerBspNode* LayerBsp_Delete(LayerBspNode* root, LayerBspNode* node) {
  if (!node) {
    FreeTree(root);
    return nullptr;
  }
  if (node != root) {
    // Membership is checked before node is read; a pointer from elsewhere is ignored.
    if (!Contains(root, node)) return nullptr;
    LayerBspNode* parent = node->parent;
    if (parent) {
      if (parent->front == node) parent->front = nullptr;
      if (parent->back == node) parent->back = nullptr;
    }
  }
  FreeTree(node);
  return nullptr;
}

HRESULT LayerBsp_CastShadows(LayerBspNode* root, const double light[3]) {
  if (!root) return E_POINTER;
  ShadowPass pass{};
  for (int i = 0; i < 3; ++i) pass.light[i] = light[i];
  pass.root = new (std::nothrow) ShadowNode{};
  if (!pass.root) return E_OUTOFMEMORY;
  pass.root->kind = kShadowLit;
  // Order 0 from the light visits the nearest polygons first, so an occluder's volume is in the
  // shadow tree before the polygons behind it are tested. The tree starts as one lit leaf, where
  // the first fragment always lands.
  HRESULT hr = LayerBsp_Walk(root, light, ShadowVisit, &pass, nullptr, 1, 0, 0);
  FreeShadow(pass.root);
  return FAILED(hr) ? hr : S_OK;
}

// Counts stored pieces, so a polygon split in two counts twice and shadows are included.
int LayerBsp_Count(const LayerBspNode* node) {
  if (!node) return 0;
  return static_cast<int>(node->polygons.size()) + LayerBsp_Count(node->front) + LayerBsp_Count(node->back);
}
