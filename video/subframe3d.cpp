/*
 * Composites a node's visible children into the target as layers of one 3D scene: each child's
 * picture comes from the caller's function, its matrix is joined with the target's full-frame
 * matrix, and a single Render call draws them all. The layers point into the pictures' pixels, so
 * the pictures go back to the pool only after the render.
 */
#include "video/subframe3d.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "video/compositingnode.h"
#include "video/imagebuffer.h"
#include "video/imagebufferpool.h"
#include "video/scene3d.h"
#include "video/subframelist.h"
#include "video/trackframe.h"

namespace {

// The camera's field of view opens the camera block; another value keeps the default.
double CameraFieldOfView(const SubFrameRecord* record) {
  double fov = 0.0;
  std::memcpy(&fov, record->camera, sizeof(fov));
  // A NaN fails both comparisons and gives 0.0 too; 3.2 also gives 0.0, while 1.0 is kept.
  return fov > 1e-3 && fov < 3.1 ? fov : 0.0;
}

}  // namespace

HRESULT SubFrame3D_CompositeChildren(CompositingNode* node, const SubFrameRecord* record, CImageBufferPool* pool,
                                     CImageBuffer* target, SubFrame3DChildPicture picture, void* state,
                                     int32_t viewIndex, int32_t viewCount, double pixelAspect) {
  const int count = node->children ? node->children->count : 0;
  std::vector<CImageBuffer*> pictures;
  std::vector<Scene3DLayer> layers;
  HRESULT hr = S_OK;
  try {
    // Room for every child up front, so no push_back in the loop can throw and lose a picture just
    // obtained.
    pictures.reserve(static_cast<size_t>(count));
    layers.reserve(static_cast<size_t>(count));
    QZMATRIXDP frame;
    Scene3D_FullFrameMatrix(&frame, target->GetWidth(), target->GetHeight(), pixelAspect);
    // Runs from the last child to the first: with three usable children, child 2 gets key 0 and
    // child 0 gets key 2.
    for (int i = count - 1; i >= 0; --i) {
      CompositingNode* child = CompositingNode_Child(node, i);
      if (!child->record || (child->record->flags & kTrackRecordHidden)) continue;
      CImageBuffer* p = picture(state, child);
      if (!p) continue;
      // Listed before the checks below, so a picture that yields no layer is still released.
      pictures.push_back(p);
      const BYTE* pixels = p->GetData(1);
      if (!pixels || p->GetPixelType() != target->GetPixelType()) continue;
      Scene3DLayer layer{};
      QZMATRIXDP own;
      std::memcpy(own.m, child->record->matrix, sizeof(own.m));
      // A record made without motion (a zeroed matrix) stays where it is.
      if (own.m[3][3] == 0.0) SceneMatrix_Identity(&own);
      SceneMatrix_Concatenate(&layer.matrix, &own, &frame);
      layer.pixels = pixels;
      layer.stride = p->GetStride(1);
      layer.pixelType = p->GetPixelType();
      layer.width = p->GetWidth();
      layer.height = p->GetHeight();
      layer.key = static_cast<int32_t>(layers.size());
      layers.push_back(layer);
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // Without a usable layer the target stays untouched and the result is S_OK.
  if (SUCCEEDED(hr) && !layers.empty()) {
    Scene3DContext* context = new (std::nothrow) Scene3DContext();
    BYTE* pixels = target->GetData(1);
    if (!context || !pixels) {
      hr = E_OUTOFMEMORY;
    } else {
      const Scene3DTarget out{pixels, target->GetWidth(), target->GetHeight(), target->GetStride(1),
                              target->GetPixelType(), pixelAspect, TRUE};
      hr = context->Render(layers.data(), static_cast<int>(layers.size()),
                           Scene3D_DefaultCamera(CameraFieldOfView(record)), nullptr, viewIndex, viewCount, out);
    }
    delete context;
  }
  // Reached on failure as well, so pictures gathered before an error are also returned.
  for (CImageBuffer* p : pictures) pool->Release(p);
  return hr;
}
