// The scanline query of the scene graph: a cursor walks the output rows,
// keeps the polygons that overlap the current row active, splits each into
// trapezoids between its distinct vertex heights and hands out one span
// record per trapezoid piece of the row.
#include <cmath>
#include <new>
#include <vector>

#include "video/scene3d/scenegraph.h"
#include "video/scene3d/surfaceshader.h"

namespace {

// Heights closer than this merge into one in Split. The same figure decides there whether two
// edges meet in x, and in NextSpan whether a span fills its row from top to bottom.
constexpr double kHeightTolerance = 1e-7;
// n vertices have at most n distinct heights and so at most n - 1 bands between them, which keeps
// Split inside the array.
constexpr int kMaxTrapezoids = kSceneMaxPolygonVertices;

// The part of a polygon between two neighbouring vertex heights, with one edge on each side.
// Suffix 0 is the end at the smaller y, 1 the end at the larger; the rows are half-open, so endRow
// itself is outside.
struct SpanTrapezoid {
  int32_t firstRow, endRow;
  SceneVertex left0, left1, leftDelta;
  SceneVertex right0, right1, rightDelta;
  double factor;  // 1 / (lower height - upper height)
};

// The polygon stays the scene's. Its activeCount is raised for as long as an entry for it sits in
// a cursor.
struct ActivePolygon {
  ScenePolygon* polygon;
  SpanTrapezoid trapezoids[kMaxTrapezoids];
  int32_t count;
  int32_t first;  // first trapezoid on the current row
  int32_t onRow;  // trapezoids on the current row
};

SceneVertex Lerp(const SceneVertex& a, const SceneVertex& b, double t, int attrCount) {
  // Attributes from attrCount on stay zero, here and in the two helpers below.
  SceneVertex r{};
  r.x = a.x + t * (b.x - a.x);
  r.y = a.y + t * (b.y - a.y);
  r.z = a.z + t * (b.z - a.z);
  r.w = a.w + t * (b.w - a.w);
  r.weight = a.weight + t * (b.weight - a.weight);
  for (int k = 0; k < attrCount; ++k)
    for (int j = 0; j < 3; ++j) r.attr[k][j] = a.attr[k][j] + t * (b.attr[k][j] - a.attr[k][j]);
  return r;
}

SceneVertex Difference(const SceneVertex& b, const SceneVertex& a, int attrCount) {
  SceneVertex r{};
  r.x = b.x - a.x;
  r.y = b.y - a.y;
  r.z = b.z - a.z;
  r.w = b.w - a.w;
  r.weight = b.weight - a.weight;
  for (int k = 0; k < attrCount; ++k)
    for (int j = 0; j < 3; ++j) r.attr[k][j] = b.attr[k][j] - a.attr[k][j];
  return r;
}

SceneVertex Step(const SceneVertex& a, const SceneVertex& d, double t, int attrCount) {
  SceneVertex r{};
  r.x = a.x + t * d.x;
  r.y = a.y + t * d.y;
  r.z = a.z + t * d.z;
  r.w = a.w + t * d.w;
  r.weight = a.weight + t * d.weight;
  for (int k = 0; k < attrCount; ++k)
    for (int j = 0; j < 3; ++j) r.attr[k][j] = a.attr[k][j] + t * d.attr[k][j];
  return r;
}

// False when the polygon has fewer than two distinct heights.
bool Split(ActivePolygon* active) {
  const ScenePolygon& p = *active->polygon;
  const int n = p.count;
  double heights[kSceneMaxPolygonVertices];
  int count = 0;
  for (int i = 0; i < n; ++i) {
    bool seen = false;
    for (int j = 0; j < count; ++j)
      if (std::fabs(heights[j] - p.v[i].y) < kHeightTolerance) seen = true;
    if (!seen) heights[count++] = p.v[i].y;
  }
  // A polygon of a single height covers no area and would leave no band to divide by, so Activate
  // drops it.
  if (count < 2) return false;
  for (int i = 0; i < count; ++i) {
    int m = i;
    for (int j = i + 1; j < count; ++j)
      if (heights[j] < heights[m]) m = j;
    std::swap(heights[i], heights[m]);
  }
  active->count = 0;
  for (int band = 0; band + 1 < count; ++band) {
    const double ya = heights[band], yb = heights[band + 1];
    const SceneVertex* lower[2];
    const SceneVertex* upper[2];
    int found = 0;
    // The search stops at two edges, which describe the whole band only when the polygon is
    // convex. `lower` receives the end with the smaller y.
    for (int e = 0; e < n && found < 2; ++e) {
      const SceneVertex* a = &p.v[e];
      const SceneVertex* b = &p.v[(e + 1) % n];
      if (b->y < a->y) std::swap(a, b);
      if (ya + kHeightTolerance > a->y && yb - kHeightTolerance < b->y) {
        lower[found] = a;
        upper[found] = b;
        ++found;
      }
    }
    if (found < 2) continue;
    double ta[2], tb[2], xa[2], xb[2];
    for (int k = 0; k < 2; ++k) {
      const double span = upper[k]->y - lower[k]->y;
      ta[k] = (ya - lower[k]->y) / span;
      tb[k] = (yb - lower[k]->y) / span;
      xa[k] = lower[k]->x + ta[k] * (upper[k]->x - lower[k]->x);
      xb[k] = lower[k]->x + tb[k] * (upper[k]->x - lower[k]->x);
    }
    // The edges are told apart at the top of the band; where they meet there, the bottom decides.
    // A triangle with its apex at (5, 0) and its base from (0, 10) to (10, 10) has dx = 0, and the
    // bottom positions 0 and 10 put the first edge on the left.
    const double dx = xa[1] - xa[0];
    int left;
    if (dx > kHeightTolerance) left = 0;
    else if (dx < -kHeightTolerance) left = 1;
    else left = (xb[1] - xb[0]) > 0 ? 0 : 1;
    const int right = 1 - left;
    SpanTrapezoid& t = active->trapezoids[active->count++];
    // Neighbouring bands may share a row: heights 2.3, 4.6 and 7 give rows 2 to 4 and 4 to 6, so
    // row 4 yields two spans.
    t.firstRow = static_cast<int32_t>(std::floor(ya));
    t.endRow = static_cast<int32_t>(std::ceil(yb));
    t.left0 = Lerp(*lower[left], *upper[left], ta[left], p.attrCount);
    t.left1 = Lerp(*lower[left], *upper[left], tb[left], p.attrCount);
    t.leftDelta = Difference(t.left1, t.left0, p.attrCount);
    t.right0 = Lerp(*lower[right], *upper[right], ta[right], p.attrCount);
    t.right1 = Lerp(*lower[right], *upper[right], tb[right], p.attrCount);
    t.rightDelta = Difference(t.right1, t.right0, p.attrCount);
    const double height = t.left1.y - t.left0.y;
    t.factor = height != 0.0 ? 1.0 / height : 0.0;
  }
  return true;
}

void Select(ActivePolygon& a, int32_t row) {
  a.first = 0;
  a.onRow = 0;
  bool matched = false;
  // The bands are stored by rising height, so those touching the row follow one another; a first
  // index and a count describe them, and the search can end after the run.
  for (int i = 0; i < a.count; ++i) {
    const bool contains = a.trapezoids[i].firstRow <= row && row < a.trapezoids[i].endRow;
    if (contains) {
      if (!matched) a.first = i;
      matched = true;
      ++a.onRow;
    } else if (matched) {
      break;
    }
  }
}

}  // namespace

struct ScanlineCursor {
  std::vector<ActivePolygon> active;
  // index and trapezoid are NextSpan's position within the row. NextRow resets both.
  int32_t row;
  int32_t index;
  int32_t trapezoid;
};

namespace {

// Activates the polygons of a bucket that overlap the row (at BeginRows
// every one with first row <= row; afterwards those starting on the row).
HRESULT Activate(const SceneRowTable& rows, ScanlineCursor* c, int bucket, bool starting) {
  for (SceneRowTable::Entry* e = rows.Bucket(bucket); e; e = e->next) {
    ScenePolygon* p = &e->polygon;
    const int32_t r = c->row;
    if (!(p->firstRow <= r && r < p->endRow)) continue;
    // A bucket is shared by rows that differ by a multiple of the bucket count. Without this test
    // a tall polygon could be activated a second time when its bucket comes round again.
    if (starting && p->firstRow != r) continue;
    ActivePolygon a{};
    a.polygon = p;
    ScenePolygon_Prepare(p);
    if (!Split(&a)) continue;
    try {
      c->active.push_back(a);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Counted only after the entry is stored, so that the decrements in NextRow and EndRows match
    // the increments even when push_back fails.
    InterlockedIncrement(&p->activeCount);
  }
  return S_OK;
}

void SelectAll(ScanlineCursor* c) {
  for (ActivePolygon& a : c->active) Select(a, c->row);
}

}  // namespace

HRESULT CQzProceduralSceneGraph::BeginRows(ScanlineCursor** out, int32_t firstRow) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (mode_ != 0) return E_UNEXPECTED;
  ScanlineCursor* c = new (std::nothrow) ScanlineCursor();
  if (!c) return E_OUTOFMEMORY;
  c->row = firstRow < 0 ? 0 : firstRow;
  // A polygon already running at the first row may have started on an earlier one, so buckets 0 up
  // to that row are searched; from the last bucket's row on, that means the whole table.
  const int last = c->row < kSceneRowBuckets ? c->row : kSceneRowBuckets - 1;
  HRESULT hr = S_OK;
  for (int b = 0; b <= last && SUCCEEDED(hr); ++b) hr = Activate(rows_, c, b, false);
  if (FAILED(hr)) {
    // Gives back the counts of the polygons activated before the failure.
    EndRows(c);
    return hr;
  }
  SelectAll(c);
  *out = c;
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::NextRow(ScanlineCursor* c) {
  if (!c) return E_POINTER;
  ++c->row;
  c->index = 0;
  c->trapezoid = 0;
  // Runs backwards so that an erase does not move entries still to be checked.
  for (size_t i = c->active.size(); i-- > 0;) {
    if (c->active[i].polygon->endRow <= c->row) {
      InterlockedDecrement(&c->active[i].polygon->activeCount);
      c->active.erase(c->active.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Only polygons starting on this very row are added, so the cursor must pass through each row in
  // turn; a caller that wants every second row calls twice. The mask acts as a remainder because
  // the bucket count is a power of two.
  const HRESULT hr = Activate(rows_, c, c->row & (kSceneRowBuckets - 1), true);
  SelectAll(c);
  return hr;
}

HRESULT CQzProceduralSceneGraph::EndRows(ScanlineCursor* c) {
  if (!c) return S_OK;
  for (ActivePolygon& a : c->active) InterlockedDecrement(&a.polygon->activeCount);
  delete c;
  return S_OK;
}

HRESULT CQzProceduralSceneGraph::NextSpan(ScanlineSpan* out, IQzSurfaceShader** shaderOut, ScanlineCursor* c) {
  if (!c || !out) return E_POINTER;
  const int32_t count = static_cast<int32_t>(c->active.size());
  // Moves past polygons whose bands on this row are used up, including those with none.
  while (c->index < count && c->trapezoid >= c->active[c->index].onRow) {
    ++c->index;
    c->trapezoid = 0;
  }
  if (c->index >= count) return S_FALSE;
  ActivePolygon& a = c->active[c->index];
  const SpanTrapezoid& t = a.trapezoids[a.first + c->trapezoid++];
  const ScenePolygon& p = *a.polygon;
  const int attrs = p.attrCount;
  out->attrCount = attrs;
  out->sequence = p.sequence;
  out->coveredFirst = 0;
  out->coveredCount = 0;
  const double r = c->row;
  const double y0 = t.left0.y, y1 = t.left1.y;
  // Clips the band to the row. For a band from 2.3 to 4.6 on row 2, top is 2.3 and bottom 3, so t0
  // = 0 and t1 = 0.7 / 2.3, about 0.304; the relative heights below become 0.3 and 1.
  const double top = std::fmax(r, y0), bottom = std::fmin(r + 1.0, y1);
  const double t0 = (top - y0) * t.factor, t1 = (bottom - y0) * t.factor;
  out->L0 = Step(t.left0, t.leftDelta, t0, attrs);
  out->L1 = Step(t.left0, t.leftDelta, t1, attrs);
  out->R0 = Step(t.right0, t.rightDelta, t0, attrs);
  out->R1 = Step(t.right0, t.rightDelta, t1, attrs);
  const double rel0 = std::fmin(std::fmax(out->L0.y - r, 0.0), 1.0);
  const double rel1 = std::fmin(std::fmax(out->L1.y - r, 0.0), 1.0);
  out->L0.y = out->R0.y = rel0;
  out->L1.y = out->R1.y = rel1;
  out->r0 = out->L0.z;
  out->drdx = p.gradients[0];
  out->drdy = p.gradients[1];
  for (int k = 0; k < attrs; ++k)
    for (int j = 0; j < 2; ++j) {
      out->ur[k][j] = out->L0.attr[k][j];
      // The x gradients fill entries 2 to 17 and the y gradients start at 18, which leaves room
      // for eight attributes of two components.
      out->dudx[k][j] = p.gradients[2 + 2 * k + j];
      out->dudy[k][j] = p.gradients[18 + 2 * k + j];
    }
  out->xOrigin = out->L0.x;
  // Only a span of full row height can have wholly covered columns. They lie between the innermost
  // points of the two edges; the renderer skips the edge masks for them, and a count of 0 makes it
  // build a mask everywhere.
  if (rel0 < kHeightTolerance && rel1 > 1.0 - kHeightTolerance) {
    const int32_t first = static_cast<int32_t>(std::nearbyint(std::fmax(out->L0.x, out->L1.x) + kSceneRowRounding));
    const int32_t end = static_cast<int32_t>(std::nearbyint(std::fmin(out->R0.x, out->R1.x) - kSceneRowRounding));
    if (end > first) {
      out->coveredFirst = first;
      out->coveredCount = end - first;
    }
  }
  // The outermost points of the edges bound the columns the span may touch; endColumn is
  // exclusive.
  out->firstColumn = static_cast<int32_t>(std::nearbyint(std::fmin(out->L0.x, out->L1.x) - kSceneRowRounding));
  out->endColumn = static_cast<int32_t>(std::nearbyint(std::fmax(out->R0.x, out->R1.x) + kSceneRowRounding));
  if (shaderOut) {
    *shaderOut = p.shader;
    // The reference passes to the caller, who must release it once the span is done.
    if (p.shader) p.shader->AddRef();
  }
  return S_OK;
}
