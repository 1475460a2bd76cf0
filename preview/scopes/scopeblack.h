// The engine's studio-RGB frames are premultiplied BGRA: what nothing covers
// is transparent black (0), and what fades out tends to it. Every output lays
// them over studio black (kernel/dib/qzvideolevels.h), so the scopes read
// them that way too: an uncovered border measures 0 IRE, not the 16 codes
// below black that no render or preview holds.
#pragma once

#include <cstdint>

#include "preview/scopes/scopeanalysis.h"

// Whether any pixel of the frame is not opaque.
bool ScopeFrame_HasUncovered(const ScopeFrame& frame);
// The frame laid over studio black into `out` (4 x width x height bytes,
// rows packed): colour + (1 - alpha) x 16, rounded to nearest, alpha kept
// for the alpha histogram.
void ScopeFrame_OverStudioBlack(const ScopeFrame& frame, uint8_t* out);
