// One 3-D compositing scene: the pictures of the layers of a 3-D parent,
// each a textured unit square (-1..1, v = 0 on top) carried into the
// parent's space by its matrix, filed in the layer BSP (which splits
// layers that cut each other and, with a light, adds the shadows they cast:
// an occluder's picture cast from the light onto each layer behind it and
// laid over that layer), walked back to front from the camera into the
// procedural scene graph and drawn by the anti-aliased scanline renderer. The camera sits at its eye
// point looking down -z; a stereoscopic pair shifts it by the interaxial
// distance and turns it toward the convergence distance.
//
// A context keeps its scene graph, renderer and shaders from one frame to
// the next, and the scene filed in the graph too while the layers' places
// (their matrices, keys and shadow flags), the light, the camera, the view
// and the target's shape stay as they were: only the layers' pictures are
// then handed to the shaders anew. One context renders on one thread at a
// time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "video/scene3d/scenematrix.h"

struct IQzSurfaceShader;
struct IQzSceneRenderer;
class CQzProceduralSceneGraph;

// Field of view of a camera whose value is 0: tan(fov / 2) = 1/3, so a
// full-frame layer fills the frame seen from z = 3.
constexpr double kScene3DDefaultFieldOfView = 0.64350110879328437;

struct Scene3DLayer {
  QZMATRIXDP matrix;        // unit square to the parent's space
  const void* pixels;       // row 0 the top row shown
  int32_t stride;
  int32_t pixelType;        // 28, 29 or 32
  int32_t width, height;
  int32_t key;              // drawing order: larger keys are drawn later among coplanar layers
  BOOL notDrawn;            // casts shadows but is not drawn
};

struct Scene3DCamera {
  double eye[3];
  double fieldOfView;       // vertical, radians; 0: the default
  double interaxial;        // stereoscopic eye distance
  double convergence;
};

struct Scene3DTarget {
  void* pixels;             // row 0 the top row shown
  int32_t width, height;
  int32_t stride;
  int32_t pixelType;        // 28, 29 or 32
  double pixelAspect;
  BOOL over;                // composite over what the target holds
};

class Scene3DContext {
 public:
  Scene3DContext() = default;
  ~Scene3DContext();
  Scene3DContext(const Scene3DContext&) = delete;
  Scene3DContext& operator=(const Scene3DContext&) = delete;

  // Renders the layers into the target for view `viewIndex` of `viewCount`;
  // `light` null for no shadows.
  HRESULT Render(const Scene3DLayer* layers, int count, const Scene3DCamera& camera, const double* light,
                 int32_t viewIndex, int32_t viewCount, const Scene3DTarget& target);
  // Polygons the last render filed in the scene graph.
  int32_t FiledPolygons() const;
  // Area sampling of the track shaders from the next render: with `area`
  // and a support `provider` (held by the caller while the context renders)
  // a shrunk layer is averaged over each pixel's footprint.
  void SetAreaSampling(IUnknown* provider, BOOL area);
  // Renders that filed the scene anew (the others reused it).
  int64_t Filings() const { return filings_; }

 private:
  HRESULT Ensure(int count);
  HRESULT File(const Scene3DLayer* layers, int count, const Scene3DCamera& camera, const double* light,
               int32_t viewIndex, int32_t viewCount, const Scene3DTarget& target);
  void Shape(std::vector<double>* out, const Scene3DLayer* layers, int count, const Scene3DCamera& camera,
             const double* light, int32_t viewIndex, int32_t viewCount, const Scene3DTarget& target) const;

  CQzProceduralSceneGraph* scene_ = nullptr;
  IQzSceneRenderer* renderer_ = nullptr;
  std::vector<IQzSurfaceShader*> shaders_;
  IUnknown* provider_ = nullptr;  // not referenced
  BOOL area_ = FALSE;
  std::vector<double> filed_;     // the shape of the scene filed (empty: none)
  int64_t filings_ = 0;
};

// The camera's view matrix for one view of `viewCount`.
void Scene3D_ViewMatrix(QZMATRIXDP* out, const Scene3DCamera& camera, int32_t viewIndex, int32_t viewCount);
// The matrix of a full-frame layer: the unit square scaled to the output's display aspect.
void Scene3D_FullFrameMatrix(QZMATRIXDP* out, int32_t width, int32_t height, double pixelAspect);
// The camera from which a full-frame layer exactly fills the frame.
Scene3DCamera Scene3D_DefaultCamera(double fieldOfView);
