/*
 * Draws a set of textured layers as one view. Render makes sure the graph, the renderer and one
 * shader per layer exist, gives the shaders this frame's pictures and compares a flat list of
 * numbers from Shape with the list of the last filing. When the two differ, File builds a BSP,
 * walks it through AddNode into the graph and deletes it. The layer's index ties these steps
 * together: it travels through the BSP as a polygon's owner and picks the shader on the way out.
 */
#include "video/scene3d/scene3d.h"

#include <cmath>
#include <new>

#include "video/scene3d/layerbsp.h"
#include "video/scene3d/scanlinerenderer.h"
#include "video/scene3d/scenegraph.h"
#include "video/scene3d/surfaceshader.h"
#include "video/scene3d/trackshader.h"

namespace {

struct Unit {
  double x, y, u, v;
};
constexpr Unit kUnitSquare[4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};

struct WalkState {
  CQzProceduralSceneGraph* scene;
  const std::vector<IQzSurfaceShader*>* shaders;
};

// The order in which the walk calls this becomes the filing order in the graph; the first failure
// is handed back to the walk.
HRESULT AddNode(LayerBspNode* node, void*, void* user, void*) {
  auto* w = static_cast<WalkState*>(user);
  for (const BspPolygon& p : node->polygons) {
    if (p.flags & kBspNotDrawn) continue;
    // A shadow polygon's owner is its occluder: the occluder's picture, cast
    // from the light onto the receiver, is laid over the receiver.
    const size_t owner = reinterpret_cast<size_t>(p.owner);
    const HRESULT hr = w->scene->AddBspPolygon(&p, (*w->shaders)[owner]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

Scene3DContext::~Scene3DContext() {
  for (IQzSurfaceShader* s : shaders_) s->Release();
  if (renderer_) renderer_->Release();
  if (scene_) scene_->Release();
}

// Shaders are added here and not dropped before the destructor: after a frame of 5 layers, one of
// 3 still finds 5. Layer i therefore keeps shader i, and a scene that is reused still refers to
// live shaders.
HRESULT Scene3DContext::Ensure(int count) {
  if (!scene_) {
    const HRESULT hr = CQzProceduralSceneGraph::Create(&scene_);
    if (FAILED(hr)) return hr;
  }
  if (!renderer_) {
    const HRESULT hr = ScanlineRenderer_Create(&renderer_);
    if (FAILED(hr)) return hr;
  }
  try {
    while (static_cast<int>(shaders_.size()) < count) {
      IQzSurfaceShader* s = nullptr;
      HRESULT hr = TrackShader_Create(&s);
      if (FAILED(hr)) return hr;
      shaders_.push_back(s);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int32_t Scene3DContext::FiledPolygons() const { return scene_ ? scene_->Rows().Filed() : 0; }

// Neither value enters Shape, so a change reaches the shaders with the next Render without filing
// the scene again.
void Scene3DContext::SetAreaSampling(IUnknown* provider, BOOL area) {
  provider_ = provider;
  area_ = area;
}

// Everything the filed scene follows from, but the pictures: when it is the
// same, the scene graph already holds this frame's polygons.
void Scene3DContext::Shape(std::vector<double>* out, const Scene3DLayer* layers, int count,
                           const Scene3DCamera& camera, const double* light, int32_t viewIndex, int32_t viewCount,
                           const Scene3DTarget& target) const {
  out->clear();
  // One layer without a light gives 1 + 18 + 6 + 1 + 5 = 31 numbers, with a light 35. The count in
  // front and the 0 or 1 before the light fix where each later number stands.
  out->push_back(count);
  for (int i = 0; i < count; ++i) {
    const Scene3DLayer& l = layers[i];
    out->insert(out->end(), &l.matrix.m[0][0], &l.matrix.m[0][0] + 16);
    out->push_back(l.key);
    out->push_back(l.notDrawn ? 1 : 0);
  }
  out->insert(out->end(), camera.eye, camera.eye + 3);
  out->push_back(camera.fieldOfView);
  out->push_back(camera.interaxial);
  out->push_back(camera.convergence);
  out->push_back(light ? 1 : 0);
  if (light) out->insert(out->end(), light, light + 4);
  out->push_back(viewIndex);
  out->push_back(viewCount);
  out->push_back(target.width);
  out->push_back(target.height);
  out->push_back(target.pixelAspect);
}

// Files the layers' quads in a new BSP (with their shadows) and walks it
// into the scene graph, back to front from the camera.
HRESULT Scene3DContext::File(const Scene3DLayer* layers, int count, const Scene3DCamera& camera, const double* light,
                             int32_t viewIndex, int32_t viewCount, const Scene3DTarget& target) {
  LayerBspNode* root = nullptr;
  HRESULT hr = LayerBsp_Create(&root, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BspPolygon* quad = new (std::nothrow) BspPolygon{};
  if (!quad) {
    LayerBsp_Delete(root, nullptr);
    return E_OUTOFMEMORY;
  }
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    const Scene3DLayer& layer = layers[i];
    *quad = BspPolygon{};
    for (int k = 0; k < 4; ++k) {
      const double p[4] = {kUnitSquare[k].x, kUnitSquare[k].y, 0.0, 1.0};
      double t[4];
      SceneMatrix_Transform(t, &layer.matrix, p);
      BspVertex& v = quad->v[k];
      v.x = t[0] / t[3];
      v.y = t[1] / t[3];
      v.z = t[2] / t[3];
      v.w = 1.0;
      v.u = kUnitSquare[k].u;
      v.v = kUnitSquare[k].v;
      v.q = 1.0;
      v.weight = 1.0;
    }
    quad->count = 4;
    quad->key = layer.key;
    quad->casterKey = layer.key;
    quad->owner = reinterpret_cast<void*>(static_cast<size_t>(i));
    quad->flags = layer.notDrawn ? static_cast<uint32_t>(kBspNotDrawn) : 0u;
    // A layer without area (scaled to nothing) takes no part.
    if (!BspPolygon_ComputeNormal(quad)) continue;
    quad->flags |= kBspNormalSet;
    hr = LayerBsp_Insert(root, quad, FALSE);
  }
  delete quad;
  if (SUCCEEDED(hr)) hr = LayerBsp_Insert(root, nullptr, TRUE);
  if (SUCCEEDED(hr) && light) hr = LayerBsp_CastShadows(root, light);
  if (SUCCEEDED(hr)) {
    QZMATRIXDP view;
    Scene3D_ViewMatrix(&view, camera, viewIndex, viewCount);
    // View and viewport have to be in place before the walk, because the graph projects a polygon
    // the moment it is added. Mode 0 files into the row table, and flags 0 leave clipping on.
    scene_->Clear();
    scene_->SetMode(0, 0);
    scene_->SetViewMatrix(&view);
    const SceneViewport viewport{target.width, target.height, target.pixelAspect,
                                 camera.fieldOfView > 0 ? camera.fieldOfView : kScene3DDefaultFieldOfView, 1.0};
    scene_->SetViewport(&viewport);
    QZMATRIXDP inverse;
    SceneMatrix_Invert(&inverse, &view);
    // The viewpoint is read from the inverted view, not from camera.eye, so that a stereoscopic
    // shift also counts in the back-to-front order.
    const double eye[3] = {inverse.m[0][3], inverse.m[1][3], inverse.m[2][3]};
    WalkState walk{scene_, &shaders_};
    hr = LayerBsp_Walk(root, eye, AddNode, &walk, nullptr, 1, 0, 1);
    if (SUCCEEDED(hr)) hr = S_OK;
  }
  LayerBsp_Delete(root, nullptr);
  return hr;
}

HRESULT Scene3DContext::Render(const Scene3DLayer* layers, int count, const Scene3DCamera& camera, const double* light,
                               int32_t viewIndex, int32_t viewCount, const Scene3DTarget& target) {
  HRESULT hr = Ensure(count);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < count; ++i) {
    const Scene3DLayer& layer = layers[i];
    TrackShader_SetPixels(shaders_[i], layer.pixels, layer.stride, layer.pixelType, layer.width, layer.height,
                          provider_, area_);
  }
  std::vector<double> shape;
  try {
    Shape(&shape, layers, count, camera, light, viewIndex, viewCount, target);
  } catch (const std::bad_alloc&) {
    shape.clear();
  }
  // An empty list means that Shape ran out of memory, and the scene is then filed without
  // comparing. filed_ is cleared before File touches the graph, so a failure halfway leaves no
  // list that a later frame could match against a half-filled graph.
  if (shape.empty() || shape != filed_) {
    filed_.clear();
    ++filings_;
    hr = File(layers, count, camera, light, viewIndex, viewCount, target);
    if (SUCCEEDED(hr)) filed_.swap(shape);
  }
  if (SUCCEEDED(hr)) {
    // The full mask replaces every flag, which also clears the kSceneRenderNoCoverage bit a new
    // renderer starts with. Depth order stays off, as the walk has already put the polygons back
    // to front.
    renderer_->SetFlags(~0u, target.over ? (kSceneRenderDepthTolerance | kSceneRenderOver) : kSceneRenderDepthTolerance);
    renderer_->SetScene(scene_);
    hr = renderer_->Render(target.pixels, target.width, target.height, target.stride, target.pixelType, 0.0, nullptr,
                           1, 0);
    renderer_->SetScene(nullptr);
  }
  // Runs after a failed filing or render too: the pictures belong to the caller, and the shaders
  // outlive this call.
  for (int i = 0; i < count; ++i) TrackShader_SetPixels(shaders_[i], nullptr, 0, 0, 0, 0, nullptr, FALSE);
  return hr;
}

void Scene3D_ViewMatrix(QZMATRIXDP* out, const Scene3DCamera& camera, int32_t viewIndex, int32_t viewCount) {
  SceneMatrix_Translation(out, -camera.eye[0], -camera.eye[1], -camera.eye[2]);
  if (viewCount == 2 && (camera.interaxial != 0.0 || camera.convergence != 0.0)) {
    const double s = viewIndex == 0 ? 1.0 : -1.0;
    QZMATRIXDP eye;
    SceneMatrix_Identity(&eye);
    eye.m[0][3] = s * camera.interaxial;
    eye.m[0][2] = -s * (0.5 * camera.interaxial + camera.convergence);
    SceneMatrix_Concatenate(out, &eye, out);
  }
}

void Scene3D_FullFrameMatrix(QZMATRIXDP* out, int32_t width, int32_t height, double pixelAspect) {
  // A 1920 x 1080 output with square pixels gives 1920 * 1 / 1080 = 1.78, so x runs from -1.78 to
  // 1.78 while y keeps -1 to 1.
  const double aspect = height > 0 ? width * (pixelAspect > 0 ? pixelAspect : 1.0) / height : 1.0;
  SceneMatrix_Scale(out, aspect, 1.0, 1.0);
}

Scene3DCamera Scene3D_DefaultCamera(double fieldOfView) {
  const double fov = fieldOfView > 0 ? fieldOfView : kScene3DDefaultFieldOfView;
  Scene3DCamera c{};
  // From here half the field of view spans y = 0 to 1 in the plane z = 0: a field of 90 degrees
  // puts the eye at z = 1.
  c.eye[2] = 1.0 / std::tan(0.5 * fov);
  c.fieldOfView = fov;
  return c;
}
