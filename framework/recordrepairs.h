// What the readers of stored records repaired while reading on this thread:
// a damaged name set to its default, an impossible value refused or set to
// its default. The project file reader counts them across one read, so the
// user is told that the file was damaged (the warning box naming the file).
#pragma once

// One stored record was repaired or left out on this thread.
void RecordRepairs_Note();
// How many were noted on this thread so far; a reader takes the count before
// and after its read.
int RecordRepairs_Count();
