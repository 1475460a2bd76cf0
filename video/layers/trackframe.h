// The prepared record of one compositing node for one sub-frame: everything
// the compositor needs of a video track at that instant without going back to
// the project (its event sources, transition, effect lists, fade to colour
// and the evaluated motion of its own and its parent-side layer). The layer
// preparation fills it under the project's read lock; the frame scene owns it
// through the node, and the record release frees it.
//
// The cooked effect lists own their cooked states (video/cookedeffects.h);
// the media, compositor and group lists stay empty.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "video/cookedeffect.h"
#include "video/layers/eventlayer.h"

struct IHash;

// Motion layer flags.
enum : uint32_t {
  kMotionQuad = 0x1,     // a rotated or mirrored quad
  kMotionChanges = 0x2,  // the layer changes the picture
};

constexpr int kMotionBoxBytes = 160;  // the evaluated motion box
constexpr int kMotion3DBytes = 32;    // flags, light position x, y, z and 1.0 of a 3-D parent

// The 3-D extras of a layer in 3-D (kept in MotionLayerRecord::extras3D).
enum : uint32_t {
  kMotion3DLight = 0x3,     // a 3-D parent with a light that casts shadows
  kMotion3DNotDrawn = 0x4,  // the layer casts shadows but is not drawn
};
struct MotionLayer3DExtras {
  uint32_t flags;
  uint32_t reserved;
  double light[3];  // the light's position
};
static_assert(sizeof(MotionLayer3DExtras) == kMotion3DBytes, "the extras fill their place");

// One 2-D shadow or glow of a layer: the shade's settings and where the
// layer's picture lies in the shadow buffer (buffer pixel = output pixel +
// offset).
struct ShadowGlowEntry {
  float colour[4];  // B, G, R, A
  double blur;      // a fraction of the larger output side
  double intensity;
  int32_t row;      // 1 the shadow, 2 the glow
  float quad[4][4];
  int32_t offsetX, offsetY;
};

struct MotionLayerRecord {
  uint32_t flags;
  int32_t mode;                      // compositing mode
  float level;                       // opacity of the layer
  uint8_t motionBox[kMotionBoxBytes];
  uint8_t extras3D[kMotion3DBytes];
  RECT destination;                  // 18.14 fixed point
  GUID compositor;                   // mode -1
  int32_t compositorEffectCount;     // mode 1000
  CookedEffectEntry* compositorEffects;
  tQZLIST* shadowGlow;               // the 2-D shadow and glow entries, or null
  float quad[4][4];                  // destination corners x, y, z, w
  SIZE shadowBufferSize;
};

// Track record flags.
enum : uint32_t {
  kTrackRecordRoot = 0x1,         // the node has no track
  kTrackRecordHidden = 0x8,
  kTrackRecordHasChildren = 0x10, // children, or children removed
  kTrackRecordKeyValid = 0x20,
};

struct TrackFrameRecord {
  uint32_t flags;
  int32_t sourceCount;            // 0, 1 or 2
  EventLayerRecord* sources[2];   // owned
  EventTransitionRecord* transition;  // owned, or null
  int32_t transitionEffectCount;
  CookedEffectEntry* transitionEffects;
  int64_t transitionOffset;
  int32_t trackEffectCount;
  CookedEffectEntry* trackEffects;
  int32_t postMotionEffectCount;
  CookedEffectEntry* postMotionEffects;
  int32_t groupEffectCount;       // applied to the composite of the children
  CookedEffectEntry* groupEffects;
  float fadeAmount;
  float fadeColour[4];            // B, G, R, A, the colour multiplied by alpha
  MotionLayerRecord own;
  MotionLayerRecord parent;
  int32_t perField;               // the track's picture is made field by field
  int32_t extraValue;             // copied from the track
  double matrix[16];              // the node's 3-D matrix
  IUnknown* shader;               // the track shader, or null
  void* bsp;                      // layer BSP root of a 3-D parent, or null
  IUnknown* sceneGraph;           // of a 3-D parent, or null
  IHash* key;
};
