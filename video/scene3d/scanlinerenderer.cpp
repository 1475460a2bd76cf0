/*
 * Turns the spans of a scanline query into finished pixels, with 256 coverage samples per pixel.
 * Render divides the rows into bands, each with its own cursor and scratch memory. For each row
 * RenderBand collects the spans, RenderRow sweeps the columns and keeps the overlapping spans
 * ordered front first, Composite blends them recursively from the front, and Convert writes the
 * destination format. Masks and colours are made when first needed and kept in the span for the
 * current column. Scene, flags and gamma mode must not change while Render runs, because the bands
 * read them without a lock.
 */
#include "video/scene3d/scanlinerenderer.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/scene3d/scenegraph.h"
#include "video/scene3d/surfaceshader.h"

const IID IID_IQzSceneRenderer = {0x2AB00C69, 0xB3E5, 0x438B, {0x8E, 0xBA, 0x4F, 0xAA, 0xB4, 0xF1, 0x9F, 0x3D}};

namespace {

// A grid of 16 rows by 16 columns inside one pixel.
constexpr int kSamples = 256;
constexpr int kGammaEntries = 4096;
// From this alpha on a record hides what lies behind it, and the recursion in Composite stops
// there.
constexpr double kOpaque = 0.999999;
constexpr double kNoAlpha = 1e-6;
constexpr double kDepthTolerance = 1e-6;
constexpr double kRoundBias = 1.5e-8;
constexpr double kFixedStep = 1.0 / 16384.0;
constexpr int kBandsPerThread = 4;
// Marks the first shader's needs as asked.
constexpr uint32_t kNeedsKnown = 0x80000000u;

// Each word holds two sample rows, the even one in the low 16 bits: row 5, column 3 is bit 19 of
// word 2. When `full` is set the words may be unset, so test it before reading them.
struct Mask {
  uint32_t w[8];
  uint32_t full;
};

constexpr Mask kEmpty{{0, 0, 0, 0, 0, 0, 0, 0}, 0};

struct Tables {
  uint8_t bits[256];
  double fraction[kSamples + 1];
  double reciprocal[kSamples + 1];
  std::vector<uint32_t> edges;  // 65,536 masks of 8 words

  // For each pair of edge ends on the grid, the samples at and right of the edge, indexed as y0,
  // x0, y1, x1 from the top four bits down. The edge from (0, 0) to (15, 15) starts at column k in
  // row k, so row 3 holds columns 3 to 15. The edge table takes 2 MB, hence the single shared
  // copy.
  Tables() : edges(static_cast<size_t>(65536) * 8, 0u) {
    for (int i = 0; i < 256; ++i) bits[i] = static_cast<uint8_t>(__builtin_popcount(i));
    for (int c = 0; c <= kSamples; ++c) {
      fraction[c] = c / 256.0;
      reciprocal[c] = c ? 256.0 / c : 0.0;
    }
    for (int index = 0; index < 65536; ++index) {
      const int x0 = (index >> 8) & 15, y0 = (index >> 12) & 15, x1 = index & 15, y1 = (index >> 4) & 15;
      uint32_t* m = &edges[static_cast<size_t>(index) * 8];
      auto fill = [&](int row, int column) {
        if (column < 0) column = 0;
        for (int c = column; c < 16; ++c) m[row >> 1] |= 1u << ((row & 1) * 16 + c);
      };
      if (y0 == y1) {
        // An edge within one sample row is given its middle column: x0 = 2 and x1 = 7 start the
        // fill at column 4.
        fill(y0, x0 + (x1 - x0) / 2);
        continue;
      }
      const int rows = std::abs(y1 - y0);
      const int direction = y1 > y0 ? 1 : -1;
      for (int k = 0; k <= rows; ++k) fill(y0 + k * direction, x0 + k * (x1 - x0) / rows);
    }
  }
};

const Tables& SharedTables() {
  // Built on the first call; the language guarantees a single construction even when threads
  // arrive together.
  static const Tables tables;
  return tables;
}

int Count(const Tables& t, const Mask& m) {
  if (m.full) return kSamples;
  int n = 0;
  for (uint32_t w : m.w) n += __builtin_popcount(w);
  (void)t;
  return n;
}

Mask And(const Mask& a, const Mask& b) {
  // The result is flagged full only when both inputs are, so a flagged mask never hides unset
  // words behind a partial one.
  if (a.full) return b;
  if (b.full) return a;
  Mask r{};
  for (int i = 0; i < 8; ++i) r.w[i] = a.w[i] & b.w[i];
  return r;
}

Mask AndNot(const Mask& a, const Mask& b) {
  if (b.full) return kEmpty;
  Mask r{};
  // A full mask is expanded to ones here, because its own words may not be set.
  for (int i = 0; i < 8; ++i) r.w[i] = (a.full ? ~0u : a.w[i]) & ~b.w[i];
  return r;
}

bool Any(const Mask& m) {
  if (m.full) return true;
  uint32_t o = 0;
  for (uint32_t w : m.w) o |= w;
  return o != 0;
}

// round(value * 16 + 0.499999985), ties to even, without a library call.
int Sixteenths(double value) {
  // Adding almost a half before rounding makes this a ceiling with a tiny tolerance: 0.25 gives 4,
  // while 0.26 gives 4.66 and so 5. Values too large for an int are replaced by a large number of
  // the same sign, which the callers clamp.
  const double t = value * 16.0 + 0.499999985;
  if (!(t > -1e9 && t < 1e9)) return t > 0 ? 1 << 30 : -(1 << 30);
  int i = static_cast<int>(t);
  // The cast cuts towards zero; for negative values this step turns it into a floor.
  if (t < i) --i;
  const double f = t - i;
  if (f > 0.5 || (f == 0.5 && (i & 1))) ++i;
  return i;
}

void TableOr(const Tables& t, Mask& out, double x0, double y0, double x1, double y1) {
  const int qy0 = Sixteenths(y0);
  // The last sample row is one before the rounded end, so pieces of an edge that meet at a height
  // neither overlap nor leave a gap: 0.25 to 0.5 covers rows 4 to 7, and a piece starting at 0.5
  // begins with row 8. Expects y0 <= y1; a piece that holds no sample row adds nothing.
  int qy1 = Sixteenths(y1) - 1;
  if (qy0 > 15 || qy1 < 0) return;
  if (qy1 > 15) qy1 = 15;
  const int ry0 = std::clamp(qy0, 0, 15);
  if (qy1 < ry0) return;
  const int qx0 = std::clamp(Sixteenths(x0), 0, 15), qx1 = std::clamp(Sixteenths(x1), 0, 15);
  const uint32_t* m = &t.edges[static_cast<size_t>((qx0 << 8) | (ry0 << 12) | qx1 | (qy1 << 4)) * 8];
  for (int i = 0; i < 8; ++i) out.w[i] |= m[i];
}

// The samples right of the edge inside the column [0, 1): ends relative to the column's left.
Mask EdgeMask(const Tables& t, double xa, double ya, double xb, double yb) {
  Mask m{};
  // An edge left of the column has the whole width on its right, so its rows are filled from
  // column 0.
  if (xa < 0 && xb < 0) {
    TableOr(t, m, 0, ya, 0, yb);
    return m;
  }
  if (xa >= 1 && xb >= 1) return m;
  // Cuts an edge that crosses the left border. From (-0.5, 0) to (0.5, 1) the cut is at yc = 0.5:
  // rows 0 to 7 are filled completely, and only the rest, from x = 0 to 0.5, is looked up as a
  // slope.
  if ((xa < 0) != (xb < 0)) {
    const double yc = ya + (0 - xa) / (xb - xa) * (yb - ya);
    if (xa < 0) {
      TableOr(t, m, 0, ya, 0, yc);
      xa = 0;
      ya = yc;
    } else {
      TableOr(t, m, 0, yc, 0, yb);
      xb = 0;
      yb = yc;
    }
  }
  const double right = 1.0 - kFixedStep;
  // The part beyond the right border has no samples of this column on its right and is dropped.
  // The divisor cannot be zero, as one end lies on each side of the limit.
  if (xa >= right || xb >= right) {
    if (xa >= right && xb >= right) return m;
    const double yc = ya + (right - xa) / (xb - xa) * (yb - ya);
    if (xa >= right) {
      xa = right;
      ya = yc;
    } else {
      xb = right;
      yb = yc;
    }
  }
  TableOr(t, m, xa, ya, xb, yb);
  return m;
}

// Scratch memory of one band, reused from row to row and shared with no other thread. `active`
// holds indices into `spans`, front first once sorted.
struct RowState {
  std::vector<ScanlineSpan> spans;
  std::vector<int32_t> active;
  std::vector<float> buffer;
};

class CQzScanlineRenderer : public QzComObject<IQzSceneRenderer, IID_IQzSceneRenderer> {
 public:
  CQzScanlineRenderer() { std::memset(gamma_, 0, sizeof(gamma_)); }

  HRESULT STDMETHODCALLTYPE SetScene(IQzSceneGraph* scene) override {
    // The new scene is referenced before the old one is released, so setting the same scene again
    // cannot free it. Null detaches the scene, and Render then returns S_OK without touching the
    // pixels.
    if (scene) scene->AddRef();
    if (scene_) scene_->Release();
    scene_ = scene;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFlags(uint32_t mask, uint32_t value) override {
    // Changes only the bits in mask: flags 5, mask 6 and value 2 give 3.
    flags_ = (value & mask) | (flags_ & ~mask);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetGammaMode(int32_t mode) override {
    gammaMode_ = mode;
    // Modes other than linear share one curve with exponent 1 / 2.2; entry 1024, about a quarter,
    // becomes 136. The linear mode does not read the table.
    if (mode != kSceneGammaLinear && mode != gammaBuiltFor_) {
      for (int i = 0; i < kGammaEntries; ++i)
        gamma_[i] = static_cast<uint8_t>(std::pow(i / 4095.0, 0.45454545454545453) * 255.0 + 0.5);
      gammaBuiltFor_ = mode;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Prepare() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Render(void* pixels, int32_t width, int32_t height, int32_t stride, int32_t pixelType,
                                   double time, const RECT* rect, int32_t rowStep, int64_t frame) override;

 protected:
  ~CQzScanlineRenderer() override {
    if (scene_) scene_->Release();
  }

 private:
  // The rendering methods are const because several threads run them on one object; whatever
  // changes per row lives in RowState.
  HRESULT RenderBand(IQzScanlineQuery* query, BYTE* pixels, int32_t stride, int32_t pixelType, int32_t left,
                     int32_t width, int32_t firstRow, int32_t rowCount, int32_t rowStep) const;
  void RenderRow(RowState& s, float* row, int32_t left, int32_t width, bool over) const;
  void BringUp(ScanlineSpan& span, int32_t x) const;
  int Composite(RowState& s, size_t k, const Mask& m, int32_t x, float out[4]) const;
  void Convert(const float* row, BYTE* dst, int32_t width, int32_t pixelType, bool over) const;

  const Tables* tables_ = nullptr;
  IQzSceneGraph* scene_ = nullptr;
  uint32_t flags_ = kSceneRenderDefaultFlags;
  int32_t gammaMode_ = kSceneGammaLinear;
  uint8_t gamma_[kGammaEntries];
  int32_t gammaBuiltFor_ = kSceneGammaLinear;
};

void CQzScanlineRenderer::BringUp(ScanlineSpan& s, int32_t x) const {
  // The span caches one column at a time. Moving to another also clears inputsComputed, so
  // ShadeSpan will shade afresh.
  if (s.computedColumn == x) return;
  s.computedColumn = x;
  s.inputsComputed = 0;
  // Coverage.
  const int32_t covered = s.coveredCount;
  Mask m{};
  if (flags_ & kSceneRenderNoCoverage) {
    m = kEmpty;
  } else if (covered > 0 && x >= s.coveredFirst && x < s.coveredFirst + covered) {
    m.full = 1;  // the words of a full mask are not read
  } else {
    const Mask l = EdgeMask(*tables_, s.L0.x - x, s.L0.y, s.L1.x - x, s.L1.y);
    const Mask r = EdgeMask(*tables_, s.R0.x - x, s.R0.y, s.R1.x - x, s.R1.y);
    // Both edges span the same heights, so the exclusive or leaves the samples between them.
    // Vertical edges at 0.25 and 0.75 give columns 4 to 15 and 12 to 15, hence columns 4 to 11,
    // which is 128 samples over a full row.
    for (int i = 0; i < 8; ++i) m.w[i] = l.w[i] ^ r.w[i];
    m.full = 0;
  }
  std::memcpy(s.mask, m.w, sizeof(m.w));
  s.mask[8] = m.full;
  // Depth: w q at the column.
  if (flags_ & kSceneRenderDepthOrder) {
    const double r = s.r0 + (x - s.xOrigin) * s.drdx;
    // The reciprocal is the value RenderRow sorts by, the smaller one in front.
    s.depth = r != 0.0 ? 1.0 / r : 0.0;
  }
}

// Shades a span at its computed column (once).
void ShadeSpan(ScanlineSpan& s) {
  // The top bit of inputsComputed records that the colour for this column is ready. Composite may
  // reach the same span through both of its branches, and this keeps the chain from running twice.
  if (s.inputsComputed & 0x80000000u) return;
  s.colour[0] = s.colour[1] = s.colour[2] = s.colour[3] = 0.0f;
  SurfaceSample sample;
  sample.inputs = 0;
  // At the pixel's centre: L0 lies on the row at its relative height.
  const double dx = s.computedColumn + 0.5 - s.xOrigin;
  const double dy = 0.5 - s.L0.y;
  // r and the attribute values change linearly across the picture, the true coordinates do not;
  // dividing by r at the pixel restores them. With r = 0.5, d is 2 and an interpolated 0.2 becomes
  // the coordinate 0.4.
  const double r = s.r0 + dx * s.drdx + dy * s.drdy;
  const double d = r != 0.0 ? 1.0 / r : 0.0;
  // A span's own shader alone (the common chain) asks once per row what it needs.
  for (IQzSurfaceShader* shader = s.shader; shader; shader = shader->GetNext()) {
    uint32_t needs;
    if (shader == s.shader) {
      // The answer is kept in the span, which lives for one row. The top bit serves as the marker
      // and is removed again before use.
      if (!(s.shaderNeeds & kNeedsKnown)) s.shaderNeeds = kNeedsKnown | shader->GetRequirements();
      needs = s.shaderNeeds & ~kNeedsKnown;
    } else {
      needs = shader->GetRequirements();
    }
    // sample.inputs remembers what has been prepared, so later shaders in the chain reuse it.
    if ((needs & kShaderNeedsCoordinates) && !(sample.inputs & kShaderNeedsCoordinates)) {
      for (int k = 0; k < s.attrCount; ++k) {
        sample.coordinates[k][0] = std::clamp(d * (s.ur[k][0] + dx * s.dudx[k][0] + dy * s.dudy[k][0]), 0.0, 1.0);
        sample.coordinates[k][1] = std::clamp(d * (s.ur[k][1] + dx * s.dudx[k][1] + dy * s.dudy[k][1]), 0.0, 1.0);
        sample.coordinates[k][2] = 1.0;
      }
      sample.inputs |= kShaderNeedsCoordinates;
    }
    if ((needs & kShaderNeedsFootprints) && !(sample.inputs & kShaderNeedsFootprints)) {
      for (int k = 0; k < s.attrCount; ++k)
        for (int j = 0; j < 2; ++j) {
          const double a = d * s.dudx[k][j], b = d * s.dudy[k][j];
          // Keeps the step of larger magnitude together with its sign: 0.01 and -0.03 give -0.03.
          sample.footprints[k][j] = std::fabs(a) > std::fabs(b) ? a : b;
        }
      for (int k = 0; k < s.attrCount; ++k) sample.footprints[k][2] = 0.0;
      sample.inputs |= kShaderNeedsFootprints;
    }
    shader->Shade(s.colour, &sample);
  }
  s.inputsComputed = sample.inputs | 0x80000000u;
}

// Blends the records from k on into `out` for the samples in M. The result is already weighted by
// the covered share of the pixel, and the return value is the number of samples covered. Colours
// carry their alpha multiplied in. k must be a valid index into the active list.
int CQzScanlineRenderer::Composite(RowState& st, size_t k, const Mask& M, int32_t x, float out[4]) const {
  ScanlineSpan& s = st.spans[st.active[k]];
  BringUp(s, x);
  const bool last = k + 1 == st.active.size();
  if (M.full && s.mask[8]) {
    // The common case inside layers: the record covers every sample left.
    ShadeSpan(s);
    if (last || s.colour[3] >= kOpaque) {
      for (int i = 0; i < 4; ++i) out[i] = s.colour[i];
      return kSamples;
    }
    float behind[4] = {0, 0, 0, 0};
    const int n = Composite(st, k + 1, M, x, behind);
    const float back = n ? (1.0f - s.colour[3]) * static_cast<float>(tables_->reciprocal[kSamples]) : 0.0f;
    for (int i = 0; i < 4; ++i) out[i] = s.colour[i] + back * behind[i];
    return kSamples;
  }
  Mask own;
  std::memcpy(own.w, s.mask, sizeof(own.w));
  own.full = s.mask[8];
  // Splits M into C, the samples this record covers, and later R, those that see past it. C cannot
  // be flagged full here, as that case has returned above, so its words are valid.
  const Mask C = And(M, own);
  const int nC = Count(*tables_, C);
  float colour[4] = {0, 0, 0, 0};
  if (nC > 0) {
    ShadeSpan(s);
    std::memcpy(colour, s.colour, sizeof(colour));
  }
  const double fC = tables_->fraction[nC];
  if (last) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(colour[i] * fC);
    return nC;
  }
  float Pr[4] = {0, 0, 0, 0};
  int nr = 0;
  const Mask R = AndNot(M, C);
  if (Any(R)) nr = Composite(st, k + 1, R, x, Pr);
  float inside[4];
  // Nothing behind can show through an opaque record, so the second recursion is left out.
  if (nC == 0 || colour[3] >= kOpaque) {
    for (int i = 0; i < 4; ++i) inside[i] = static_cast<float>(colour[i] * fC);
  } else {
    float Pc[4] = {0, 0, 0, 0};
    const int nc = Composite(st, k + 1, C, x, Pc);
    if (nc == 0) {
      for (int i = 0; i < 4; ++i) inside[i] = static_cast<float>(colour[i] * fC);
    } else {
      // Pc is weighted by its share of the pixel; 256 / nC turns it back into an average over C
      // before the blend, and fC weights the sum again. With 128 samples, colour and alpha 0.5 and
      // an opaque white record behind, Pc is 0.5 and back is 1, so inside = (0.5 + 0.5) * 0.5 =
      // 0.5.
      const double back = (1.0 - colour[3]) * tables_->reciprocal[nC];
      for (int i = 0; i < 4; ++i) inside[i] = static_cast<float>((colour[i] + back * Pc[i]) * fC);
    }
  }
  // C and R share no sample, so their weighted colours simply add up.
  for (int i = 0; i < 4; ++i) out[i] = inside[i] + Pr[i];
  return std::min(nC + nr, kSamples);
}

void CQzScanlineRenderer::RenderRow(RowState& st, float* row, int32_t left, int32_t width, bool) const {
  std::vector<ScanlineSpan>& spans = st.spans;
  st.active.clear();
  size_t next = 0;
  const bool byDepth = (flags_ & kSceneRenderDepthOrder) != 0;
  const bool tolerant = (flags_ & kSceneRenderDepthTolerance) != 0;
  Mask full;
  std::memset(full.w, 0xFF, sizeof(full.w));
  full.full = 1;
  for (int32_t i = 0; i < width; ++i) {
    const int32_t x = left + i;
    bool changed = false;
    // Removal runs backwards and keeps the order of the remaining records, so the list needs
    // sorting again only after a change or in depth order.
    for (size_t a = st.active.size(); a-- > 0;)
      if (spans[st.active[a]].endColumn <= x) {
        st.active.erase(st.active.begin() + static_cast<std::ptrdiff_t>(a));
        changed = true;
      }
    // Relies on the spans being sorted by firstColumn. Spans that end at or before this column,
    // such as those left of the rectangle, are passed over for good.
    while (next < spans.size() && spans[next].firstColumn <= x) {
      if (spans[next].endColumn > x) {
        st.active.push_back(static_cast<int32_t>(next));
        changed = true;
      }
      ++next;
    }
    float* px = row + 4 * i;
    if (st.active.empty()) {
      px[0] = px[1] = px[2] = px[3] = 0.0f;
      continue;
    }
    // Coverage and depth are made when the compositing reaches a record;
    // depth order needs every record's depth first.
    if (byDepth)
      for (int32_t index : st.active) BringUp(spans[index], x);
    // Sequence numbers are fixed for the row, but depth differs from column to column, so depth
    // order sorts at each one.
    if ((changed || byDepth) && st.active.size() >= 2) {
      // Insertion sort: the order a bubble sort gives.
      auto before = [&](const ScanlineSpan& a, const ScanlineSpan& b) {
        if (!byDepth) return a.sequence > b.sequence;
        // Nearly equal depths fall back to the sequence, the higher number in front. This
        // comparison is not transitive (0 and 0.8e-6 tie, 0.8e-6 and 1.6e-6 tie, 0 and 1.6e-6 do
        // not), so std::sort, which needs a strict weak ordering, must not replace the loop below.
        if (tolerant && std::fabs(a.depth - b.depth) < kDepthTolerance) return a.sequence > b.sequence;
        return a.depth < b.depth;
      };
      for (size_t a = 1; a < st.active.size(); ++a) {
        const int32_t v = st.active[a];
        size_t b = a;
        while (b > 0 && before(spans[v], spans[st.active[b - 1]])) {
          st.active[b] = st.active[b - 1];
          --b;
        }
        st.active[b] = v;
      }
    }
    Composite(st, 0, full, x, px);
  }
}

void CQzScanlineRenderer::Convert(const float* row, BYTE* dst, int32_t width, int32_t pixelType, bool over) const {
  if (pixelType == QZPIXEL_RGBAFLOAT) {
    if (!over) return;  // written in place
    float* d = reinterpret_cast<float*>(dst);
    for (int32_t i = 0; i < 4 * width; i += 4) {
      const float a = row[i + 3];
      // The source colour already contains its alpha, so only the destination is scaled.
      for (int c = 0; c < 4; ++c) d[i + c] = d[i + c] * (1.0f - a) + row[i + c];
    }
    return;
  }
  // Round to nearest on x + 1.5e-8 (exact halves up), clamped to 0 .. 255.
  auto round255 = [](double v) {
    const double r = v + 0.5 + kRoundBias;
    return static_cast<BYTE>(r < 1.0 ? 0 : (r >= 255.0 ? 255 : static_cast<int>(r)));
  };
  for (int32_t i = 0; i < width; ++i) {
    const float* p = row + 4 * i;
    BYTE* d = dst + 4 * i;
    const double a = p[3];
    if (over) {
      if (a <= kNoAlpha) continue;
      for (int c = 0; c < 4; ++c) {
        double v = d[c] * (1.0 - a) + 255.0 * p[c];
        // Channels 1 to 3 add the half here and are cut off below; channel 0 gets its half inside
        // round255. Either way 99.6 becomes 100.
        if (c > 0) v += 0.5;
        v = std::clamp(v, 0.0, 255.0);
        d[c] = c > 0 ? static_cast<BYTE>(static_cast<int>(v + kRoundBias)) : round255(v);
      }
      continue;
    }
    if (a <= kNoAlpha) {
      d[0] = d[1] = d[2] = d[3] = 0;
      continue;
    }
    if (gammaMode_ == kSceneGammaLinear) {
      for (int c = 0; c < 4; ++c) d[c] = round255(255.0 * p[c]);
    } else {
      for (int c = 0; c < 3; ++c) {
        // Rounds to the nearest of the 4096 table entries and limits the index to the table's
        // ends. Alpha does not go through the curve.
        const double r = 4095.0 * p[c] + 0.5 + kRoundBias;
        d[c] = gamma_[r < 1.0 ? 0 : (r >= 4095.0 ? 4095 : static_cast<int>(r))];
      }
      d[3] = round255(255.0 * a);
    }
  }
}

HRESULT CQzScanlineRenderer::RenderBand(IQzScanlineQuery* query, BYTE* pixels, int32_t stride, int32_t pixelType,
                                        int32_t left, int32_t width, int32_t firstRow, int32_t rowCount,
                                        int32_t rowStep) const {
  if (rowCount <= 0) return S_OK;
  const bool over = (flags_ & kSceneRenderOver) != 0;
  // Float output without blending is composited straight into the destination row; the other cases
  // need the scratch row, since Convert still has to read the old pixels or change the format.
  const bool inPlace = pixelType == QZPIXEL_RGBAFLOAT && !over;
  const int32_t bytes = pixelType == QZPIXEL_RGBAFLOAT ? 16 : 4;
  RowState st;
  ScanlineCursor* cursor = nullptr;
  HRESULT hr = S_OK;
  try {
    if (!inPlace) st.buffer.assign(static_cast<size_t>(width) * 4, 0.0f);
    st.spans.reserve(64);
    st.active.reserve(64);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = query->BeginRows(&cursor, firstRow);
  if (FAILED(hr)) return hr;
  for (int32_t n = 0; n < rowCount; ++n) {
    const int32_t y = firstRow + n * rowStep;
    BYTE* dst = pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(left) * bytes;
    st.spans.clear();
    for (;;) {
      ScanlineSpan span;
      std::memset(&span, 0, sizeof(span));
      IQzSurfaceShader* shader = nullptr;
      const HRESULT got = query->NextSpan(&span, &shader, cursor);
      if (FAILED(got)) {
        hr = got;
        break;
      }
      if (got != S_OK) break;
      span.shader = shader;
      // The zeroed value would make BringUp take column 0 as already computed and leave its mask
      // empty.
      span.computedColumn = -1;
      try {
        st.spans.push_back(span);
      } catch (const std::bad_alloc&) {
        // The span was not stored, so the release loop below would miss this reference.
        if (shader) shader->Release();
        hr = E_OUTOFMEMORY;
        break;
      }
    }
    if (FAILED(hr)) {
      for (ScanlineSpan& s : st.spans)
        if (s.shader) s.shader->Release();
      break;
    }
    if (!st.spans.empty()) {
      // RenderRow's sweep depends on this order.
      if (st.spans.size() >= 2)
        std::stable_sort(st.spans.begin(), st.spans.end(), [](const ScanlineSpan& a, const ScanlineSpan& b) {
          return a.firstColumn < b.firstColumn;
        });
      float* row = inPlace ? reinterpret_cast<float*>(dst) : st.buffer.data();
      RenderRow(st, row, left, width, over);
      for (ScanlineSpan& s : st.spans)
        if (s.shader) s.shader->Release();
      Convert(row, dst, width, pixelType, over);
    } else if (!over) {
      // A row without spans is cleared when replacing; when blending over, it stays as it is.
      std::memset(dst, 0, static_cast<size_t>(width) * bytes);
    }
    // The cursor moves one row at a time, so a step of rowStep takes that many calls; none follow
    // the last row. A failure stays in hr and ends the band at the check after the next row's
    // spans are fetched, where their shaders are released.
    for (int32_t k = 0; k < rowStep && n + 1 < rowCount; ++k) {
      const HRESULT step = query->NextRow(cursor);
      if (FAILED(step)) hr = step;
    }
  }
  query->EndRows(cursor);
  return hr;
}

HRESULT CQzScanlineRenderer::Render(void* pixels, int32_t width, int32_t height, int32_t stride, int32_t pixelType,
                                    double, const RECT* rect, int32_t rowStep, int64_t) {
  // Set before the parallel loop, so the threads only read it.
  tables_ = &SharedTables();
  if (!scene_) return S_OK;
  IQzScanlineQuery* query = nullptr;
  HRESULT hr = scene_->QueryInterface(IID_IQzScanlineQuery, reinterpret_cast<void**>(&query));
  if (FAILED(hr)) return hr;
  if (!QzPixelType_IsBgra32(pixelType) && pixelType != QZPIXEL_RGBAFLOAT) {
    query->Release();
    return E_NOTIMPL;
  }
  int32_t left = 0, top = 0, right = width, bottom = height;
  if (rect) {
    // The rectangle is used as given and must lie within the picture.
    left = rect->left;
    top = rect->top;
    right = rect->right;
    bottom = rect->bottom;
  }
  if (rowStep < 1) rowStep = 1;
  const int32_t w = right - left;
  // Rounds up so that the last partial step still gets its row: a height of 10 with step 4 gives 3
  // rows, at 0, 4 and 8.
  const int32_t rows = bottom > top ? (bottom - top + rowStep - 1) / rowStep : 0;
  if (w <= 0 || rows <= 0) {
    query->Release();
    return S_OK;
  }
  BYTE* base = static_cast<BYTE*>(pixels);
  // Several bands per thread, taken as threads come free: the rows of a
  // scene rarely cost the same. Small pictures are one band; large ones use
  // the whole team, the same team the pixel kernels use.
  constexpr int32_t kParallelRows = 128;
  const int threads = rows >= kParallelRows ? QzDib_TeamThreads() : 1;
  // Keeps at least four rows to a band: 128 rows on 4 threads make 16 bands of 8 rows.
  const int bands = threads == 1 ? 1 : std::min(rows / 4, threads * kBandsPerThread);
  HRESULT result = S_OK;
  if (bands <= 1) {
    result = RenderBand(query, base, stride, pixelType, left, w, top, rows, rowStep);
  } else {
    std::vector<HRESULT> results(static_cast<size_t>(bands), S_OK);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int b = 0; b < bands; ++b) {
      // One band's end is the next one's start, so no row is lost or drawn twice: 130 rows in 16
      // bands give band 7 the rows 56 to 64. The product is taken in 64 bits so that it cannot
      // overflow.
      const int32_t r0 = static_cast<int32_t>(static_cast<int64_t>(rows) * b / bands);
      const int32_t r1 = static_cast<int32_t>(static_cast<int64_t>(rows) * (b + 1) / bands);
      // Each band writes its own rows and its own result slot, so the loop needs no lock.
      results[b] = RenderBand(query, base, stride, pixelType, left, w, top + r0 * rowStep, r1 - r0, rowStep);
    }
    // Reports the failure of the lowest band, whichever thread finished first.
    for (HRESULT r : results)
      if (FAILED(r) && SUCCEEDED(result)) result = r;
  }
  query->Release();
  return result;
}

}  // namespace

HRESULT ScanlineRenderer_Create(IQzSceneRenderer** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzScanlineRenderer();
  return *out ? S_OK : E_OUTOFMEMORY;
}
