// The 3-D compositing road (layer BSP, scene graph, scanline renderer, track
// shader) against a plain reference rasteriser written here: every pixel is
// point sampled on the renderer's 16 x 16 sample grid by casting a ray from
// the eye through the sample, finding the nearest quads the ray meets,
// sampling each quad's texture bilinearly at the exact hit point and
// compositing them front to back. With a light, a quad hit is first
// overlaid with the picture of the quad the light meets first on its way to
// the hit point, where that ray meets it (its shadow).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "video/scene3d/scene3d.h"
#include "video/scene3d/scenematrix.h"

namespace {

struct Scene3DTexture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // premultiplied, row 0 on top
};

// A smooth picture (a few levels per texel at most) with a tint and an alpha.
Scene3DTexture Scene3DMakeTexture(int width, int height, int tint, double alpha) {
  Scene3DTexture t;
  t.width = width;
  t.height = height;
  t.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Both sides must be at least 2 texels long, or this divides by zero.
      const double fx = static_cast<double>(x) / (width - 1), fy = static_cast<double>(y) / (height - 1);
      // The levels must stay within 0 to 255 to fit a byte. Tint 2 takes green up to 60 + 120 + 60
      // = 240, and tint 3 takes red down to 200 - 140 - 60 = 0.
      const double c[3] = {40 + 150 * fx, 60 + 120 * fy + 30 * (tint % 3), 200 - 140 * fx * fy - 20 * (tint % 5)};
      uint8_t* p = &t.bgra[(static_cast<size_t>(y) * width + x) * 4];
      for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(c[i] * alpha));
      p[3] = static_cast<uint8_t>(std::lround(255 * alpha));
    }
  return t;
}

// The matrix places the square from -1 to 1 in x and y, at z = 0, in the scene. `texture` is an
// index into the list the render is given.
struct Scene3DQuad {
  QZMATRIXDP matrix;
  int texture;
  bool notDrawn = false;  // casts shadows only
};

struct Scene3DScene {
  std::string name;
  std::vector<Scene3DQuad> quads;
};

// Multiplies the matrices in the order listed, with `r` as both input and output of each step. An
// empty list gives the identity.
QZMATRIXDP Compose(std::initializer_list<QZMATRIXDP> ms) {
  QZMATRIXDP r;
  SceneMatrix_Identity(&r);
  for (const QZMATRIXDP& m : ms) SceneMatrix_Concatenate(&r, &r, &m);
  return r;
}
QZMATRIXDP T(double x, double y, double z) {
  QZMATRIXDP m;
  SceneMatrix_Translation(&m, x, y, z);
  return m;
}
QZMATRIXDP S(double x, double y, double z) {
  QZMATRIXDP m;
  SceneMatrix_Scale(&m, x, y, z);
  return m;
}
// The axes are numbered 0, 1 and 2 for x, y and z. The scenes are written in degrees, the matrix
// code takes radians.
QZMATRIXDP R(int axis, double degrees) {
  QZMATRIXDP m;
  SceneMatrix_Rotation(&m, axis, degrees * 3.14159265358979323846 / 180.0);
  return m;
}

// ---- the reference ----

struct Vec {
  double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Places a point of the quad's own plane in the scene and divides by w.
Vec Apply(const QZMATRIXDP& m, double x, double y) {
  const double in[4] = {x, y, 0, 1};
  double out[4];
  SceneMatrix_Transform(out, &m, in);
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

void SampleTexture(const Scene3DTexture& t, double u, double v, double out[4]) {
  u = std::clamp(u, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  // u = 0 and u = 1 are the centres of the first and last texels, not the picture's outer edges.
  // With 64 texels, u = 0.5 is position 31.5, an equal mix of texels 31 and 32.
  const double x = (t.width - 1) * u, y = (t.height - 1) * v;
  const int xi = static_cast<int>(x), yi = static_cast<int>(y);
  const double fx = x - xi, fy = y - yi;
  // At u = 1 the position is already the last texel, so the neighbour is clamped to stay inside
  // the picture. Its weight is 0 there.
  const int xr = std::min(xi + 1, t.width - 1), yb = std::min(yi + 1, t.height - 1);
  auto P = [&](int px, int py, int c) { return t.bgra[(static_cast<size_t>(py) * t.width + px) * 4 + c] / 255.0; };
  for (int c = 0; c < 4; ++c)
    out[c] = (1 - fx) * (1 - fy) * P(xi, yi, c) + fx * (1 - fy) * P(xr, yi, c) + (1 - fx) * fy * P(xi, yb, c) +
             fx * fy * P(xr, yb, c);
}

// A quad reduced to one corner and two edge vectors, so that a point on it is origin + u du + v
// dv. The vectors need not be perpendicular.
struct RefQuad {
  Vec origin, du, dv, normal;  // corner (u, v) = (0, 0), edges toward u = 1 and v = 1
  double inverse[2][2];
  int texture;
  bool notDrawn;
};

// Where the ray from `from` along `dir` meets quad `q` at t in (lo, hi): the quad's (u, v).
bool RayHitsQuad(const RefQuad& q, Vec from, Vec dir, double lo, double hi, double* t, double* u, double* v) {
  const double denom = Dot(q.normal, dir);
  // The ray runs along the quad's plane, as with a quad seen edge-on, and counts as a miss.
  if (std::fabs(denom) < 1e-15) return false;
  *t = Dot(q.normal, Sub(q.origin, from)) / denom;
  // Both ends are excluded. The caller uses this to keep out the surface a ray starts on and
  // whatever lies at or beyond its end.
  if (*t <= lo || *t >= hi) return false;
  const Vec p{from.x + *t * dir.x, from.y + *t * dir.y, from.z + *t * dir.z};
  const Vec d = Sub(p, q.origin);
  // Solve d = u du + v dv in the plane (least squares of the 2x2 normal equations).
  const double a = Dot(q.du, q.du), b = Dot(q.du, q.dv), c = Dot(q.dv, q.dv);
  const double e = Dot(d, q.du), g = Dot(d, q.dv);
  // This equals the squared length of du x dv. It is not zero here, because the caller drops quads
  // whose normal is nearly zero.
  const double det = a * c - b * b;
  *u = (c * e - b * g) / det;
  *v = (a * g - b * e) / det;
  // The upper edges are excluded, so two quads that share an edge do not both claim a point on it.
  return *u >= 0 && *u < 1 && *v >= 0 && *v < 1;
}

// Traces 256 rays a pixel with no BSP, no splitting and no spans, so it shares little with the
// road under test beyond the matrix functions. Each sample collects its hits in any order, shades
// and shadows them, sorts them by depth and composites them. The pixel is the mean of its samples.
std::vector<uint8_t> Scene3DRenderReference(const Scene3DScene& scene, const std::vector<Scene3DTexture>& textures, int width, int height,
                               double eyeZ, double fov, const Vec* light = nullptr) {
  std::vector<RefQuad> quads;
  for (const Scene3DQuad& q : scene.quads) {
    RefQuad r{};
    // The local corner (-1, 1) is the picture's top left, where u = v = 0. v therefore grows
    // downward, matching textures whose row 0 is on top.
    r.origin = Apply(q.matrix, -1, 1);
    r.du = Sub(Apply(q.matrix, 1, 1), r.origin);
    r.dv = Sub(Apply(q.matrix, -1, -1), r.origin);
    r.normal = Cross(r.du, r.dv);
    // A quad squeezed to a line or a point has no plane to hit.
    if (Dot(r.normal, r.normal) < 1e-18) continue;
    r.texture = q.texture;
    r.notDrawn = q.notDrawn;
    quads.push_back(r);
  }
  // With the eye at z = f, which is what ExpectMatchesTheReference passes, the frame shows exactly
  // y from -1 to 1 at z = 0.
  const double f = 1.0 / std::tan(fov / 2), aspect = static_cast<double>(width) / height;
  const Vec eye{0, 0, eyeZ};
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  struct Hit {
    double t;
    double c[4];
  };
  std::vector<Hit> hits;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < 16; ++sy)
        for (int sx = 0; sx < 16; ++sx) {
          // Samples sit at 0/16 to 15/16 from the pixel's left and top edges, not centred in their
          // cells.
          const double x = px + sx / 16.0, y = py + sy / 16.0;
          // The direction is not normalised. As its z is -1, t is the depth in front of the eye,
          // so the near limit is a distance along z for every pixel alike.
          const Vec dir{(2 * x / width - 1) * aspect / f, (1 - 2 * y / height) / f, -1};
          hits.clear();
          for (const RefQuad& q : quads) {
            double t = 0, u = 0, v = 0;
            // 0.01: the near plane
            if (q.notDrawn || !RayHitsQuad(q, eye, dir, 0.01, 1e300, &t, &u, &v)) continue;
            Hit h{t, {}};
            SampleTexture(textures[q.texture], u, v, h.c);
            if (light) {
              const Vec p{eye.x + t * dir.x, eye.y + t * dir.y, eye.z + t * dir.z};
              // Also left unnormalised: s = 0 is the hit point and s = 1 the light. The small
              // margins passed to RayHitsQuad keep out the surface itself and anything at or past
              // the light.
              const Vec toLight = Sub(*light, p);
              // Only the quad the light meets first casts here: a quad in
              // another's shadow casts nothing further.
              const RefQuad* caster = nullptr;
              double nearest = 0, cu = 0, cv = 0;
              // Quads that are not drawn still take part here, which is how they cast a shadow
              // without being seen.
              for (const RefQuad& o : quads) {
                double s = 0, ou = 0, ov = 0;
                // Keeps the largest s, the caster closest to the light. With hits at 0.3 and 0.7
                // the one at 0.7 wins, whichever comes first in the list.
                if (&o == &q || !RayHitsQuad(o, p, toLight, 1e-6, 1 - 1e-6, &s, &ou, &ov) || s < nearest) continue;
                caster = &o;
                nearest = s, cu = ou, cv = ov;
              }
              if (caster) {
                double c[4];
                SampleTexture(textures[caster->texture], cu, cv, c);
                // Lays the caster's colour over the receiver as a premultiplied layer. An opaque
                // caster replaces it, while one of alpha 0.6 lets 0.4 of the receiver through.
                for (int k = 0; k < 4; ++k) h.c[k] = c[k] + (1 - c[3]) * h.c[k];
              }
            }
            hits.push_back(h);
          }
          // The compositing below goes front to back, so the nearest hit must come first.
          std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.t < b.t; });
          double acc[4] = {0, 0, 0, 0};
          for (const Hit& h : hits)
            for (int k = 0; k < 4; ++k) acc[k] += (1 - acc[3]) * h.c[k];  // alpha (k = 3) changes last
          for (int k = 0; k < 4; ++k) sum[k] += acc[k];
        }
      uint8_t* o = &out[(static_cast<size_t>(py) * width + px) * 4];
      // 16 x 16 samples make the divisor 256. The clamp catches sums that rounding pushes just
      // past the ends.
      for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>(std::lround(std::clamp(255.0 * sum[k] / 256, 0.0, 255.0)));
    }
  return out;
}

// The generator is seeded, so one seed gives one scene in every run of a build, and a failure can
// be repeated from the scene's name.
Scene3DScene Scene3DRandomScene(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Scene3DScene s{"random seed " + std::to_string(seed), {}};
  for (int i = 0; i < count; ++i) {
    // Quads are 0.15 to 0.5 in half height. The tilts about x and y stay within 70 degrees, so
    // none is turned fully edge-on by one of them alone.
    const double scale = 0.15 + 0.35 * unit(rng);
    s.quads.push_back({Compose({T(-1.6 + 3.2 * unit(rng), -1.0 + 2.0 * unit(rng), -1.5 + 2.0 * unit(rng)),
                                R(0, -70 + 140 * unit(rng)), R(1, -70 + 140 * unit(rng)), R(2, 360 * unit(rng)),
                                S(scale * (0.6 + 0.8 * unit(rng)), scale, 1)}),
                       static_cast<int>(rng() % 4)});
  }
  return s;
}

// The order matters: IntersectingQuadsAreSplitAndTheScenesFileWhatTheyShould picks scenes 1 and 3
// by index, so new scenes belong at the end.
std::vector<Scene3DScene> Scenes() {
  std::vector<Scene3DScene> scenes;
  scenes.push_back({"one quad", {{Compose({T(0.1, 0, -0.5), R(1, 30), R(0, -15), S(1.1, 0.8, 1)}), 0}}});
  scenes.push_back({"two intersecting quads",
                    {{Compose({T(-0.1, 0, -0.5), R(1, 40), S(1.2, 0.9, 1)}), 0},
                     {Compose({T(0.1, 0.05, -0.5), R(1, -40), S(1.2, 0.7, 1)}), 1}}});
  scenes.push_back({"edge-on quad",
                    {{Compose({T(0, 0, -1), S(1.4, 1, 1)}), 2}, {Compose({T(0, 0, 0.5), R(1, 90), S(1, 1, 1)}), 1}}});
  scenes.push_back({"quad behind the camera",
                    {{Compose({T(0, 0, -0.2), R(0, 20), S(1.3, 0.9, 1)}), 0}, {Compose({T(0, 0, 5), S(1, 1, 1)}), 1}}});
  // Texture 3 has alpha 0.6. As the quads cross, it lies in front in one part of the picture and
  // behind in another, and the order must change along the line where they meet.
  scenes.push_back({"translucent over opaque, crossing",
                    {{Compose({T(0, 0, -0.6), R(1, 25), S(1.2, 0.9, 1)}), 0},
                     {Compose({T(0, 0, -0.4), R(0, 35), S(0.9, 0.8, 1)}), 3}}});
  // With 50 quads in a small space many planes cut each other, which tests the splitting far
  // harder than the scenes with one or two quads.
  for (uint32_t seed : {1u, 2u, 3u}) scenes.push_back(Scene3DRandomScene(seed, 50));
  return scenes;
}

// The random scenes choose an index from 0 to 3, so the list must keep at least four entries. Only
// the last picture is translucent.
std::vector<Scene3DTexture> Textures() {
  return {Scene3DMakeTexture(64, 48, 0, 1.0), Scene3DMakeTexture(80, 64, 1, 1.0), Scene3DMakeTexture(32, 32, 2, 1.0),
          Scene3DMakeTexture(48, 40, 3, 0.6)};
}

// Runs the code under test on a scene. The layers point straight at the textures' bytes without
// copying them, so the textures must stay alive until Render returns. `filed`, if given, receives
// the number of polygons that were filed after splitting and clipping.
std::vector<uint8_t> RenderScene(const Scene3DScene& scene, const std::vector<Scene3DTexture>& textures, int width, int height,
                                 double fov, int32_t* filed, const double* light = nullptr) {
  std::vector<Scene3DLayer> layers;
  int key = 0;
  for (const Scene3DQuad& q : scene.quads) {
    const Scene3DTexture& t = textures[q.texture];
    Scene3DLayer l{};
    l.matrix = q.matrix;
    l.pixels = t.bgra.data();
    l.stride = t.width * 4;
    l.pixelType = QZPIXEL_BGRA32;
    l.width = t.width;
    l.height = t.height;
    // Each layer gets its own number, even when two quads show the same texture.
    l.key = key++;
    l.notDrawn = q.notDrawn ? TRUE : FALSE;
    layers.push_back(l);
  }
  // The filler makes pixels that Render never writes differ from the reference, which has 0 where
  // there is nothing.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xAB);
  Scene3DContext context;
  const Scene3DTarget target{out.data(), width, height, width * 4, QZPIXEL_BGRA32, 1.0, FALSE};
  const HRESULT hr = context.Render(layers.data(), static_cast<int>(layers.size()), Scene3D_DefaultCamera(fov),
                                    light, 0, 1, target);
  EXPECT_EQ(hr, S_OK) << scene.name;
  if (filed) *filed = context.FiledPolygons();
  return out;
}

// The render of `scene` against the reference: a mean within a level, and
// no pixel off by more than its edges' sample rows allow.
void ExpectMatchesTheReference(const Scene3DScene& scene, const std::vector<Scene3DTexture>& textures, int width,
                               int height, const Vec* light) {
  const double fov = kScene3DDefaultFieldOfView;
  // The light is a point, hence the 1 in w. Without a light these numbers go unused, as
  // RenderScene is then given a null pointer.
  const double lightPoint[4] = {light ? light->x : 0, light ? light->y : 0, light ? light->z : 0, 1.0};
  const std::vector<uint8_t> got = RenderScene(scene, textures, width, height, fov, nullptr, light ? lightPoint : nullptr);
  const std::vector<uint8_t> want =
      Scene3DRenderReference(scene, textures, width, height, 1.0 / std::tan(fov / 2), fov, light);
  {
    double total = 0;
    int worst = 0, worstAt = 0;
    // Compares byte by byte, alpha included, so the mean is over channels and not over pixels. The
    // position of the worst byte is kept to name its pixel and channel in the message.
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(static_cast<int>(got[i]) - want[i]);
      total += d;
      if (d > worst) {
        worst = d;
        worstAt = static_cast<int>(i);
      }
    }
    const double mean = total / got.size();
    std::printf("  %-36s mean %.3f, worst %d\n", scene.name.c_str(), mean, worst);
    // Edges are resolved to sixteenths of a pixel: one sample row or column
    // of 16 per edge, two edges meeting in a pixel.
    EXPECT_LT(mean, 1.0) << scene.name;
    // In whole numbers the bound is 510 / 16 = 31, plus 2 for rounding, so 33 levels.
    EXPECT_LE(worst, 2 * 255 / 16 + 2) << scene.name << " at pixel " << worstAt / 4 % width << ","
                                       << worstAt / 4 / width << " channel " << worstAt % 4;
  }
}

TEST(Scene3DReference, EveryTableSceneMatchesTheSupersampledReference) {
  const std::vector<Scene3DTexture> textures = Textures();
  for (const Scene3DScene& scene : Scenes()) ExpectMatchesTheReference(scene, textures, 96, 72, nullptr);
}

// A light casts each occluder's picture onto the quads behind it, as the
// reference traces it: the occluder drawn or only casting, a receiver
// turned away (the shadow's picture in perspective), a translucent occluder
// (the receiver shows through its shadow) and two occluders, the nearer the
// light casting on the other and on the receiver, the other only where it
// is lit itself.
TEST(Scene3DShadows, AnOccludersPictureFallsOnTheQuadsBehindItAsTheReferenceTracesIt) {
  const std::vector<Scene3DTexture> textures = Textures();
  // The receiver is a large wall at z = -1.2 and the occluder a small quad at z = -0.4. All the
  // lights stand at z = 1.2 or more, on the viewer's side of both, so the shadows fall on faces
  // that can be seen.
  const QZMATRIXDP back = Compose({T(0, 0, -1.2), S(1.4, 1.05, 1)});
  const QZMATRIXDP front = Compose({T(-0.15, 0.1, -0.4), S(0.35, 0.3, 1)});
  // The third value in a quad's braces is `notDrawn`. Leaving the occluder out of the picture
  // bares the part of the shadow it would hide.
  const struct {
    Scene3DScene scene;
    Vec light;
  } cases[] = {
      {{"an occluder drawn before its shadow", {{back, 1}, {front, 0}}}, {0.3, 0.25, 1.5}},
      {{"an occluder that only casts", {{back, 1}, {front, 0, true}}}, {0.3, 0.25, 1.5}},
      {{"a receiver turned away", {{Compose({T(0, 0, -1.2), R(1, 35), S(1.4, 1.05, 1)}), 2}, {front, 0, true}}},
       {-0.2, 0.1, 1.2}},
      {{"a translucent occluder", {{back, 1}, {Compose({T(0.2, -0.1, -0.5), R(2, 20), S(0.4, 0.3, 1)}), 3, true}}},
       {0.0, 0.0, 2.0}},
      {{"two occluders in a row",
        {{back, 1}, {Compose({T(0.1, 0, -0.7), S(0.45, 0.35, 1)}), 2, true}, {front, 0, true}}},
       {0.2, 0.1, 1.5}},
  };
  for (const auto& c : cases) ExpectMatchesTheReference(c.scene, textures, 96, 72, &c.light);
}

TEST(Scene3DReference, IntersectingQuadsAreSplitAndTheScenesFileWhatTheyShould) {
  const std::vector<Scene3DTexture> textures = Textures();
  const std::vector<Scene3DScene> scenes = Scenes();
  int32_t filed = 0;
  RenderScene(scenes[1], textures, 64, 48, kScene3DDefaultFieldOfView, &filed);
  // The first quad stays whole and the second becomes two pieces, 1 + 2 = 3.
  EXPECT_EQ(filed, 3) << "the later quad is cut in two by the plane of the first";
  RenderScene(scenes[3], textures, 64, 48, kScene3DDefaultFieldOfView, &filed);
  EXPECT_EQ(filed, 1) << "the quad behind the camera files nothing";
}

TEST(Scene3DReference, AFullFrameLayerFillsTheFrameWithItsPicture) {
  const int width = 64, height = 48;
  Scene3DTexture t = Scene3DMakeTexture(width, height, 0, 1.0);
  Scene3DLayer layer{};
  // The layer has the size of the target, so one texel falls on each pixel and the picture can be
  // compared with the output directly, without the reference.
  Scene3D_FullFrameMatrix(&layer.matrix, width, height, 1.0);
  layer.pixels = t.bgra.data();
  layer.stride = width * 4;
  layer.pixelType = QZPIXEL_BGRA32;
  layer.width = width;
  layer.height = height;
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0);
  Scene3DContext context;
  ASSERT_EQ(context.Render(&layer, 1, Scene3D_DefaultCamera(0), nullptr, 0, 1,
                           Scene3DTarget{out.data(), width, height, width * 4, QZPIXEL_BGRA32, 1.0, FALSE}),
            S_OK);
  int worst = 0;
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(int(out[i]) - int(t.bgra[i])));
  // Blue changes by 150 / 63, about 2.4 levels, from one texel to the next in a row, so a shift of
  // part of a texel stays small while a wrong row or column order would not.
  EXPECT_LE(worst, 4) << "every pixel shows its own texel (up to the sampling offset)";
  // The top row has to be fully opaque: if the layer missed even one row of samples at the frame's
  // edge, alpha would fall below 255.
  for (int x = 0; x < width; ++x) EXPECT_EQ(out[static_cast<size_t>(x) * 4 + 3], 255) << x;
}

TEST(Scene3DReference, BandsOnSeveralThreadsGiveTheSameFrameAsOneThread) {
  const std::vector<Scene3DTexture> textures = Textures();
  // The thread count is shared by the whole process, so it is put back at the end for the tests
  // that follow.
  const int saved = omp_get_max_threads();
  for (uint32_t seed : {4u, 5u}) {
    const Scene3DScene scene = Scene3DRandomScene(seed, 40);
    omp_set_num_threads(1);
    const std::vector<uint8_t> one = RenderScene(scene, textures, 160, 120, kScene3DDefaultFieldOfView, nullptr);
    omp_set_num_threads(6);
    const std::vector<uint8_t> six = RenderScene(scene, textures, 160, 120, kScene3DDefaultFieldOfView, nullptr);
    // Compared byte for byte with no tolerance, so where a band begins or ends must not change any
    // pixel's arithmetic.
    EXPECT_EQ(one, six) << "seed " << seed;
  }
  omp_set_num_threads(saved);
}

TEST(Scene3DStereo, TheTwoViewsSeeTheSceneFromOppositeOffsets) {
  const int width = 64, height = 48;
  Scene3DTexture t = Scene3DMakeTexture(32, 32, 1, 1.0);
  Scene3DLayer layer{};
  layer.matrix = Compose({T(0, 0, -1), S(0.5, 0.5, 1)});
  layer.pixels = t.bgra.data();
  layer.stride = 32 * 4;
  layer.pixelType = QZPIXEL_BGRA32;
  layer.width = layer.height = 32;
  Scene3DCamera camera = Scene3D_DefaultCamera(0);
  // Only the two-view renders should be shifted by this. The single view is the middle they are
  // measured from.
  camera.interaxial = 0.2;
  std::vector<uint8_t> views[3];
  Scene3DContext context;
  // Passes 0 and 1 render views 0 and 1 of two, pass 2 the only view of one. All three go through
  // the same context, so nothing of one render may leak into the next.
  for (int v = 0; v < 3; ++v) {
    views[v].assign(static_cast<size_t>(width) * height * 4, 0);
    ASSERT_EQ(context.Render(&layer, 1, camera, nullptr, v == 2 ? 0 : v, v == 2 ? 1 : 2,
                             Scene3DTarget{views[v].data(), width, height, width * 4, QZPIXEL_BGRA32, 1.0, FALSE}),
              S_OK);
  }
  // The mean column weighted by alpha, which is where the quad appears. The quad does not fill the
  // frame and the rest has alpha 0, so only the quad counts.
  auto centreColumn = [&](const std::vector<uint8_t>& img) {
    double sum = 0, weight = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double a = img[(static_cast<size_t>(y) * width + x) * 4 + 3];
        sum += a * x;
        weight += a;
      }
    return sum / weight;
  };
  const double mono = centreColumn(views[2]), left = centreColumn(views[0]), right = centreColumn(views[1]);
  // The views must move by more than a pixel, or the symmetry check below would also pass for two
  // views that do not move at all. Which way each one moves is not tested.
  EXPECT_GT(std::fabs(left - mono), 1.0);
  // If the left view moves by +2 columns, the right one has to move by -2, to within 0.15 of a
  // column.
  EXPECT_NEAR(left - mono, mono - right, 0.15) << "opposite offsets of the same size";
}

}  // namespace
