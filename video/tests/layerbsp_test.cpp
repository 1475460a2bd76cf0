#include "video/scene3d/layerbsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A quad of the layer form from four corners, with its drawing key.
BspPolygon Quad(const double corners[4][3], int key) {
  BspPolygon p{};
  const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    p.v[i] = BspVertex{corners[i][0], corners[i][1], corners[i][2], 1, uv[i][0], uv[i][1], 1, 1};
  }
  p.count = 4;
  p.key = key;
  p.casterKey = key;
  p.owner = reinterpret_cast<void*>(static_cast<intptr_t>(key));
  return p;
}

// The square of half-size s in the plane z = z0.
BspPolygon Flat(double z0, double s, int key, double dx = 0) {
  const double c[4][3] = {{-s + dx, s, z0}, {s + dx, s, z0}, {s + dx, -s, z0}, {-s + dx, -s, z0}};
  return Quad(c, key);
}

// The square of half-size s in the plane x = x0.
BspPolygon Upright(double x0, double s, int key) {
  const double c[4][3] = {{x0, s, -s}, {x0, s, s}, {x0, -s, s}, {x0, -s, -s}};
  return Quad(c, key);
}

struct Visit {
  const BspPolygon* polygon;
  int key;
  uint32_t flags;
  double centre[3];
};

HRESULT Collect(LayerBspNode* node, void*, void* user, void*) {
  auto* out = static_cast<std::vector<Visit>*>(user);
  for (const BspPolygon& p : node->polygons) {
    Visit v{&p, p.key, p.flags, {0, 0, 0}};
    for (int i = 0; i < p.count; ++i) {
      v.centre[0] += p.v[i].x / p.count;
      v.centre[1] += p.v[i].y / p.count;
      v.centre[2] += p.v[i].z / p.count;
    }
    out->push_back(v);
  }
  return S_OK;
}

std::vector<Visit> Walk(LayerBspNode* root, const double eye[3], int order = 1) {
  std::vector<Visit> out;
  EXPECT_GE(LayerBsp_Walk(root, eye, Collect, &out, nullptr, 1, 0, order), 0);
  return out;
}

LayerBspNode* Build(const std::vector<BspPolygon>& polygons) {
  LayerBspNode* root = nullptr;
  EXPECT_EQ(LayerBsp_Create(&root, nullptr, nullptr, 0), S_OK);
  for (const BspPolygon& p : polygons) EXPECT_EQ(LayerBsp_Insert(root, &p, FALSE), S_OK);
  EXPECT_EQ(LayerBsp_Insert(root, nullptr, TRUE), S_OK);
  return root;
}

double Distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(LayerBsp, LayersInOnePlaneShareANodeAndDrawInKeyOrderFromAnySide) {
  LayerBspNode* root = Build({Flat(0, 1, 7), Flat(0, 0.5, 2, 0.3), Flat(0, 0.8, 5)});
  EXPECT_EQ(root->polygons.size(), 3u);
  EXPECT_EQ(root->front, nullptr);
  EXPECT_EQ(root->back, nullptr);
  for (double z : {5.0, -5.0}) {
    const double eye[3] = {0.2, 0.1, z};
    const std::vector<Visit> v = Walk(root, eye);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].key, 2);
    EXPECT_EQ(v[1].key, 5);
    EXPECT_EQ(v[2].key, 7);
  }
  LayerBsp_Delete(root, nullptr);
}

TEST(LayerBsp, CrossingLayersAreCutAndWalkedBackToFront) {
  // The later layer is cut by the plane of the first; the walk then orders
  // the three pieces for every eye off both planes.
  LayerBspNode* root = Build({Flat(0, 1, 0), Upright(0, 1, 1)});
  EXPECT_EQ(LayerBsp_Count(root), 3);
  const double eyes[][3] = {{3, 1, 4}, {-3, 0.5, 4}, {2, -1, -5}, {-2, 2, -3}};
  for (const auto& eye : eyes) {
    const std::vector<Visit> v = Walk(root, eye);
    ASSERT_EQ(v.size(), 3u);
    // Among pieces on the eye's side of both planes... back to front: the
    // piece of the upright layer on the far side of the flat one comes first.
    const double flatSide = eye[2];
    EXPECT_EQ(v[0].key, 1);
    EXPECT_LT(v[0].centre[2] * flatSide, 0) << "the far half of the upright layer first";
    EXPECT_EQ(v[2].key, 1);
    EXPECT_GT(v[2].centre[2] * flatSide, 0) << "the near half last";
    EXPECT_EQ(v[1].key, 0);
  }
  LayerBsp_Delete(root, nullptr);
}

TEST(LayerBsp, ThreeCornersWithinTheToleranceCountAsInThePlane) {
  const double n[3] = {0, 0, 1};
  double c[4][3] = {{-1, 1, 0.0005}, {1, 1, -0.0005}, {1, -1, 0.0009}, {-1, -1, 0.5}};
  BspPolygon tilted = Quad(c, 0);
  EXPECT_EQ(BspPolygon_Classify(n, 0, &tilted), kBspInPlane);
  c[1][2] = 0.002;
  tilted = Quad(c, 0);
  EXPECT_EQ(BspPolygon_Classify(n, 0, &tilted), kBspFront);
  c[3][2] = -0.5;
  tilted = Quad(c, 0);
  EXPECT_EQ(BspPolygon_Classify(n, 0, &tilted), kBspSpanning);
}

TEST(LayerBsp, ClippingKeepsTheFrontPartAndInterpolatesTextureProjectively) {
  BspPolygon p = Flat(0, 1, 0);
  p.v[1].q = p.v[2].q = 2.0;  // u, v of those corners are stored multiplied by q
  p.v[1].u = 2.0;
  p.v[2].u = 2.0;
  p.v[2].v = 2.0;
  const double n[3] = {1, 0, 0};
  BspPolygon out{};
  ASSERT_EQ(BspPolygon_ClipToPlane(&out, &p, n, 0.0), 1);
  ASSERT_EQ(out.count, 4);
  for (int i = 0; i < out.count; ++i) {
    EXPECT_GE(out.v[i].x, -1e-12);
    if (std::fabs(out.v[i].x) < 1e-12) {
      // Halfway along an edge from q = 1 to q = 2: 1/q halfway is 0.75.
      EXPECT_NEAR(out.v[i].q, 1 / 0.75, 1e-12);
      EXPECT_NEAR(out.v[i].u / out.v[i].q, 0.5, 1e-12) << "u/q interpolates linearly";
    }
  }
  const double away[3] = {1, 0, 0};
  EXPECT_EQ(BspPolygon_ClipToPlane(&out, &p, away, 5.0), 0);
}

std::vector<Visit> Shadows(const std::vector<Visit>& all) {
  std::vector<Visit> s;
  for (const Visit& v : all)
    if (v.flags & kBspShadow) s.push_back(v);
  return s;
}

TEST(LayerBsp, ALayerBetweenTheLightAndAnotherCastsAShadowOntoIt) {
  // A small square at z = 1 between the light at z = 5 and a large one at z = 0.
  LayerBspNode* root = Build({Flat(0, 2, 3), Flat(1, 0.5, 4)});
  const double light[3] = {0, 0, 5};
  ASSERT_EQ(LayerBsp_CastShadows(root, light), S_OK);
  const double eye[3] = {0, 0, 10};
  const std::vector<Visit> all = Walk(root, eye);
  const std::vector<Visit> shadows = Shadows(all);
  ASSERT_EQ(shadows.size(), 1u);
  const BspPolygon& s = *shadows[0].polygon;
  EXPECT_EQ(s.key, kBspShadowKey);
  EXPECT_EQ(s.casterKey, 4);
  EXPECT_EQ(s.owner, reinterpret_cast<void*>(4));
  // The occluder's outline seen from the light, on the receiver's plane: half-size 0.5 * 5/4.
  for (int i = 0; i < s.count; ++i) {
    EXPECT_NEAR(s.v[i].z, 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(s.v[i].x), 0.625, 1e-9);
    EXPECT_NEAR(std::fabs(s.v[i].y), 0.625, 1e-9);
  }
  // In the receiver's node the shadow sorts after the receiver (key 3 < 100).
  ASSERT_GE(all.size(), 3u);
  size_t receiver = 0, shadow = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].key == 3) receiver = i;
    if (all[i].flags & kBspShadow) shadow = i;
  }
  EXPECT_GT(shadow, receiver);
  LayerBsp_Delete(root, nullptr);
}

TEST(LayerBsp, AHiddenLayerStillCastsAndNoLightCastsNothing) {
  BspPolygon occluder = Flat(1, 0.5, 4);
  occluder.flags |= kBspNotDrawn;
  LayerBspNode* root = Build({Flat(0, 2, 3), occluder});
  const double eye[3] = {0, 0, 10};
  EXPECT_TRUE(Shadows(Walk(root, eye)).empty()) << "no shadow pass, no shadows";
  const double light[3] = {0.3, -0.2, 6};
  ASSERT_EQ(LayerBsp_CastShadows(root, light), S_OK);
  EXPECT_EQ(Shadows(Walk(root, eye)).size(), 1u);
  LayerBsp_Delete(root, nullptr);
}

TEST(LayerBsp, LayersBesideEachOtherOrOutsideTheVolumeGetNoShadow) {
  LayerBspNode* root = Build({Flat(0, 0.5, 3, 3.0), Flat(1, 0.5, 4, -3.0), Flat(-1, 0.5, 5, 0.0)});
  const double light[3] = {0, 0, 5};
  ASSERT_EQ(LayerBsp_CastShadows(root, light), S_OK);
  const double eye[3] = {0, 0, 10};
  EXPECT_TRUE(Shadows(Walk(root, eye)).empty());
  LayerBsp_Delete(root, nullptr);
}

TEST(LayerBsp, DeletingASubtreeDetachesIt) {
  LayerBspNode* root = Build({Flat(0, 1, 0), Flat(1, 1, 1), Flat(-1, 1, 2)});
  ASSERT_NE(root->front, nullptr);
  ASSERT_NE(root->back, nullptr);
  EXPECT_EQ(LayerBsp_Delete(root, root->front), nullptr);
  EXPECT_EQ(root->front, nullptr);
  EXPECT_EQ(LayerBsp_Count(root), 2);
  LayerBspNode stranger{};
  LayerBsp_Delete(root, &stranger);  // not in the tree: nothing happens
  EXPECT_EQ(LayerBsp_Count(root), 2);
  const double eye[3] = {0, 0, 0.5};
  EXPECT_EQ(Walk(root, eye).size(), 2u);
  LayerBsp_Delete(root, nullptr);
}

}  // namespace
