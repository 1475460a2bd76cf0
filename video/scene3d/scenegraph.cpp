/*
 * Projects polygons to device space as they are added and stores them for later reading.
 * AddBspPolygon and AddLayerPolygon unpack vertices of eight doubles, AddPolygon transforms, clips
 * and divides by w, and AddProjectedPolygon files the result by mode: mode 0 prepares it and puts
 * it in the row table under its first row, mode 1 appends it unprepared to the list that
 * NextTriangle reads. Mode, view and viewport act at the moment of adding, so they must be set
 * first; changing them later moves nothing already filed.
 */
#include "video/scene3d/scenegraph.h"

#include <cmath>
#include <cstring>
#include <new>

#include "kernel/vocabulary/results.h"
#include "video/scene3d/layerbsp.h"

const IID IID_IQzSceneGraph = {0x202BC53A, 0x26E7, 0x44D2, {0xBE, 0x60, 0xF7, 0x0C, 0x96, 0xFE, 0xCC, 0x9A}};
const IID IID_IQzScanlineQuery = {0x65B3C97F, 0xA674, 0x498B, {0xBA, 0x8A, 0x6B, 0x94, 0x4E, 0x2A, 0x11, 0x17}};
const IID IID_IQzGeometryQuery = {0x6726A4D7, 0xE4C9, 0x43FA, {0xB7, 0xC5, 0x30, 0x40, 0x46, 0x38, 0x99, 0x72}};

namespace {

constexpr int kVertexDoubles = static_cast<int>(sizeof(SceneVertex) / sizeof(double));
constexpr int kClipRoom = 54;
constexpr double kDegenerateArea = 1e-9;

}  // namespace

// ---- row table ----

SceneRowTable::SceneRowTable() : buckets_(new (std::nothrow) Entry*[kSceneRowBuckets]()), filed_(0) {}

SceneRowTable::~SceneRowTable() {
  Clear();
  delete[] buckets_;
}

// The low bits of firstRow choose the chain, and the key is compared only within that chain. New
// entries go to the head, so keys 4, 7 and 9 filed in turn are met as 9, 7, 4. E_FAIL means the
// constructor got no memory for the buckets.
HRESULT SceneRowTable::Insert(int32_t key, const ScenePolygon& polygon) {
  if (!buckets_) return E_FAIL;
  Entry*& head = buckets_[polygon.firstRow & (kSceneRowBuckets - 1)];
  for (Entry* e = head; e; e = e->next)
    if (e->key == key) return QZ_E_DUPLICATEKEY;
  Entry* entry = new (std::nothrow) Entry;
  if (!entry) return E_OUTOFMEMORY;
  entry->key = key;
  entry->polygon = polygon;
  entry->next = head;
  head = entry;
  ++filed_;
  return S_OK;
}

void SceneRowTable::Clear() {
  if (buckets_)
    for (int b = 0; b < kSceneRowBuckets; ++b) {
      for (Entry* e = buckets_[b]; e;) {
        Entry* next = e->next;
        delete e;
        e = next;
      }
      buckets_[b] = nullptr;
    }
  filed_ = 0;
}

// ---- polygons ----

void ScenePolygon_Rows(const SceneVertex* v, int n, int32_t* firstRow, int32_t* endRow) {
  double lo = v[0].y, hi = v[0].y;
  for (int i = 1; i < n; ++i) {
    if (v[i].y < lo) lo = v[i].y;
    if (v[i].y > hi) hi = v[i].y;
  }
  *firstRow = static_cast<int32_t>(std::nearbyint(lo - kSceneRowRounding));
  *endRow = static_cast<int32_t>(std::nearbyint(hi + kSceneRowRounding));
}

void ScenePolygon_Prepare(ScenePolygon* p) {
  if (p->gradientsReady) return;
  const int n = p->count;
  for (int i = 0; i < n; ++i) {
    SceneVertex& v = p->v[i];
    const double wq = v.w * (p->attrCount > 0 ? v.attr[0][2] : 1.0);
    const double k = wq != 0.0 ? 1.0 / wq : 0.0;
    v.z = k;
    for (int a = 0; a < p->attrCount; ++a) {
      v.attr[a][0] *= k;
      v.attr[a][1] *= k;
    }
  }
  // The best-conditioned corner.
  int best = 0;
  // Some corners can be almost straight. The three neighbouring vertices that span the largest
  // area keep the rounding error of the division by c below smallest.
  double bestArea = -1.0;
  for (int i = 0; i < n; ++i) {
    const SceneVertex& a = p->v[i];
    const SceneVertex& b = p->v[(i + 1) % n];
    const SceneVertex& c = p->v[(i + 2) % n];
    const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  const SceneVertex& A = p->v[best];
  const SceneVertex& B = p->v[(best + 1) % n];
  const SceneVertex& C = p->v[(best + 2) % n];
  const double c = (B.x - C.x) * (A.y - C.y) - (A.x - C.x) * (B.y - C.y);
  // A polygon seen edge-on has almost no area; d = 0 then gives zero gradients instead of huge or
  // infinite ones.
  const double d = std::fabs(c) < kDegenerateArea ? 0.0 : 1.0 / c;
  auto ddx = [&](double fa, double fb, double fc) { return d * ((A.y - C.y) * (fb - fc) - (B.y - C.y) * (fa - fc)); };
  auto ddy = [&](double fa, double fb, double fc) { return -d * ((A.x - C.x) * (fb - fc) - (B.x - C.x) * (fa - fc)); };
  std::memset(p->gradients, 0, sizeof(p->gradients));
  p->gradients[0] = ddx(A.z, B.z, C.z);
  p->gradients[1] = ddy(A.z, B.z, C.z);
  for (int a = 0; a < p->attrCount; ++a)
    for (int k = 0; k < 2; ++k) {
      // Slots 0 and 1 belong to z, the x slopes of the attributes start at 2 and the y slopes at
      // 18. That leaves room for eight attributes of two values: the last x slope sits at 2 + 2 *
      // 7 + 1 = 17.
      p->gradients[2 + 2 * a + k] = ddx(A.attr[a][k], B.attr[a][k], C.attr[a][k]);
      p->gradients[18 + 2 * a + k] = ddy(A.attr[a][k], B.attr[a][k], C.attr[a][k]);
    }
  p->gradientsReady = 1;
}

// ---- the object ----

CQzProceduralSceneGraph::CQzProceduralSceneGraph()
    : refs_(0), viewport_{}, sceneValues_{0.0, 0.0}, mode_(0), flags_(0) {
  SceneMatrix_Identity(&view_);
  SceneMatrix_Identity(&clip_);
  SceneMatrix_Identity(&viewProjection_);
  SceneMatrix_Identity(&device_);
}

CQzProceduralSceneGraph::~CQzProceduralSceneGraph() = default;

HRESULT CQzProceduralSceneGraph::Create(CQzProceduralSceneGraph** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzProceduralSceneGraph();
  if (!*out) return E_OUTOFMEMORY;
  (*out)->AddRef();
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is answered with the IQzSceneGraph base each time, as COM identifies an object by
  // that one pointer.
  if (iid == IID_IUnknown || iid == IID_IQzSceneGraph) *out = static_cast<IQzSceneGraph*>(this);
  else if (iid == IID_IQzScanlineQuery) *out = static_cast<IQzScanlineQuery*>(this);
  else if (iid == IID_IQzGeometryQuery) *out = static_cast<IQzGeometryQuery*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CQzProceduralSceneGraph::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG CQzProceduralSceneGraph::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CQzProceduralSceneGraph::GetViewport(SceneViewport* out) {
  if (!out) return E_INVALIDARG;
  *out = viewport_;
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::GetSceneValues(double* a, double* b) {
  if (a) *a = sceneValues_[0];
  if (b) *b = sceneValues_[1];
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::SetMode(int32_t mode, uint32_t flags) {
  mode_ = mode;
  flags_ = flags;
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::SetViewMatrix(const QZMATRIXDP* m) {
  if (m) view_ = *m;
  else SceneMatrix_Identity(&view_);
  // The view acts on a vertex first, then the clip matrix. SetViewport rebuilds the same product,
  // so the two setters can be called in either order.
  SceneMatrix_Concatenate(&viewProjection_, &clip_, &view_);
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::SetViewport(const SceneViewport* v) {
  if (!v) return E_UNEXPECTED;
  viewport_ = *v;
  Scene3D_CreateClipspaceMatrix(&clip_, v->width, v->height, v->pixelAspect, v->fieldOfView);
  Scene3D_CreateDeviceMatrix(&device_, v->width, v->height);
  SceneMatrix_Concatenate(&viewProjection_, &clip_, &view_);
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::Clear() {
  list_.clear();
  rows_.Clear();
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::AddPolygon(const SceneVertex* in, int n, int attrCount, IQzSurfaceShader* shader) {
  if (n < 0 || n > kSceneMaxLayerVertices || attrCount < 0 || attrCount > kSceneMaxAttributes) return E_UNEXPECTED;
  SceneVertex* v = new (std::nothrow) SceneVertex[kClipRoom + kSceneClipExtra];
  if (!v) return E_OUTOFMEMORY;
  std::memset(v, 0, sizeof(SceneVertex) * (kClipRoom + kSceneClipExtra));
  for (int i = 0; i < n; ++i) {
    v[i] = in[i];
    const double p[4] = {in[i].x, in[i].y, in[i].z, in[i].w};
    double t[4];
    SceneMatrix_Transform(t, &viewProjection_, p);
    v[i].x = t[0];
    v[i].y = t[1];
    v[i].z = t[2];
    v[i].w = t[3];
  }
  // Clipping has to come before the division below: a w of 0 cannot be divided by, and a negative
  // one mirrors the point. The vertices are passed as plain doubles, with kVertexDoubles as the
  // step from one to the next.
  if (!(flags_ & 1)) n = Scene3D_ClipInHomogeneousSpace(&v[0].x, n, kVertexDoubles, kClipRoom, 63);
  for (int i = 0; i < n; ++i) {
    const double w = v[i].w;
    double p[4] = {v[i].x / w, v[i].y / w, v[i].z / w, 1.0};
    SceneMatrix_TransformInPlace(p, &device_);
    v[i].x = p[0];
    v[i].y = p[1];
    v[i].z = p[2];
    // The clip-space w is kept beside the divided coordinates, since ScenePolygon_Prepare computes
    // its factor from it.
    v[i].w = w;
  }
  HRESULT hr;
  if (n == 0) {
    // A polygon wholly out of view counts as a success, so it does not stop the walk that adds it.
    hr = S_FALSE;
  } else if (n <= kSceneMaxPolygonVertices) {
    hr = AddProjectedPolygon(v, n, attrCount, shader);
  } else {
    hr = S_OK;
    // A fan around v[0]: n vertices give n - 2 triangles, each filed as a polygon of its own.
    for (int k = 1; k + 1 < n; ++k) {
      const SceneVertex triangle[3] = {v[0], v[k], v[k + 1]};
      hr = AddProjectedPolygon(triangle, 3, attrCount, shader);
      if (FAILED(hr)) break;
    }
  }
  delete[] v;
  return hr;
}

HRESULT CQzProceduralSceneGraph::AddLayerPolygon(const double* in, int n, IQzSurfaceShader* shader) {
  if (n > kSceneMaxLayerVertices || n < 0) return E_UNEXPECTED;
  SceneVertex v[kSceneMaxLayerVertices];
  std::memset(v, 0, sizeof(v));
  for (int i = 0; i < n; ++i) {
    const double* s = in + 8 * i;
    v[i].x = s[0];
    v[i].y = s[1];
    v[i].z = s[2];
    v[i].w = s[3];
    v[i].attr[0][0] = s[4];
    v[i].attr[0][1] = s[5];
    v[i].attr[0][2] = s[6];
    v[i].weight = s[7];
  }
  return AddPolygon(v, n, 1, shader);
}

HRESULT CQzProceduralSceneGraph::AddBspPolygon(const BspPolygon* p, IQzSurfaceShader* shader) {
  if (!p) return E_POINTER;
  // The vertices are read as one run of doubles starting at v[0].x, so BspVertex must stay free of
  // padding and keep the order AddLayerPolygon reads: position, u, v, q, weight.
  static_assert(sizeof(BspVertex) == 8 * sizeof(double), "layer vertices are eight doubles");
  return AddLayerPolygon(&p->v[0].x, p->count, shader);
}

HRESULT CQzProceduralSceneGraph::AddProjectedPolygon(const SceneVertex* v, int n, int attrCount,
                                                     IQzSurfaceShader* shader) {
  if (n >= kSceneMaxPolygonVertices + 1 || n < 1) return E_UNEXPECTED;
  ScenePolygon* p = new (std::nothrow) ScenePolygon{};
  if (!p) return E_OUTOFMEMORY;
  for (int i = 0; i < n; ++i) {
    p->v[i].x = v[i].x;
    p->v[i].y = v[i].y;
    p->v[i].z = v[i].z;
    p->v[i].w = v[i].w;
    p->v[i].weight = v[i].weight;
    for (int a = 0; a < attrCount; ++a)
      for (int k = 0; k < 3; ++k) p->v[i].attr[a][k] = v[i].attr[a][k];
  }
  p->count = n;
  p->attrCount = attrCount;
  p->shader = shader;
  ScenePolygon_Rows(v, n, &p->firstRow, &p->endRow);
  HRESULT hr;
  if (mode_ == 0) {
    // The number of polygons filed so far serves as the key, so keys start at 0 after Clear, do
    // not repeat and follow the order of adding.
    p->sequence = rows_.Filed();
    // A polygon that starts at row -3 is filed under row 0; the mask in Insert would otherwise
    // send it to a bucket for a row far below.
    if (p->firstRow < 0) p->firstRow = 0;
    ScenePolygon_Prepare(p);
    hr = rows_.Insert(p->sequence, *p);
  } else if (mode_ == 1) {
    p->sequence = static_cast<int32_t>(list_.size());
    try {
      list_.push_back(*p);
      hr = S_OK;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  } else {
    hr = E_UNEXPECTED;
  }
  delete p;
  return hr;
}

TriangleCursor* CQzProceduralSceneGraph::BeginTriangles() {
  return new (std::nothrow) TriangleCursor{0, 0, 0};
}

HRESULT CQzProceduralSceneGraph::EndTriangles(TriangleCursor* cursor) {
  delete cursor;
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::NextTriangle(TriangleCursor* cursor, double* out, int32_t) {
  if (!cursor || !out) return E_POINTER;
  while (cursor->polygon < static_cast<int32_t>(list_.size())) {
    const ScenePolygon& p = list_[cursor->polygon];
    // This also passes over polygons of fewer than 3 vertices, as 0 is already greater than count
    // - 3.
    if (cursor->triangle > p.count - 3) {
      ++cursor->polygon;
      cursor->triangle = 0;
      continue;
    }
    const int k = cursor->triangle++;
    // A quad comes out as 0, 1, 2 and then 0, 2, 3. k is at most count - 3, so k + 2 stays below
    // count. The caller's buffer must take 3 x 8 = 24 doubles.
    const int index[3] = {0, k + 1, (k + 2) % p.count};
    for (int i = 0; i < 3; ++i) {
      const SceneVertex& s = p.v[index[i]];
      double* d = out + 8 * i;
      d[0] = s.x;
      d[1] = s.y;
      d[2] = s.z;
      d[3] = s.w;
      d[4] = s.attr[0][0];
      d[5] = s.attr[0][1];
      d[6] = s.attr[0][2];
      d[7] = s.weight;
    }
    return S_OK;
  }
  return S_FALSE;
}
