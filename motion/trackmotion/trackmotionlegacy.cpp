/*
 * Rebuilds old placement quads and effect blocks as keyframes of a track motion set.
 * TrackMotion_ConvertLegacy takes the frame size from the record's source rectangle, then copies
 * each old row item by item, with PositionBox turning a quad into a normalised box and
 * EffectKeyframe doing the same for shadow or glow. The old items are read through memcpy into
 * packed structures, so their layout has to match the stored bytes exactly.
 */
#include "motion/trackmotion/trackmotionlegacy.h"

#include <cmath>
#include <cstring>

#include "kernel/base/qzlist.h"
#include "motion/masks/pancropquad.h"
#include "motion/trackmotion/videomotion.h"

namespace {

#pragma pack(push, 4)
struct LegacyEffectParams {
  float offsetX, offsetY;
  float width, height;
  float angle;
  float colour[4];
  float feather;
  float intensity;
  float reserved;
  uint32_t flags;
};
static_assert(sizeof(LegacyEffectParams) == 52, "stored byte for byte");

// Packing to 4 puts the time at offset 4, directly after the size; natural alignment would move it
// to 8. The conversion loop reads the time at that offset for every row.
struct LegacyEffectKeyframe {
  uint32_t size;
  int64_t time;
  int32_t curve;
  int32_t reserved;
  uint32_t flags;
  LegacyEffectParams glow;
  LegacyEffectParams shadow;
  int32_t blockKind;
};
#pragma pack(pop)
static_assert(sizeof(LegacyEffectKeyframe) == kVideoMotionEffectKeyframeSize, "stored byte for byte");

// Turns the quad back by its own angle so that its edges can be measured upright, and keeps the
// angle as the z rotation. Positions are in half frames from the middle with y pointing up: in a
// 1920 wide frame a centre at x 1440 gives (1440 - 960) / 960 = 0.5.
void PositionBox(const VideoMotionKeyframe& k, double w, double h, tBOUNDINGEDITBOX* box) {
  box->SetToDefault();
  const PanCropQuad& q = k.placement;
  box->rotation.z = q.angle;
  PanCropQuad u;
  PanCropQuad_Rotate(&u, &q, -q.angle, nullptr);
  float mx, my, mz;
  PanCropQuad_GetCentre(&mx, &my, &mz, &u);
  const double hw = w / 2, hh = h / 2;
  box->position.x = (mx - hw) / hw;
  box->position.y = -(my - hh) / hh;
  box->centreOffset.x = (u.centre.x - mx) / hw;
  box->centreOffset.y = -(u.centre.y - my) / hh;
  const float dx1 = u.corner[1].x - u.corner[0].x, dy1 = u.corner[1].y - u.corner[0].y;
  const float dx3 = u.corner[3].x - u.corner[0].x, dy3 = u.corner[3].y - u.corner[0].y;
  box->size.x = std::sqrt(dx1 * dx1 + dy1 * dy1) / w;
  box->size.y = std::sqrt(dx3 * dx3 + dy3 * dy3) / h;
  // Edge lengths carry no sign, so a mirrored quad is recognised by its corner order and stored as
  // a negative size.
  if (!(u.corner[1].x > u.corner[0].x)) box->size.x = -box->size.x;
  if (!(u.corner[3].y > u.corner[0].y)) box->size.y = -box->size.y;
}

void EffectKeyframe(const LegacyEffectParams& p, int row, double par, double w, double h, TrackMotionFxKeyframe* k) {
  k->smoothness = 0;
  k->box.SetToDefault();
  if (row == kTrackMotionRowShadow) {
    // With a pixel aspect of 1 and a 1920 by 1080 frame, an offset of 0.1 becomes 0.2 * 1920 /
    // 1080, about 0.356.
    k->box.position.x = par * 2 * p.offsetX * w / h;
    k->box.position.y = -2 * p.offsetY * w / h;
  } else {
    k->box.position.x = p.offsetX;
    k->box.position.y = -p.offsetY;
  }
  k->box.size.x = p.width;
  k->box.size.y = p.height;
  k->box.rotation.z = p.angle;
  for (int i = 0; i < 4; ++i) k->fx.colour[i] = p.colour[i];
  k->fx.blur = p.feather;
  k->fx.intensity = p.intensity;
}

}  // namespace

HRESULT TrackMotion_ConvertLegacy(TrackMotionData* set, const VideoMotionRecord* record, QZTRACK* track) {
  if (!set || !record) return E_POINTER;
  if (!(record->flags & kVideoMotionValid) || !record->rows) return S_FALSE;
  PanCropQuad source;
  std::memcpy(&source, record->sourceRect, sizeof(source));
  const double w = PanCropQuad_GetWidth(&source), h = PanCropQuad_GetHeight(&source);
  // Both sizes are divisors later; the negated comparison turns away NaN as well as zero and
  // negative values.
  if (!(w > 0) || !(h > 0)) return S_FALSE;
  const double par = record->pixelAspect;
  if (!TrackMotion_IsPresent(set)) {
    HRESULT hr = TrackMotion_Init(set, track, 1.0, FALSE, FALSE);
    if (FAILED(hr)) return hr;
  }
  for (int row = 0; row < kTrackMotionRows && row < record->rows->count; ++row) {
    const tQZLIST* old = *QzList_Item<tQZLIST*>(record->rows, row);
    const size_t need = row == kTrackMotionRowPosition ? kVideoMotionKeyframeSize : kVideoMotionEffectKeyframeSize;
    if (!old || static_cast<size_t>(old->itemSize) < need) continue;
    for (int j = 0; j < old->count; ++j) {
      const auto* bytes = static_cast<const uint8_t*>(old->items) + static_cast<size_t>(j) * old->itemSize;
      int64_t time;
      std::memcpy(&time, bytes + 4, sizeof(time));
      int index = TrackMotion_InsertKeyframe(set, row, time, FALSE);
      if (index < 0) return E_OUTOFMEMORY;
      // A row may already hold a starting keyframe. The first old keyframe then lands at index 1
      // while j is 0, so the front item is deleted and the index drops to 0; from there on both
      // run level.
      if (index != j) {
        QzList_DeleteList(set->rows[row], 0, 1, 0);
        --index;
      }
      auto* head = QzList_Item<TrackMotionKeyframeHead>(set->rows[row], index);
      if (row == kTrackMotionRowPosition) {
        VideoMotionKeyframe k;
        std::memcpy(&k, bytes, sizeof(k));
        head->curve = k.curveType;
        head->smoothness = k.smoothness;
        PositionBox(k, w, h, &head->box);
      } else {
        LegacyEffectKeyframe k;
        std::memcpy(&k, bytes, sizeof(k));
        head->curve = k.curve;
        EffectKeyframe(row == kTrackMotionRowShadow ? k.shadow : k.glow, row, par, w, h,
                       static_cast<TrackMotionFxKeyframe*>(head));
      }
    }
  }
  // The old record stores "off" bits and the set stores "on" bits, so each one is inverted.
  if (record->flags & kVideoMotionShadowOff)
    set->flags &= ~kTrackMotionShadowOn;
  else
    set->flags |= kTrackMotionShadowOn;
  if (record->flags & kVideoMotionGlowOff)
    set->flags &= ~kTrackMotionGlowOn;
  else
    set->flags |= kTrackMotionGlowOn;
  return S_OK;
}
