// The quadrilateral of an event layer in source pixels: four corners and a
// centre point (x, y, z, w each), the rotation already applied to the corners
// and a reserved word. Stored byte for byte in video-motion records.
#pragma once

#include <cstdint>

#pragma pack(push, 4)
struct PanCropPoint {
  float x, y, z, w;
};

struct PanCropQuad {
  PanCropPoint corner[4];  // top-left, top-right, bottom-right, bottom-left when unrotated
  PanCropPoint centre;     // stored, not derived from the corners
  double angle;            // radians
  uint32_t reserved;       // 0 in every quad built here; copied, never read
};
#pragma pack(pop)
static_assert(sizeof(PanCropQuad) == 92, "the quad is stored byte for byte");

void PanCropQuad_Offset(PanCropQuad* quad, float dx, float dy);
// Turns the corners by delta about the pivot (the quad's own centre when
// pivot is null) and adds delta to the angle; the centre stays. A delta of
// exactly 0 only copies.
void PanCropQuad_Rotate(PanCropQuad* dst, const PanCropQuad* src, double delta, const float* pivot);
void PanCropQuad_Scale(PanCropQuad* dst, const PanCropQuad* src, const float* pivot, float sx, float sy);
// The axis-aligned box of the corners (the box never starts beyond +-1e6);
// everything else as in src.
void PanCropQuad_GetBounds(PanCropQuad* dst, const PanCropQuad* src);
// Midpoint of corners 0 and 2 (x, y, z).
void PanCropQuad_GetCentre(float* x, float* y, float* z, const PanCropQuad* quad);
float PanCropQuad_GetWidth(const PanCropQuad* quad);
float PanCropQuad_GetHeight(const PanCropQuad* quad);
