// Envelope segments: the stretch of an envelope between two points, its curve
// shape, and the difference terms that step it frame by frame; the search for
// the point that governs a sample position.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

struct EnvelopeSegment {
  int32_t curve;      // point curve code (EnvelopeCurve; other codes are classified)
  float startValue;   // value at the segment's first point
  float endValue;     // value at its second point
  float startPan;     // pan ramps only
  float endPan;
  int64_t offset;     // frames into the segment where the block starts
  int32_t length;     // frames; taken as at least 1
  double factor;      // 1.0
  uint32_t reserved[2];
};

enum SegmentShape : int32_t {
  SEGMENT_HOLD,
  SEGMENT_LINEAR,
  SEGMENT_FAST,    // steep at the start
  SEGMENT_SLOW,    // flat at the start
  SEGMENT_SMOOTH,
  SEGMENT_SHARP,
};

// Bit 2 of the magnitude: smooth (positive) or sharp; else a magnitude of 2 or
// more: fast or slow; else non-zero: linear; 0: hold.
SegmentShape EnvelopeSegment_Shape(int32_t curve);
// The shape's share of the way from start to end at t (0..1).
double EnvelopeSegment_Fraction(SegmentShape shape, double t);

// Value and forward differences at the segment's offset: stepping one frame
// is v += d1, d1 += d2, d2 += d3, and lands on the curve's value at the next
// frame (exactly, up to rounding, for every shape).
struct SegmentSteps {
  double v, d1, d2, d3;
};
SegmentSteps EnvelopeSegment_Setup(const EnvelopeSegment* segment);

// The frame of a point time: trunc(round(time x 1e-7 x rate) x factor).
int64_t Envelope_PointFrame(int64_t time, uint32_t rate, double factor);
// Index of the last point at or before the position (0 before the second
// point); `count` must be at least 1. In the program's export table by this
// name, for plug-ins that read envelopes as the engine does.
extern "C" __attribute__((dllexport)) uint32_t WINAPI FindEnvelopePoint(const tQZENVELOPE_PT* points, uint32_t count,
                                                                        uint32_t rate, int64_t position, double factor);
