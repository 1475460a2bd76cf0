// Finished frames of projects whose video track moves, scales, turns and
// mirrors in 2-D, casts a shadow or a glow, or turns in 3-D, asked for through
// VideoFrame_Get, against a plain reference in the test: the frame of the same
// track without motion, warped by the box's own formulas (the point of the
// unmoved picture each output pixel shows, sampled bilinearly, times the
// pixel's coverage by the box), and for 3-D seen through a pinhole camera at
// the scene's default place (where a pixel covers more than a texel of the
// layer, the mean of the picture over the pixel). PSNR of at least 45 dB on
// every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "model/core/projectaccessors.h"
#include "model/services/trackmotion.h"
#include "motion/modelview/modelview.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/tracklayermotion.h"
#include "motion/trackmotionmodelservice.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;
using enginetest::OutputFormat;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinPsnr = 45.0;
constexpr int kCoverageSamples = 4;  // per axis

struct Still {
  const wchar_t* name;
  OutputFormat output;
};
const Still kWide{L"wide.png", {640, 360, 1.0, 0}};
const Still kPal{L"pal.png", {720, 576, 1.0926, 0}};

// A picture as four double channels a pixel, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<double> px;
  const double* At(int x, int y) const { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
  double* At(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
};

Picture FromBuffer(CImageBuffer* buffer) {
  Picture p;
  p.width = buffer->GetWidth();
  p.height = std::abs(buffer->GetHeight());
  p.px.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = buffer->GetData(1) + ptrdiff_t(y) * buffer->GetStride(1);
    for (int x = 0; x < p.width * 4; ++x) p.px[static_cast<size_t>(y) * p.width * 4 + x] = row[x];
  }
  return p;
}

// Bilinear at texture pixel (tx, ty) (centres at half pixels), edges repeated.
void Sample(const Picture& p, double tx, double ty, double out[4]) {
  const double fx = std::clamp(tx - 0.5, 0.0, p.width - 1.0), fy = std::clamp(ty - 0.5, 0.0, p.height - 1.0);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
  const double wx = fx - x0, wy = fy - y0;
  for (int c = 0; c < 4; ++c) {
    const double top = p.At(x0, y0)[c] + (p.At(x1, y0)[c] - p.At(x0, y0)[c]) * wx;
    const double bottom = p.At(x0, y1)[c] + (p.At(x1, y1)[c] - p.At(x0, y1)[c]) * wx;
    out[c] = top + (bottom - top) * wy;
  }
}

double Psnr(const Picture& a, const Picture& b) {
  double se = 0;
  for (size_t i = 0; i < a.px.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = a.px[i] - b.px[i];
    se += d * d;
  }
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * 3.0 * a.width * a.height / se);
}

// A 2-D box in frame units (origin at the centre, y up, one unit half the
// frame height): half-extents, centre, turn about z, pivot offset.
struct Box2D {
  double sx, sy;       // half-extents; the full frame is (aspect, 1)
  double px, py;       // position
  double turn;         // degrees
  double ox, oy;       // the pivot, relative to the position
};

// The unit-square point (u, v) the box brings to frame point (X, Y).
void Unplace(const Box2D& b, double X, double Y, double* u, double* v) {
  const double t = -b.turn * kPi / 180.0;
  const double qx = X - b.px - b.ox, qy = Y - b.py - b.oy;
  const double rx = std::cos(t) * qx - std::sin(t) * qy + b.ox, ry = std::sin(t) * qx + std::cos(t) * qy + b.oy;
  *u = rx / b.sx, *v = ry / b.sy;
}

struct Frame {
  double aspect;  // display aspect
  int width, height;
  double X(double px) const { return (px / width * 2.0 - 1.0) * aspect; }
  double Y(double py) const { return 1.0 - py / height * 2.0; }
};

// How much of the pixel the box covers, and the unit-square point at its centre.
double Cover(const Frame& f, const Box2D& b, int x, int y, double* u, double* v) {
  int in = 0;
  for (int j = 0; j < kCoverageSamples; ++j)
    for (int i = 0; i < kCoverageSamples; ++i) {
      double su, sv;
      Unplace(b, f.X(x + (i + 0.5) / kCoverageSamples), f.Y(y + (j + 0.5) / kCoverageSamples), &su, &sv);
      if (std::fabs(su) <= 1 && std::fabs(sv) <= 1) ++in;
    }
  Unplace(b, f.X(x + 0.5), f.Y(y + 0.5), u, v);
  return double(in) / (kCoverageSamples * kCoverageSamples);
}

// The unmoved picture seen at unit-square point (u, v): in 2-D the square's
// edges are the picture's edges; a 3-D layer's texture puts the square's
// corners on the corner texels' centres (the track shader's mapping).
void Unmoved(const Picture& base, double u, double v, double out[4]) {
  Sample(base, (u + 1) * 0.5 * base.width, (1 - v) * 0.5 * base.height, out);
}
void UnmovedIn3D(const Picture& base, double u, double v, double out[4]) {
  Sample(base, (u + 1) * 0.5 * (base.width - 1) + 0.5, (1 - v) * 0.5 * (base.height - 1) + 0.5, out);
}

// A 3-D layer at the project's rendering quality ("Good") is area sampled
// where a pixel covers more than a texel of the picture, across or down (the
// larger of its steps across and down the screen, as the renderer measures
// the footprint): it shows the mean of the picture over the part of the
// pixel it covers (the bilinear samples at the coverage samples averaged,
// with the square's edges on the picture's edges); elsewhere the bilinear
// sample at its centre in the track shader's mapping.
constexpr double kAreaSampledBeyond = 1.0;

void AddSample(const Picture& base, double u, double v, double sum[4]) {
  double p[4];
  Unmoved(base, u, v, p);
  for (int c = 0; c < 4; ++c) sum[c] += p[c];
}

// Whether the pixel is area sampled, from the plane points (u, v) of its
// centre and of the centres to its right and below.
bool Shrunk(const Picture& base, const double centre[2], const double right[2], const double below[2]) {
  const double du = std::max(std::fabs(right[0] - centre[0]), std::fabs(below[0] - centre[0])) * 0.5 * base.width;
  const double dv = std::max(std::fabs(right[1] - centre[1]), std::fabs(below[1] - centre[1])) * 0.5 * base.height;
  return du > kAreaSampledBeyond || dv > kAreaSampledBeyond;
}

// The picture a pixel shows: the mean of its `in` coverage samples' `sum`
// where it is area sampled, else the centre's sample.
void PixelPicture(const Picture& base, const double centre[2], bool shrunk, const double sum[4], int in,
                  double out[4]) {
  if (shrunk && in > 0) {
    for (int c = 0; c < 4; ++c) out[c] = sum[c] / in;
    return;
  }
  UnmovedIn3D(base, centre[0], centre[1], out);
}

// `picture` over `under`, premultiplied, with the picture's coverage.
void Over(double* under, const double* picture, double cover) {
  const double keep = 1.0 - cover * picture[3] / 255.0;
  for (int c = 0; c < 4; ++c) under[c] = picture[c] * cover + under[c] * keep;
}

Picture Blank(int w, int h, const double colour[4]) {
  Picture p;
  p.width = w, p.height = h;
  p.px.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < p.px.size(); ++i) p.px[i] = colour[i % 4];
  return p;
}

enum class Shade { None, Shadow, Glow };

struct WarpCase {
  const char* name;
  const Still* still;
  Box2D box;       // half-extents and positions as fractions: x values times the aspect
  Shade shade;
  double shadeX, shadeY;  // the shade's offset (relative to the box, frame units)
};

// The under track's fade colour, mid grey as the user chose it, in the
// engine's studio RGB: 16 + 219 x 0.5.
const double kGrey[4] = {125.5, 125.5, 125.5, 255};
const double kShadowColour[4] = {0, 0, 0, 1};      // R, G, B, A
const double kGlowColour[4] = {0, 1, 1, 1};

const WarpCase kWarps[] = {
    {"moved", &kWide, {1.0, 1.0, 0.31, -0.17, 0, 0, 0}, Shade::None, 0, 0},
    {"scaled", &kWide, {0.55, 0.4, -0.2, 0.25, 0, 0, 0}, Shade::None, 0, 0},
    {"turned", &kWide, {0.6, 0.6, 0.1, -0.05, 23, 0, 0}, Shade::None, 0, 0},
    {"turned_about_pivot", &kPal, {0.5, 0.7, -0.1, 0.1, -40, 0.2, -0.15}, Shade::None, 0, 0},
    {"mirrored", &kPal, {-0.7, 0.6, 0.05, 0.0, 0, 0, 0}, Shade::None, 0, 0},
    {"shadow", &kWide, {0.5, 0.5, -0.1, 0.1, 15, 0, 0}, Shade::Shadow, 0.12, -0.08},
    {"glow", &kPal, {0.45, 0.45, 0.1, 0.0, 0, 0, 0}, Shade::Glow, -0.06, 0.05},
};

class TrackMotionRender : public ::testing::TestWithParam<WarpCase> {
 protected:
  void SetUp() override {
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    MotionLayer_InstallTrackMotion(TrackLayerMotion_Service());
  }
  void TearDown() override {
    MotionLayer_InstallTrackMotion(nullptr);
    ModelServices_SetTrackMotion(nullptr);
  }
};

CImageBuffer* Render(QZPROJECT* project) {
  VideoFrameContextRef context{project, 0};
  CImageBuffer* buffer = nullptr;
  BITMAPINFOHEADER header{};
  const HRESULT hr = VideoFrame_Get(0, &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr,
                                    nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
  EXPECT_EQ(hr, S_OK);
  return buffer;
}

Picture RenderPicture(QZPROJECT* project) {
  CImageBuffer* buffer = Render(project);
  if (!buffer) return {};
  Picture p = FromBuffer(buffer);
  ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  return p;
}

TrackMotionData* OwnMotion(QZTRACK* track) {
  auto* set = new TrackMotionData{};
  EXPECT_EQ(TrackMotion_Init(set, track, TrackMotion_ProjectAspect(track->project), FALSE, FALSE), S_OK);
  track->video.blocks[0].motion = set;
  return set;
}

TEST_P(TrackMotionRender, FramesMatchTheReferenceWarp) {
  REQUIRE_FRAME_FIXTURES();
  const WarpCase& c = GetParam();
  frametest::ManagerScope manager;
  enginetest::ServicesScope services(0);
  EngineProject project(manager.get());
  ASSERT_NE(project.get(), nullptr);
  const OutputFormat& out = c.still->output;
  project.SetOutput(out);
  QZTRACK* track = project.AddTrack(1.0f);
  QZTRACK* under = c.shade != Shade::None ? project.AddTrack(1.0f) : nullptr;
  ASSERT_NE(track, nullptr);
  QZMEDIA* media = project.AddMedia(c.still->name, out.width, out.height, out.pixelAspect, 1);
  ASSERT_NE(media, nullptr);
  project.AddEvent(track, media, 0, 2 * kSecond, 0);
  if (under) EngineProject::SetTrackFade(under, 1.0f, QZCOLOR4{{0.5f, 0.5f, 0.5f, 1.0f}});
  project.Finish();
  const Frame f{out.pixelAspect * out.width / out.height, out.width, out.height};

  // The same track without motion: the picture the box moves.
  Picture base = RenderPicture(project.get());
  ASSERT_EQ(base.width, out.width);
  if (under) {
    // The grey track shows through nowhere while the picture fills the frame;
    // the unmoved track's picture alone is wanted: render it without the grey.
    EngineProject::SetTrackFade(under, 0.0f, QZCOLOR4{{0.5f, 0.5f, 0.5f, 1.0f}});
    base = RenderPicture(project.get());
    EngineProject::SetTrackFade(under, 1.0f, QZCOLOR4{{0.5f, 0.5f, 0.5f, 1.0f}});
  }

  Box2D b = c.box;
  b.sx *= f.aspect, b.px *= f.aspect, b.ox *= f.aspect;
  TrackMotionData* set = OwnMotion(track);
  tBOUNDINGEDITBOX box;
  box.SetToDefault();
  box.size.x = b.sx, box.size.y = b.sy, box.size.z = kTrackMotionOwnDepth;
  box.position.x = b.px, box.position.y = b.py;
  box.centreOffset.x = b.ox, box.centreOffset.y = b.oy;
  box.rotation.z = b.turn * kPi / 180.0;
  TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &box, FALSE);
  Box2D shadeBox = b;
  if (c.shade != Shade::None) {
    const int row = c.shade == Shade::Shadow ? kTrackMotionRowShadow : kTrackMotionRowGlow;
    const double* colour = c.shade == Shade::Shadow ? kShadowColour : kGlowColour;
    tBOUNDINGEDITBOX offset;
    offset.SetToDefault();
    offset.position.x = c.shadeX, offset.position.y = c.shadeY;
    TrackMotion_SetKeyframeBox(set, row, 0, &offset, FALSE);
    TrackMotionFxParams fx{{float(colour[0]), float(colour[1]), float(colour[2]), float(colour[3])}, 0.0, 0.0, row};
    TrackMotion_SetKeyframeFx(&fx, set, row, 0);
    set->flags |= c.shade == Shade::Shadow ? kTrackMotionShadowOn : kTrackMotionGlowOn;
    // The shade's box is the offset turned with the box and added to it.
    const double t = b.turn * kPi / 180.0;
    shadeBox.px += std::cos(t) * c.shadeX - std::sin(t) * c.shadeY;
    shadeBox.py += std::sin(t) * c.shadeX + std::cos(t) * c.shadeY;
  }
  const Picture got = RenderPicture(project.get());
  ASSERT_EQ(got.width, out.width);

  const Picture background = Blank(out.width, out.height, under ? kGrey : std::array<double, 4>{}.data());
  Picture want = background;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      double* px = want.At(x, y);
      if (c.shade != Shade::None) {
        double su, sv;
        const double cover = Cover(f, shadeBox, x, y, &su, &sv);
        double picture[4];
        Unmoved(base, su, sv, picture);
        const double a = cover * picture[3] / 255.0;
        if (c.shade == Shade::Shadow) {
          // Black multiplies about studio black.
          for (int k = 0; k < 3; ++k) px[k] = kQzStudioBlack + (px[k] - kQzStudioBlack) * (1.0 - a);
        } else {
          // The glow's colour the user chose (computer RGB), made studio RGB.
          const uint8_t chosen[3] = {uint8_t(kGlowColour[2] * 255), uint8_t(kGlowColour[1] * 255),
                                     uint8_t(kGlowColour[0] * 255)};
          uint8_t studio[3];
          QzLevels_FullToStudioReference(chosen, studio);
          const double glow[3] = {double(studio[0]), double(studio[1]), double(studio[2])};
          for (int k = 0; k < 3; ++k) px[k] += (glow[k] - px[k]) * a;
        }
      }
      double u, v;
      const double cover = Cover(f, b, x, y, &u, &v);
      if (cover <= 0) continue;
      double picture[4];
      Unmoved(base, u, v, picture);
      Over(px, picture, cover);
    }
  const double psnr = Psnr(got, want);
  std::printf("%s: PSNR %.2f dB\n", c.name, psnr);
  EXPECT_GE(psnr, kMinPsnr) << c.name;
  // The motion moved something: the moved frame is not the unmoved one.
  EXPECT_LT(Psnr(got, base), 30.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Boxes, TrackMotionRender, ::testing::ValuesIn(kWarps),
                         [](const ::testing::TestParamInfo<WarpCase>& info) { return std::string(info.param.name); });

// A track in 3-D turned about its vertical axis: drawn through the scene's
// scanline renderer, against the unmoved picture seen through a pinhole
// camera: the project's camera, whose eye the Camera view may have moved
// (the scene's units are twice the camera's). A project naming no camera of
// its own renders through the default one, the frame filling a 50-degree
// view, as the Camera view shows it.
struct TurnCase {
  const char* name;
  const Still* still;
  double scale;       // of the full frame
  double turnY;       // degrees about the vertical axis
  double turnX;       // then about the horizontal axis
  double depth;       // position z
  double tanHalf;     // of the camera's field of view; 0: the project's own camera
  double eye[3];      // the camera's eye moved by this from where the frame fills the view
};
const TurnCase kTurns[] = {
    {"turned_about_y", &kWide, 0.7, 35, 0, 0, 1.0 / 3.0, {0, 0, 0}},
    {"tilted_and_near", &kPal, 0.6, -20, 25, 0.8, 1.0 / 3.0, {0, 0, 0}},
    {"through_the_default_camera", &kWide, 0.7, 35, 0, 0, 0, {0, 0, 0}},
    {"seen_from_a_moved_eye", &kWide, 0.6, 25, -15, 0.2, 0.4, {0.2, -0.15, 0.6}},
};

class TrackMotionRender3D : public ::testing::TestWithParam<TurnCase> {
 protected:
  void SetUp() override {
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    MotionLayer_InstallTrackMotion(TrackLayerMotion_Service());
  }
  void TearDown() override {
    MotionLayer_InstallTrackMotion(nullptr);
    ModelServices_SetTrackMotion(nullptr);
  }
};

// Solves a x = b for 3 x 3 a (columns c0, c1, c2) by Cramer's rule.
bool Solve(const double c0[3], const double c1[3], const double c2[3], const double b[3], double x[3]) {
  auto det = [](const double* a, const double* m, const double* n) {
    return a[0] * (m[1] * n[2] - m[2] * n[1]) - m[0] * (a[1] * n[2] - a[2] * n[1]) + n[0] * (a[1] * m[2] - a[2] * m[1]);
  };
  const double d = det(c0, c1, c2);
  if (std::fabs(d) < 1e-12) return false;
  x[0] = det(b, c1, c2) / d, x[1] = det(c0, b, c2) / d, x[2] = det(c0, c1, b) / d;
  return true;
}

TEST_P(TrackMotionRender3D, FramesMatchTheReferenceProjection) {
  REQUIRE_FRAME_FIXTURES();
  const TurnCase& c = GetParam();
  frametest::ManagerScope manager;
  enginetest::ServicesScope services(0);
  EngineProject project(manager.get());
  const OutputFormat& out = c.still->output;
  project.SetOutput(out);
  QZTRACK* track = project.AddTrack(1.0f);
  QZMEDIA* media = project.AddMedia(c.still->name, out.width, out.height, out.pixelAspect, 1);
  ASSERT_NE(media, nullptr);
  project.AddEvent(track, media, 0, 2 * kSecond, 0);
  project.Finish();
  const Picture base = RenderPicture(project.get());
  ASSERT_EQ(base.width, out.width);

  const double aspect = out.pixelAspect * out.width / out.height;
  TrackMotionData* set = OwnMotion(track);
  track->video.blocks[0].mode = kCompositing3DSourceAlpha;
  TrackMotion_SetMode3D(set, TRUE);
  Project_UpdateCompositingHierarchy(project.get());
  tBOUNDINGEDITBOX box;
  box.SetToDefault();
  box.size.x = aspect * c.scale, box.size.y = c.scale, box.size.z = kTrackMotionOwnDepth;
  box.position.z = c.depth;
  box.rotation.y = c.turnY * kPi / 180.0;
  box.rotation.x = c.turnX * kPi / 180.0;
  TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &box, FALSE);
  QZCAMERASETTINGS camera;
  if (c.tanHalf > 0) {
    camera.Init(2 * std::atan(c.tanHalf), 1);
    camera.x += c.eye[0], camera.y += c.eye[1], camera.z += c.eye[2];
    Project_SetCameraSettings(project.get(), &camera);
  }
  Project_GetCameraSettings(project.get(), &camera, 0, 0);
  if (c.tanHalf <= 0) {
    QZCAMERASETTINGS shown;
    shown.Init(kModelViewDefaultFieldOfView, 1);
    EXPECT_EQ(camera.fieldOfView, shown.fieldOfView) << "a new project's camera is the one the views show";
    EXPECT_EQ(camera.z, shown.z);
  }
  const Picture got = RenderPicture(project.get());
  ASSERT_EQ(got.width, out.width);

  // The plane's axes: scaled, turned about x, then about y (right-handed), moved to depth.
  const double ay = c.turnY * kPi / 180.0, ax = c.turnX * kPi / 180.0;
  auto turn = [&](double x, double y, double z, double r[3]) {
    const double y1 = std::cos(ax) * y - std::sin(ax) * z, z1 = std::sin(ax) * y + std::cos(ax) * z;
    r[0] = std::cos(ay) * x + std::sin(ay) * z1, r[1] = y1, r[2] = -std::sin(ay) * x + std::cos(ay) * z1;
  };
  double m0[3], m1[3];
  turn(box.size.x, 0, 0, m0);
  turn(0, box.size.y, 0, m1);
  const double eye[3] = {2 * camera.x, 2 * camera.y, 2 * camera.z};
  const double tanHalf = std::tan(camera.fieldOfView / 2);
  Picture want = Blank(out.width, out.height, std::array<double, 4>{}.data());
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int in = 0;
      double centre[2] = {0, 0};
      double area[4] = {0, 0, 0, 0};
      for (int j = 0; j < kCoverageSamples; ++j)
        for (int i = 0; i < kCoverageSamples; ++i) {
          const double sx = x + (i + 0.5) / kCoverageSamples, sy = y + (j + 0.5) / kCoverageSamples;
          const double d[3] = {-(sx / out.width * 2 - 1) * aspect * tanHalf, -(1 - sy / out.height * 2) * tanHalf, 1.0};
          const double rhs[3] = {eye[0], eye[1], eye[2] - c.depth};
          double s[3];
          // u m0 + v m1 + s (-d) = eye - position
          if (!Solve(m0, m1, d, rhs, s) || s[2] <= 0) continue;
          if (std::fabs(s[0]) <= 1 && std::fabs(s[1]) <= 1) {
            ++in;
            AddSample(base, s[0], s[1], area);
          }
        }
      const double sx = x + 0.5, sy = y + 0.5;
      const double d[3] = {-(sx / out.width * 2 - 1) * aspect * tanHalf, -(1 - sy / out.height * 2) * tanHalf, 1.0};
      const double rhs[3] = {eye[0], eye[1], eye[2] - c.depth};
      double s[3];
      if (!in || !Solve(m0, m1, d, rhs, s)) continue;
      centre[0] = s[0], centre[1] = s[1];
      double next[2][2] = {{s[0], s[1]}, {s[0], s[1]}};
      for (int k = 0; k < 2; ++k) {
        const double nx = sx + (k == 0), ny = sy + (k == 1);
        const double dn[3] = {-(nx / out.width * 2 - 1) * aspect * tanHalf, -(1 - ny / out.height * 2) * tanHalf, 1.0};
        double sn[3];
        if (Solve(m0, m1, dn, rhs, sn)) next[k][0] = sn[0], next[k][1] = sn[1];
      }
      double picture[4];
      PixelPicture(base, centre, Shrunk(base, centre, next[0], next[1]), area, in, picture);
      Over(want.At(x, y), picture, double(in) / (kCoverageSamples * kCoverageSamples));
    }
  const double psnr = Psnr(got, want);
  std::printf("%s: PSNR %.2f dB\n", c.name, psnr);
  EXPECT_GE(psnr, kMinPsnr) << c.name;
  EXPECT_LT(Psnr(got, base), 30.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Turns, TrackMotionRender3D, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// A compositing parent's motion places the composite of its children: in
// 2-D its box (horizontal values fractions of the half width) moves and
// scales the child's picture; a parent in 3-D carries its children, here
// turned about the vertical axis, through the scanline renderer.
class TrackMotionRenderParent : public TrackMotionRender3D {};

TEST_F(TrackMotionRenderParent, TheParentsMotionPlacesItsChildren) {
  REQUIRE_FRAME_FIXTURES();
  for (const bool threeD : {false, true}) {
    SCOPED_TRACE(threeD ? "3-D parent" : "2-D parent");
    frametest::ManagerScope manager;
    enginetest::ServicesScope services(0);
    EngineProject project(manager.get());
    const OutputFormat& out = kWide.output;
    project.SetOutput(out);
    QZTRACK* parent = project.AddTrack(1.0f);
    QZTRACK* child = project.AddTrack(1.0f);
    ASSERT_NE(child, nullptr);
    QZMEDIA* media = project.AddMedia(kWide.name, out.width, out.height, out.pixelAspect, 1);
    ASSERT_NE(media, nullptr);
    project.AddEvent(child, media, 0, 2 * kSecond, 0);
    project.Finish();
    const Picture base = RenderPicture(project.get());
    ASSERT_EQ(base.width, out.width);
    parent->video.switches |= QZVIDEOTRACK_F_PARENT;
    child->video.compositingLevel = 1;
    auto* set = new TrackMotionData{};
    ASSERT_EQ(TrackMotion_Init(set, parent, 1.0, TRUE, FALSE), S_OK);
    parent->video.blocks[1].motion = set;
    tBOUNDINGEDITBOX box;
    box.SetToDefault();
    const double aspect = out.pixelAspect * out.width / out.height;
    if (threeD) {
      parent->video.blocks[1].mode = kCompositing3DSourceAlpha;
      box.rotation.y = 30 * kPi / 180.0;
    } else {
      box.size.x = 0.5, box.size.y = 0.6, box.position.x = 0.2, box.position.y = -0.1;
    }
    TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &box, FALSE);
    QZCAMERASETTINGS camera;  // the frame fills the view from 3 half-heights away
    camera.Init(2 * std::atan(1.0 / 3.0), 1);
    Project_SetCameraSettings(project.get(), &camera);
    project.Finish();
    const Picture got = RenderPicture(project.get());
    ASSERT_EQ(got.width, out.width);
    Picture want = Blank(out.width, out.height, std::array<double, 4>{}.data());
    const Frame f{aspect, out.width, out.height};
    if (!threeD) {
      const Box2D b{0.5 * aspect, 0.6, 0.2 * aspect, -0.1, 0, 0, 0};
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          double u, v;
          const double cover = Cover(f, b, x, y, &u, &v);
          if (cover <= 0) continue;
          double picture[4];
          Unmoved(base, u, v, picture);
          Over(want.At(x, y), picture, cover);
        }
    } else {
      // The child fills the frame in the parent's space: the plane's axes are the
      // frame's turned about y.
      const double a = box.rotation.y;
      const double m0[3] = {std::cos(a) * aspect, 0, -std::sin(a) * aspect}, m1[3] = {0, 1, 0};
      const double tanHalf = 1.0 / 3.0;
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          auto hit = [&](double sx, double sy, double s[3]) {
            const double d[3] = {-(sx / out.width * 2 - 1) * aspect * tanHalf, -(1 - sy / out.height * 2) * tanHalf,
                                 1.0};
            const double rhs[3] = {0, 0, 3.0};
            return Solve(m0, m1, d, rhs, s) && s[2] > 0 && std::fabs(s[0]) <= 1 && std::fabs(s[1]) <= 1;
          };
          int in = 0;
          double s[3];
          double area[4] = {0, 0, 0, 0};
          for (int j = 0; j < kCoverageSamples; ++j)
            for (int i = 0; i < kCoverageSamples; ++i)
              if (hit(x + (i + 0.5) / kCoverageSamples, y + (j + 0.5) / kCoverageSamples, s)) {
                ++in;
                AddSample(base, s[0], s[1], area);
              }
          if (!in) continue;
          const double d[3] = {-((x + 0.5) / out.width * 2 - 1) * aspect * tanHalf,
                               -(1 - (y + 0.5) / out.height * 2) * tanHalf, 1.0};
          const double rhs[3] = {0, 0, 3.0};
          if (!Solve(m0, m1, d, rhs, s)) continue;
          double next[2][2] = {{s[0], s[1]}, {s[0], s[1]}};
          for (int k = 0; k < 2; ++k) {
            const double nx = x + 0.5 + (k == 0), ny = y + 0.5 + (k == 1);
            const double dn[3] = {-(nx / out.width * 2 - 1) * aspect * tanHalf, -(1 - ny / out.height * 2) * tanHalf,
                                  1.0};
            double sn[3];
            if (Solve(m0, m1, dn, rhs, sn)) next[k][0] = sn[0], next[k][1] = sn[1];
          }
          double picture[4];
          PixelPicture(base, s, Shrunk(base, s, next[0], next[1]), area, in, picture);
          Over(want.At(x, y), picture, double(in) / (kCoverageSamples * kCoverageSamples));
        }
    }
    const double psnr = Psnr(got, want);
    std::printf("%s parent: PSNR %.2f dB\n", threeD ? "3-D" : "2-D", psnr);
    EXPECT_GE(psnr, kMinPsnr);
    EXPECT_LT(Psnr(got, base), 30.0);
  }
}

}  // namespace
