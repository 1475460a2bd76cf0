// A second chance for the cases of a program that drives the real program
// (the journeys): on a loaded machine a journey can miss a window that the
// program showed late. When the environment names a log in
// TAVRO_RUN_FAILED_AGAIN, the cases that failed are run once more, in a new
// process of the same program with the same arguments, and the program's
// status is that run's: a case that fails twice fails the program. The cases
// run again are written to the log (appended) with how the second run went,
// so that the first runs' failures stay in sight. A program whose failures are more than
// a few cases, or are not a case's (a failed environment), keeps its status.
#pragma once

int TavroTest_RunFailedCasesAgain(int status);
