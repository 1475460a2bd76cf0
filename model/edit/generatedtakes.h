// The takes that play a generated medium follow its length: a generator
// made longer or shorter gives every take of it, active or not, the medium's
// new span.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZMEDIA;

// After the medium's first stream took its new length: every video take of
// the project that plays `media` gets the span the medium now has (clamped
// past the take's offset, looped takes wrapped), each event recorded once
// before its first change when an undo step is open; events whose active
// take plays it are told their media changed. S_FALSE when no take changed.
HRESULT Project_FitTakesToGeneratedLength(QZPROJECT* project, QZMEDIA* media);
