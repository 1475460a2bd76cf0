/*
 * Drives the procedural scene graph through its public calls and checks what comes back out.
 * Polygons go in either already projected or as layer corners that the graph projects and clips,
 * and are read back as entries of the row table, as spans of one row or as triangles. The mode
 * decides which way out works: mode 0 serves the row queries, mode 1 the triangle query, and mode
 * 2 refuses projected polygons. Tests that add layers set the view matrix and the viewport first,
 * since projection and clipping depend on both.
 */
#include "video/scene3d/scenegraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "video/scene3d/scene3d.h"

namespace {

// Holds the reference that Create returns and gives it back at scope end, so a test left early by
// a failing ASSERT still releases its graph.
struct SceneRef {
  CQzProceduralSceneGraph* scene = nullptr;
  SceneRef() { EXPECT_EQ(CQzProceduralSceneGraph::Create(&scene), S_OK); }
  ~SceneRef() { scene->Release(); }
  CQzProceduralSceneGraph* operator->() const { return scene; }
};

// Corners run from (x0, y0) along the top and back along the bottom, with y growing downwards as
// rows do. A w of 1 everywhere means no perspective.
std::vector<SceneVertex> Rect(double x0, double y0, double x1, double y1) {
  std::vector<SceneVertex> v(4);
  const double c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int i = 0; i < 4; ++i) {
    v[i] = SceneVertex{};
    v[i].x = c[i][0];
    v[i].y = c[i][1];
    v[i].z = 0.5;
    v[i].w = 1;
    v[i].weight = 1;
    // The first two values run 0 to 1 across and down the quad: corners 0 to 3 get (0,0), (1,0),
    // (1,1) and (0,1).
    v[i].attr[0][0] = i == 1 || i == 2;
    v[i].attr[0][1] = i >= 2;
    v[i].attr[0][2] = 1;
  }
  return v;
}

// Opens a cursor directly at the row, without walking there from row 0, and reads until NextSpan
// returns something other than S_OK. An empty result means nothing crosses the row.
std::vector<ScanlineSpan> RowSpans(CQzProceduralSceneGraph* scene, int row) {
  ScanlineCursor* c = nullptr;
  EXPECT_EQ(scene->BeginRows(&c, row), S_OK);
  std::vector<ScanlineSpan> spans;
  ScanlineSpan s{};
  while (scene->NextSpan(&s, nullptr, c) == S_OK) spans.push_back(s);
  scene->EndRows(c);
  return spans;
}

TEST(SceneRowTable, ADuplicateKeyIsRefusedAndNothingIsFiled) {
  SceneRowTable table;
  ScenePolygon p{};
  p.firstRow = 3;
  EXPECT_EQ(table.Insert(0, p), S_OK);
  EXPECT_EQ(table.Insert(1, p), S_OK);
  // Key 1 is already in the bucket of row 3. The refusal must leave the count at 2.
  EXPECT_EQ(table.Insert(1, p), QZ_E_DUPLICATEKEY);
  EXPECT_EQ(QZ_E_DUPLICATEKEY, static_cast<HRESULT>(0x8004E0A9));
  EXPECT_EQ(table.Filed(), 2);
  p.firstRow = 3 + kSceneRowBuckets;  // the same bucket
  // The polygons start on different rows but share a bucket, and keys are compared per bucket, so
  // key 0 collides.
  EXPECT_EQ(table.Insert(0, p), QZ_E_DUPLICATEKEY);
  p.firstRow = 4;  // another bucket: the key is free there
  EXPECT_EQ(table.Insert(0, p), S_OK);
  int inBucket = 0;
  // Walks the chain itself, so an entry linked in despite the refusal would show even if the count
  // were right.
  for (auto* e = table.Bucket(3); e; e = e->next) ++inBucket;
  EXPECT_EQ(inBucket, 2);
}

TEST(SceneGraph, ProjectedPolygonsGetRowsAndSequenceNumbers) {
  SceneRef s;
  std::vector<SceneVertex> r = Rect(2, 10.0, 8, 20.0);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  r = Rect(2, -5.0, 8, 3.0);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  r = Rect(2, 700.2, 8, 710.0);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  // The references point at entries of the table, so they are read before Clear empties it.
  const ScenePolygon& a = s->Rows().Bucket(10)->polygon;
  EXPECT_EQ(a.firstRow, 10);
  EXPECT_EQ(a.endRow, 20);
  EXPECT_EQ(a.sequence, 0);
  const ScenePolygon& b = s->Rows().Bucket(0)->polygon;
  EXPECT_EQ(b.firstRow, 0) << "a top above the picture starts at row 0";
  EXPECT_EQ(b.sequence, 1);
  ASSERT_NE(s->Rows().Bucket(700 - kSceneRowBuckets), nullptr);
  // 700.2 starts in row 700, and with 512 buckets 700 - 512 = 188.
  EXPECT_EQ(s->Rows().Bucket(188)->polygon.sequence, 2);
  s->Clear();
  EXPECT_EQ(s->Rows().Filed(), 0);
  r = Rect(2, 10.0, 8, 20.0);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  EXPECT_EQ(s->Rows().Bucket(10)->polygon.sequence, 0) << "numbering starts again after Clear";
  // The vector holds only 4 vertices, so this relies on the count being refused before any vertex
  // is read.
  EXPECT_EQ(s->AddProjectedPolygon(r.data(), 9, 1, nullptr), E_UNEXPECTED);
  s->SetMode(2, 0);
  EXPECT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), E_UNEXPECTED);
}

TEST(SceneGraph, LayersBehindTheCameraOrOutsideTheViewFileNothing) {
  SceneRef s;
  const Scene3DCamera camera = Scene3D_DefaultCamera(0);
  QZMATRIXDP view;
  Scene3D_ViewMatrix(&view, camera, 0, 1);
  s->SetViewMatrix(&view);
  const SceneViewport vp{64, 48, 1.0, camera.fieldOfView, 1.0};
  ASSERT_EQ(s->SetViewport(&vp), S_OK);
  // A refused null leaves the earlier viewport in force, which the width of 64 read back below
  // confirms.
  EXPECT_EQ(s->SetViewport(nullptr), E_UNEXPECTED);
  // Builds a 2 x 2 square centred on (x, 0) at depth z, eight doubles a corner with the position
  // in the first four. The temporary vector lives until the end of the call it is passed to.
  auto layer = [](double x, double z) {
    std::vector<double> v;
    const double c[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (auto& p : c) v.insert(v.end(), {p[0] + x, p[1], z, 1, 0, 0, 1, 1});
    return v;
  };
  // S_FALSE is a success code: a layer that cannot be seen is no error, it only files nothing.
  EXPECT_EQ(s->AddLayerPolygon(layer(0, 10).data(), 4, nullptr), S_FALSE) << "behind the camera";
  EXPECT_EQ(s->AddLayerPolygon(layer(40, 0).data(), 4, nullptr), S_FALSE) << "outside the view";
  EXPECT_EQ(s->Rows().Filed(), 0);
  EXPECT_EQ(s->AddLayerPolygon(layer(0, 0).data(), 4, nullptr), S_OK);
  EXPECT_EQ(s->Rows().Filed(), 1);
  const ScenePolygon& p = s->Rows().Bucket(0)->polygon;
  // The full-height layer seen from the default camera spans rows 0 .. 48.
  EXPECT_EQ(p.firstRow, 0);
  EXPECT_EQ(p.endRow, 48);
  std::vector<double> many(8 * 37, 0.0);
  EXPECT_EQ(s->AddLayerPolygon(many.data(), 37, nullptr), E_UNEXPECTED);
  SceneViewport out{};
  EXPECT_EQ(s->GetViewport(&out), S_OK);
  EXPECT_EQ(out.width, 64);
  EXPECT_EQ(s->GetViewport(nullptr), E_INVALIDARG);
}

// With a half-height of 1 the view is 64 / 48 = 1.33 wide to each side. The view's corner (1.33,
// 1) gives 1.33 / 2.5 + 1 / 1.9 = 1.06 on the diamond's edge equation, just outside it, so each
// view corner is cut off and 8 corners remain. A larger diamond would contain the view and leave
// 4.
TEST(SceneGraph, AQuadClippedIntoManyCornersIsFannedIntoTriangles) {
  SceneRef s;
  const Scene3DCamera camera = Scene3D_DefaultCamera(0);
  QZMATRIXDP view;
  Scene3D_ViewMatrix(&view, camera, 0, 1);
  s->SetViewMatrix(&view);
  const SceneViewport vp{64, 48, 1.0, camera.fieldOfView, 1.0};
  s->SetViewport(&vp);
  // A diamond larger than the view: clipped by the four side planes into an octagon (8 corners).
  std::vector<double> v;
  const double c[4][2] = {{0, 1.9}, {2.5, 0}, {0, -1.9}, {-2.5, 0}};
  for (auto& p : c) v.insert(v.end(), {p[0], p[1], 0, 1, 0, 0, 1, 1});
  ASSERT_EQ(s->AddLayerPolygon(v.data(), 4, nullptr), S_OK);
  EXPECT_EQ(s->Rows().Filed(), 1);
  EXPECT_EQ(s->Rows().Bucket(0)->polygon.count, 8);
  // A polygon of 12 corners inside the view becomes ten triangles.
  s->Clear();
  v.clear();
  // A radius of 0.5 keeps the shape clear of the side planes, so clipping adds no corners and the
  // fan gives 12 - 2 = 10 triangles.
  for (int i = 0; i < 12; ++i) {
    const double a = i * 2 * 3.14159265358979 / 12;
    v.insert(v.end(), {0.5 * std::cos(a), 0.5 * std::sin(a), 0, 1, 0, 0, 1, 1});
  }
  ASSERT_EQ(s->AddLayerPolygon(v.data(), 12, nullptr), S_OK);
  EXPECT_EQ(s->Rows().Filed(), 10);
}

// From 2.7 to 10.3 the touched columns are 2 up to but not including 11. Wholly covered are 3 to
// 9, so 7 columns.
TEST(ScanlineQuery, AnAlignedRectangleGivesItsTouchedAndCoveredColumns) {
  SceneRef s;
  std::vector<SceneVertex> r = Rect(2.7, 5.0, 10.3, 10.0);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  const std::vector<ScanlineSpan> spans = RowSpans(s.scene, 6);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].firstColumn, 2);
  EXPECT_EQ(spans[0].endColumn, 11);
  EXPECT_EQ(spans[0].coveredFirst, 3);
  EXPECT_EQ(spans[0].coveredCount, 7);
  // The y values are offsets inside the row: 0 to 1 means the span fills its full height.
  EXPECT_DOUBLE_EQ(spans[0].L0.y, 0.0);
  EXPECT_DOUBLE_EQ(spans[0].L1.y, 1.0);
  EXPECT_TRUE(RowSpans(s.scene, 10).empty());
  EXPECT_TRUE(RowSpans(s.scene, 4).empty());
}

// The top edge at 5.25 leaves the upper quarter of row 5 empty, so no column there is covered
// whole although the span is 8 columns wide.
TEST(ScanlineQuery, ThePartialFirstRowHasNoCoveredColumns) {
  SceneRef s;
  std::vector<SceneVertex> r = Rect(2.0, 5.25, 10.0, 9.0);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  const std::vector<ScanlineSpan> spans = RowSpans(s.scene, 5);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_DOUBLE_EQ(spans[0].L0.y, 0.25);
  EXPECT_EQ(spans[0].coveredCount, 0);
}

// The corner at y = 6.5 changes the slope of one side inside row 6, which therefore splits into a
// span above and one below it. Rows 4 and 9 have straight sides throughout.
TEST(ScanlineQuery, ATriangleGivesTwoSpansOnTheRowOfItsMiddleCorner) {
  SceneRef s;
  // Rect only supplies w, weight and attributes here; three positions are replaced and the fourth
  // vertex is not passed.
  std::vector<SceneVertex> r = Rect(0, 0, 1, 1);
  r[0].x = 5;
  r[0].y = 2;
  r[1].x = 12;
  r[1].y = 6.5;
  r[2].x = 3;
  r[2].y = 11;
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 3, 1, nullptr), S_OK);
  EXPECT_EQ(RowSpans(s.scene, 6).size(), 2u);
  EXPECT_EQ(RowSpans(s.scene, 4).size(), 1u);
  EXPECT_EQ(RowSpans(s.scene, 9).size(), 1u);
}

TEST(ScanlineQuery, AnEdgeOnPolygonGivesNoSpansAndHidesNothing) {
  SceneRef s;
  std::vector<SceneVertex> flat = Rect(1, 7.0, 20, 7.0);
  ASSERT_EQ(s->AddProjectedPolygon(flat.data(), 4, 1, nullptr), S_OK);
  std::vector<SceneVertex> r = Rect(1, 7.0, 20, 12.0);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  const std::vector<ScanlineSpan> spans = RowSpans(s.scene, 7);
  ASSERT_EQ(spans.size(), 1u);
  // The flat polygon took number 0 although it yields no span, so the one found is number 1.
  EXPECT_EQ(spans[0].sequence, 1);
}

TEST(ScanlineQuery, PolygonsFarDownAreFoundAtTheirOwnRows) {
  SceneRef s;
  std::vector<SceneVertex> low = Rect(0, 700, 4, 702);
  ASSERT_EQ(s->AddProjectedPolygon(low.data(), 4, 1, nullptr), S_OK);
  std::vector<SceneVertex> tall = Rect(10, 100, 14, 900);
  ASSERT_EQ(s->AddProjectedPolygon(tall.data(), 4, 1, nullptr), S_OK);
  // Bucket 188 also holds the polygon that starts at row 700, so the query has to compare the real
  // first row and not only the bucket.
  EXPECT_EQ(RowSpans(s.scene, 188).size(), 1u) << "only the tall one: the low one's bucket is 188";
  EXPECT_EQ(RowSpans(s.scene, 600).size(), 1u) << "BeginRows past 512 finds the tall one";
  EXPECT_EQ(RowSpans(s.scene, 701).size(), 2u);
  // Walking row by row from 0 meets the low one at 700, once.
  ScanlineCursor* c = nullptr;
  ASSERT_EQ(s->BeginRows(&c, 0), S_OK);
  int spansAt700 = -1, maxSpans = 0;
  // Row 612 maps to bucket 100 again, where the tall polygon is filed. Had the walk picked it up
  // twice, row 700 would count 3. The loop runs past row 900 to cover the rows after its end as
  // well.
  for (int row = 0; row < 905; ++row) {
    ScanlineSpan span{};
    int n = 0;
    while (s->NextSpan(&span, nullptr, c) == S_OK) ++n;
    if (row == 700) spansAt700 = n;
    maxSpans = std::max(maxSpans, n);
    s->NextRow(c);
  }
  s->EndRows(c);
  EXPECT_EQ(spansAt700, 2);
  EXPECT_EQ(maxSpans, 2);
  s->SetMode(1, 0);
  EXPECT_EQ(s->BeginRows(&c, 0), E_UNEXPECTED);
  // The pointer still held the closed cursor, so the refusal must have cleared it.
  EXPECT_EQ(c, nullptr);
}

TEST(GeometryQuery, PolygonsOfTheListAreFannedAndARowTableSceneHasNone) {
  SceneRef s;
  std::vector<SceneVertex> r = Rect(0, 0, 4, 4);
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  IQzGeometryQuery* g = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_IQzGeometryQuery, reinterpret_cast<void**>(&g)), S_OK);
  // Three corners of eight doubles, so tri[8] is the x of the second corner.
  double tri[24];
  TriangleCursor* c = g->BeginTriangles();
  EXPECT_EQ(g->NextTriangle(c, tri, 0), S_FALSE) << "mode 0 keeps no polygon list";
  g->EndTriangles(c);
  s->SetMode(1, 0);
  // Added again because the first copy went into the row table, which the triangle query does not
  // read.
  ASSERT_EQ(s->AddProjectedPolygon(r.data(), 4, 1, nullptr), S_OK);
  c = g->BeginTriangles();
  int count = 0;
  while (g->NextTriangle(c, tri, 3) == S_OK) {
    EXPECT_EQ(tri[0], r[0].x);
    // Each triangle starts at corner 0 and takes the next pair: (0,1,2), then (0,2,3).
    EXPECT_EQ(tri[8], r[count + 1].x);
    ++count;
  }
  EXPECT_EQ(count, 2);
  g->EndTriangles(c);
  g->Release();
  // Starts as a non-null value so that the failed query is seen to clear it.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(s->QueryInterface(IID_IStream, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
