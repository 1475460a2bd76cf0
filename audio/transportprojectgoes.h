// A project about to be freed (another one opened or made in its place):
// what the transport plays or records of it ends first.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Stops everything the transport plays, records or previews, then returns
// once the output's thread has mixed its last block of the run (at the
// latest after a bound, when the clock does not take the stop). S_FALSE when
// nothing ran. GUI thread.
HRESULT TransportClient_LetProjectGo(QZPROJECT* project);
