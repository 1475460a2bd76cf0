// The program-wide media list between the projects and the files: dropping
// the records nothing uses any more, and checking the files of the others
// again after another program may have changed them.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Under the project's modify lock: removes every record of the program-wide
// list that no project uses (its files close with it) and checks the files
// of the rest again; then refreshes the media views at once.
void MediaList_PurgeUnused(QZPROJECT* project);
// Under the project's modify lock: the offline records in use try their files
// again; files gone that the user was not asked about yet are looked for
// and asked about as at a project's open (a box tells of those that stay
// offline by a failure); the views then show what changed.
void Project_RecheckMedia(QZPROJECT* project);
