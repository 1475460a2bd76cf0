// The box's solid faces, drawn in software into the 32-bit paint surface
// before the wireframe: each face turned toward the viewer is filled with a
// translucent shade that darkens as the face turns away, and the front face
// (z = +1 in box space, the side the front view looks at) carries the
// owner's picture, mapped through the homography from the picture's unit
// square to the face's four projected corners (exact for the orthographic
// and the perspective views). Faces with a corner at or behind the eye are
// left to the wireframe.
#include <algorithm>
#include <cmath>

#include "motion/modelview/modelviewdata.h"
#include "motion/modelview/modelviewfaces.h"

namespace {

constexpr int kFrontFace = 1;               // (7, 6, 5, 4): the face at z = +1
constexpr double kNearW = 1e-3;             // clip w at or below this: the corner is behind the eye
constexpr double kShadeFloor = 0.35;        // a face seen edge-on keeps this much of its colour
constexpr int kFaceAlpha = 150;             // of 255: how much of a shaded face covers what lies behind
constexpr uint32_t kFaceColour = 0x5A7090;  // B, G, R of a face seen straight on

// The screen point of a picture coordinate: (u, v) in the unit square,
// (x, y) = ((a u + b v + c) / (g u + h v + 1), (d u + e v + f) / (g u + h v + 1)).
struct Homography {
  double m[3][3];
};

// The map from the unit square (0,0), (1,0), (1,1), (0,1) to the quad q0..q3.
bool SquareToQuad(const double q[4][2], Homography* out) {
  const double x0 = q[0][0], y0 = q[0][1], x1 = q[1][0], y1 = q[1][1];
  const double x2 = q[2][0], y2 = q[2][1], x3 = q[3][0], y3 = q[3][1];
  const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
  const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
  double g = 0, h = 0;
  if (std::abs(dx3) > 1e-12 || std::abs(dy3) > 1e-12) {
    const double det = dx1 * dy2 - dx2 * dy1;
    if (std::abs(det) < 1e-12) return false;
    g = (dx3 * dy2 - dx2 * dy3) / det;
    h = (dx1 * dy3 - dx3 * dy1) / det;
  }
  double (&m)[3][3] = out->m;
  m[0][0] = x1 - x0 + g * x1, m[0][1] = x3 - x0 + h * x3, m[0][2] = x0;
  m[1][0] = y1 - y0 + g * y1, m[1][1] = y3 - y0 + h * y3, m[1][2] = y0;
  m[2][0] = g, m[2][1] = h, m[2][2] = 1;
  return true;
}

bool Invert(const Homography& in, Homography* out) {
  const double(&a)[3][3] = in.m;
  double(&r)[3][3] = out->m;
  r[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  r[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  r[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  r[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  r[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  r[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  r[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  r[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  r[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  const double det = a[0][0] * r[0][0] + a[0][1] * r[1][0] + a[0][2] * r[2][0];
  if (std::abs(det) < 1e-18) return false;
  for (auto& row : r)
    for (double& v : row) v /= det;
  return true;
}

uint32_t Blend(uint32_t under, uint32_t over, int alpha) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
    out |= static_cast<uint32_t>(u + ((o - u) * alpha + 127) / 255) << shift;
  }
  return out;
}

uint32_t Shade(double lit) {
  const double k = kShadeFloor + (1 - kShadeFloor) * std::clamp(lit, 0.0, 1.0);
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>(std::lround(((kFaceColour >> shift) & 0xFF) * k)) << shift;
  return out;
}

// Calls fill(x, y) for every pixel whose centre lies inside the convex quad.
template <typename Fill>
void RasterQuad(const ModelViewSurface& s, const double q[4][2], Fill fill) {
  double minX = q[0][0], maxX = q[0][0], minY = q[0][1], maxY = q[0][1];
  for (int k = 1; k < 4; ++k)
    minX = std::min(minX, q[k][0]), maxX = std::max(maxX, q[k][0]), minY = std::min(minY, q[k][1]),
    maxY = std::max(maxY, q[k][1]);
  const int x0 = std::max(0, static_cast<int>(std::floor(minX))), x1 = std::min(s.width - 1, static_cast<int>(std::ceil(maxX)));
  const int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(s.height - 1, static_cast<int>(std::ceil(maxY)));
  // The quad's winding: every edge function of an inside point has this sign.
  double area = 0;
  for (int k = 0; k < 4; ++k) area += q[k][0] * q[(k + 1) % 4][1] - q[(k + 1) % 4][0] * q[k][1];
  if (std::abs(area) < 1e-9) return;
  const double sign = area > 0 ? 1.0 : -1.0;
  for (int y = y0; y <= y1; ++y) {
    const double py = y + 0.5;
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5;
      bool inside = true;
      for (int k = 0; k < 4 && inside; ++k) {
        const double* a = q[k];
        const double* b = q[(k + 1) % 4];
        inside = sign * ((b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0])) >= 0;
      }
      if (inside) fill(x, y, px, py);
    }
  }
}

}  // namespace

void ModelView_PaintFaces(const ModelViewData* d, const ModelViewSurface& s) {
  if (!s.pixels || s.width <= 0 || s.height <= 0) return;
  QZMATRIXDP m;
  ModelView_ViewChain(d, &m, d->box, false, kBoxFull | kChainBase | kChainView);
  const bool perspective = d->Perspective();
  QZVECTORDP view[8];
  double screen[8][2];
  bool usable[8];
  for (int k = 0; k < 8; ++k) {
    const QZVECTORDP corner{kModelViewCube[k][0], kModelViewCube[k][1], kModelViewCube[k][2], 1};
    QzMatrixDP_Transform(&view[k], &corner, &m);
    QZVECTORDP clip;
    QzMatrixDP_Transform(&clip, &view[k], &d->clip);
    usable[k] = !perspective || clip.w > kNearW;
    if (!usable[k]) continue;
    if (perspective) clip.x /= clip.w, clip.y /= clip.w, clip.z /= clip.w, clip.w = 1;
    QZVECTORDP px;
    QzMatrixDP_Transform(&px, &clip, &d->device);
    screen[k][0] = px.x, screen[k][1] = px.y;
  }
  QZVECTORDP centre{0, 0, 0, 0};
  for (const QZVECTORDP& v : view) centre.x += v.x / 8, centre.y += v.y / 8, centre.z += v.z / 8;
  for (int f = 0; f < 6; ++f) {
    const int* face = kModelViewFaces[f];
    if (!usable[face[0]] || !usable[face[1]] || !usable[face[2]] || !usable[face[3]]) continue;
    // The outward normal and the direction to the eye, in view space (the
    // eye of the perspective views sits at z = 1, the orthographic ones look
    // down -z from far away).
    const QZVECTORDP& a = view[face[0]];
    QZVECTORDP e1{view[face[1]].x - a.x, view[face[1]].y - a.y, view[face[1]].z - a.z, 0};
    QZVECTORDP e2{view[face[3]].x - a.x, view[face[3]].y - a.y, view[face[3]].z - a.z, 0};
    QZVECTORDP n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x, 0};
    QZVECTORDP mid{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) mid.x += view[face[i]].x / 4, mid.y += view[face[i]].y / 4, mid.z += view[face[i]].z / 4;
    if (n.x * (mid.x - centre.x) + n.y * (mid.y - centre.y) + n.z * (mid.z - centre.z) < 0) n.x = -n.x, n.y = -n.y, n.z = -n.z;
    const QZVECTORDP eye = perspective ? QZVECTORDP{-mid.x, -mid.y, 1 - mid.z, 0} : QZVECTORDP{0, 0, 1, 0};
    const double nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), el = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
    if (nl < 1e-12 || el < 1e-12) continue;
    const double facing = (n.x * eye.x + n.y * eye.y + n.z * eye.z) / (nl * el);
    if (facing <= 1e-9) continue;
    double q[4][2];
    for (int i = 0; i < 4; ++i) q[i][0] = screen[face[i]][0], q[i][1] = screen[face[i]][1];
    uint32_t* pixels = s.pixels;
    const int stride = s.width;
    if (f == kFrontFace && d->picture.width > 0 && d->picture.height > 0) {
      // Face 1 runs (7, 6, 5, 4): corner 4 (-1, 1) is the picture's top left,
      // 5 its top right, 6 its bottom right and 7 its bottom left.
      const double quad[4][2] = {{q[3][0], q[3][1]}, {q[2][0], q[2][1]}, {q[1][0], q[1][1]}, {q[0][0], q[0][1]}};
      Homography forward, back;
      if (SquareToQuad(quad, &forward) && Invert(forward, &back)) {
        const ModelViewPicture& pic = d->picture;
        RasterQuad(s, q, [&](int x, int y, double px, double py) {
          const double(&h)[3][3] = back.m;
          const double w = h[2][0] * px + h[2][1] * py + h[2][2];
          if (std::abs(w) < 1e-12) return;
          const double u = (h[0][0] * px + h[0][1] * py + h[0][2]) / w;
          const double v = (h[1][0] * px + h[1][1] * py + h[1][2]) / w;
          const int tx = std::clamp(static_cast<int>(u * pic.width), 0, pic.width - 1);
          const int ty = std::clamp(static_cast<int>(v * pic.height), 0, pic.height - 1);
          pixels[static_cast<size_t>(y) * stride + x] = pic.pixels[static_cast<size_t>(ty) * pic.width + tx] | 0xFF000000u;
        });
        continue;
      }
    }
    const uint32_t shade = Shade(facing);
    RasterQuad(s, q, [&](int x, int y, double, double) {
      uint32_t& p = pixels[static_cast<size_t>(y) * stride + x];
      p = Blend(p, shade, kFaceAlpha);
    });
  }
}
