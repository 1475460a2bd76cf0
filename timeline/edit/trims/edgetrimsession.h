// What the edge-trim session keeps between its begin and its end: every
// event it may change as the event was at the begin, and the tracks it
// marked. Shared by the begin and end, the step rules and the stretch.
#pragma once

#include <cstdint>
#include <vector>

#include "timeline/edit/trims/edgetrim.h"

struct QZPROJECT;
struct QZEVENT;
struct QZTRACK;

constexpr int64_t kEdgeTrimUnlimited = int64_t{1} << 61;
constexpr int64_t kEdgeTrimUnlimitedLow = -(int64_t{1} << 62);

// One event as it was at the begin.
struct EdgeTrimSaved {
  QZEVENT* event;
  int64_t start;
  int64_t length;
  double rate;
  int64_t fadeIn;
  int64_t fadeOut;
  int64_t snapOffset;
  int64_t takeOffset;  // the active take's offset, -1 without one
  int64_t takeLength;
  double pitch;        // an audio event's pitch shift in semitones (0 for video events)
  int32_t revision;
};

struct EdgeTrimSession {
  EdgeTrimSaved main;
  EdgeTrimSaved second;  // roll: the event before the shared edge (event null otherwise)
  std::vector<EdgeTrimSaved> members;
  std::vector<QZTRACK*> tracks;  // the tracks holding the event or a member, marked for the ripple
  bool changed = false;          // a step changed the events
};

// Locked, or not editable by a drag.
bool EdgeTrim_Skipped(const QZEVENT* event);
EdgeTrimSaved EdgeTrim_Save(const QZEVENT* event);
// The saved record of an event the session changes, or null.
const EdgeTrimSaved* EdgeTrim_FindSaved(const EdgeTrimSession* session, const QZEVENT* event);

// The step rules: each gets the delta clamped to the limits and returns the
// delta it applied.
int64_t EdgeTrim_StepSlip(QZPROJECT* project, EdgeTrimRecord* r, int64_t d);
int64_t EdgeTrim_StepStartEdge(QZPROJECT* project, EdgeTrimRecord* r, int64_t d, int snapState, int takeSnap);
int64_t EdgeTrim_StepEndEdge(QZPROJECT* project, EdgeTrimRecord* r, int64_t d, int snapState, int takeSnap);
int64_t EdgeTrim_StepStretch(QZPROJECT* project, EdgeTrimRecord* r, int64_t d, int snapState);

// The inactive takes of the event follow what the drag did to the active one.
void EdgeTrim_ApplyToOtherTakes(QZPROJECT* project, const EdgeTrimSaved& saved, int mode);
