// The procedural scene graph of one 3-D compositing scene for one instant:
// the planar polygons of the layers of a 3-D parent, in back-to-front order
// from the layer BSP, each carried at insertion through the view matrix, the
// perspective projection, clipping in homogeneous space, the perspective
// divide and the device matrix, and filed by its first output row in a
// table of 512 buckets. The object answers what the scene is
// (IQzSceneGraph), the spans the polygons cover row by row
// (IQzScanlineQuery, scanlinequery.cpp) and the polygons as triangles
// (IQzGeometryQuery). Each polygon carries the surface shader of its layer.
//
// A filed polygon is prepared for the scanline query at once (perspective
// pre-division and its screen gradients), so that several cursors may read
// one scene side by side, each over its own band of rows: a cursor only
// reads the polygons, and their active counts change by interlocked steps.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <vector>

#include "video/scene3d/scenematrix.h"

struct BspPolygon;
struct IQzSurfaceShader;

extern const IID IID_IQzSceneGraph;
extern const IID IID_IQzScanlineQuery;
extern const IID IID_IQzGeometryQuery;

constexpr int kSceneMaxAttributes = 8;
constexpr int kSceneMaxPolygonVertices = 8;
constexpr int kSceneMaxLayerVertices = 36;
constexpr int kSceneRowBuckets = 512;
// The rounding offset of first and end rows and of pixel columns.
constexpr double kSceneRowRounding = 0.499999985;

struct SceneViewport {
  int32_t width, height;   // pixels
  double pixelAspect;
  double fieldOfView;      // vertical, radians
  double scale;            // 1.0
};

struct SceneVertex {
  double x, y, z, w;
  double weight;
  double attr[kSceneMaxAttributes][3];  // (u, v, q)
};

struct ScenePolygon {
  SceneVertex v[kSceneMaxPolygonVertices];
  // d(1/(w q))/dx, d(1/(w q))/dy, then (du/dx, dv/dx) of triples 0..7, then (du/dy, dv/dy).
  double gradients[34];
  int32_t count;
  int32_t attrCount;
  int32_t sequence;        // drawing order: later layers have larger numbers
  int32_t firstRow;        // inclusive
  int32_t endRow;          // exclusive
  IQzSurfaceShader* shader;  // not referenced by the polygon
  volatile LONG activeCount;
  uint32_t gradientsReady;
};

struct ScanlineCursor;

// One piece of one polygon inside one output row.
struct ScanlineSpan {
  int32_t firstColumn, endColumn;      // touched columns, end exclusive
  int32_t coveredFirst, coveredCount;  // fully covered columns
  int32_t sequence;
  SceneVertex L0, L1, R0, R1;          // left and right edge at the top and bottom of the piece
  double r0;                           // 1/(w q) at L0
  double drdx;
  double ur[kSceneMaxAttributes][2];   // u/(w q) and v/(w q) at L0
  double dudx[kSceneMaxAttributes][2];
  double xOrigin;                      // x of L0
  double dudy[kSceneMaxAttributes][2];
  int32_t attrCount;
  double drdy;                         // d(1/(w q))/dy: the renderer shades at the pixel's centre
  // The renderer's own state.
  IQzSurfaceShader* shader;            // referenced, released after the row
  int32_t computedColumn;              // -1 before the first
  uint32_t inputsComputed;
  float colour[4];                     // B, G, R, A premultiplied
  uint32_t mask[9];
  double depth;
  int32_t nearVertex, farVertex;
  uint32_t shaderNeeds;                // the first shader's needs, once asked (bit 31 set)
};

struct IQzSceneGraph : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetViewport(SceneViewport* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSceneValues(double* a, double* b) = 0;
};

struct IQzScanlineQuery : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BeginRows(ScanlineCursor** out, int32_t firstRow) = 0;
  virtual HRESULT STDMETHODCALLTYPE NextRow(ScanlineCursor* cursor) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndRows(ScanlineCursor* cursor) = 0;
  // 0 and the next span of the row, or 1 when the row has no more.
  virtual HRESULT STDMETHODCALLTYPE NextSpan(ScanlineSpan* out, IQzSurfaceShader** shaderOut,
                                             ScanlineCursor* cursor) = 0;
};

struct TriangleCursor {
  int32_t polygonList;  // unused: the cursor walks the scene's polygon list
  int32_t polygon;
  int32_t triangle;
};

struct IQzGeometryQuery : public IUnknown {
  virtual TriangleCursor* STDMETHODCALLTYPE BeginTriangles() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndTriangles(TriangleCursor* cursor) = 0;
  // Three vertices of eight doubles (the layer form), 0; 1 when exhausted.
  virtual HRESULT STDMETHODCALLTYPE NextTriangle(TriangleCursor* cursor, double* out, int32_t selector) = 0;
};

// The row table: polygons filed by first row modulo 512, keyed by sequence number.
class SceneRowTable {
 public:
  struct Entry {
    int32_t key;
    ScenePolygon polygon;
    Entry* next;
  };
  SceneRowTable();
  ~SceneRowTable();
  SceneRowTable(const SceneRowTable&) = delete;
  SceneRowTable& operator=(const SceneRowTable&) = delete;
  bool Ready() const { return buckets_ != nullptr; }
  int32_t Filed() const { return filed_; }
  // Files the polygon in bucket (first row mod 512) under `key`:
  // QZ_E_DUPLICATEKEY when the bucket holds the key, E_FAIL when the table
  // is not ready, E_OUTOFMEMORY.
  HRESULT Insert(int32_t key, const ScenePolygon& polygon);
  Entry* Bucket(int index) const { return buckets_ ? buckets_[index & (kSceneRowBuckets - 1)] : nullptr; }
  void Clear();

 private:
  Entry** buckets_;
  int32_t filed_;
};

class CQzProceduralSceneGraph : public IQzSceneGraph, public IQzScanlineQuery, public IQzGeometryQuery {
 public:
  // A new scene with one reference.
  static HRESULT Create(CQzProceduralSceneGraph** out);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetViewport(SceneViewport* out) override;
  HRESULT STDMETHODCALLTYPE GetSceneValues(double* a, double* b) override;

  HRESULT STDMETHODCALLTYPE BeginRows(ScanlineCursor** out, int32_t firstRow) override;
  HRESULT STDMETHODCALLTYPE NextRow(ScanlineCursor* cursor) override;
  HRESULT STDMETHODCALLTYPE EndRows(ScanlineCursor* cursor) override;
  HRESULT STDMETHODCALLTYPE NextSpan(ScanlineSpan* out, IQzSurfaceShader** shaderOut,
                                     ScanlineCursor* cursor) override;

  TriangleCursor* STDMETHODCALLTYPE BeginTriangles() override;
  HRESULT STDMETHODCALLTYPE EndTriangles(TriangleCursor* cursor) override;
  HRESULT STDMETHODCALLTYPE NextTriangle(TriangleCursor* cursor, double* out, int32_t selector) override;

  // Building. Mode 0 files polygons in the row table, mode 1 appends them to
  // the polygon list; flags bit 0 skips clipping in homogeneous space.
  HRESULT SetMode(int32_t mode, uint32_t flags);
  HRESULT SetViewMatrix(const QZMATRIXDP* m);
  HRESULT SetViewport(const SceneViewport* viewport);
  HRESULT Clear();
  // 1 when clipping leaves nothing.
  HRESULT AddPolygon(const SceneVertex* v, int n, int attrCount, IQzSurfaceShader* shader);
  // Vertices in the layer form (x, y, z, w, u, v, q, weight), at most 36.
  HRESULT AddLayerPolygon(const double* v, int n, IQzSurfaceShader* shader);
  HRESULT AddBspPolygon(const BspPolygon* p, IQzSurfaceShader* shader);
  // A polygon already in device coordinates, 3 to 8 vertices.
  HRESULT AddProjectedPolygon(const SceneVertex* v, int n, int attrCount, IQzSurfaceShader* shader);

  const SceneRowTable& Rows() const { return rows_; }
  const std::vector<ScenePolygon>& PolygonList() const { return list_; }
  const QZMATRIXDP& ViewMatrix() const { return view_; }

 private:
  CQzProceduralSceneGraph();
  virtual ~CQzProceduralSceneGraph();

  volatile LONG refs_;
  QZMATRIXDP view_;
  SceneViewport viewport_;
  QZMATRIXDP clip_;
  QZMATRIXDP viewProjection_;
  QZMATRIXDP device_;
  double sceneValues_[2];
  int32_t mode_;
  uint32_t flags_;
  SceneRowTable rows_;
  std::vector<ScenePolygon> list_;
};

// The first and end row of a polygon of device vertices (end exclusive).
void ScenePolygon_Rows(const SceneVertex* v, int n, int32_t* firstRow, int32_t* endRow);
// Perspective pre-division and the screen gradients (once; the flag records it).
void ScenePolygon_Prepare(ScenePolygon* polygon);
