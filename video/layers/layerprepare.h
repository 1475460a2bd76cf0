// Preparing the records of one sub-frame's tracks: which events of a video
// track show at the instant and with which opacities, each event source's
// media reader set-up, formats and geometry, the track's level, compositing
// modes and fade to colour, and its evaluated motion layers. Everything is
// read from the project under its read lock; the compositor reads only the
// records afterwards.
//
// The event's early and late effects, the crossfade's transition chain
// (progress linear over the segment) and the track's effect and post-motion
// lists are cooked at the instant (video/cookedeffects.h); two events whose
// segment has no transition chain crossfade by their opacities.
//
// Not here yet, and how it stands meanwhile:
// - the media and compositor effect lists stay empty, and transition
//   envelopes are not read here (the track preparation reads them);
// - pan/crop: the installed IEventLayerPanCrop (below) gives the source
//   rectangle, turn and mask; without one a source shows the whole media
//   fitted to the whole output. The aspect correction of "Adapt source
//   media" (video/layers/aspectcorrection.h) fills the layer's crop, line
//   shift and added rows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/maths/qzeditbox.h"
#include "video/layers/trackframe.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZVIDEOCONTEXTSETTINGS;

// The pixel type sub-frames are composited in for a context: float pixels
// for a floating-point project (at its compositing gamma, so that a gamma of
// 1 mixes in linear light), 32-bit BGRA for the others; the finished frame is
// converted to whatever its caller asks for (video/frames/projectframes.cpp).
int32_t VideoContext_WorkPixelType(const QZVIDEOCONTEXTSETTINGS* context);

// Fills a zeroed track record for the track at `time` (`secondTime`: the
// second instant of a field pair). `rate` is the output frame rate. Sets
// *is3D when a layer composites in 3-D. Always S_OK for a track.
HRESULT TrackFrame_Prepare(TrackFrameRecord* record, QZPROJECT* project, QZTRACK* track,
                           const QZVIDEOCONTEXTSETTINGS* context, int64_t time, int64_t secondTime, double rate,
                           int32_t passKind, int32_t noCook, int32_t* is3D);

// Fills a zeroed event source record: take `takeIndex` (-1 the active take),
// one of `sourceCount` sources, with the opacity pair (without and with a
// transition). *perField is set when the source must be made field by field.
HRESULT EventLayer_Prepare(EventLayerRecord* layer, int32_t* perField, const QZVIDEOCONTEXTSETTINGS* context,
                           QZPROJECT* project, const QZEVENT* event, int32_t takeIndex, int32_t sourceCount,
                           const float opacity[2], int64_t time, int64_t secondTime, double rate, int32_t noCook,
                           int32_t passKind);

// What an event's pan/crop gives its source layer at an instant: the part
// of the media shown (layer->source, 18.14 media pixels, or a textured
// polygon when it turns), the mask (layer->mask, which the installer
// keeps alive while the layer lives) and how many output pixels one media
// pixel spans (layer->panCropScale, which the read level follows). The
// program installs the motion subsystem's at start-up; without one the
// whole media fills the output. `outputAspect` is the output's pixel aspect.
struct IEventLayerPanCrop {
  virtual void PrepareLayer(EventLayerRecord* layer, const QZEVENT* event, int64_t time, SIZE output,
                            double outputAspect) = 0;

 protected:
  ~IEventLayerPanCrop() = default;
};
// Installs (null: takes back) the pan/crop the event layers are prepared with.
void EventLayer_InstallPanCrop(IEventLayerPanCrop* panCrop);

// What a track's motion set gives its layers at an instant (the motion
// subsystem answers; `motion` is the set a compositing block holds). The
// program installs the motion subsystem's at start-up; without one every
// layer fills the output and casts no shadow or glow.
struct ITrackLayerMotion {
  // The set's Position box at the time: an own set (`parent` false) with its
  // width corrected for the output display aspect `aspect`, a parent set as
  // stored. False when the set is absent or of the other kind.
  virtual bool GetBox(QZPROJECT* project, const void* motion, bool parent, int64_t time, double aspect,
                      tBOUNDINGEDITBOX* box) = 0;
  // The 3-D extras of an own set's Position row (flags, light position).
  virtual bool GetExtras(QZPROJECT* project, const void* motion, int64_t time, MotionLayer3DExtras* extras) = 0;
  // The shadow (row 1) or glow (row 2) of a 2-D set when it is on: its box
  // merged onto the Position box (corrected as GetBox), its colour (red,
  // green, blue, alpha), blur and intensity. False otherwise.
  virtual bool GetShade(QZPROJECT* project, const void* motion, bool parent, int row, int64_t time, double aspect,
                        tBOUNDINGEDITBOX* box, float colour[4], double* blur, double* intensity) = 0;

 protected:
  ~ITrackLayerMotion() = default;
};
// Installs (null: takes back) the track motion the layers are evaluated with.
void MotionLayer_InstallTrackMotion(ITrackLayerMotion* motion);

// Evaluates a motion layer at the time from the track's motion set (own or
// parent; null or absent: the full frame): the box, and its destination
// rectangle, or its quad when it turns or mirrors; in 3-D the 3-D extras. True
// when the layer moves or is 3-D (the track is then made field by field).
bool MotionLayer_Evaluate(QZPROJECT* project, MotionLayerRecord* layer, const void* motion, int32_t mode,
                          const QZVIDEOCONTEXTSETTINGS* context, bool parent, int64_t time, bool force);
// Builds the layer's 2-D shadow and glow list from the rows the set has on:
// each box at the time projected into a shadow buffer reaching as far as the
// shade does; *bufferSize grows to hold every entry. False (no list) for a
// 3-D layer, no set, no row on or a failed evaluation.
bool ShadowGlow_Build(QZPROJECT* project, MotionLayerRecord* layer, bool parent, const void* motion,
                      const QZVIDEOCONTEXTSETTINGS* context, int64_t time, SIZE* bufferSize);
// The shade mode of a row: the shadow multiplies, the glow blends its colour.
int32_t ShadowGlow_ShadeMode(int32_t row);

// The size the context's frames are composited at, turned with a quarter-turn
// rotation: the preview's size where the context names a preview smaller than
// the output by one whole factor both ways (playback at half or quarter size,
// draft quality), so that layers land on it directly rather than on the full
// picture scaled down after; else the output's size (renders, the idle frame).
SIZE VideoContext_OutputSize(const QZVIDEOCONTEXTSETTINGS* context);
