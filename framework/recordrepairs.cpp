#include "framework/recordrepairs.h"

namespace {

// Reads run on one thread each (the open job's worker, the undo apply); a
// count per thread keeps one read's repairs apart from another's.
thread_local int t_repairs = 0;

}  // namespace

void RecordRepairs_Note() { ++t_repairs; }

int RecordRepairs_Count() { return t_repairs; }
