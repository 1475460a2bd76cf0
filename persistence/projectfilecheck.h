// What the project file reader read, held against what the model relies on
// (persistence/projectfilereader.cpp runs it once the whole file is read). A
// damaged file can hold records no edit could have made: an event before the
// timeline's start or of no length, fades longer than their event, a take of
// negative length, event envelopes off their event or out of time order, a
// group naming an event the project does not have, an event counting groups
// that do not hold it. Such records are left out, and the count tells the
// caller what to tell the user.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZEVENT;

struct ProjectFileLeftOut {
  int events = 0;         // events with an impossible value, with their takes and envelopes
  int groupMembers = 0;   // group entries naming no event of the project
  int groupCounts = 0;    // events whose group count was set to the groups that hold them
  int Total() const { return events + groupMembers + groupCounts; }
};

// Leaves out the records that cannot be valid. With `trackDropped` (the
// reader dropped a track it had no room for) group entries of its events are
// expected to name nothing and are not counted as damage.
HRESULT ProjectFile_LeaveOutImpossibleRecords(QZPROJECT* project, BOOL trackDropped, ProjectFileLeftOut* leftOut);

// Whether an event could have been made by the model (the check above, for
// one event; the undo records hold what they restore against it too).
bool ProjectFile_IsPossibleEvent(const QZEVENT* event);

// Whether every track's events (the video bus track's too) stand in the order
// of their starts, as every edit leaves them once it ends. An undo step whose
// records leave a track otherwise is damaged.
bool ProjectFile_EventsInStartOrder(const QZPROJECT* project);
