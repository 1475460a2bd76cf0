// A track's motion at the instant of a sub-frame: where its own layer (or, as
// a compositing parent, the composite of its children) goes in the output,
// its 3-D extras, and the 2-D shadow and glow it casts.
#include "video/layers/layerprepare.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "kernel/base/qzlist.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzvideolevels.h"
#include "model/video/videocontext.h"
#include "video/layers/layershadow.h"

namespace {

constexpr int32_t kMotionLayerModeSourceAlpha = 4;
constexpr int32_t kMotionLayerMode3D = 12;
constexpr double kUnchangedLevel = 1e-13;
constexpr int kFixedShift = 14;
constexpr double kMotionLayerFixedOne = 16384.0;
constexpr LONG kFullFrameSlack = 3;  // 18.14 units
constexpr int kShadowBufferPad = 2;
constexpr int kMotionLayerListGrowth = 2;
constexpr int kShadowRow = 1, kGlowRow = 2;
constexpr double kOwnDepth = 0.05;  // depth of an own set's full-frame box

std::atomic<ITrackLayerMotion*> g_motion{nullptr};

// The unit square's corners: top left, top right, bottom right, bottom left.
constexpr double kCorners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

struct OutputGeometry {
  SIZE size;
  double displayAspect;  // pixel aspect x width / height
  double pixelAspect;
};

OutputGeometry Geometry(const QZVIDEOCONTEXTSETTINGS* context) {
  OutputGeometry g{};
  g.size = VideoContext_OutputSize(context);
  double par = context->format.pixelAspect;
  if (par < 0.001) par = 1.0;
  if (context->rotation == 1 || context->rotation == 3) par = 1.0 / par;
  g.pixelAspect = par;
  g.displayAspect = g.size.cy > 0 ? par * g.size.cx / g.size.cy : 1.0;
  return g;
}

// A parent set keeps its horizontal values as fractions of the frame's half
// width: in frame units (half heights) they are that times the display aspect.
void ToFrameUnits(tBOUNDINGEDITBOX* box, bool parent, double displayAspect) {
  if (!parent) return;
  box->centreOffset.x *= displayAspect;
  box->position.x *= displayAspect;
  box->size.x *= displayAspect;
}

// The box's corners in output pixels (x right, y down from the top row shown).
void CornersInPixels(const tBOUNDINGEDITBOX& box, const OutputGeometry& g, double out[4][2]) {
  QZMATRIXDP m;
  box.GetMatrix(&m);
  for (int i = 0; i < 4; ++i) {
    QZVECTORDP p{kCorners[i][0], kCorners[i][1], 0.0, 1.0};
    QzMatrixDP_TransformInPlace(&p, &m);
    out[i][0] = (p.x / g.displayAspect + 1.0) * 0.5 * g.size.cx;
    out[i][1] = (1.0 - p.y) * 0.5 * g.size.cy;
  }
}

RECT FullOutput(const OutputGeometry& g) {
  return RECT{0, 0, g.size.cx << kFixedShift, g.size.cy << kFixedShift};
}

LONG Fixed(double v) { return static_cast<LONG>(std::floor(v * kMotionLayerFixedOne + 0.5)); }

bool NearRect(const RECT& a, const RECT& b) {
  return std::labs(a.left - b.left) <= kFullFrameSlack && std::labs(a.top - b.top) <= kFullFrameSlack &&
         std::labs(a.right - b.right) <= kFullFrameSlack && std::labs(a.bottom - b.bottom) <= kFullFrameSlack;
}

// A full-frame layer changes nothing when it is opaque, source-alpha and forced by nothing.
bool Unchanged(const MotionLayerRecord* layer, int32_t mode, bool force) {
  return std::fabs(static_cast<double>(layer->level) - 1.0) <= kUnchangedLevel && mode == kMotionLayerModeSourceAlpha && !force;
}

}  // namespace

int32_t VideoContext_WorkPixelType(const QZVIDEOCONTEXTSETTINGS* context) {
  return context && context->pixelFormat == kQzPixelFormatFloat ? QZPIXEL_RGBAFLOAT : QZPIXEL_BGRA32;
}

SIZE VideoContext_OutputSize(const QZVIDEOCONTEXTSETTINGS* context) {
  const int32_t w = context->width, h = context->height;
  const int32_t pw = context->previewWidth, ph = context->previewHeight;
  SIZE size{w, h};
  // A preview smaller by one whole factor both ways (half, quarter, draft):
  // its pixels keep the output's aspect, and the layers land on it directly.
  if (pw > 0 && ph > 0 && pw < w && ph < h) {
    const int32_t factor = (w + pw / 2) / pw;
    if (factor > 1 && w / factor == pw && h / factor == ph) size = SIZE{pw, ph};
  }
  const bool quarter = context->rotation == 1 || context->rotation == 3;
  return quarter ? SIZE{size.cy, size.cx} : size;
}

bool MotionLayer_Evaluate(QZPROJECT* project, MotionLayerRecord* layer, const void* motion, int32_t mode,
                          const QZVIDEOCONTEXTSETTINGS* context, bool parent, int64_t time, bool force) {
  const OutputGeometry g = Geometry(context);
  const RECT full = FullOutput(g);
  layer->destination = full;
  ITrackLayerMotion* evaluator = g_motion.load();
  tBOUNDINGEDITBOX box;
  const bool set = motion && evaluator && evaluator->GetBox(project, motion, parent, time, parent ? 0.0 : g.displayAspect, &box);
  if (!set) {
    // No motion: the full-frame box of the output.
    box.SetToDefault();
    if (!parent) box.size.x = g.displayAspect, box.size.z = kOwnDepth;
  }
  static_assert(sizeof(box) == sizeof(layer->motionBox), "the layer keeps the box whole");
  std::memcpy(layer->motionBox, &box, sizeof(box));

  if (mode == kMotionLayerMode3D) {
    MotionLayer3DExtras extras{};
    if (set && !parent && !evaluator->GetExtras(project, motion, time, &extras)) extras = MotionLayer3DExtras{};
    std::memcpy(layer->extras3D, &extras, sizeof(extras));
    return true;
  }
  if (!set) {
    if (!Unchanged(layer, mode, force)) layer->flags |= kMotionChanges;
    return false;
  }

  ToFrameUnits(&box, parent, g.displayAspect);
  double corners[4][2];
  CornersInPixels(box, g, corners);
  if (box.HasRotation() || box.HasInversion()) {
    for (int i = 0; i < 4; ++i) {
      layer->quad[i][0] = static_cast<float>(corners[i][0]);
      layer->quad[i][1] = static_cast<float>(corners[i][1]);
      layer->quad[i][2] = 0.0f;
      layer->quad[i][3] = 1.0f;
    }
    layer->flags |= kMotionQuad | kMotionChanges;
    return true;
  }
  const RECT moved{Fixed(corners[0][0]), Fixed(corners[0][1]), Fixed(corners[2][0]), Fixed(corners[2][1])};
  if (NearRect(moved, full)) {
    if (!Unchanged(layer, mode, force)) layer->flags |= kMotionChanges;
    return false;
  }
  layer->destination = moved;
  layer->flags |= kMotionChanges;
  return true;
}

bool ShadowGlow_Build(QZPROJECT* project, MotionLayerRecord* layer, bool parent, const void* motion,
                      const QZVIDEOCONTEXTSETTINGS* context, int64_t time, SIZE* bufferSize) {
  ITrackLayerMotion* evaluator = g_motion.load();
  if (!motion || !evaluator || layer->mode == kMotionLayerMode3D) return false;
  const OutputGeometry g = Geometry(context);
  const double blurScale = std::max(g.size.cx, g.size.cy) / g.pixelAspect;
  tQZLIST* list = nullptr;
  for (int row = kShadowRow; row <= kGlowRow; ++row) {
    tBOUNDINGEDITBOX box;
    struct {
      float colour[4];
      double blur, intensity;
    } fx{};
    if (!evaluator->GetShade(project, motion, parent, row, time, parent ? 1.0 : g.displayAspect, &box, fx.colour,
                             &fx.blur, &fx.intensity))
      continue;
    ToFrameUnits(&box, parent, g.displayAspect);
    double corners[4][2];
    CornersInPixels(box, g, corners);
    ShadowGlowEntry entry{};
    // The set keeps red, green, blue, alpha; the shade takes the pixel's order.
    entry.colour[0] = fx.colour[2], entry.colour[1] = fx.colour[1], entry.colour[2] = fx.colour[0];
    entry.colour[3] = fx.colour[3];
    // A glow lays the colour the user chose over the picture: that colour in
    // the engine's studio RGB. A shadow's colour multiplies the picture and
    // stays the factor it is.
    if (row == kGlowRow) QzLevels_FullToStudioColour(entry.colour, entry.colour);
    entry.blur = fx.blur;
    entry.intensity = fx.intensity;
    entry.row = row;
    const ShadeSettings shade{{entry.colour[0], entry.colour[1], entry.colour[2], entry.colour[3]},
                              fx.blur, fx.intensity, ShadowGlow_ShadeMode(row)};
    int32_t mx = 0, my = 0;
    Shade_GetMargins(&shade, blurScale, blurScale, &mx, &my);
    double lo[2] = {corners[0][0], corners[0][1]}, hi[2] = {lo[0], lo[1]};
    for (const auto& c : corners)
      for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    const LONG left = std::max<LONG>(static_cast<LONG>(std::floor(lo[0])) - mx, -mx);
    const LONG top = std::max<LONG>(static_cast<LONG>(std::floor(lo[1])) - my, -my);
    const LONG right = std::min<LONG>(static_cast<LONG>(std::ceil(hi[0])) + mx, g.size.cx + mx);
    const LONG bottom = std::min<LONG>(static_cast<LONG>(std::ceil(hi[1])) + my, g.size.cy + my);
    if (right <= left || bottom <= top) continue;
    entry.offsetX = -left;
    entry.offsetY = -top;
    for (int i = 0; i < 4; ++i) {
      entry.quad[i][0] = static_cast<float>(corners[i][0] + entry.offsetX);
      entry.quad[i][1] = static_cast<float>(corners[i][1] + entry.offsetY);
      entry.quad[i][2] = 0.0f;
      entry.quad[i][3] = 1.0f;
    }
    bufferSize->cx = std::max<LONG>(bufferSize->cx, right - left + kShadowBufferPad);
    bufferSize->cy = std::max<LONG>(bufferSize->cy, bottom - top + kShadowBufferPad);
    if (!list && FAILED(QzList_CreateEx(&list, sizeof(ShadowGlowEntry), kMotionLayerListGrowth, kMotionLayerListGrowth, 0))) return false;
    if (FAILED(QzList_InsertList(list, -1, &entry, 1))) {
      QzList_Destroy(list);
      return false;
    }
  }
  if (!list) return false;
  if (layer->shadowGlow) QzList_Destroy(layer->shadowGlow);
  layer->shadowGlow = list;
  layer->flags |= kMotionChanges;
  return true;
}

int32_t ShadowGlow_ShadeMode(int32_t row) { return row == kShadowRow ? kShadeMultiply : kShadeBlend; }

void MotionLayer_InstallTrackMotion(ITrackLayerMotion* motion) { g_motion.store(motion); }
