// The project's post-edit ripple record: the edit recorded last and what it
// touched, kept until the ripple runs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

// Ripple record flags.
enum : uint32_t {
  QZRIPPLE_F_RECORDED = 0x1,
  QZRIPPLE_F_SUSPENDED = 0x2,     // range updates are ignored
  QZRIPPLE_F_PIVOT_SOURCE = 0x4,  // the ripple pivots on the source start
};

struct RippleState {
  int64_t sourceStart;    // S: the first event that may move starts at or after it
  int64_t rippleStart;    // R: the edit point
  int64_t delta;          // L: how far the following material moves
  uint32_t flags;
  tQZLIST* affectedTracks;  // int32 track ids, each once
  tQZLIST* movedEvents;     // int64 identities the edit placed; they stay
  tQZLIST* includedEvents;  // int64 identities that move even outside the range
  int64_t lastEditX;
  int64_t lastEditY;
  int32_t editType;       // 0 plain, 1 to 3 extends the edit before
};

struct QZPROJECT;

// Record upkeep. Init creates the three lists and zeroes the rest (on failure
// nothing is left allocated); Clear empties the lists and zeroes every other
// field; Free destroys the lists and zeroes the record.
HRESULT RippleState_Init(RippleState* state);
void RippleState_Clear(RippleState* state);
void RippleState_Free(RippleState* state);
HRESULT Project_InitRippleState(QZPROJECT* project);
void Project_FreeRippleState(QZPROJECT* project);
