// Mix-run routines: one run of a track or bus buffer mixed into a stereo
// destination with its gains, static pan, gain envelopes and pan envelope.
// Buffers hold interleaved stereo 32-bit floats. Every routine returns the
// frames it did; the caller stops the run on 0.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "model/core/envelope.h"

class CQzXSpline;

struct TrackMixRun {
  // The track whose render buffer is read. Render buffers arrive with the
  // stream workers; until then a run carries its data directly and a run
  // with a source mixes nothing.
  void* source;
  WAVEFORMATEX format;          // its rate times the time factor converts envelope times
  int64_t timelinePosition;     // frames: where envelopes are evaluated
  int64_t streamPosition;       // frames: the read position in the render buffer
  uint32_t frames;              // still to mix
  float leftGain;
  float rightGain;
  float panX;
  float panY;
  float reserved;
  float centre;                 // 0 .. 4
  Envelope* gainEnvelopeA;      // read through QZEnvelopeReadProxy, or null
  Envelope* gainEnvelopeB;
  Envelope* panEnvelopes[4];    // X first; the stereo routines use only the first
  int32_t panLaw;               // 0 .. 5
  uint32_t channelMask;
  const float* directData;      // used when source is null
  uint32_t directFrames;
  double timeFactor;            // 1.0 from the mixer
  // The surround pan path object of the thread that mixes the run, kept from
  // run to run so that following the path allocates nothing (null: one of
  // the call's own).
  CQzXSpline* path;
};

// Pan ramps run at most this many frames per call.
constexpr uint32_t MIXRUN_PAN_BLOCK = 1024;

uint32_t MixRun_StaticGain(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add);
uint32_t MixRun_StaticPan(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add);
uint32_t MixRun_StaticPanPair(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add,
                              uint32_t pairMask);
uint32_t MixRun_VolumeEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add);
uint32_t MixRun_TwoVolumeEnvelopes(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                   bool add);
uint32_t MixRun_PanEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add);
uint32_t MixRun_VolumeEnvelopePanEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                          bool add);
uint32_t MixRun_StaticPanVolumeEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                        bool add);
uint32_t MixRun_StaticPanTwoVolumeEnvelopes(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                            bool add);
uint32_t MixRun_TwoVolumeEnvelopesPanEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                              bool add);
uint32_t MixRun_StaticPanVolumeEnvelopePair(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                            bool add, uint32_t pairMask);
uint32_t MixRun_StaticPanTwoVolumeEnvelopesPair(TrackMixRun* run, float* destination, float* scratch,
                                                bool blockMode, bool add, uint32_t pairMask);
// A surround pair panned by the pan X envelope (its value negated, plus the
// run's pan X as offset), with the run's static y, centre and speaker mask:
// the pair's gains follow the envelope's curve frame by frame (once per call
// in block mode); the volume envelope, when there is one, comes first.
uint32_t MixRun_PanEnvelopePair(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add,
                                uint32_t pairMask);
uint32_t MixRun_VolumeEnvelopePanEnvelopePair(TrackMixRun* run, float* destination, float* scratch,
                                              bool blockMode, bool add, uint32_t pairMask);
uint32_t MixRun_TwoVolumeEnvelopesPanEnvelopePair(TrackMixRun* run, float* destination, float* scratch,
                                                  bool blockMode, bool add, uint32_t pairMask);
// A surround pair panned along the surround pan path of panEnvelopes (pan,
// front/back, smoothness, centre; see Envelope_EvaluateSurroundPanPathAt):
// x and y are the path's plus the run's pan X and Y, the centre the path's
// times the run's centre; the pair's gains follow the path through the pan
// law as quadratic curves over short blocks (once per call in block mode).
// The volume envelope, when there is one, comes first.
uint32_t MixRun_SurroundPanEnvelopes(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add,
                                     uint32_t pairMask);
uint32_t MixRun_SurroundPanEnvelopesVolumeEnvelope(TrackMixRun* run, float* destination, float* scratch,
                                                   bool blockMode, bool add, uint32_t pairMask);
// As the previous with both gain envelopes, A then B, before the path.
uint32_t MixRun_SurroundPanEnvelopesTwoVolumeEnvelopes(TrackMixRun* run, float* destination, float* scratch,
                                                       bool blockMode, bool add, uint32_t pairMask);
// A surround pair that needs no pan (a front or rear pair the source covers
// whole, by a law without a centre dip, at pan 0): the source's two channels
// into the pair with the run's gains and one gain envelope (A), or both (A
// then B), following the envelopes' curves.
uint32_t MixRun_VolumeEnvelopePair(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add,
                                   uint32_t pairMask);
uint32_t MixRun_TwoVolumeEnvelopesPair(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                       bool add, uint32_t pairMask);

// One envelope over at most one of its segments; returns the frames done.
uint32_t MixRun_VolumeSegment(const WAVEFORMATEX* format, float* destination, const float* source,
                              int64_t timelinePosition, uint32_t frames, const float gains[2], Envelope* envelope,
                              bool blockMode, bool add, double timeFactor);
uint32_t MixRun_PanSegment(const WAVEFORMATEX* format, float* destination, const float* source,
                           int64_t timelinePosition, uint32_t frames, const float gains[2], float panOffset,
                           Envelope* panEnvelope, bool blockMode, bool add, int32_t panLaw, double timeFactor);
