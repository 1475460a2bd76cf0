// What part of the track list a compositing tree covers.
#pragma once

#include <cstdint>

struct QZTRACK;

// Scope kinds and modes of a compositing tree.
enum : int32_t {
  QZSCOPE_TRACK_MOTION = 1,
  QZSCOPE_FROM_TRACK = 2,
  QZSCOPE_FIRST_ONLY = 6,
  QZSCOPE_TRACK_EFFECT = 7,
  QZSCOPE_TRACK_MASK = 8,
  QZSCOPE_PARENT_FROM_TRACK = 9,
  QZSCOPE_FROM_TRACK_FX = 11,
};
enum : int32_t {
  QZSCOPE_MODE_SINGLE = 3,
  QZSCOPE_MODE_SUBTREE = 4,
};

struct CompositeScope {
  int32_t kind;
  void* object;    // the scope's object (track, event or effect)
  int32_t mode;
  QZTRACK* track;  // the object's track, null when it has none
};
