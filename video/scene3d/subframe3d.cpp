#include "video/scene3d/subframe3d.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/maths/qzeditbox.h"
#include "model/core/project.h"
#include "video/layers/compositingnode.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/scene3d/scene3d.h"
#include "video/scene3d/scene3dstore.h"
#include "video/layers/subframelist.h"
#include "video/layers/trackframe.h"

namespace {

constexpr int32_t kMode3D = 12;

// The project's camera as the record holds it: its field of view and eye
// (the camera's view units are half the scene's), and for a stereoscopic
// pair the eyes' distance and the convergence shift. A record without a
// usable camera (none copied in, an angle of none) looks through the
// default camera, the frame filling a 50-degree view.
Scene3DCamera CameraOf(const SubFrameRecord* record) {
  QZCAMERASETTINGS settings;
  std::memcpy(&settings, record->camera, sizeof(settings));
  if (!Camera_IsUsableFieldOfView(settings.fieldOfView) || !Camera_IsUsablePosition(settings))
    settings.Init(kCameraDefaultFieldOfView, 1);
  Scene3DCamera camera{};
  camera.fieldOfView = settings.fieldOfView;
  camera.eye[0] = 2 * settings.x, camera.eye[1] = 2 * settings.y, camera.eye[2] = 2 * settings.z;
  if (std::isfinite(settings.lensSeparation)) camera.interaxial = settings.lensSeparation;
  if (std::isfinite(settings.depthAdjust)) camera.convergence = settings.depthAdjust;
  return camera;
}

}  // namespace

namespace {

// Where a child's picture goes in its 3-D parent's space: a child in 3-D is
// carried by its own motion box, any other child fills the frame; both then
// by the node's 3-D matrix (the parent-side motion of the 3-D parents above).
void LayerMatrix(QZMATRIXDP* out, const CompositingNode* child, const QZMATRIXDP& frame) {
  QZMATRIXDP node;
  std::memcpy(node.m, child->record->matrix, sizeof(node.m));
  // A record made without motion (a zeroed matrix) stays where it is.
  if (node.m[3][3] == 0.0) SceneMatrix_Identity(&node);
  const MotionLayerRecord& own = child->record->own;
  tBOUNDINGEDITBOX box;
  std::memcpy(&box, own.motionBox, sizeof(box));
  if (own.mode == kMode3D && (box.size.x != 0.0 || box.size.y != 0.0)) {
    QZMATRIXDP placed;
    box.GetMatrix(&placed);
    SceneMatrix_Concatenate(out, &node, &placed);
  } else {
    SceneMatrix_Concatenate(out, &node, &frame);
  }
}

bool NotDrawn(const MotionLayerRecord& layer) {
  MotionLayer3DExtras extras;
  std::memcpy(&extras, layer.extras3D, sizeof(extras));
  return layer.mode == kMode3D && (extras.flags & kMotion3DNotDrawn) != 0;
}

}  // namespace

HRESULT SubFrame3D_CompositeLayers(CompositingNode* const* children, int count, const SubFrameRecord* record,
                                   CImageBufferPool* pool, CImageBuffer* target, SubFrame3DChildPicture picture,
                                   void* state, const double* light, int32_t viewIndex, int32_t viewCount,
                                   double pixelAspect, const SubFrame3DKeep& keep) {
  std::vector<CImageBuffer*> pictures;
  std::vector<Scene3DLayer> layers;
  Scene3DDeps deps;
  deps.width = target->GetWidth(), deps.height = target->GetHeight(), deps.pixelType = target->GetPixelType();
  HRESULT hr = S_OK;
  try {
    pictures.reserve(static_cast<size_t>(count));
    layers.reserve(static_cast<size_t>(count));
    QZMATRIXDP frame;
    Scene3D_FullFrameMatrix(&frame, target->GetWidth(), target->GetHeight(), pixelAspect);
    for (int i = 0; i < count; ++i) {
      CompositingNode* child = children[i];
      if (!child->record || (child->record->flags & kTrackRecordHidden)) continue;
      CImageBuffer* p = picture(state, child);
      if (!p) continue;
      pictures.push_back(p);
      const BYTE* pixels = p->GetData(1);
      if (!pixels || p->GetPixelType() != target->GetPixelType()) continue;
      Scene3DLayer layer{};
      LayerMatrix(&layer.matrix, child, frame);
      layer.pixels = pixels;
      layer.stride = p->GetStride(1);
      layer.pixelType = p->GetPixelType();
      layer.width = p->GetWidth();
      layer.height = p->GetHeight();
      layer.key = static_cast<int32_t>(layers.size());
      layer.notDrawn = NotDrawn(child->record->own) ? TRUE : FALSE;
      layers.push_back(layer);
      deps.tracks.push_back(child->trackId);
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr) && !layers.empty()) {
    IUnknown* kept = nullptr;
    Scene3DContext* own = nullptr;
    Scene3DContext* context = nullptr;
    if (keep.store) {
      hr = Scene3DStore_Take(keep.store, keep.key, deps, &kept);
      context = Scene3DStore_Context(kept);
      // The parent's record holds its scene while the frame is composited.
      if (kept && keep.holder) {
        if (keep.holder->sceneGraph) keep.holder->sceneGraph->Release();
        keep.holder->sceneGraph = kept;
        kept->AddRef();
      }
    } else {
      context = own = new (std::nothrow) Scene3DContext();
      if (!own) hr = E_OUTOFMEMORY;
    }
    BYTE* pixels = target->GetData(1);
    if (SUCCEEDED(hr) && !pixels) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
      const Scene3DTarget out{pixels, target->GetWidth(), target->GetHeight(), target->GetStride(1),
                              target->GetPixelType(), pixelAspect, TRUE};
      context->SetAreaSampling(keep.support, keep.area);
      hr = context->Render(layers.data(), static_cast<int>(layers.size()),
                           CameraOf(record), light, viewIndex, viewCount, out);
      context->SetAreaSampling(nullptr, FALSE);
    }
    // A scene whose render failed is not kept: the next frame makes it anew.
    if (kept && SUCCEEDED(hr)) Scene3DStore_Put(keep.store, keep.key, kept);
    if (kept) kept->Release();
    delete own;
  }
  for (CImageBuffer* p : pictures) pool->Release(p);
  return hr;
}

int64_t SubFrame3D_ParentKey(int32_t parentTrack) { return static_cast<int64_t>(static_cast<uint32_t>(parentTrack)); }

int64_t SubFrame3D_RunKey(int32_t parentTrack, int32_t firstChild) {
  return (int64_t{1} << 62) | (static_cast<int64_t>(static_cast<uint32_t>(parentTrack)) << 31) |
         static_cast<int64_t>(static_cast<uint32_t>(firstChild) & 0x7FFFFFFF);
}

HRESULT SubFrame3D_CompositeChildren(CompositingNode* node, const SubFrameRecord* record, CImageBufferPool* pool,
                                     CImageBuffer* target, SubFrame3DChildPicture picture, void* state,
                                     int32_t viewIndex, int32_t viewCount, double pixelAspect,
                                     const SubFrame3DKeep& keep) {
  const int count = node->children ? node->children->count : 0;
  std::vector<CompositingNode*> children;
  try {
    for (int i = count - 1; i >= 0; --i) children.push_back(CompositingNode_Child(node, i));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // A parent in 3-D whose own motion has a light lets its children cast shadows.
  const double* light = nullptr;
  double position[4] = {0, 0, 0, 1};
  if (node->record && node->record->own.mode == kMode3D) {
    MotionLayer3DExtras extras;
    std::memcpy(&extras, node->record->own.extras3D, sizeof(extras));
    if (extras.flags & kMotion3DLight) {
      for (int i = 0; i < 3; ++i) position[i] = extras.light[i];
      if (!children.empty() && children[0]->record) {
        QZMATRIXDP space;
        std::memcpy(space.m, children[0]->record->matrix, sizeof(space.m));
        if (space.m[3][3] != 0.0) SceneMatrix_TransformInPlace(position, &space);
      }
      light = position;
    }
  }
  return SubFrame3D_CompositeLayers(children.data(), static_cast<int>(children.size()), record, pool, target, picture,
                                    state, light, viewIndex, viewCount, pixelAspect, keep);
}
