// The project's structural invariants, checked in one pass after an edit by
// the random edit tests and the model's invariant benchmark. The answer names
// the first broken invariant, or is empty when the project is sound.
#pragma once

#include <string>

struct QZPROJECT;

struct InvariantChecks {
  // Among events of one start the longer comes first. Track_AddEvent places a
  // new event after those with its start, so edit runs that add events leave it out.
  bool longerFirstAmongEqualStarts = false;
  // A track's events stand in the order of their starts.
  bool startsInOrder = true;
  // After Project_UpdateLength for the changed tracks only, the project length is the last event's end.
  bool lengthIsLastEnd = true;
};

std::string Project_FindBrokenInvariant(QZPROJECT* project, const InvariantChecks& checks);
